#pragma once
// CPresetNameDlg: asks the name of a new preset ("Add preset", template 252) or the new name
// of one ("Rename preset", template 11062). The field starts empty; OK takes its text (at
// most 127 characters) and ends the dialog only when the text is not empty; Cancel ends it
// and leaves the name as it was. Shared by the colour settings and the equalizer presets.
// Modal, made on the stack. User-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

class CPresetNameDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kAddTemplateId = 252;
  static constexpr unsigned kRenameTemplateId = 11062;
  static constexpr unsigned kNameId = 1091;
  static constexpr int kMaxName = 127;  // [characters]: a 128-byte buffer with its terminating zero

  // name: receives the entered name on OK (8-bit text).
  CPresetNameDlg(std::string* name, QWidget* parent, bool rename);
  void OnOK() override;

 private:
  std::string* name_;
};
