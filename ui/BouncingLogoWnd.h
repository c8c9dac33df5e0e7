#pragma once
// CBouncingLogoWnd: the program's small logo ("BMP_RUBOLOGO2", 28 x 29) that bounces over
// the blanker once a run has finished. A child of the blanker window, which moves it each
// tick and deletes it with itself.

#include <QPixmap>
#include <QWidget>

class CBouncingLogoWnd : public QWidget {
  Q_OBJECT
 public:
  CBouncingLogoWnd(QWidget* parent, int x, int y);
  QSize LogoSize() const { return logo_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap logo_;
};
