#pragma once
// CPlotLayout: the geometry of a plot window, apart from the window: the frame inside the
// client area, the nine ticks, the plot area, the places of the eight labels and of the
// strip below the plot that holds them, and the mapping of a curve's unit-square points to
// pixels. Pure; CPlotWnd calls it and tests use it directly.

#include <QPoint>
#include <array>

#include "ui/GdiRect.h"

// A curve point as a fraction of the plot area, y = 0 at the top.
struct PLOTPOINT {
  float x = 0.0f;
  float y = 0.0f;
};

struct PlotTick {
  QPoint from, to;  // to is left out, as in every line the plot draws
};

struct PlotGeometry {
  GdiRect frame;              // the framed rectangle (L, T, R, B)
  GdiRect area;               // inside the frame
  int x0 = 0, y0 = 0;         // pixel of the point (0, 0)
  int width = 0, height = 0;  // W and H: the span of x and y [pixels]
  std::array<PlotTick, 9> ticks;
  std::array<QPoint, 8> labels;  // label positions
  GdiRect labelStrip;            // what DrawLabels clears below the plot
};

class CPlotLayout {
 public:
  // The geometry for a client rectangle.
  static PlotGeometry Compute(const GdiRect& client);
  // Pixel x of each point: trunc(x * W) + x0.
  static void MapX(const PLOTPOINT* source, int count, const PlotGeometry& g, QPoint* pixels);
  // Pixel y of each point: trunc(y * scale) + y0; reversed, the value of point i goes to
  // pixel i' = count - 1 - i (the x positions stay). scale is H, or H + extra.
  static void MapY(const PLOTPOINT* source, int count, const PlotGeometry& g, bool reversed, int extra,
                   QPoint* pixels);
};
