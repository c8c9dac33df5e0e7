/*
 * Builds the Visible bits layout of eight check boxes in two columns of four, and edits a 16-bit
 * mask owned by the caller through a reference. OnInitDialog checks each box whose bit is set.
 * OnOK builds a new mask from the checked boxes and writes it back only when at least one is
 * checked. Only bits 0..7 are read, and OK replaces the whole mask, so bits 8..15 become zero.
 */
#include "shell/binarywnd/VisibleBitsDlg.h"

#include <QAbstractButton>

#include "ui/DialogTemplate.h"

namespace {

DialogTemplate VisibleBitsTemplate() {
  DialogTemplate t{CVisibleBitsDlg::kTemplateId, "Visible bits", QSize(196, 166), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "Check visible bits:", QRect(12, 10, 172, 18), 0});
  static const char* const labels[] = {"&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7"};
  for (int bit = 0; bit < 8; ++bit) {
    // Bit 5 gives column 1, row 1, so the box is placed at x 110, y 56.
    const int column = bit / 4;
    const int row = bit % 4;
    t.controls.push_back({ControlKind::CheckBox, static_cast<int>(CVisibleBitsDlg::kFirstBoxId) + bit, labels[bit],
                          QRect(30 + column * 80, 34 + row * 22, 60, 20), 0});
  }
  t.controls.push_back({ControlKind::SkinButton, 1, "#@OK", QRect(12, 130, 80, 28), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, 2, "#@Cancel", QRect(104, 130, 80, 28), 0});
  return t;
}

const DialogTemplateRegistration kVisibleBitsTemplate(VisibleBitsTemplate());

}  // namespace

// The mask is held by reference, so it must outlive the dialog.
CVisibleBitsDlg::CVisibleBitsDlg(std::uint16_t& mask, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), mask_(mask) {}

bool CVisibleBitsDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  for (int bit = 0; bit < 8; ++bit) {
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kFirstBoxId + static_cast<unsigned>(bit))))
      box->setChecked((mask_ & (1u << bit)) != 0);
  }
  return true;
}

void CVisibleBitsDlg::OnOK() {
  std::uint16_t mask = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kFirstBoxId + static_cast<unsigned>(bit)));
    if (box && box->isChecked()) mask = static_cast<std::uint16_t>(mask | (1u << bit));
  }
  // Returning without EndDialog keeps the dialog open and leaves the caller's mask untouched.
  if (mask == 0) return;  // a window shows at least one bit
  mask_ = mask;
  EndDialog(IDOK);
}
