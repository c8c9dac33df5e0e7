#pragma once
// CAboutTextDlg: the text about the picture and the program (template 130); OK ends it.
// Modal. User-interface thread only.

#include "ui/SkinDialog.h"

class CAboutTextDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 130;
  static constexpr unsigned kTextId = 1000;

  explicit CAboutTextDlg(QWidget* parent);
};
