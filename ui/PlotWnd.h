#pragma once
// CPlotWnd: a small child window that draws one curve in a framed plot area with three
// ticks on each of three sides and up to eight text labels (axis values and titles). Tool
// dialogs embed it, fill its curve and label records (which they own), and ask it to
// redraw; the spectrum window derives its own plot from it.
//
// The picture is kept in an image of the client area: a full paint (Redraw, a resize)
// draws everything into it, DrawLabels and DrawCurves draw their part over it at once, and
// the window shows the image. Created and used on the user-interface thread only.

#include <QImage>
#include <QWidget>

#include "ui/PlotHelpers.h"
#include "ui/PlotLayout.h"

// The plot's curves; owned by the plot's owner. The pixel arrays are filled by the plot.
struct PLOTCURVES {
  int count1 = 0;
  const PLOTPOINT* source1 = nullptr;
  QPoint* pixels1 = nullptr;
  int count2 = 0;
  const PLOTPOINT* source2 = nullptr;
  QPoint* pixels2 = nullptr;
};

class CPlotWnd : public QWidget {
  Q_OBJECT
 public:
  CPlotWnd();

  // Makes the window once, a visible child of parent at rect with id 0; false when it
  // exists already.
  bool CreatePlot(QWidget* parent, const QRect& rect);
  // Draws everything again at once (when created).
  void Redraw();
  // The labels below the plot (5 and 6) drawn again over a cleared strip (when created).
  virtual void DrawLabels();
  // The plot area cleared, the y pixels of both curves computed again, the chosen curve
  // drawn (when created).
  virtual void DrawCurves();

  bool IsCreated() const { return created_; }
  QWidget* Parent() const { return parent_; }
  const PlotGeometry& Geometry() const { return geometry_; }
  // The picture as last drawn.
  const QImage& Picture() const { return picture_; }

  // Set by the owner.
  PLOTCURVES* m_curves = nullptr;
  int m_labelCount = 0;           // labels drawn, 0..8
  PLOTLABEL* m_labels = nullptr;  // 8 records
  bool m_drawCurve1 = true;       // else curve 2
  bool m_reversed = false;        // y values taken in reverse order

 protected:
  // The whole plot into dc, as a paint does.
  virtual void OnPaint(QPainter& dc);
  // A painter on the kept picture, for drawing over it outside a paint; false when there
  // is no current picture yet (the next paint draws everything).
  bool BeginPicturePaint(QPainter& dc);
  void DrawCurve(QPainter& dc);
  static QFont SmallFont();

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  QColor background_{Qt::white};  // the drawing's background colour

 private:
  bool created_ = false;
  bool stale_ = true;
  QWidget* parent_ = nullptr;
  PlotGeometry geometry_;
  QImage picture_;
};
