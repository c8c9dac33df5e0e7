#pragma once
// CNewFileNameDlg: asks for a new title of a playlist entry (template 104: edit 1024, OK,
// Cancel). The caller sets the current title, runs it modally and on IDOK takes Name(). A
// title longer than 12 characters, or with a character the stored 8-bit title cannot hold, is
// refused on OK with a message and the dialog stays open; typing stops at 12 characters.
// User-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

class CNewFileNameDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 104;
  static constexpr unsigned kNameId = 1024;
  static constexpr std::size_t kMaxName = 12;  // [characters]
  static constexpr unsigned IDS_TOO_LONG = 61715;  // "Please enter no more than %1 characters."
  static constexpr unsigned IDS_NOT_IN_TITLE_SET = 5410;  // Burnlet's: a character a title cannot hold

  CNewFileNameDlg(QWidget* parent, const std::string& name);

  void OnOK() override;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;  // 8-bit text
};
