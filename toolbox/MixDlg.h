#pragma once
// CMixDlg: Mix's dialog (template 11019): the two inputs, the output with its Change
// button, the balance (scroll bar 1066, 0..100 = file 2's share; 1311 file 1's weight,
// 1312 file 2's) and the inversions (1069 file 1, 1065 file 2). Modal.

#include "toolbox/SplitDlg.h"

class CMixDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11019;
  // check(input1, input2, output)
  CMixDlg(QWidget* parent, std::string input1, std::string input2, std::string* output, int* balance, int* invert1,
          int* invert2, NameCheck check);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;
  void OnBalance(int b);

 private:
  std::string input1_;
  std::string input2_;
  std::string* output_;
  int* balance_;
  int* invert1_;
  int* invert2_;
  NameCheck check_;
};
