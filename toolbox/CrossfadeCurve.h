#pragma once
// CCrossfadeCurve: the curve picture of the Crossfade dialog: the two gains of the join
// (curve 0 or 2 in red, curve 1 or 3 in blue), as two straight lines or two logarithmic
// curves, with the level axis on the left and the time axis below.

#include "ui/PlotWnd.h"

class CCrossfadeCurve : public CPlotWnd {
  Q_OBJECT
 public:
  // The four curves: 0 and 1 linear (two points), 2 and 3 logarithmic (50 points each).
  const PLOTPOINT* curves[4] = {nullptr, nullptr, nullptr, nullptr};
  int counts[4] = {0, 0, 0, 0};
  bool linear = true;

  void DrawCurves() override;

 protected:
  void OnPaint(QPainter& dc) override;

 private:
  void PaintCurves(QPainter& dc);
};
