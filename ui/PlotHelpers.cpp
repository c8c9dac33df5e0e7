/*
 * Small drawing and focus helpers. The Gdi-named ones turn QPainter's outline and line rules into
 * the half-open pixel ranges the controls expect.
 */
#include "ui/PlotHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "ui/ControlClasses.h"

QWidget* FocusDlgItem(QWidget* dialog, int id) {
  QWidget* item = FindControl(dialog, id);
  if (!item) return nullptr;
  if (item->hasFocus()) return item;
  // The focus widget is read before the focus moves, since afterwards it would be the item itself.
  QWidget* previous = QApplication::focusWidget();
  item->setFocus(Qt::OtherFocusReason);
  return previous;
}

void FillSolidRect(QPainter& dc, int left, int top, int right, int bottom, const QColor& colour) {
  if (right > left && bottom > top) dc.fillRect(left, top, right - left, bottom - top, colour);
}

void DrawLabel(QPainter& dc, PLOTLABEL label) {
  const QFontMetrics metrics(dc.font());
  const int align = label.alignment;
  int x = label.x;
  const int advance = metrics.horizontalAdvance(label.text);
  // TA_CENTER (6) contains the TA_RIGHT bit, so centring is tested against the whole mask first.
  // TA_BASELINE (24) contains TA_BOTTOM (8) and is tested the same way.
  if ((align & TA_CENTER) == TA_CENTER)
    x -= advance / 2;
  else if (align & TA_RIGHT)
    x -= advance;
  // Top alignment is the default, which puts the baseline one ascent below y.
  int baseline = label.y + metrics.ascent();
  if ((align & TA_BASELINE) == TA_BASELINE)
    baseline = label.y;
  else if (align & TA_BOTTOM)
    baseline = label.y - metrics.descent();
  dc.drawText(x, baseline, label.text);
}

double SafeLog10(double x) {
  return x >= 1e-11 ? std::log10(x) : -11.0;
}

int MarkerLineRuns(QPoint top, QPoint bottom, const GdiRect& gap, bool inset, MarkerRun out[2]) {
  const int x = top.x();
  if (x < gap.left || x >= gap.right) {
    out[0] = {top.y(), bottom.y()};
    return 1;
  }
  const int in = inset ? 1 : 0;
  int n = 0;
  if (top.y() < gap.top) out[n++] = {top.y(), gap.top - in};
  if (gap.bottom < bottom.y()) out[n++] = {gap.bottom + in, bottom.y()};
  return n;
}

void DrawMarkerLine(QPainter& dc, QPoint top, QPoint bottom, const GdiRect& gap, bool inset) {
  MarkerRun runs[2];
  const int n = MarkerLineRuns(top, bottom, gap, inset, runs);
  for (int i = 0; i < n; ++i) GdiLine(dc, top.x(), runs[i].y1, top.x(), runs[i].y2);
}

void GdiRectangle(QPainter& dc, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  // The rectangle is filled first. The outline follows with the brush cleared, so drawRect does
  // not fill again; with a one-pixel pen, size - 1 keeps the outline inside right and bottom.
  if (dc.brush().style() != Qt::NoBrush) dc.fillRect(left, top, right - left, bottom - top, dc.brush());
  if (dc.pen().style() == Qt::NoPen) return;
  const QBrush brush = dc.brush();
  dc.setBrush(Qt::NoBrush);
  dc.drawRect(left, top, right - left - 1, bottom - top - 1);
  dc.setBrush(brush);
}

void GdiLine(QPainter& dc, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;
  QPen pen = dc.pen();
  const Qt::PenCapStyle cap = pen.capStyle();
  pen.setCapStyle(Qt::FlatCap);  // a cosmetic line with a flat cap leaves out its last pixel
  dc.setPen(pen);
  dc.drawLine(x1, y1, x2, y2);
  // The caller's cap style is put back afterwards.
  pen.setCapStyle(cap);
  dc.setPen(pen);
}
