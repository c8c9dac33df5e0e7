/*
 * Builds two delete-confirmation templates, one with Yes and No and one adding Yes to all, and
 * picks between them by the global several flag when a dialog is made. Choosing Yes to all sets a
 * global flag that makes later AskDeleteFile calls answer yes without showing anything while it
 * stays set.
 */
#include "ui/DeleteFileDlg.h"

// Read only at construction: a change affects the next dialog made, not one already open.
int g_bDeleteSeveral = 0;
int g_bDeleteYesToAll = 0;

namespace {

DialogTemplate QuestionTemplate(unsigned id, bool several) {
  DialogTemplate t{id, "Delete file", QSize(300, 110), {}, false};
  t.controls.push_back(
      {ControlKind::Label, static_cast<int>(CDeleteFileDlg::kQuestionId), "", QRect(14, 10, 272, 50), 0});
  if (several) {
    t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&Yes", QRect(14, 72, 80, 26), kCtlDefault});
    t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CDeleteFileDlg::kYesToAllId),
                          "#@Yes to &all", QRect(110, 72, 80, 26), 0});
    t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@&No", QRect(206, 72, 80, 26), 0});
  } else {
    t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&Yes", QRect(58, 72, 80, 26), kCtlDefault});
    t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@&No", QRect(162, 72, 80, 26), 0});
  }
  return t;
}

const DialogTemplateRegistration kOneFile(QuestionTemplate(CDeleteFileDlg::kTemplateId, false));
const DialogTemplateRegistration kSeveralFiles(QuestionTemplate(CDeleteFileDlg::kSeveralTemplateId, true));

}  // namespace

CDeleteFileDlg::CDeleteFileDlg(QWidget* parent)
    : CSkinDialog(g_bDeleteSeveral ? kSeveralTemplateId : kTemplateId, parent, true) {}

void CDeleteFileDlg::SetQuestion(const std::string& question) {
  SetItemText(kQuestionId, question);
}

void CDeleteFileDlg::OnCommand(unsigned id) {
  if (id == kYesToAllId) {
    // Ends with IDOK so the current file also counts as confirmed.
    g_bDeleteYesToAll = 1;
    EndDialog(IDOK);
    return;
  }
  CSkinDialog::OnCommand(id);
}

bool AskDeleteFile(QWidget* parent, const std::string& question) {
  if (g_bDeleteYesToAll) return true;
  CDeleteFileDlg dialog(parent);
  dialog.SetQuestion(question);
  // Any other ending, such as No, counts as refusal.
  return dialog.DoModal() == IDOK;
}
