// The surface plot control: its picture, resizing, the cursor mark and printing.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <cmath>

#include "tests/support/TestFiles.h"
#include "tests/ui/controls/QtTestSupport.h"
#include "ui/SurfacePlotCtrl.h"

using namespace ui_test;

namespace {

constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000, kYellow = 0xFFFF00, kGreen = 0x00FF00;

class SurfacePlot : public ::testing::Test {
 protected:
  void Fill(int rows, int cols) {
    ASSERT_TRUE(plot.SetSize(rows, cols));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) plot.SetCell(r, c, 120 + 80 * std::sin(0.6 * c + 0.9 * r), 0);
  }
  int GreenAround(const QImage& image, ScreenPoint p, int reach = 1) {
    return CountColour(image, kGreen, p.x - reach, p.y - reach, p.x + reach, p.y + reach);
  }

  CSurfacePlotCtrl plot;
};

TEST_F(SurfacePlot, PictureShowsFrameRowsAndTheMark) {
  plot.resize(320, 240);
  Fill(8, 16);
  plot.SetCursorColumn(5);
  plot.Recompute();
  const QImage image = Grab(&plot);
  EXPECT_EQ(Rgb(image, 0, 0), kWhite);
  EXPECT_EQ(Rgb(image, 319, 239), kWhite);
  EXPECT_EQ(Rgb(image, 5, 5), kBlack);
  EXPECT_EQ(Rgb(image, plot.Geometry().Screen(0, 2).x, plot.Geometry().Screen(0, 2).y), kYellow);  // row 0
  EXPECT_GT(CountColour(image, kWhite, 1, 1, 318, 238), 200);  // the other rows
  EXPECT_GE(GreenAround(image, plot.Geometry().Screen(0, 5)), 4);
  EXPECT_GT(CountColour(image, kGreen), 9);  // the trace over the rows behind
  EXPECT_EQ(image, plot.Picture());
}

TEST_F(SurfacePlot, RowsReachTheBottomOfATallWindow) {
  plot.resize(200, 1200);
  ASSERT_TRUE(plot.SetSize(1, 2));
  plot.SetCell(0, 0, 0, 0);
  plot.SetCell(0, 1, 5000, 0);  // a steep profile that fills the height
  plot.m_tiltDeg = 0;
  plot.m_turnDeg = 0;
  plot.Recompute();
  const QImage image = Grab(&plot);
  // The profile climbs from the foot at the bottom; all of it is visible, also below the
  // 1000th row.
  EXPECT_GT(CountColour(image, kYellow, 1, 1001, 198, 1170), 100);
  EXPECT_GT(CountColour(image, kYellow, 1, 11, 198, 200), 100);
}

TEST_F(SurfacePlot, ResizingRebuildsTheHorizonAndTheFit) {
  plot.resize(200, 150);
  Fill(5, 8);
  plot.Recompute();
  Grab(&plot);
  EXPECT_EQ(plot.Horizon().Width(), 200);
  plot.resize(400, 150);
  const QImage wide = Grab(&plot);
  EXPECT_EQ(plot.Horizon().Width(), 400);
  EXPECT_EQ(plot.Horizon().Height(), 150);
  EXPECT_GT(CountColour(wide, kWhite, 220, 1, 398, 148) + CountColour(wide, kYellow, 220, 1, 398, 148), 0);
  plot.resize(60, 40);  // smaller than the border: nothing drawn outside, nothing breaks
  Grab(&plot);
}

TEST_F(SurfacePlot, BadIndicesAreRefused) {
  plot.resize(200, 150);
  EXPECT_FALSE(plot.SetSize(0, 4));
  plot.Recompute();
  Grab(&plot);
  Fill(3, 4);
  plot.SetCell(3, 0, 1e6, 0);
  plot.SetCell(0, 4, 1e6, 0);
  plot.SetCell(-1, -1, 1e6, 0);
  plot.SetSectionMode(2);  // with no cursor column: no cut
  plot.Recompute();
  const QImage image = Grab(&plot);
  EXPECT_EQ(CountColour(image, kGreen), 0);
  EXPECT_GT(CountColour(image, kYellow), 0);

  plot.SetCurrentRow(-1, true);
  plot.SetCurrentRow(3, true);
  EXPECT_EQ(plot.m_currentRow, 0);
  plot.SetCurrentRow(2, false);
  EXPECT_EQ(plot.m_currentRow, 2);
  plot.MoveCursorColumn(99);
  plot.MoveCursorColumn(-1);
  plot.m_currentRow = 7;  // written directly, out of the grid
  plot.SetSectionMode(1);
  plot.MoveCursorColumn(1);
  Grab(&plot);
}

