#pragma once
// The dialogs of the two-file tools (templates 11013 Split, 11014 Unite, 11019 Mix): the
// file names, Change buttons for the outputs, and (Mix) the balance and the inversions.
// Process checks the names with the frame's check (given as a function, so the dialogs do
// not see the frame) and by exact comparison; any refusal keeps the dialog open. Modal.
// User-interface thread only. CUniteDlg and CMixDlg are in UniteDlg.h and MixDlg.h.

#include <functional>
#include <string>

#include "ui/SkinDialog.h"

// The frame's check of two names against a third (0: go ahead; it shows its message).
using NameCheck = std::function<int(const std::string&, const std::string&, const std::string&)>;

class CSplitDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11013;
  // check(input, left, right)
  CSplitDlg(QWidget* parent, std::string input, std::string* left, std::string* right, NameCheck check);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;

 private:
  void ChangeOutput(bool left);
  std::string input_;
  std::string* left_;
  std::string* right_;
  NameCheck check_;
};
