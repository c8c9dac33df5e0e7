// The surface plot's arithmetic: rotation, grid and projection, the floating horizon, the
// line walk and the row drawing against a recording canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "ui/SurfaceGeometry.h"
#include "ui/SurfaceHorizon.h"
#include "ui/SurfaceRenderer.h"

namespace {

TEST(SurfacePoint, RotatesAboutXThenYThenZ) {
  const double q = std::acos(0.0);  // 90 degrees
  SurfacePoint p{1, 0, 0};
  p.Rotate(0, 0, q);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  p.Rotate(q, 0, 0);
  EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(p.z, 1, 1e-12);
  // All three at once: x first (y -> z), then y (z -> x), then z (x -> y).
  SurfacePoint r{0, 1, 0};
  r.Rotate(q, q, q);
  EXPECT_NEAR(r.x, 0, 1e-12);
  EXPECT_NEAR(r.y, 1, 1e-12);
  EXPECT_NEAR(r.z, 0, 1e-12);
}

TEST(SurfaceGeometry, GridPointsAndCellChecks) {
  CSurfaceGeometry g;
  EXPECT_FALSE(g.SetSize(0, 5));
  EXPECT_FALSE(g.SetSize(3, -1));
  EXPECT_FALSE(g.HasGrid());
  ASSERT_TRUE(g.SetSize(2, 4));
  EXPECT_TRUE(g.SetCell(1, 2, 7.5, 3));
  EXPECT_DOUBLE_EQ(g.Point(1, 2).x, 0.0);  // 2 x 1000 / 4 - 500
  EXPECT_DOUBLE_EQ(g.Point(1, 2).y, 0.0);  // 1 x 1000 / 2 - 500
  EXPECT_DOUBLE_EQ(g.Point(1, 2).z, 7.5);
  EXPECT_EQ(g.Attribute(1, 2), 3);
  for (auto [row, col] : {std::pair{2, 0}, {-1, 0}, {0, 4}, {0, -1}}) EXPECT_FALSE(g.SetCell(row, col, 1, 0));
  EXPECT_DOUBLE_EQ(g.Value(0, 0), 0.0);
}

// Every projected point inside the client less the border, the picture as large as its
// proportions allow.
TEST(SurfaceGeometry, ProjectionFitsTheClientArea) {
  CSurfaceGeometry g;
  ASSERT_TRUE(g.SetSize(6, 10));
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 10; ++c) g.SetCell(r, c, 150 + 100 * std::sin(r + c * 0.7), 0);
  g.Recompute(30, -30, 4.0, 320, 240);
  int minX = 1 << 30, maxX = -minX, minY = minX, maxY = -minX;
  const auto take = [&](ScreenPoint p) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y),
    maxY = std::max(maxY, p.y);
  };
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 10; ++c) take(g.Screen(r, c));
    take(g.Foot(r, 0));
    take(g.Foot(r, 1));
  }
  EXPECT_GE(minX, 10);
  EXPECT_LE(maxX, 310);
  EXPECT_GE(minY, 10);
  EXPECT_LE(maxY, 230);
  const bool fillsWidth = maxX - minX >= 300 - 1;
  const bool fillsHeight = maxY - minY >= 220 - 1;
  EXPECT_TRUE(fillsWidth || fillsHeight);
}

TEST(SurfaceGeometry, LargerXLiesLeftAndLargerHeightsHigher) {
  CSurfaceGeometry g;
  ASSERT_TRUE(g.SetSize(1, 3));
  g.SetCell(0, 0, 0, 0);
  g.SetCell(0, 1, 100, 0);
  g.SetCell(0, 2, 50, 0);
  g.Recompute(0, 0, 4.0, 200, 200);
  EXPECT_GT(g.Screen(0, 0).x, g.Screen(0, 2).x);
  EXPECT_LT(g.Screen(0, 1).y, g.Screen(0, 2).y);
  // A cell of height 0 stands on its foot (feet are fitted in integers, cells in doubles).
  EXPECT_EQ(g.Foot(0, 0).x, g.Screen(0, 0).x);
  EXPECT_LE(std::abs(g.Foot(0, 0).y - g.Screen(0, 0).y), 1);
  EXPECT_EQ(g.BasePoint(0, 1).y, g.Screen(0, 0).y);
}

