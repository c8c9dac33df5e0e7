/*
 * Sizes itself to the loaded logo at the given position, shows at once, and paints the logo
 * opaquely.
 */
#include "ui/BouncingLogoWnd.h"

#include <QPainter>

#include "ui/Resources.h"

CBouncingLogoWnd::CBouncingLogoWnd(QWidget* parent, int x, int y)
    : QWidget(parent), logo_(LoadPlainBitmap(QStringLiteral("BMP_RUBOLOGO2"))) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(x, y, logo_.width(), logo_.height());
  show();
}

void CBouncingLogoWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, logo_);
}
