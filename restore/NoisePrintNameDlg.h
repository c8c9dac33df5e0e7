#pragma once
// CNoisePrintNameDlg: asks the name of a new noiseprint ("NoisePrint -- Add new", template
// 11050) or the new name of a stored one ("NoisePrint -- Rename", 11051). The edit starts
// empty; OK takes at most 127 characters and closes only when the name is not empty. Modal,
// made on the stack. User-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

class CNoisePrintNameDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kAddTemplateId = 11050;
  static constexpr unsigned kRenameTemplateId = 11051;
  static constexpr unsigned kNameId = 1109;
  static constexpr int kMaxName = 127;  // [characters]

  CNoisePrintNameDlg(bool rename, QWidget* parent);
  void OnOK() override;
  const std::string& GetName() const { return name_; }

 private:
  std::string name_;
};
