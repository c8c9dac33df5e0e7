/*
 * Builds and registers the add and rename name-prompt templates at static initialisation, each
 * with a prompt label, the name edit and OK and Cancel buttons. The dialog runs over the one that
 * the rename flag picks. OnOK stores the text, cut to kMaxName, in the caller's string only when
 * it is not empty.
 */
#include "ui/PresetNameDlg.h"

#include <QLineEdit>

namespace {

DialogTemplate NameTemplate(unsigned id, const char* caption, const char* prompt) {
  DialogTemplate t{id, caption, QSize(300, 120), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, prompt, QRect(14, 12, 272, 20), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CPresetNameDlg::kNameId), "", QRect(14, 36, 272, 24), 0});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(62, 78, 80, 28), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(158, 78, 80, 28), 0});
  return t;
}

// Registered during static initialisation, so the constructor can find either template by its id.
const DialogTemplateRegistration kAddTemplate(NameTemplate(CPresetNameDlg::kAddTemplateId, "Add preset",
                                                           "&Enter the name of new preset:"));
const DialogTemplateRegistration kRenameTemplate(NameTemplate(CPresetNameDlg::kRenameTemplateId, "Rename preset",
                                                              "&Enter the new name of the preset:"));

}  // namespace

CPresetNameDlg::CPresetNameDlg(std::string* name, QWidget* parent, bool rename)
    : CSkinDialog(rename ? kRenameTemplateId : kAddTemplateId, parent, true), name_(name) {
  // Limits typing in the edit; OnOK cuts the text to the same length again before storing it.
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kNameId))) edit->setMaxLength(kMaxName);
}

void CPresetNameDlg::OnOK() {
  const std::string text = GetItemText(kNameId).substr(0, kMaxName);
  if (text.empty()) return;  // an empty name keeps the dialog open
  // A null name pointer still lets OK close the dialog.
  if (name_) *name_ = text;
  EndDialog(IDOK);
}
