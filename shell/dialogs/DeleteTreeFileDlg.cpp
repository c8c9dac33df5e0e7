/*
 * Builds and registers the delete-file question's template, then fills it. The dialog keeps the
 * path it is given, and on opening writes it into the read-only field through PathForText.
 */
#include "shell/dialogs/DeleteTreeFileDlg.h"

#include <QLineEdit>

#include "storage/PathUtil.h"
#include "ui/DialogTemplate.h"

namespace {

DialogTemplate DeleteTreeFileTemplate() {
  DialogTemplate t{CDeleteTreeFileDlg::kTemplateId, "RUBO -- Delete File", QSize(340, 104), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "You are about to delete file:", QRect(12, 10, 316, 20), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CDeleteTreeFileDlg::kNameId), "", QRect(12, 32, 316, 24),
                        kCtlReadOnly});
  t.controls.push_back({ControlKind::SkinButton, 1, "#@&Delete", QRect(72, 68, 88, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, 2, "#@&Cancel", QRect(180, 68, 88, 26), 0});
  return t;
}

const DialogTemplateRegistration kDeleteTreeFileTemplate(DeleteTreeFileTemplate());

}  // namespace

CDeleteTreeFileDlg::CDeleteTreeFileDlg(const std::string& path, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), path_(path) {}

bool CDeleteTreeFileDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetItemText(kNameId, PathForText(path_));
  // Setting the cursor to 0 after the text is in place shows the start of a long path rather than
  // its end. A control that is not a line edit is left as it is.
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kNameId))) edit->setCursorPosition(0);
  return true;
}
