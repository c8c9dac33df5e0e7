#pragma once
// The reconciliation questions of a DeClick range run ("RUBO -- Run"): 11011 and 11012 offer
// Process (1), Overwrite the file (6), Copy the missing part (7) and Cancel (2); 172 and
// 11008 all but Process. Answers the button's id.

#include <string>

#include "ui/SkinDialog.h"

class CRunQuestionDlg : public CSkinDialog {
  Q_OBJECT
 public:
  CRunQuestionDlg(unsigned templateId, const std::string& body, QWidget* parent);
  static int Ask(unsigned templateId, const std::string& body, QWidget* parent);
  void OnCommand(unsigned id) override;

 private:
  std::string body_;
};
