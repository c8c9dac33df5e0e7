#pragma once
// CVisibleBitsDlg: the Visible bits dialog (template 234) of a binary window: one check box
// per flag bit 0..7. OK takes the checked bits into the caller's mask; OK with no box
// checked does nothing (the dialog stays). Modal; user-interface thread only.

#include <cstdint>

#include "ui/SkinDialog.h"

class CVisibleBitsDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 234;
  static constexpr unsigned kFirstBoxId = 101;  // + bit

  CVisibleBitsDlg(std::uint16_t& mask, QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  std::uint16_t& mask_;
};
