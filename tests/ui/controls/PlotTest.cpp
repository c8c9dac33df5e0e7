// The plot window and the drawing helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <array>
#include <vector>

#include "tests/ui/controls/QtTestSupport.h"
#include "ui/ControlClasses.h"
#include "ui/PlotHelpers.h"
#include "ui/PlotLayout.h"
#include "ui/PlotWnd.h"

using namespace ui_test;

namespace {

// Pixel colours as 0xRRGGBB, the form that Rgb returns once the alpha byte is masked off.
constexpr QRgb kRed = 0xFF0000, kBlack = 0x000000, kWhite = 0xFFFFFF;

// Anything at or below 1e-11, including zero and negative input, gives -11. Other values give
// their ordinary base-10 logarithm.
TEST(PlotHelpers, SafeLog10FloorsAt1eMinus11) {
  struct Case {
    double x, expected;
  } cases[] = {{1e-12, -11.0}, {0.0, -11.0}, {-5.0, -11.0}, {1e-11, -11.0}, {1.0, 0.0}, {1000.0, 3.0}};
  for (const Case& c : cases) EXPECT_NEAR(SafeLog10(c.x), c.expected, 1e-12) << c.x;
}

TEST(PlotHelpers, MarkerLineLeavesOutTheGap) {
  // The gap is given as left, top, right, bottom. The right and bottom edges are outside it, so x
  // = 30 misses the gap entirely.
  const GdiRect gap{10, 20, 30, 40};
  struct Case {
    int x, top, bottom;
    bool inset;
    std::vector<std::pair<int, int>> runs;
  } cases[] = {
      {5, 0, 60, true, {{0, 60}}},
      {30, 0, 60, true, {{0, 60}}},  // the gap's right edge is outside it
      {10, 0, 60, true, {{0, 19}, {41, 60}}},
      {29, 0, 60, false, {{0, 20}, {40, 60}}},
      {15, 25, 60, false, {{40, 60}}},  // starts inside the gap
      {15, 0, 35, false, {{0, 20}}},
      {15, 25, 35, false, {}},
  };
  for (const Case& c : cases) {
    // There are at most two runs, one above the gap and one below it.
    MarkerRun runs[2];
    const int n = MarkerLineRuns({c.x, c.top}, {c.x, c.bottom}, gap, c.inset, runs);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < n; ++i) got.emplace_back(runs[i].y1, runs[i].y2);
    EXPECT_EQ(got, c.runs) << c.x << " " << c.top << " " << c.bottom;
  }

  QImage image(40, 70, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  DrawMarkerLine(p, {10, 0}, {10, 60}, gap, true);
  p.end();
  // The drawn run does not include its end point, so y = 60 stays white.
  EXPECT_EQ(CountColour(image, kBlack, 10, 0, 10, 69), 19 + 19);  // 0..18 and 41..59
  EXPECT_EQ(Rgb(image, 10, 18), kBlack);
  EXPECT_EQ(Rgb(image, 10, 19), kWhite);
  EXPECT_EQ(Rgb(image, 10, 41), kBlack);
  EXPECT_EQ(Rgb(image, 10, 60), kWhite);
}

TEST(PlotHelpers, LabelsKeepTheirAlignment) {
  QImage image(200, 60, QImage::Format_RGB32);
  // Draws "8000" anchored at (100, 30) and returns the bounding box of all non-white pixels. The
  // checks below show the text lies on the side of the anchor that the alignment names. Allowing
  // one pixel covers antialiased edges.
  const auto box = [&](std::uint16_t align) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    PLOTLABEL label;
    label.x = 100;
    label.y = 30;
    label.alignment = align;
    label.text = "8000";
    DrawLabel(p, label);
    p.end();
    QRect r;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (Rgb(image, x, y) != kWhite) r |= QRect(x, y, 1, 1);
    return r;
  };
  const QRect leftTop = box(TA_LEFT | TA_TOP);
  EXPECT_GE(leftTop.left(), 99);
  EXPECT_GE(leftTop.top(), 29);
  const QRect rightBottom = box(TA_RIGHT | TA_BOTTOM);
  EXPECT_LE(rightBottom.right(), 100);
  EXPECT_LE(rightBottom.bottom(), 30);
  const QRect centred = box(TA_CENTER | TA_BASELINE);
  EXPECT_LT(centred.left(), 100);
  EXPECT_GT(centred.right(), 100);
  EXPECT_LE(centred.bottom(), 30);
}

