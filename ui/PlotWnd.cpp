/*
 * Keeps the plot in an image sized in device pixels and copies it to the window on each paint.
 * paintEvent rebuilds the image through OnPaint when it is stale or its size no longer matches.
 * DrawLabels and DrawCurves paint partial updates straight into that image, reusing geometry_ from
 * the last full paint, and then schedule a repaint. OnPaint recomputes geometry_, maps both curves
 * into the owner's pixel arrays and writes the label positions into the owner's records. Redraw
 * and resizeEvent only mark the image stale.
 */
#include "ui/PlotWnd.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "ui/ControlClasses.h"

CPlotWnd::CPlotWnd() : QWidget(nullptr) {}

bool CPlotWnd::CreatePlot(QWidget* parent, const QRect& rect) {
  // A second call leaves the parent, the id and the geometry as they were.
  if (created_) return false;
  setParent(parent);
  SetControlId(this, 0);
  setGeometry(rect);
  parent_ = parent;
  stale_ = true;
  show();
  created_ = true;
  return true;
}

void CPlotWnd::Redraw() {
  if (!created_) return;
  stale_ = true;
  repaint();
}

QFont CPlotWnd::SmallFont() {
  QFont font;
  font.setPixelSize(8);
  return font;
}

bool CPlotWnd::BeginPicturePaint(QPainter& dc) {
  // Refused while stale or when the image no longer matches the widget's device-pixel size, since
  // the partial draws depend on geometry_ from the last full paint.
  if (stale_ || picture_.isNull() || picture_.size() != size() * devicePixelRatio()) return false;
  return dc.begin(&picture_);
}

void CPlotWnd::DrawLabels() {
  if (!created_) return;
  QPainter dc;
  // Without a current image the next paint rebuilds everything, these labels included.
  if (!BeginPicturePaint(dc)) return update();
  const GdiRect& strip = geometry_.labelStrip;
  FillSolidRect(dc, strip.left, strip.top, strip.right, strip.bottom, background_);
  dc.setFont(SmallFont());
  dc.setPen(Qt::black);
  // Only the two labels under the plot are drawn, at the positions the last OnPaint stored in
  // m_labels.
  for (int i = 5; i <= 6; ++i)
    if (m_labels) DrawLabel(dc, m_labels[i]);
  dc.end();
  update();
}

void CPlotWnd::DrawCurves() {
  if (!created_) return;
  QPainter dc;
  if (!BeginPicturePaint(dc)) return update();
  const GdiRect& a = geometry_.area;
  FillSolidRect(dc, a.left, a.top, a.right, a.bottom, background_);
  if (m_curves) {
    // Only y is recomputed. The x positions from the last OnPaint stay, and reversing reorders
    // only the y values.
    CPlotLayout::MapY(m_curves->source1, m_curves->count1, geometry_, m_reversed, 0, m_curves->pixels1);
    CPlotLayout::MapY(m_curves->source2, m_curves->count2, geometry_, m_reversed, m_reversed ? 1 : 0,
                      m_curves->pixels2);
  }
  DrawCurve(dc);
  dc.end();
  update();
}

void CPlotWnd::DrawCurve(QPainter& dc) {
  if (!m_curves) return;
  const int count = m_drawCurve1 ? m_curves->count1 : m_curves->count2;
  const QPoint* pixels = m_drawCurve1 ? m_curves->pixels1 : m_curves->pixels2;
  if (!pixels || count < 2) return;
  QPen pen(QColor(255, 0, 0));
  pen.setCapStyle(Qt::FlatCap);  // the last point is left out
  dc.setPen(pen);
  dc.drawPolyline(pixels, count);
}

void CPlotWnd::OnPaint(QPainter& dc) {
  const GdiRect client{0, 0, width(), height()};
  // Recomputed on every full paint, so the partial draws and Geometry() follow the current size.
  geometry_ = CPlotLayout::Compute(client);
  FillSolidRect(dc, client.left, client.top, client.right, client.bottom, background_);

  const GdiRect& f = geometry_.frame;
  dc.setPen(Qt::black);
  dc.setBrush(background_);
  GdiRectangle(dc, f.left, f.top, f.right, f.bottom);
  dc.setBrush(Qt::NoBrush);
  for (const PlotTick& t : geometry_.ticks) GdiLine(dc, t.from.x(), t.from.y(), t.to.x(), t.to.y());

  if (m_curves) {
    CPlotLayout::MapX(m_curves->source1, m_curves->count1, geometry_, m_curves->pixels1);
    CPlotLayout::MapY(m_curves->source1, m_curves->count1, geometry_, m_reversed, 0, m_curves->pixels1);
    CPlotLayout::MapX(m_curves->source2, m_curves->count2, geometry_, m_curves->pixels2);
    CPlotLayout::MapY(m_curves->source2, m_curves->count2, geometry_, m_reversed, m_reversed ? 1 : 0,
                      m_curves->pixels2);
  }
  DrawCurve(dc);

  if (!m_labels) return;
  for (int i = 0; i < 8; ++i) {
    m_labels[i].x = geometry_.labels[static_cast<std::size_t>(i)].x();
    m_labels[i].y = geometry_.labels[static_cast<std::size_t>(i)].y();
  }
  dc.setFont(SmallFont());
  dc.setPen(Qt::black);
  const int count = std::clamp(m_labelCount, 0, 8);
  for (int i = 0; i < count; ++i) {
    // A "0" in label 5 or 6 is replaced by a blank, and the record keeps the blank.
    if ((i == 5 || i == 6) && m_labels[i].text == QStringLiteral("0")) m_labels[i].text = QStringLiteral(" ");
    DrawLabel(dc, m_labels[i]);
  }
}

void CPlotWnd::resizeEvent(QResizeEvent*) {
  stale_ = true;
}

void CPlotWnd::paintEvent(QPaintEvent*) {
  if (!created_) return;
  const qreal ratio = devicePixelRatio();
  // A change of screen scale also changes the device-pixel size and forces a full redraw.
  if (stale_ || picture_.size() != size() * ratio) {
    picture_ = QImage(size() * ratio, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(ratio);
    QPainter dc(&picture_);
    OnPaint(dc);
    // From here on BeginPicturePaint accepts the image for partial draws.
    stale_ = false;
  }
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}
