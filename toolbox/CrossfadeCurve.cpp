/*
 * Draws the crossfade picture on top of what the CPlotWnd base paints. PaintCurves draws two of
 * the four curves, with the first in red and the second in blue. OnPaint then puts back the middle
 * time label after the base has painted.
 */
#include "toolbox/CrossfadeCurve.h"

#include <QPainter>
#include <vector>

#include "ui/PlotHelpers.h"

void CCrossfadeCurve::PaintCurves(QPainter& dc) {
  const PlotGeometry& g = Geometry();
  // linear picks the pair to draw: curves 0 and 1 when set, otherwise curves 2 and 3.
  const int first = linear ? 0 : 2;
  const QColor colours[2] = {QColor(255, 0, 0), QColor(0, 0, 255)};
  for (int c = 0; c < 2; ++c) {
    const PLOTPOINT* points = curves[first + c];
    const int count = counts[first + c];
    // A pair whose points are not set, or that has fewer than two points, is skipped, since a
    // polyline needs at least two points.
    if (!points || count < 2) continue;
    std::vector<QPoint> pixels(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      // Points are fractions of the plot area. For example, x 0.5 on a width of 200 lands 100
      // pixels from g.x0, and y is scaled by g.height from g.y0 in the same way.
      pixels[static_cast<std::size_t>(i)] =
          QPoint(g.x0 + static_cast<int>(points[i].x * static_cast<float>(g.width)),
                 g.y0 + static_cast<int>(points[i].y * static_cast<float>(g.height)));
    }
    dc.setPen(QPen(colours[c], 1));
    dc.drawPolyline(pixels.data(), count);
  }
}

void CCrossfadeCurve::OnPaint(QPainter& dc) {
  CPlotWnd::OnPaint(dc);
  PaintCurves(dc);
  // The base blanks a "0" in the middle of the time axis; here that is the join itself.
  if (m_labels && m_labelCount > 5 && m_labels[5].text == QStringLiteral(" ")) {
    m_labels[5].text = QStringLiteral("0");
    dc.setPen(Qt::black);
    DrawLabel(dc, m_labels[5]);
  }
}

void CCrossfadeCurve::DrawCurves() {
  Redraw();
}
