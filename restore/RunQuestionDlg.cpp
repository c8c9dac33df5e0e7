/*
 * Registers the four layouts of the length-mismatch questions and shows one of them as a modal
 * dialog. Every layout has the same title line, a word-wrapped body label filled from the caller's
 * text, and a row of buttons with or without Process. Ask builds the dialog on the stack, runs it
 * modally and returns the value it ended with. OnCommand ends the dialog with the button's own id
 * for the three answers and passes any other id, Cancel included, to the base class.
 */
#include "restore/RunQuestionDlg.h"

#include <QLabel>

#include "restore/ClickRunPlan.h"

namespace {

constexpr int kBodyId = 100;

// The four questions share one layout; the ones without Process leave its place empty.
DialogTemplate QuestionTemplate(unsigned id, const char* what, bool process) {
  DialogTemplate t{id, "RUBO -- Run", QSize(632, 160), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, what, QRect(14, 12, 604, 18), 0});
  t.controls.push_back({ControlKind::Label, kBodyId, "", QRect(14, 36, 604, 56), 0});
  constexpr int kWidth = 148, kStep = 152;
  // Without Process the row shifts right by half a step, so three buttons start at 90, 242 and 394
  // and leave margins of 90 on both sides. With Process, four buttons start at 14, 166, 318 and
  // 470, and the last one ends at 618, the labels' right edge.
  int x = process ? 14 : 14 + kStep / 2;
  if (process) {
    t.controls.push_back({ControlKind::SkinButton, kAnswerProcess, "#@&Process", QRect(x, 112, kWidth, 28), kCtlDefault});
    x += kStep;
  }
  // Overwrite is the default button only when Process is absent.
  t.controls.push_back({ControlKind::SkinButton, kAnswerOverwrite, "#@&Overwrite the file", QRect(x, 112, kWidth, 28),
                        process ? 0u : kCtlDefault});
  t.controls.push_back(
      {ControlKind::SkinButton, kAnswerCopyMissing, "#@Copy the &missing part", QRect(x + kStep, 112, kWidth, 28), 0});
  t.controls.push_back({ControlKind::SkinButton, kAnswerCancel, process ? "#@&Cancel" : "#@Cancel",
                        QRect(x + 2 * kStep, 112, kWidth, 28), 0});
  return t;
}

// Each message has a variant with Process (the in-range ids) and one without it.
const DialogTemplateRegistration kResultInRange(
    QuestionTemplate(kAskResultInRange, "The result file and the source differ in length.", true));
const DialogTemplateRegistration kResult(
    QuestionTemplate(kAskResult, "The result file and the source differ in length.", false));
const DialogTemplateRegistration kDetInRange(
    QuestionTemplate(kAskDetInRange, "The detection file and the source differ in length.", true));
const DialogTemplateRegistration kDet(
    QuestionTemplate(kAskDet, "The detection file and the source differ in length.", false));

}  // namespace

CRunQuestionDlg::CRunQuestionDlg(unsigned templateId, const std::string& body, QWidget* parent)
    : CSkinDialog(templateId, parent, true), body_(body) {
  // The text is set after the base constructor has built the controls; wrapping lets long file
  // names fit in the 56-high body.
  SetItemText(kBodyId, body_);
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kBodyId))) label->setWordWrap(true);
}

int CRunQuestionDlg::Ask(unsigned templateId, const std::string& body, QWidget* parent) {
  CRunQuestionDlg dialog(templateId, body, parent);
  return dialog.DoModal();
}

void CRunQuestionDlg::OnCommand(unsigned id) {
  switch (id) {
    case kAnswerProcess:
    case kAnswerOverwrite:
    // The button's id becomes the dialog's result, which Ask returns.
    case kAnswerCopyMissing: EndDialog(static_cast<int>(id)); return;
    default: CSkinDialog::OnCommand(id);
  }
}
