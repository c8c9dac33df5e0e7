/*
 * Builds the Synchronization form from g_syncTable and maps the frame's 16-bit set to it and back.
 * Reading the set chooses one radio button (the Full bit wins over the None bit, and neither bit
 * means Custom) and ticks each item whose bit is set. Writing the set puts together the chosen
 * button's bit and the ticked items' bits. Choosing a radio button only enables or disables the
 * item boxes; nothing is written before OK.
 */
#include "shell/dialogs/SyncDlg.h"

#include <QAbstractButton>

#include "shell/common/SyncTable.h"
#include "ui/DialogTemplate.h"

namespace {

// The choice on the left, the eight items in two columns on the right, OK and Cancel below.
DialogTemplate SyncTemplate() {
  DialogTemplate t{CSyncDlg::kTemplateId, "Synchronization", QSize(362, 196), {}, false};
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Windows", QRect(10, 8, 100, 130), 0});
  const unsigned choices[] = {CSyncDlg::kNoneId, CSyncDlg::kFullId};
  int y = 32;
  for (unsigned id : choices) {
    t.controls.push_back({ControlKind::RadioButton, static_cast<int>(id),
                          g_syncTable[id == CSyncDlg::kNoneId ? kSyncItemNone : kSyncItemFull].name,
                          QRect(22, y, 80, 22), 0});
    y += 32;
  }
  t.controls.push_back({ControlKind::RadioButton, static_cast<int>(CSyncDlg::kCustomId), "&Custom",
                        QRect(22, y, 80, 22), 0});
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Items", QRect(120, 8, 232, 130), 0});
  for (int item = 0; item < kSyncItemNone; ++item) {
    // The items fill four rows per column. Item 5, for example, falls in column 1, row 1, at x =
    // 266, y = 56. The left column is wider (130 against 80).
    const int column = item / 4;
    const int row = item % 4;
    t.controls.push_back({ControlKind::CheckBox, static_cast<int>(g_syncTable[item].control),
                          g_syncTable[item].name, QRect(132 + column * 134, 30 + row * 26, column == 0 ? 130 : 80, 22), 0});
  }
  t.controls.push_back({ControlKind::SkinButton, 1, "#@OK", QRect(95, 152, 80, 28), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, 2, "#@Cancel", QRect(187, 152, 80, 28), 0});
  return t;
}

const DialogTemplateRegistration kSyncTemplate(SyncTemplate());

}  // namespace

CSyncDlg::CSyncDlg(std::uint16_t& set, QWidget* parent) : CSkinDialog(kTemplateId, parent, true), set_(set) {}

// A missing control, or one that is not a button, reads as unchecked.
bool CSyncDlg::IsChecked(unsigned id) const {
  const auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  return button && button->isChecked();
}

void CSyncDlg::SetChecked(unsigned id, bool on) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) button->setChecked(on);
}

void CSyncDlg::EnableItems(bool enable) {
  for (int item = 0; item < kSyncItemNone; ++item) {
    if (QWidget* box = GetDlgItem(g_syncTable[item].control)) box->setEnabled(enable);
  }
}

bool CSyncDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // A set that has both bits shows Full.
  const unsigned choice = set_ & kSyncFullBit ? kFullId : set_ & kSyncNoneBit ? kNoneId : kCustomId;
  SetChecked(choice, true);
  for (int item = 0; item < kSyncItemNone; ++item)
    SetChecked(g_syncTable[item].control, (set_ & g_syncTable[item].bit) != 0);
  // The item boxes can be changed only under Custom.
  EnableItems(choice == kCustomId);
  return true;
}

void CSyncDlg::OnCommand(unsigned id) {
  if (id == kNoneId || id == kFullId) {
    OnNoneOrFull();
  } else if (id == kCustomId) {
    OnCustom();
  } else {
    CSkinDialog::OnCommand(id);
  }
}

void CSyncDlg::OnNoneOrFull() {
  EnableItems(false);
}

void CSyncDlg::OnCustom() {
  EnableItems(true);
}

void CSyncDlg::OnOK() {
  std::uint16_t set = 0;
  // Custom adds no bit of its own, so under Custom the set holds only the items' bits.
  if (IsChecked(kNoneId)) {
    set = kSyncNoneBit;
  } else if (IsChecked(kFullId)) {
    set = kSyncFullBit;
  }
  // The items are kept under None and Full too.
  for (int item = 0; item < kSyncItemNone; ++item) {
    if (IsChecked(g_syncTable[item].control)) set = static_cast<std::uint16_t>(set | g_syncTable[item].bit);
  }
  set_ = set;
  // 1 is the id of the template's OK button, so the dialog ends as accepted.
  EndDialog(1);
}