TEST(SurfaceGeometry, SinglePointAndOneColumnGrids) {
  CSurfaceGeometry g;
  ASSERT_TRUE(g.SetSize(1, 1));
  g.Recompute(30, -30, 4.0, 320, 240);  // no extent at all: put in the middle
  EXPECT_EQ(g.Screen(0, 0), (ScreenPoint{160, 120}));
  EXPECT_EQ(g.Foot(0, 1), (ScreenPoint{160, 120}));

  ASSERT_TRUE(g.SetSize(4, 1));
  for (int r = 0; r < 4; ++r) g.SetCell(r, 0, 10.0 * r, 0);
  g.Recompute(30, -30, 4.0, 320, 240);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(g.Foot(r, 0), g.Foot(r, 1));
}

TEST(HorizonColumn, HidesAtAndBelowItsTopExceptInsideGaps) {
  HorizonColumn c;
  EXPECT_TRUE(c.IsVisible(0));
  c.Update(10, false);
  EXPECT_FALSE(c.IsVisible(10));
  EXPECT_FALSE(c.IsVisible(5));
  EXPECT_TRUE(c.IsVisible(11));
  c.Update(6, true);  // opens (0, 6)
  EXPECT_TRUE(c.IsVisible(5));
  EXPECT_FALSE(c.IsVisible(6));  // a gap's ends stay hidden
  EXPECT_FALSE(c.IsVisible(0));
  c.Update(3, false);  // hides the gap's lower part: (3, 6)
  EXPECT_FALSE(c.IsVisible(2));
  EXPECT_FALSE(c.IsVisible(3));
  EXPECT_TRUE(c.IsVisible(4));
  c.Update(9, true);  // opens from the gap below: (6, 9)
  ASSERT_EQ(c.gaps.size(), 2u);
  EXPECT_EQ(c.gaps[1].lo, 6);
  EXPECT_EQ(c.gaps[1].hi, 9);
  EXPECT_TRUE(c.IsVisible(7));
  c.Update(8, false);  // drops (3, 6), trims (6, 9) to (8, 9)
  ASSERT_EQ(c.gaps.size(), 1u);
  EXPECT_EQ(c.gaps[0].lo, 8);
  EXPECT_EQ(c.top, 10);
  c.Update(20, false);
  EXPECT_EQ(c.top, 20);
  EXPECT_TRUE(c.gaps.empty());
  c.Clear();
  EXPECT_EQ(c.top, -1);
}

TEST(SurfaceHorizon, MeasuresFromTheClientHeightAndIgnoresOutsidePixels) {
  CSurfaceHorizon h;
  h.Create(4, 1200);
  EXPECT_EQ(h.HeightOf(1199), 1);
  EXPECT_TRUE(h.IsVisible(2, 1150));  // far below the 1000th row, still visible
  h.Update(2, 1150, false);
  EXPECT_FALSE(h.IsVisible(2, 1160));
  EXPECT_TRUE(h.IsVisible(2, 1100));
  EXPECT_FALSE(h.IsVisible(-1, 5));
  EXPECT_FALSE(h.IsVisible(4, 5));
  h.Update(4, 5, false);  // outside the table: nothing happens
  h.Update(-3, 5, true);
  EXPECT_EQ(h.Width(), 4);
}

std::vector<std::pair<int, int>> Walk(int x1, int y1, int x2, int y2) {
  std::vector<std::pair<int, int>> pixels;
  WalkSegment(x1, y1, x2, y2, [&](int x, int y) { pixels.emplace_back(x, y); });
  return pixels;
}

