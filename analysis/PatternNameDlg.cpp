/*
 * Registers the add and rename templates, each with one prompt, one edit and two buttons, and
 * implements the name dialog. The constructor picks the template and caps the edit's length,
 * OnInitDialog shows the starting name, and OnOK accepts a name cut to the maximum length that is
 * not blank.
 */
#include "analysis/PatternNameDlg.h"

#include <QLineEdit>

#include "analysis/FindPatternManager.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgInvalidName = 5274;

DialogTemplate NameTemplate(unsigned id, const char* caption, const char* prompt) {
  DialogTemplate t{id, caption, QSize(300, 110), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, prompt, QRect(12, 10, 276, 18)});
  t.controls.push_back({ControlKind::Edit, CPatternNameDlg::kNameEdit, "", QRect(12, 32, 276, 22)});
  t.controls.push_back({ControlKind::SkinButton, 1, "#@OK", QRect(50, 70, 90, 28), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, 2, "#@Cancel", QRect(160, 70, 90, 28)});
  return t;
}

const DialogTemplateRegistration kAdd(NameTemplate(CPatternNameDlg::kAddTemplate, "Add pattern",
                                                   "Enter the name of new pattern:"));
const DialogTemplateRegistration kRename(NameTemplate(CPatternNameDlg::kRenameTemplate, "Rename pattern",
                                                      "Enter a new name for the pattern:"));

}  // namespace

CPatternNameDlg::CPatternNameDlg(bool rename, const std::string& name, QWidget* parent)
    : CSkinDialog(rename ? kRenameTemplate : kAddTemplate, parent, true), name_(name) {
  // With no line edit under that id, no cap is set; OnOK truncates the name anyway.
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kNameEdit))) {
    edit->setMaxLength(static_cast<int>(CFindPatternManager::kMaxNameLength));
  }
}

bool CPatternNameDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetItemText(kNameEdit, name_);
  return true;
}

void CPatternNameDlg::OnOK() {
  std::string name = GetItemText(kNameEdit);
  if (name.size() > CFindPatternManager::kMaxNameLength) name.resize(CFindPatternManager::kMaxNameLength);
  // An empty or all-space name shows the message and keeps the dialog open, with name_ still
  // holding the starting name.
  if (name.find_first_not_of(' ') == std::string::npos) {
    ShowErrorId(kMsgInvalidName);
    return;
  }
  name_ = name;
  EndDialog(IDOK);
}
