#pragma once
// CPatternNameDlg: the small modal dialog that asks for the name of a library pattern, for
// adding ("Add pattern", template 288) or renaming ("Rename pattern", 11056); at most 32
// characters, not empty. User-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

class CPatternNameDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kAddTemplate = 288;
  static constexpr unsigned kRenameTemplate = 11056;
  static constexpr unsigned kNameEdit = 1165;

  CPatternNameDlg(bool rename, const std::string& name, QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};
