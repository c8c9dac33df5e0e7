#pragma once
// CAboutPictureDlg: the about picture on its own (template 241), a picture button and
// "&Info" (1012), which opens CAboutTextDlg; OK ends it. Modal. User-interface thread only.

#include "ui/SkinDialog.h"

class CAboutPictureDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 241;
  static constexpr unsigned kPictureButton = 1011;
  static constexpr unsigned kInfo = 1012;

  explicit CAboutPictureDlg(QWidget* parent);
  void OnCommand(unsigned id) override;
};
