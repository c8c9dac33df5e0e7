#pragma once
// CBurnletAboutDlg: Help > About (template 100): the program's icon, name and version, and
// OK. Modal, centred on the frame. Also registers template 118, the picture legend of the
// play modes that command 32771 shows on the plain dialog base.

#include "ui/SkinDialog.h"

class CBurnletAboutDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 100;
  static constexpr unsigned kPlayModesTemplateId = 118;
  static constexpr unsigned kIconId = 1100;
  explicit CBurnletAboutDlg(QWidget* parent);
};
