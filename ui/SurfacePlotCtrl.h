#pragma once
// CSurfacePlotCtrl: a grid of rows x columns of heights drawn as a wire-frame surface seen
// in perspective from a movable viewpoint, hidden parts removed by a per-pixel-column
// floating horizon. Each row is one profile line from the ground up over its cells and back
// to the ground, rows drawn from row 0 on. One row can be highlighted, a cursor column
// marked, and the surface cut away before the highlighted row (section mode 1) or on one
// side of the cursor column (mode 2). It draws into its own window and, unchanged, onto a
// printer with the scale and offsets its owner sets.
//
// Calling order: SetSize, SetCell for the cells, optionally SetSectionMode and
// SetCursorColumn, then Recompute, and Recompute again after new heights or angles. The
// owner (the spectral view) keeps the control for the dialog's life. The picture is kept
// in an image of the client area; a resize rebuilds the horizon and refits the projection.
// User-interface thread only.

#include <QImage>
#include <QWidget>

#include "ui/SurfaceGeometry.h"
#include "ui/SurfaceHorizon.h"
#include "ui/SurfaceRenderer.h"

class CSurfacePlotCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CSurfacePlotCtrl(QWidget* parent = nullptr);
  ~CSurfacePlotCtrl() override;

  // Drops the grid and makes one of rows x cols cells (values 0); false when either is
  // below 1 or memory runs out, leaving an empty control.
  bool SetSize(int rows, int cols);
  // One cell; a cell outside the grid is ignored. No redraw.
  void SetCell(int row, int col, double value, int attribute);
  // Turns and projects all points by the view angles, fits them into the client area and
  // repaints.
  void Recompute();
  // The whole surface into dc; on a printer every coordinate is x * m_printScale +
  // m_printOffsetX (y likewise). Nothing before SetSize and Recompute.
  void Draw(QPainter& dc);
  // As Draw, printing or not as told (a PDF writer, say, draws as a printer does).
  void Draw(QPainter& dc, bool printing);
  // Highlights a row (ignored outside the grid); with redraw, mode 1 repaints and modes 0
  // and 2 draw over the picture at once.
  void SetCurrentRow(int row, bool redraw);
  // The cursor column (-1: none) and its mark; repaints.
  void SetCursorColumn(int col);
  // Moves only the mark while the owner's slider is dragged; SetCursorColumn ends the drag.
  void MoveCursorColumn(int col);
  // 0 whole surface, 1 rows before the current row cut away, 2 cut at the cursor column;
  // repaints when it changes.
  void SetSectionMode(int mode);

  int CursorColumn() const { return cursorColumn_; }
  int MarkerColumn() const { return markerColumn_; }
  int SectionMode() const { return sectionMode_; }
  const CSurfaceGeometry& Geometry() const { return geometry_; }
  const CSurfaceHorizon& Horizon() const { return horizon_; }
  // The picture as the window shows it (drawn on demand).
  const QImage& Picture();

  double m_tiltDeg = 30.0;    // rotation about the x axis [degrees]
  double m_turnDeg = -30.0;   // rotation about the vertical axis [degrees]
  int m_currentRow = 0;       // the highlighted row
  int m_traceStyle = 0;       // cursor trace: 0 line, 1 dots, other none
  double m_printScale = 1.0;  // screen pixels to printer units
  int m_printOffsetX = 0;     // [printer units]
  int m_printOffsetY = 0;     // [printer units]

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  SurfaceDrawState State() const;
  // Projects for the current client size and makes a horizon of that size.
  void Fit();
  // A projected grid, fitted to the current size.
  bool Ready();
  void FreeGrid();
  // The whole client picture: black, a white frame, the surface.
  void Render(QImage& image, int markerColumn);
  void Invalidate();

  double m_viewDistance = 4.0;         // eye distance [grid widths]
  double tilt_ = 30.0, turn_ = -30.0;  // angles of the last Recompute [degrees]
  QSize fitSize_;                      // client size of the last projection
  CSurfaceGeometry geometry_;
  CSurfaceHorizon horizon_;
  int cursorColumn_ = -1;
  int markerColumn_ = -1;
  int sectionMode_ = 0;
  QImage picture_;  // what the window shows
  bool pictureValid_ = false;
  QImage unmarked_;  // the picture without the cursor mark, kept during a drag
  bool unmarkedValid_ = false;
};
