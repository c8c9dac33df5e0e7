/*
 * Draws a surface plot row by row onto a screen or printer canvas, hiding each row behind a
 * floating horizon built from the rows drawn before it. Draw selects the pen, draws row 0's ground
 * line, clears the horizon and calls DrawRow for each row. DrawRow sends every segment through
 * DrawSegment, which walks it with WalkSegment and records the pixels it drew. The row's recorded
 * pixels are merged into the horizon only after the whole row is drawn. The section mode and
 * cursor column pick between a full profile, ground lines only, or a profile cut at the cursor
 * with a green edge.
 */
#include "ui/SurfaceRenderer.h"

CSurfaceRenderer::CSurfaceRenderer(const CSurfaceGeometry& geometry, CSurfaceHorizon& horizon,
                                   ISurfaceCanvas& canvas, const SurfaceDrawState& state)
    : g_(geometry), horizon_(horizon), canvas_(canvas), s_(state) {}

// Mode 2 alone is not enough: a cursor column of -1 or one past the grid turns the cut off, and
// DrawRow then draws the full profile.
bool CSurfaceRenderer::CutsAtCursor(const CSurfaceGeometry& g, const SurfaceDrawState& s) {
  return s.sectionMode == 2 && s.cursorColumn >= 0 && s.cursorColumn < g.Cols();
}

int CSurfaceRenderer::MarkRow(const SurfaceDrawState& s) {
  return s.sectionMode == 1 ? s.currentRow : 0;
}

ScreenPoint CSurfaceRenderer::MarkPoint(const CSurfaceGeometry& g, const SurfaceDrawState& s, int k) {
  const int row = MarkRow(s);
  if (s.sectionMode == 2) {
    // The cut-away side follows the turn sign. With turnDeg 30 and cursor 4, column 5 is cut away;
    // with -30, column 3 is.
    const bool cutAway = s.turnDeg > 0 ? k > s.cursorColumn : k < s.cursorColumn;
    if (cutAway) return k == 0 ? g.Foot(row, 0) : g.BasePoint(row, k);
  }
  return g.Screen(row, k);
}

std::uint32_t CSurfaceRenderer::RowColour(bool highlight) const {
  if (highlight) return kSurfaceYellow;
  return canvas_.IsPrinter() ? kSurfaceBlack : kSurfaceWhite;
}

void CSurfaceRenderer::Draw() {
  // When this returns early, the pen and the horizon are left untouched.
  if (!g_.HasGrid() || !g_.IsProjected()) return;
  const std::uint32_t previous = canvas_.SelectedPen();
  canvas_.SelectPen(RowColour(s_.currentRow == 0));
  const ScreenPoint f0 = g_.Foot(0, 0), f1 = g_.Foot(0, 1);
  canvas_.MoveTo(f0.x, f0.y);
  canvas_.LineTo(f1.x, f1.y);
  // The ground line above is drawn before the clear, so it never hides or is hidden.
  horizon_.Clear();
  for (int row = 0; row < g_.Rows(); ++row)
    DrawRow(row, row == s_.currentRow, s_.sectionMode == 1 && row < s_.currentRow);
  canvas_.SelectPen(previous);
}

void CSurfaceRenderer::DrawSegment(ScreenPoint a, ScreenPoint b, bool horizonTest, std::uint32_t rgb,
                                   std::vector<Pixel>* record) {
  // The sign goes into each recorded x. A segment from x 10 to x 7 records -7 through -10, and
  // Merge later passes 7 to 10 with the flag false.
  const int sign = b.x < a.x ? -1 : 1;
  const bool printer = canvas_.IsPrinter();
  bool inRun = false;
  WalkSegment(a.x, a.y, b.x, b.y, [&](int x, int y) {
    if (horizonTest && !horizon_.IsVisible(x, y)) {
      inRun = false;
      return;
    }
    if (!printer) {
      canvas_.SetPixel(x, y, rgb);
    } else if (!inRun) {
      canvas_.SetPixel(x, y, rgb);
      canvas_.MoveTo(x, y);
      inRun = true;
    } else {
      canvas_.LineTo(x, y);
    }
    // Only pixels that passed the horizon test are recorded.
    if (record) record->push_back({sign * x, y});
  });
}

