#pragma once
// CUniteDlg: Unite's dialog (template 11014): the left and right inputs, the output with
// its Change button; Process checks the output against both inputs. Modal.

#include "toolbox/SplitDlg.h"

class CUniteDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11014;
  // check(left, right, output)
  CUniteDlg(QWidget* parent, std::string left, std::string right, std::string* output, NameCheck check);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;

 private:
  std::string left_;
  std::string right_;
  std::string* output_;
  NameCheck check_;
};