TEST(WalkSegment, IncludesBothEndsAndStartsFromTheLowerEnd) {
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Walk(3, 3, 3, 3), (P{{3, 3}}));
  EXPECT_EQ(Walk(0, 0, 3, 0), (P{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(Walk(3, 0, 0, 0), (P{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));  // from the second end
  EXPECT_EQ(Walk(0, 3, 0, 0), (P{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));  // from the smaller y
  EXPECT_EQ(Walk(0, 0, 4, 2), (P{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  EXPECT_EQ(Walk(4, 2, 0, 0), (P{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  EXPECT_EQ(Walk(0, 0, 2, 5), (P{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}));
  EXPECT_EQ(Walk(2, 5, 0, 0), (P{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}));
  EXPECT_EQ(Walk(0, 4, 4, 0).size(), 5u);
  EXPECT_EQ(Walk(0, 4, 4, 0).front(), (std::pair{0, 4}));
}

// Records what the renderer draws.
class RecordingCanvas : public ISurfaceCanvas {
 public:
  struct Op {
    char kind;  // P pixel, M move, L line, R rectangle
    int x, y, x2, y2;
    std::uint32_t rgb;
    bool operator==(const Op&) const = default;
  };
  explicit RecordingCanvas(bool printer) : printer_(printer) {}
  bool IsPrinter() const override { return printer_; }
  void SelectPen(std::uint32_t rgb) override { pen_ = rgb; }
  std::uint32_t SelectedPen() const override { return pen_; }
  void SetPixel(int x, int y, std::uint32_t rgb) override {
    ops.push_back({'P', x, y, 0, 0, rgb});
    pixels[{x, y}] = rgb;
  }
  void MoveTo(int x, int y) override { ops.push_back({'M', x, y, 0, 0, pen_}); }
  void LineTo(int x, int y) override { ops.push_back({'L', x, y, 0, 0, pen_}); }
  void FillRectangle(int x1, int y1, int x2, int y2, std::uint32_t rgb) override {
    ops.push_back({'R', x1, y1, x2, y2, rgb});
  }
  int Count(std::uint32_t rgb) const {
    return static_cast<int>(
        std::count_if(pixels.begin(), pixels.end(), [&](auto& e) { return e.second == rgb; }));
  }
  int CountOps(char kind) const {
    return static_cast<int>(
        std::count_if(ops.begin(), ops.end(), [&](const Op& o) { return o.kind == kind; }));
  }
  std::uint32_t At(ScreenPoint p) const {
    const auto it = pixels.find({p.x, p.y});
    return it == pixels.end() ? 0xFFFFFFFFu : it->second;
  }

  std::vector<Op> ops;
  std::map<std::pair<int, int>, std::uint32_t> pixels;

 private:
  bool printer_;
  std::uint32_t pen_ = 0;
};

class SurfaceDrawing : public ::testing::Test {
 protected:
  // Rows of equal heights seen from the front: later rows stand behind row 0.
  void Front(int rows, int cols, double height) {
    ASSERT_TRUE(g.SetSize(rows, cols));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) g.SetCell(r, c, height, 0);
    g.Recompute(0, 0, 4.0, 300, 200);
    horizon.Create(300, 200);
    state.turnDeg = 0;
  }
  void Draw(RecordingCanvas& canvas) { CSurfaceRenderer(g, horizon, canvas, state).Draw(); }

  CSurfaceGeometry g;
  CSurfaceHorizon horizon;
  SurfaceDrawState state;
};

TEST_F(SurfaceDrawing, RowsBehindALongerRowAreHidden) {
  Front(2, 5, 100);
  state.currentRow = 1;  // yellow, and wholly behind row 0
  RecordingCanvas canvas(false);
  Draw(canvas);
  EXPECT_GT(canvas.Count(kSurfaceWhite), 0);
  EXPECT_EQ(canvas.Count(kSurfaceYellow), 0);

  g.SetCell(1, 2, 400, 0);  // now row 1 rises above row 0 in its middle
  g.Recompute(0, 0, 4.0, 300, 200);
  RecordingCanvas taller(false);
  Draw(taller);
  EXPECT_GT(taller.Count(kSurfaceYellow), 0);
  EXPECT_EQ(taller.At(g.Screen(1, 2)), kSurfaceYellow);
}

TEST_F(SurfaceDrawing, SectionModeOneDrawsEarlierRowsAsGroundLines) {
  Front(3, 5, 100);
  g.SetCell(2, 2, 500, 0);
  g.Recompute(0, 0, 4.0, 300, 200);
  state.sectionMode = 1;
  state.currentRow = 2;
  state.cursorColumn = state.markerColumn = 2;
  RecordingCanvas canvas(false);
  Draw(canvas);
  // Rows 0 and 1 are ground lines only, so row 2 shows whole, with the mark on it.
  EXPECT_EQ(canvas.At(g.Screen(2, 1)), kSurfaceYellow);
  EXPECT_NE(canvas.At(g.Screen(0, 1)), kSurfaceWhite);
  const ScreenPoint p = g.Screen(2, 2);
  int green = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) green += canvas.At({p.x + dx, p.y + dy}) == kSurfaceGreen;
  EXPECT_GE(green, 5);                            // the profile runs through the dot
  EXPECT_EQ(canvas.Count(kSurfaceGreen), green);  // no trace: no row after the mark row
}

TEST_F(SurfaceDrawing, SectionModeZeroMarksRowZeroAndTracesTheRest) {
  Front(4, 6, 100);
  for (int r = 0; r < 4; ++r) g.SetCell(r, 3, 100 + 120 * r, 0);  // the cursor column rises behind
  g.Recompute(0, 0, 4.0, 300, 200);
  state.currentRow = 2;  // does not move the mark in mode 0
  state.cursorColumn = state.markerColumn = 3;
  state.traceStyle = 1;
  RecordingCanvas printer(true);
  Draw(printer);
  ASSERT_GE(printer.CountOps('R'), 2);  // the mark and at least one trace dot
  const ScreenPoint p = g.Screen(0, 3);
  const auto first =
      std::find_if(printer.ops.begin(), printer.ops.end(), [](auto& o) { return o.kind == 'R'; });
  EXPECT_EQ(*first, (RecordingCanvas::Op{'R', p.x - 1, p.y - 1, p.x + 1, p.y + 1, kSurfaceGreen}));

  state.traceStyle = 0;
  RecordingCanvas lines(false);
  Draw(lines);
  EXPECT_GT(lines.Count(kSurfaceGreen), 9);  // a line from row to row

  state.traceStyle = 5;
  RecordingCanvas none(true);
  Draw(none);
  EXPECT_EQ(none.CountOps('R'), 1);
}

TEST_F(SurfaceDrawing, SectionModeTwoCutsAtTheCursorWithoutMarks) {
  Front(1, 6, 100);
  state.sectionMode = 2;
  state.cursorColumn = state.markerColumn = 3;
  RecordingCanvas notTurned(true);
  Draw(notTurned);
  EXPECT_EQ(notTurned.CountOps('R'), 0);

  // A turn of exactly 0 keeps the columns from the cursor on: the part before it is a
  // ground line and a green edge up to the cursor's cell.
  RecordingCanvas screen(false);
  Draw(screen);
  const ScreenPoint base = g.BasePoint(0, 3), top = g.Screen(0, 3);
  ASSERT_EQ(base.x, top.x);
  EXPECT_EQ(screen.At({top.x, (base.y + top.y) / 2}), kSurfaceGreen);
  EXPECT_EQ(screen.At(g.Screen(0, 1)), 0xFFFFFFFFu);
  EXPECT_EQ(screen.At(g.Screen(0, 5)), kSurfaceYellow);

  state.turnDeg = 10;  // turned the other way: the columns after the cursor go
  g.Recompute(0, 10, 4.0, 300, 200);
  RecordingCanvas turned(false);
  Draw(turned);
  EXPECT_EQ(turned.At(g.Screen(0, 5)), 0xFFFFFFFFu);
  EXPECT_EQ(turned.At(g.Screen(0, 1)), kSurfaceYellow);

  state.cursorColumn = -1;  // no cursor: nothing to cut at, the whole row shows
  RecordingCanvas uncut(false);
  Draw(uncut);
  EXPECT_EQ(uncut.At(g.Screen(0, 1)), kSurfaceYellow);
  EXPECT_EQ(uncut.At(g.Screen(0, 5)), kSurfaceYellow);
  EXPECT_EQ(uncut.Count(kSurfaceGreen), 0);
}

TEST_F(SurfaceDrawing, PrinterDrawsRunsOfVisiblePixels) {
  CSurfaceGeometry empty;
  horizon.Create(20, 100);
  horizon.Update(5, 50, false);  // hides (5, 50) and everything under it
  RecordingCanvas printer(true);
  printer.SelectPen(kSurfaceBlack);
  CSurfaceRenderer renderer(empty, horizon, printer, state);
  std::vector<CSurfaceRenderer::Pixel> record;
  renderer.DrawSegment({8, 50}, {2, 50}, true, kSurfaceGreen, &record);
  using Op = RecordingCanvas::Op;
  const std::vector<Op> expected{
      {'P', 2, 50, 0, 0, kSurfaceGreen}, {'M', 2, 50, 0, 0, kSurfaceBlack}, {'L', 3, 50, 0, 0, kSurfaceBlack},
      {'L', 4, 50, 0, 0, kSurfaceBlack}, {'P', 6, 50, 0, 0, kSurfaceGreen}, {'M', 6, 50, 0, 0, kSurfaceBlack},
      {'L', 7, 50, 0, 0, kSurfaceBlack}, {'L', 8, 50, 0, 0, kSurfaceBlack},
  };
  EXPECT_EQ(printer.ops, expected);
  // The record keeps the segment's own direction: it ran towards smaller x.
  ASSERT_EQ(record.size(), 6u);
  EXPECT_EQ(record.front().x, -2);
  EXPECT_EQ(record.back().x, -8);
}

TEST_F(SurfaceDrawing, NothingWithoutAProjectedGrid) {
  RecordingCanvas canvas(false);
  Draw(canvas);
  EXPECT_TRUE(canvas.ops.empty());
  ASSERT_TRUE(g.SetSize(2, 2));
  Draw(canvas);
  EXPECT_TRUE(canvas.ops.empty());
}

}  // namespace
