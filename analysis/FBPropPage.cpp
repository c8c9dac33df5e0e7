/*
 * Implements the property-page base and the plain and file pages. The two templates are registered
 * by namespace-scope objects during static initialisation, before any page is built from its id.
 * The base DoDataExchange does nothing and succeeds, so OnInitPage and OnSheetOK do real work only
 * through derived overrides. OnOK and OnCancel reach the sheet only after SetSheet. The combo
 * setters block signals, so filling or selecting from code does not run a page's change handlers.
 */
#include "analysis/FBPropPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollBar>

#include "analysis/FBPropertyDlg.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgIntegerRange = 5526;  // "Please enter an integer between %d and %d."

DialogTemplate PlainTemplate() {
  DialogTemplate t{CFBPropPagePlain::kTemplateId, "General", QSize(340, 200), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "This item has no editable properties.",
                        QRect(20, 80, 300, 20), kCtlCentre});
  return t;
}

DialogTemplate FileTemplate() {
  DialogTemplate t{CFBPropPageFile1::kTemplateId, "General", QSize(340, 200), {}, false};
  t.controls.push_back({ControlKind::CheckBox, static_cast<int>(CFBPropPageFile1::kKeepId), "Keep this file",
                        QRect(20, 24, 200, 22)});
  return t;
}

const DialogTemplateRegistration kPlain(PlainTemplate());
const DialogTemplateRegistration kFile(FileTemplate());

}  // namespace

void RegisterPageScrollBar() {
  // Each scroll bar made for the custom class gets line step 1 and page step 5. Its range is left
  // to the page.
  RegisterControlClass(QString::fromLatin1(kPageScrollBarClass), [](QWidget* parent, const DialogControl&) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setSingleStep(1);
    bar->setPageStep(5);
    return bar;
  });
}

CFBPropPage::CFBPropPage(unsigned templateId) : CSkinDialog(templateId, nullptr, false) {}

void CFBPropPage::OnInitPage() {
  DoDataExchange(false);
}

bool CFBPropPage::DoDataExchange(bool) {
  return true;
}

bool CFBPropPage::OnSheetOK() {
  return DoDataExchange(true);
}

void CFBPropPage::OnOK() {
  if (sheet_) sheet_->OnOK();
}

void CFBPropPage::OnCancel() {
  if (sheet_) sheet_->OnCancel();
}

bool CFBPropPage::ReadIntInRange(unsigned id, int lo, int hi, int& out) {
  bool invalid = false;
  const long v = GetItemInt(id, &invalid);
  // The bounds are inclusive, and out is left untouched on failure. Callers can therefore read
  // into locals and assign their fields only once every read has passed.
  if (invalid || v < lo || v > hi) {
    // The range message is formatted with this field's lo and hi.
    ShowError(plat::FormatText(plat::LoadString(kMsgIntegerRange).c_str(), lo, hi));
    if (QWidget* field = GetDlgItem(id)) field->setFocus();
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool CFBPropPage::IsChecked(unsigned id) const {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  return button && button->isChecked();
}

void CFBPropPage::SetChecked(unsigned id, bool on) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) button->setChecked(on);
}

int CFBPropPage::ComboIndex(unsigned id) const {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
  return combo ? combo->currentIndex() : -1;
}

void CFBPropPage::SetComboIndex(unsigned id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) {
    const QSignalBlocker quiet(combo);
    // An index at or past the end clears the selection rather than selecting the last item: 3 in a
    // three-item combo shows nothing.
    combo->setCurrentIndex(index < combo->count() ? index : -1);
  }
}

void CFBPropPage::FillCombo(unsigned id, std::initializer_list<const char*> items) {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
  if (!combo) return;
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const char* item : items) combo->addItem(QString::fromLatin1(item));
}

void CFBPropPageFile1::OnInitPage() {
  CFBPropPage::OnInitPage();
  // This runs after the base has set the check box from keep, so it only enables or disables the
  // box, leaving its state alone.
  if (QWidget* box = GetDlgItem(kKeepId)) box->setEnabled(enable != 0);
}

bool CFBPropPageFile1::DoDataExchange(bool save) {
  // keep is stored as 0 or 1, not as the raw check state.
  if (save)
    keep = IsChecked(kKeepId) ? 1 : 0;
  else
    SetChecked(kKeepId, keep != 0);
  return true;
}
