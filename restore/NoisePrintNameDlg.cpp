/*
 * Builds the Add and Rename name-dialog templates, which differ only in id, caption and prompt,
 * registers both when the program starts, and lets the dialog choose one by its rename flag; OK
 * accepts only a non-empty name.
 */
#include "restore/NoisePrintNameDlg.h"

#include <QLineEdit>

namespace {

// A 320 x 116 layout with the prompt label, the name edit and the OK and Cancel buttons. OK is the
// default button, so Enter submits the name.
DialogTemplate NameTemplate(unsigned id, const char* caption, const char* prompt) {
  DialogTemplate t{id, caption, QSize(320, 116), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, prompt, QRect(14, 12, 292, 20), 0});
  t.controls.push_back(
      {ControlKind::Edit, static_cast<int>(CNoisePrintNameDlg::kNameId), "", QRect(14, 36, 292, 24), 0});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(72, 74, 80, 28), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(168, 74, 80, 28), 0});
  return t;
}

const DialogTemplateRegistration kAddTemplate(NameTemplate(
    CNoisePrintNameDlg::kAddTemplateId, "NoisePrint -- Add new", "&Enter the name of a new noiseprint:"));
const DialogTemplateRegistration kRenameTemplate(NameTemplate(
    CNoisePrintNameDlg::kRenameTemplateId, "NoisePrint -- Rename", "&Enter the new name of a noiseprint:"));

}  // namespace

CNoisePrintNameDlg::CNoisePrintNameDlg(bool rename, QWidget* parent)
    : CSkinDialog(rename ? kRenameTemplateId : kAddTemplateId, parent, true) {
  // The edit is limited only when the control turns out to be a QLineEdit, so OnOK cuts the text
  // to kMaxName again.
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kNameId))) edit->setMaxLength(kMaxName);
}

void CNoisePrintNameDlg::OnOK() {
  const std::string text = GetItemText(kNameId).substr(0, kMaxName);
  if (text.empty()) return;  // an empty name keeps the dialog open
  // name_ is set only here, so after Cancel GetName gives the empty string it started with.
  name_ = text;
  EndDialog(IDOK);
}