void CSurfaceRenderer::DrawDot(ScreenPoint p) {
  if (canvas_.IsPrinter()) {
    canvas_.FillRectangle(p.x - 1, p.y - 1, p.x + 1, p.y + 1, kSurfaceGreen);
    return;
  }
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) canvas_.SetPixel(p.x + dx, p.y + dy, kSurfaceGreen);
}

void CSurfaceRenderer::MarkAndTrace(int row, int k) {
  // Mode 2 draws no marks or traces.
  if (s_.sectionMode != 0 && s_.sectionMode != 1) return;
  const ScreenPoint p = g_.Screen(row, k);
  const bool markRow = row == MarkRow(s_);
  if (markRow && k == s_.markerColumn) {
    if (horizon_.IsVisible(p.x, p.y)) DrawDot(p);
  } else if (!markRow && k == s_.cursorColumn && row > 0) {
    // Style 0 joins this column to the previous row's point with the horizon test. Nothing is
    // recorded, so the trace never hides later rows.
    if (s_.traceStyle == 0)
      DrawSegment(p, g_.Screen(row - 1, k), true, kSurfaceGreen, nullptr);
    else if (s_.traceStyle == 1 && horizon_.IsVisible(p.x, p.y))
      DrawDot(p);
  }
}

void CSurfaceRenderer::Merge(const std::vector<Pixel>& record) {
  for (const Pixel& px : record) horizon_.Update(std::abs(px.x), px.y, px.x >= 0);
}

void CSurfaceRenderer::DrawRow(int row, bool highlight, bool footOnly) {
  const std::uint32_t colour = RowColour(highlight);
  const bool cut = CutsAtCursor(g_, s_);
  const int c = s_.cursorColumn;
  const int last = g_.Cols() - 1;

  // The cut edge to the next row hides what later rows put behind it.
  if (cut && row < g_.Rows() - 1) {
    std::vector<Pixel> edge;
    DrawSegment(g_.Screen(row, c), g_.Screen(row + 1, c), false, kSurfaceGreen, &edge);
    // Merging the cut edge at once, with the flag false, hides what later rows draw behind it.
    for (const Pixel& px : edge) horizon_.Update(std::abs(px.x), px.y, false);
  }
  // footOnly only occurs in mode 1, so a cut row never gets here.
  if (footOnly) {
    DrawSegment(g_.Foot(row, 0), g_.Foot(row, 1), false, colour, nullptr);
    return;
  }

  // This is merged only at the end, so each pixel of the row is tested only against earlier rows,
  // never against its own segments.
  std::vector<Pixel> record;
  // The profile from column `from` to column `to` with the horizon test; each segment into
  // column k is followed by the mark and trace of k.
  const auto profile = [&](ScreenPoint start, int from, int to) {
    ScreenPoint at = start;
    for (int k = from; k <= to; ++k) {
      const ScreenPoint next = g_.Screen(row, k);
      DrawSegment(at, next, true, colour, &record);
      MarkAndTrace(row, k);
      at = next;
    }
    return at;
  };

  if (!cut) {
    const ScreenPoint end = profile(g_.Foot(row, 0), 0, last);
    DrawSegment(end, g_.Foot(row, 1), true, colour, &record);
  } else if (s_.turnDeg > 0) {
    const ScreenPoint top = profile(g_.Foot(row, 0), 0, c);
    const ScreenPoint base = g_.BasePoint(row, c);
    DrawSegment(top, base, false, kSurfaceGreen, &record);
    DrawSegment(base, g_.Foot(row, 1), false, colour, &record);
  } else {
    // The ground runs to the base of column c, then green up to the surface. Columns after c get
    // no mark or trace.
    const ScreenPoint base = c == 0 ? g_.Foot(row, 0) : g_.BasePoint(row, c);
    const ScreenPoint top = g_.Screen(row, c);
    DrawSegment(g_.Foot(row, 0), base, false, colour, &record);
    DrawSegment(base, top, false, kSurfaceGreen, &record);
    ScreenPoint at = top;
    for (int k = c + 1; k <= last; ++k) {
      const ScreenPoint next = g_.Screen(row, k);
      DrawSegment(at, next, true, colour, &record);
      at = next;
    }
    DrawSegment(at, g_.Foot(row, 1), true, colour, &record);
  }
  Merge(record);
}
