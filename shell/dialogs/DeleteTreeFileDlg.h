#pragma once
// CDeleteTreeFileDlg: the first question before a file of a soundtree is deleted from the
// soundtree dialog (template 244): the file's name in a read-only field, "#@&Delete" (IDOK)
// and "#@&Cancel". Modal; user-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

class CDeleteTreeFileDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 244;
  static constexpr unsigned kNameId = 101;

  // path: the file to be deleted, shown as it stands.
  CDeleteTreeFileDlg(const std::string& path, QWidget* parent);
  bool OnInitDialog() override;

 private:
  std::string path_;
};
