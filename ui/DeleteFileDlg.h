#pragma once
// CDeleteFileDlg: the question before a file is deleted, with "&Yes" (IDOK), "&No"
// (IDCANCEL) and, while a series of files is being deleted (g_bDeleteSeveral), "Yes to &all"
// (sets g_bDeleteYesToAll and answers IDOK). The caller sets the question text and runs it
// modally; callers skip the question while g_bDeleteYesToAll is set. Whoever starts a series
// sets both flags at its start and clears them at its end. User-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

// A series of files is being deleted: the question offers "Yes to &all".
extern int g_bDeleteSeveral;
// The user answered "Yes to &all" in the current series.
extern int g_bDeleteYesToAll;

class CDeleteFileDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11087;       // one file
  static constexpr unsigned kSeveralTemplateId = 347;  // a series: with "Yes to &all"
  static constexpr unsigned kQuestionId = 1312;
  static constexpr unsigned kYesToAllId = 3;

  explicit CDeleteFileDlg(QWidget* parent);
  // question: 8-bit text ("\n" line breaks allowed).
  void SetQuestion(const std::string& question);
  void OnCommand(unsigned id) override;
};

// Asks the question with a CDeleteFileDlg; answers true when the file is to be deleted
// (Yes, or Yes to all now or earlier in the series).
bool AskDeleteFile(QWidget* parent, const std::string& question);
