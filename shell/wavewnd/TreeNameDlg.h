#pragma once
// CTreeNameDlg: the modal dialog that asks for the six-character name of a new soundtree.
// OK refuses a name longer than six stored characters, the reserved name "RESULT" and any
// character that would put the file elsewhere or change its tree's stem ('/', '\', '.',
// control characters), with a message, and stays open. User-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

class CTreeNameDlg : public CSkinDialog {
 public:
  static constexpr unsigned kTemplateId = 243;
  static constexpr unsigned kEditId = 101;

  CTreeNameDlg(const std::string& name, QWidget* parent);

  // The message id that refuses name, or 0 when it is accepted.
  static unsigned CheckName(const std::string& name);
  const std::string& Name() const { return name_; }

 protected:
  void OnOK() override;

 private:
  std::string name_;
};