TEST_F(SurfacePlot, CurrentRowIsRedrawnOverThePicture) {
  plot.resize(320, 240);
  Fill(6, 10);
  plot.m_traceStyle = 2;
  plot.Recompute();
  const ScreenPoint p0 = plot.Geometry().Screen(0, 4);
  EXPECT_EQ(Rgb(plot.Picture(), p0.x, p0.y), kYellow);
  plot.SetCurrentRow(1, true);
  EXPECT_EQ(Rgb(plot.Picture(), p0.x, p0.y), kWhite);
  EXPECT_GT(CountColour(plot.Picture(), kYellow), 0);
}

TEST_F(SurfacePlot, DraggedMarkMovesAlone) {
  plot.resize(320, 240);
  Fill(6, 12);
  plot.m_traceStyle = 2;  // no trace, so green is only the mark
  plot.SetCursorColumn(4);
  plot.Recompute();
  const ScreenPoint old = plot.Geometry().Screen(0, 4);
  EXPECT_GE(GreenAround(plot.Picture(), old), 4);
  plot.MoveCursorColumn(8);
  const ScreenPoint now = plot.Geometry().Screen(0, 8);
  EXPECT_EQ(GreenAround(plot.Picture(), now), 9);
  EXPECT_EQ(GreenAround(plot.Picture(), old), 0);
  EXPECT_EQ(plot.CursorColumn(), 4);
  EXPECT_EQ(plot.MarkerColumn(), 8);

  // Section mode 2 cuts the columns before the cursor away (turn <= 0): a mark there sits
  // on the ground.
  plot.SetSectionMode(2);
  plot.SetCursorColumn(9);
  Grab(&plot);
  plot.MoveCursorColumn(3);
  EXPECT_EQ(GreenAround(plot.Picture(), plot.Geometry().BasePoint(0, 3)), 9);
}

TEST_F(SurfacePlot, PrintsScaledAndOffset) {
  plot.resize(200, 150);
  Fill(4, 6);
  plot.SetCursorColumn(2);
  plot.m_traceStyle = 2;  // green is only the mark
  plot.m_currentRow = 1;  // runs are drawn in the pen of the drawing: black unless row 0 is current
  plot.Recompute();
  plot.m_printScale = 2.0;
  plot.m_printOffsetX = 100;
  plot.m_printOffsetY = 50;

  QImage page(600, 400, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter dc(&page);
  plot.Draw(dc, true);
  dc.end();
  const ScreenPoint p = plot.Geometry().Screen(0, 2);
  // The mark: a 2 x 2 rectangle before scaling, filled green (rows may cross it).
  const int inMark = CountColour(page, kGreen, 2 * (p.x - 1) + 100, 2 * (p.y - 1) + 50, 2 * (p.x + 1) + 99,
                                 2 * (p.y + 1) + 49);
  EXPECT_GE(inMark, 10);
  EXPECT_EQ(CountColour(page, kGreen), inMark);
  EXPECT_EQ(Rgb(page, 2 * 5 + 100, 2 * 5 + 50), kWhite);
  EXPECT_GT(CountColour(page, kBlack), 100);               // rows in black on paper
  EXPECT_EQ(CountColour(page, kBlack, 0, 0, 99, 399), 0);  // nothing left of the offset

  testing_support::TempDir dir;
  const std::string path = dir.File("surface.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  QPainter pdf;
  ASSERT_TRUE(pdf.begin(&printer));
  plot.m_printScale = 10.0;
  plot.Draw(pdf);
  pdf.end();
  const auto bytes = testing_support::ReadFileBytes(path);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
}

}  // namespace