// FocusDlgItem returns the widget that held focus before the call and moves focus to the item with
// that id. An unknown id gives nullptr.
TEST(PlotHelpers, FocusGoesToTheItem) {
  QWidget dialog;
  auto* first = new QLineEdit(&dialog);
  auto* second = new QLineEdit(&dialog);
  SetControlId(first, 1);
  SetControlId(second, 2);
  dialog.show();
  // Focus is only given inside the active window, and the event processing lets the activation
  // take effect before the check.
  QApplication::setActiveWindow(&dialog);
  first->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(first->hasFocus());
  EXPECT_EQ(FocusDlgItem(&dialog, 2), first);
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(FocusDlgItem(&dialog, 2), second);
  EXPECT_EQ(FocusDlgItem(&dialog, 3), nullptr);
}

// For a 300 by 200 client, the frame runs from 35 to 265 and from 17 to 183. The plotting area is
// one pixel inside it. Curves span x 36 + 228 and y 23 + 158, so values end at 264 and 181.
TEST(PlotLayout, GeometryOfA300By200Client) {
  const PlotGeometry g = CPlotLayout::Compute({0, 0, 300, 200});
  EXPECT_EQ(g.frame, (GdiRect{35, 17, 265, 183}));
  EXPECT_EQ(g.area, (GdiRect{36, 18, 264, 182}));
  EXPECT_EQ(g.x0, 36);
  EXPECT_EQ(g.y0, 23);
  EXPECT_EQ(g.width, 228);
  EXPECT_EQ(g.height, 158);
  const std::array<QPoint, 8> labels{QPoint(21, 18),  QPoint(31, 23),   QPoint(31, 102),  QPoint(31, 181),
                                     QPoint(36, 186), QPoint(150, 186), QPoint(264, 186), QPoint(280, 186)};
  EXPECT_EQ(g.labels, labels);
  EXPECT_EQ(g.labelStrip, (GdiRect{120, 186, 279, 200}));
  EXPECT_EQ(g.ticks[1].from, QPoint(33, 102));   // left, middle
  EXPECT_EQ(g.ticks[4].from, QPoint(150, 183));  // bottom, middle
  EXPECT_EQ(g.ticks[8].to, QPoint(267, 181));    // right, bottom
}

// x: 0 maps to 36, 0.5 to 150 (36 + 114), and 1 to 264. y: 0 maps to 23, 0.5 to 102, and 1 to 181.
// Reversed keeps x and swaps the y ends. The extra argument 1 moves the reversed y one pixel
// further down, to 182.
TEST(PlotLayout, ReversedCurvesMirrorTheirValues) {
  const PlotGeometry g = CPlotLayout::Compute({0, 0, 300, 200});
  const PLOTPOINT source[3] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
  QPoint plain[3], reversed[3], reversed2[3];
  CPlotLayout::MapX(source, 3, g, plain);
  CPlotLayout::MapY(source, 3, g, false, 0, plain);
  EXPECT_EQ(plain[0], QPoint(36, 23));
  EXPECT_EQ(plain[1], QPoint(150, 102));
  EXPECT_EQ(plain[2], QPoint(264, 181));
  CPlotLayout::MapX(source, 3, g, reversed);
  CPlotLayout::MapY(source, 3, g, true, 0, reversed);
  EXPECT_EQ(reversed[0], QPoint(36, 181));  // x stays, the values run backwards
  EXPECT_EQ(reversed[2], QPoint(264, 23));
  CPlotLayout::MapX(source, 3, g, reversed2);
  CPlotLayout::MapY(source, 3, g, true, 1, reversed2);
  EXPECT_EQ(reversed2[0].y(), 23 + 159);
}

// parent is declared first, so it is destroyed last. plot, which is not on the heap, is then gone
// before the parent would delete its children. The curves and labels are fixture members because
// the plot keeps pointers to them.
class PlotWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    curves.count1 = 2;
    curves.source1 = line;
    curves.pixels1 = pixels;
    plot.m_curves = &curves;
    plot.m_labels = labels.data();
    plot.m_labelCount = 8;
    for (auto& l : labels) l.text = "0";
    for (int i = 1; i <= 3; ++i) labels[i].alignment = TA_RIGHT | TA_BASELINE;  // y values left of the frame
  }

  QWidget parent;
  CPlotWnd plot;
  PLOTPOINT line[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  QPoint pixels[2];
  PLOTCURVES curves;
  std::array<PLOTLABEL, 8> labels;
};

