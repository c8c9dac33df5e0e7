/*
 * Paints the held pixmap centred on black and registers the box as a control class whose name
 * comes from the string table.
 */
#include "ui/BitmapBox.h"

#include <QPainter>

#include "ui/ControlClasses.h"

CBitmapBox::CBitmapBox(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::ArrowCursor);
}

void CBitmapBox::SetBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  update();
}

void CBitmapBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (bitmap_.isNull()) return;
  // Integer halving centres the picture; one larger than the box gets a negative offset and is cut
  // evenly: 100 wide in 80 draws at x -10.
  p.drawPixmap((width() - bitmap_.width()) / 2, (height() - bitmap_.height()) / 2, bitmap_);
}

namespace {
QString g_className;
}  // namespace

unsigned RegisterBitmapBoxClass() {
  return RegisterTableClass(&g_className, 8, &MakeControl<CBitmapBox>);
}

void UnregisterBitmapBoxClass() {
  UnregisterTableClass(g_className);
}
