#pragma once
// CNewFileNameDlg: asks for a new title of a playlist entry (template 104: edit 1024, OK,
// Cancel). The caller sets the current title, runs it modally and on IDOK takes Name(). A
// title longer than 12 characters is refused on OK with its message and the dialog stays
// open. User-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

class CNewFileNameDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 104;
  static constexpr unsigned kNameId = 1024;
  static constexpr std::size_t kMaxName = 12;  // [characters]
  static constexpr unsigned IDS_TOO_LONG = 61715;  // "Please enter no more than %1 characters."

  CNewFileNameDlg(QWidget* parent, const std::string& name);

  void OnOK() override;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;  // 8-bit text
};
