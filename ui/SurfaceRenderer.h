#pragma once
// CSurfaceRenderer: draws the surface plot's rows one after another against the floating
// horizon, onto an abstract canvas: the screen (pixel by pixel) or a printer (runs of
// visible pixels joined as lines, every coordinate scaled by the canvas). It also walks
// the integer line the plot uses for every segment. Made for one drawing by
// CSurfacePlotCtrl; pure, so tests draw onto a recording canvas.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/SurfaceGeometry.h"
#include "ui/SurfaceHorizon.h"

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kSurfaceWhite = 0xFFFFFF;
inline constexpr std::uint32_t kSurfaceBlack = 0x000000;
inline constexpr std::uint32_t kSurfaceYellow = 0xFFFF00;
inline constexpr std::uint32_t kSurfaceGreen = 0x00FF00;

// Where the surface is drawn. Coordinates are the plot's own (client pixels); a printer
// canvas scales them itself.
class ISurfaceCanvas {
 public:
  virtual ~ISurfaceCanvas() = default;
  virtual bool IsPrinter() const = 0;
  // The pen lines are drawn with (solid, thinnest).
  virtual void SelectPen(std::uint32_t rgb) = 0;
  virtual std::uint32_t SelectedPen() const = 0;
  // One pixel in a colour of its own.
  virtual void SetPixel(int x, int y, std::uint32_t rgb) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // A line in the selected pen from the current position, the end point left out; the end
  // becomes the current position.
  virtual void LineTo(int x, int y) = 0;
  // A rectangle [x1, x2) x [y1, y2) outlined and filled in the colour (the printer's mark).
  virtual void FillRectangle(int x1, int y1, int x2, int y2, std::uint32_t rgb) = 0;
};

// The integer line from (x1, y1) to (x2, y2), both ends included: along y when it is
// steeper than 45 degrees (from the end with the smaller y), else along x (from the end
// with the smaller x; from the second end when x1 >= x2). visit(x, y) for each pixel.
template <class Visit>
void WalkSegment(int x1, int y1, int x2, int y2, Visit&& visit) {
  const int adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
  if (adx < ady) {
    int x = y1 < y2 ? x1 : x2, y = y1 < y2 ? y1 : y2;
    const int xEnd = y1 < y2 ? x2 : x1, yEnd = y1 < y2 ? y2 : y1;
    const int sx = xEnd > x ? 1 : -1;
    int error = ady / 2;
    for (; y <= yEnd; ++y) {
      visit(x, y);
      if (error + adx >= ady) {
        x += sx;
        error += adx - ady;
      } else {
        error += adx;
      }
    }
  } else {
    const bool fromFirst = x1 < x2;
    int x = fromFirst ? x1 : x2, y = fromFirst ? y1 : y2;
    const int xEnd = fromFirst ? x2 : x1, yEnd = fromFirst ? y2 : y1;
    const int sy = yEnd > y ? 1 : -1;
    int error = adx / 2;
    for (; x <= xEnd; ++x) {
      visit(x, y);
      if (error + ady >= adx) {
        y += sy;
        error += ady - adx;
      } else {
        error += ady;
      }
    }
  }
}

// What the owner of the plot decides about a drawing.
struct SurfaceDrawState {
  int currentRow = 0;     // highlighted row
  int cursorColumn = -1;  // -1: none
  int markerColumn = -1;  // where the cursor mark is drawn; -1: none
  int sectionMode = 0;    // 0 whole, 1 rows before the current one cut away, 2 cut at the cursor
  int traceStyle = 0;     // 0 line, 1 dots, other: no trace
  double turnDeg = -30.0;
};

class CSurfaceRenderer {
 public:
  struct Pixel {
    int x = 0, y = 0;  // x carries the direction of its segment: negative when it ran left
  };

  CSurfaceRenderer(const CSurfaceGeometry& geometry, CSurfaceHorizon& horizon, ISurfaceCanvas& canvas,
                   const SurfaceDrawState& state);

  // The whole picture: ground line of row 0, then every row against a cleared horizon.
  void Draw();
  void DrawRow(int row, bool highlight, bool footOnly);
  // A segment in the colour; with the horizon test hidden pixels are skipped; drawn pixels
  // are appended to record when given.
  void DrawSegment(ScreenPoint a, ScreenPoint b, bool horizonTest, std::uint32_t rgb,
                   std::vector<Pixel>* record);
  // The 3 x 3 green mark centred on p (a filled rectangle on a printer).
  void DrawDot(ScreenPoint p);

  // The cut of section mode 2 applies: a cursor column inside the grid.
  static bool CutsAtCursor(const CSurfaceGeometry& g, const SurfaceDrawState& s);
  // The row the cursor mark sits on: the current row in mode 1, else row 0.
  static int MarkRow(const SurfaceDrawState& s);
  // Where the mark of column k is drawn while the cursor is dragged: on the surface, or on
  // the ground on the cut-away side of section mode 2.
  static ScreenPoint MarkPoint(const CSurfaceGeometry& g, const SurfaceDrawState& s, int k);

 private:
  std::uint32_t RowColour(bool highlight) const;
  // After the segment ending at column k of the row: the mark or the trace.
  void MarkAndTrace(int row, int k);
  void Merge(const std::vector<Pixel>& record);

  const CSurfaceGeometry& g_;
  CSurfaceHorizon& horizon_;
  ISurfaceCanvas& canvas_;
  const SurfaceDrawState& s_;
};
