/*
 * Draws a framed black strip with a grey middle line, the block as a cyan band over the upper
 * half, and the cursor as a vertical line. Fractions are turned into columns by the static
 * helpers, which paintEvent, SetCursor and mousePressEvent share.
 */
#include "ui/OverViewLite.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/ControlClasses.h"
#include "ui/ControlColors.h"
#include "ui/PlotHelpers.h"

COverViewLite::COverViewLite(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::IBeamCursor);
}

int COverViewLite::CursorX(double fraction, int w) {
  // The fraction is scaled over w - 1 and offset one pixel past the frame: w = 101 and 0.5 give
  // column 51.
  return TruncToInt(fraction * (w - 1)) + 1;
}

int COverViewLite::BlockFirstX(double start, int w) {
  return TruncToInt(start * (w - 1)) + 1;
}

int COverViewLite::BlockEndX(double end, int w) {
  // The end column adds 2 where the start adds 1, which keeps the band at least one pixel wide
  // when start equals end.
  return TruncToInt(end * (w - 1)) + 2;
}

double COverViewLite::ClickFraction(int x, int w) {
  return w - 2 > 0 ? static_cast<double>(x - 1) / static_cast<double>(w - 2) : 0.0;
}

void COverViewLite::SetCursor(double fraction) {
  const int h = height();
  update(CursorX(cursor_, width()), 0, 2, h);
  cursor_ = fraction;
  update(CursorX(cursor_, width()), 0, 2, h);
}

void COverViewLite::SetBlock(double start, double end) {
  blockStart_ = start;
  blockEnd_ = end;
  update();
}

void COverViewLite::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.setPen(Qt::white);
  p.setBrush(Qt::NoBrush);
  GdiRectangle(p, 0, 0, w, h);
  p.setPen(QColor(128, 128, 128));
  GdiLine(p, 1, h / 2, w - 1, h / 2);
  const QColor cyan(0, 255, 255);
  p.setPen(cyan);
  p.setBrush(cyan);
  GdiRectangle(p, BlockFirstX(blockStart_, w), 1, BlockEndX(blockEnd_, w), h / 2);
  p.setPen(SharedControlColors().cursor);
  const int x = CursorX(cursor_, w);
  GdiLine(p, x, 1, x, h - 1);
}

void COverViewLite::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const int x = event->position().toPoint().x();
    const double fraction = ClickFraction(x, width());
    // The signal goes out before SetCursor, so a receiver still reads the old CursorFraction.
    emit clicked(x, fraction);
    SetCursor(fraction);
  }
  // Presses of every button are also passed on to QWidget.
  QWidget::mousePressEvent(event);
}

namespace {
QString g_className;
}  // namespace

unsigned RegisterOverViewLiteClass() {
  return RegisterTableClass(&g_className, 7, &MakeControl<COverViewLite>);
}

void UnregisterOverViewLiteClass() {
  UnregisterTableClass(g_className);
}