// Before CreatePlot, none of the drawing calls fill in label positions or mapped pixels. A second
// CreatePlot fails and leaves the first geometry and parent in place.
TEST_F(PlotWindow, NothingHappensBeforeCreation) {
  plot.Redraw();
  plot.DrawLabels();
  plot.DrawCurves();
  EXPECT_FALSE(plot.IsCreated());
  EXPECT_EQ(labels[6].x, 0);
  EXPECT_EQ(pixels[1], QPoint());
  ASSERT_TRUE(plot.CreatePlot(&parent, QRect(5, 5, 300, 200)));
  EXPECT_FALSE(plot.CreatePlot(&parent, QRect(0, 0, 50, 50)));
  EXPECT_EQ(plot.geometry(), QRect(5, 5, 300, 200));
  EXPECT_EQ(plot.Parent(), &parent);
}

// The frame covers 35..264 by 17..182, and 265, 183 lies outside it. The left ticks cover x 33 and
// 34; the bottom ticks cover y 183 and 184. The red diagonal starts at 36, 23.
TEST_F(PlotWindow, PaintsFrameTicksCurveAndLabels) {
  ASSERT_TRUE(plot.CreatePlot(&parent, QRect(0, 0, 300, 200)));
  const QImage image = Grab(&plot);
  EXPECT_EQ(Rgb(image, 35, 17), kBlack);
  EXPECT_EQ(Rgb(image, 264, 182), kBlack);
  EXPECT_EQ(Rgb(image, 265, 183), kWhite);
  EXPECT_EQ(Rgb(image, 33, 23), kBlack);  // a left tick, two pixels
  EXPECT_EQ(Rgb(image, 32, 23), kWhite);
  EXPECT_EQ(Rgb(image, 150, 184), kBlack);  // a bottom tick
  EXPECT_EQ(Rgb(image, 150, 185), kWhite);
  EXPECT_EQ(Rgb(image, 36, 23), kRed);
  EXPECT_EQ(Rgb(image, 150, 102), kRed);
  EXPECT_EQ(pixels[1], QPoint(264, 181));
  EXPECT_EQ(labels[6].text, " ");  // a "0" under the right end is blanked
  EXPECT_EQ(labels[5].text, " ");
  EXPECT_EQ(labels[4].text, "0");
  EXPECT_EQ(labels[7].x, 280);
  // The region under label 4 holds its drawn "0". The 21 by 14 region under label 5 stays all
  // white, because that label was blanked.
  const int blank = CountColour(image, kWhite, 36, 186, 60, 199);
  EXPECT_LT(blank, 25 * 14);                                           // label 4's "0" is drawn
  EXPECT_EQ(CountColour(image, kWhite, 140, 186, 160, 199), 21 * 14);  // label 5's is not
}

TEST_F(PlotWindow, ReversedCurveIsMirroredLeftToRight) {
  plot.m_reversed = true;
  ASSERT_TRUE(plot.CreatePlot(&parent, QRect(0, 0, 300, 200)));
  const QImage image = Grab(&plot);
  EXPECT_EQ(Rgb(image, 36, 181), kRed);
  EXPECT_NE(Rgb(image, 36, 23), kRed);
}

// Grab makes the picture first. DrawCurves then repaints only the curve inside the frame, and
// DrawLabels only the label strip.
TEST_F(PlotWindow, DrawCurvesAndLabelsDrawOverThePicture) {
  ASSERT_TRUE(plot.CreatePlot(&parent, QRect(0, 0, 300, 200)));
  Grab(&plot);
  line[0].y = 0.5f;
  line[1].y = 0.5f;
  plot.DrawCurves();
  EXPECT_EQ(Rgb(plot.Picture(), 150, 102), kRed);
  EXPECT_EQ(Rgb(plot.Picture(), 36, 23), kWhite);  // the old curve is gone
  EXPECT_EQ(Rgb(plot.Picture(), 35, 23), kBlack);  // the frame stays

  labels[6].text = "";
  labels[5].text = "";
  plot.DrawLabels();
  const GdiRect strip = plot.Geometry().labelStrip;
  EXPECT_EQ(CountColour(plot.Picture(), kBlack, strip.left, strip.top, strip.right - 1, strip.bottom - 1), 0);
}

}  // namespace
