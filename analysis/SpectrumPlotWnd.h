#pragma once
// CSpectrumPlotWnd: the plot inside the spectrum window. It draws the four curves of the
// dialog's CSpectrumAnalyzer on black (linear or in decibels down to the dB minimum) and, in
// the full form (512 points), a frequency marker the user moves with the mouse (left button:
// to the point; right button: one pixel towards it), a box with the curve values at the
// marker that the user drags with the left button, and the marker's frequency in the
// dialog's "Hz" field (1076). The marker column and the box's place outlive the window.
// The whole picture is drawn again on every change. User-interface thread only.

#include <QPoint>
#include <QRect>

#include "ui/PlotWnd.h"

class CSkinDialog;
class CSpectrumAnalyzer;

class CSpectrumPlotWnd : public CPlotWnd {
  Q_OBJECT
 public:
  static constexpr unsigned kFrequencyField = 1076;

  explicit CSpectrumPlotWnd(CSpectrumAnalyzer& analyzer);

  // The dialog that receives the frequency text.
  void SetDialog(CSkinDialog* dialog) { dialog_ = dialog; }
  // Whether the dialog watches a window (none: the plot is black).
  void SetHasWindow(bool on) { hasWindow_ = on; }
  bool IsDrawn() const { return drawn_; }
  // Writes the marker's frequency into the dialog's field (full form, with a spectrum).
  void UpdateFrequency();
  // The marker column, placed in the middle the first time.
  int MarkerColumn() const;

  // The y pixel of a display value in a plot of height h from top (below the plot for a
  // decibel value under the floor); kept within a few plot heights of the plot.
  static int ValueToPixel(double v, bool linear, double floor, double dbMinimum, int top, int h);
  // The info box rectangle shared by every spectrum plot of the run.
  static QRect& InfoBox();
  static bool& InfoBoxUnplaced();
  // The frequency of marker column m in a plot of the given width.
  static double MarkerFrequency(int m, int width, int sampleRate);

  // Mouse handling as the window's events do it (client pixels); public for tests.
  void LeftDown(QPoint p);
  void MouseMove(QPoint p, bool leftHeld);
  void LeftUp(QPoint p);
  void RightDown(QPoint p);

 protected:
  void OnPaint(QPainter& dc) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool MouseActive() const;
  QRect PlotRect() const;
  int InfoLines() const;
  void DrawInfoBox(QPainter& dc);
  void WriteFrequency(int column);

  CSpectrumAnalyzer& analyzer_;
  CSkinDialog* dialog_ = nullptr;
  bool hasWindow_ = false;
  bool drawn_ = false;
  bool dragging_ = false;
  QRect dragRect_;
  QPoint lastPoint_;
};
