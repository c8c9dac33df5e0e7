/*
 * Computes a plot's geometry from a client rectangle with fixed margins, and maps unit-square
 * curve points to pixels. Compute is pure. MapX and MapY write x and y in separate passes, so a
 * caller can redo y alone. Both write into a caller-owned array of at least count points.
 */
#include "ui/PlotLayout.h"

#include "ui/ControlMath.h"

PlotGeometry CPlotLayout::Compute(const GdiRect& client) {
  PlotGeometry g;
  // The margins are 35 pixels left and right and 17 top and bottom: a client of 0,0,400,200 gives
  // the frame 35,17,365,183.
  const int L = client.left + 35, T = client.top + 17, R = client.right - 35, B = client.bottom - 17;
  g.frame = {L, T, R, B};
  g.area = {L + 1, T + 1, R - 1, B - 1};
  g.x0 = L + 1;
  g.y0 = T + 6;
  // The width leaves out both frame lines. The height drops 6 pixels at the top and 2 at the
  // bottom, so y0 + height lands on B - 2, the lowest tick row.
  g.width = R - L - 2;
  g.height = B - T - 8;

  const int ymid = T + 6 + (B - T - 8) / 2;
  const int xmid = L + (R - L) / 2;
  const int rows[3] = {T + 6, ymid, B - 2};
  const int cols[3] = {L + 1, xmid, R - 2};
  // Ticks 0..2 sit left of the frame, 3..5 below it and 6..8 right of it. Each is 2 pixels long,
  // at the top, middle and bottom rows or the left, middle and right columns.
  for (int i = 0; i < 3; ++i) {
    g.ticks[static_cast<std::size_t>(i)] = {{L - 2, rows[i]}, {L, rows[i]}};
    g.ticks[static_cast<std::size_t>(3 + i)] = {{cols[i], B}, {cols[i], B + 2}};
    g.ticks[static_cast<std::size_t>(6 + i)] = {{R, rows[i]}, {R + 2, rows[i]}};
  }

  const int x5 = g.x0 - 5, yl = B + 3;
  g.labels = {QPoint(x5 - 10, g.y0 - 5),   QPoint(x5, g.y0),  QPoint(x5, g.y0 + g.height / 2),
              QPoint(x5, g.y0 + g.height), QPoint(g.x0, yl),  QPoint(R - 1 - g.width / 2, yl),
              QPoint(R - 1, yl),           QPoint(R + 15, yl)};
  // The strip starts 30 pixels left of label 5 and runs down to the client's bottom edge.
  g.labelStrip = {g.labels[5].x() - 30, yl, R + 14, client.bottom};
  return g;
}

void CPlotLayout::MapX(const PLOTPOINT* source, int count, const PlotGeometry& g, QPoint* pixels) {
  if (!source || !pixels) return;
  for (int i = 0; i < count; ++i)
    pixels[i].setX(TruncToInt(static_cast<double>(source[i].x) * g.width) + g.x0);
}

void CPlotLayout::MapY(const PLOTPOINT* source, int count, const PlotGeometry& g, bool reversed, int extra,
                       QPoint* pixels) {
  if (!source || !pixels) return;
  const int scale = g.height + extra;
  for (int i = 0; i < count; ++i) {
    // With extra = 1 the scale grows by one, so y = 1.0 lands one pixel below y0 + height.
    const int y = TruncToInt(static_cast<double>(source[i].y) * scale) + g.y0;
    // When reversed, the value of source point i goes to pixel count-1-i, while the x that MapX
    // wrote stays with its index.
    pixels[reversed ? count - 1 - i : i].setY(y);
  }
}
