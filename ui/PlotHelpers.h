#pragma once
// Drawing and dialog helpers shared by the plot windows and the tool dialogs, and the few
// drawing primitives that keep the controls' pixel rules: a rectangle covers [left, right)
// x [top, bottom) with its outline inside; a line leaves out its end point.
// User-interface thread only.

#include <QColor>
#include <QPoint>
#include <QString>
#include <cstdint>

#include "ui/ControlMath.h"
#include "ui/GdiRect.h"

class QPainter;
class QWidget;

// Text alignment flags of a label (combinable: one horizontal, one vertical).
inline constexpr std::uint16_t TA_LEFT = 0;
inline constexpr std::uint16_t TA_RIGHT = 2;
inline constexpr std::uint16_t TA_CENTER = 6;
inline constexpr std::uint16_t TA_TOP = 0;
inline constexpr std::uint16_t TA_BOTTOM = 8;
inline constexpr std::uint16_t TA_BASELINE = 24;

// One text label of a plot; the plot sets the position, the owner the rest.
struct PLOTLABEL {
  int x = 0;                    // [pixels]
  int y = 0;                    // [pixels]
  int spare = 0;                // carried along, not drawn
  std::uint16_t alignment = 0;  // TA_ flags
  QString text;
};

// Gives the control with the id the keyboard focus unless it has it; answers the widget
// that had the focus before (possibly null), or the item itself when it had it already.
// Null when the dialog has no such control.
QWidget* FocusDlgItem(QWidget* dialog, int id);
// Fills [left, right) x [top, bottom) with the colour.
void FillSolidRect(QPainter& dc, int left, int top, int right, int bottom, const QColor& colour);
// The label's text at its position with its alignment.
void DrawLabel(QPainter& dc, PLOTLABEL label);
// log10(x) for x >= 1e-11, else -11.
double SafeLog10(double x);

// A vertical line from top to bottom at top's x that leaves out the gap rectangle, with one
// pixel more kept free above and below it when inset is set.
void DrawMarkerLine(QPainter& dc, QPoint top, QPoint bottom, const GdiRect& gap, bool inset);
// The pieces DrawMarkerLine draws, each from y1 to y2 (y2 left out); answers their number.
struct MarkerRun {
  int y1 = 0, y2 = 0;
};
int MarkerLineRuns(QPoint top, QPoint bottom, const GdiRect& gap, bool inset, MarkerRun out[2]);

// Outline in the painter's pen and inside in its brush, over [left, right) x [top, bottom).
void GdiRectangle(QPainter& dc, int left, int top, int right, int bottom);
// A line in the painter's pen from (x1, y1) towards (x2, y2), the end point left out.
void GdiLine(QPainter& dc, int x1, int y1, int x2, int y2);
