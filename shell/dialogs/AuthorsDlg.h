#pragma once
// CAuthorsDlg: "About authors" (template 2999): the product's title, the credits and the
// about picture; "&Close" (1) ends it, "&Picture" (102) opens CAboutPictureDlg. Modal, made
// on the stack by the frame's About authors command. User-interface thread only.

#include "ui/SkinDialog.h"

class CAuthorsDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 2999;
  static constexpr unsigned kPictureButton = 102;
  static constexpr unsigned kCreditsId = 1000;

  explicit CAuthorsDlg(QWidget* parent);
  void OnCommand(unsigned id) override;
};
