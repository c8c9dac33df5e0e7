// The overview strip and the miniature waveform.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWidget>
#include <cmath>
#include <vector>

#include "platform/UserServices.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/controls/QtTestSupport.h"
#include "ui/BitmapBox.h"
#include "ui/ControlClasses.h"
#include "ui/ControlColors.h"
#include "ui/DrawArea.h"
#include "ui/MiniWave.h"
#include "ui/MiniWaveLayout.h"
#include "ui/OverViewLite.h"

using namespace ui_test;
using testing_support::Samples16;
using testing_support::TempDir;
using testing_support::WavBuilder;
using testing_support::WriteFileBytes;

namespace {

// Colours written as 0xRRGGBB with no alpha byte, the form the pixel checks below compare against.
constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000, kCyan = 0x00FFFF, kYellow = 0xFFFF00, kGrey = 0x808080;

// The expected values match a one-pixel border around a 200-pixel inner width: 1 + 0.25 * 200 = 51
// for the block's first x, 1 + 0.5 * 200 = 101 inclusive, so 102 as the exclusive end, and 1 +
// 0.75 * 200 = 151 for the cursor; x = 101 sits at (101 - 1) / 200 = 0.5.
TEST(OverViewLite, ArithmeticOfA202PixelStrip) {
  EXPECT_DOUBLE_EQ(COverViewLite::ClickFraction(101, 202), 0.5);
  EXPECT_LT(COverViewLite::ClickFraction(0, 202), 0.0);  // the left border
  EXPECT_DOUBLE_EQ(COverViewLite::ClickFraction(1, 2), 0.0);
  EXPECT_EQ(COverViewLite::BlockFirstX(0.25, 202), 51);
  EXPECT_EQ(COverViewLite::BlockEndX(0.5, 202), 102);  // exclusive
  EXPECT_EQ(COverViewLite::CursorX(0.75, 202), 151);
}

TEST(OverViewLite, PaintsFrameBlockAndCursor) {
  // Colours are reset first so that a palette set by an earlier test cannot change the expected
  // pixels.
  ResetControlColors();
  COverViewLite strip;
  strip.resize(202, 20);
  strip.SetBlock(0.25, 0.5);
  strip.SetCursor(0.75);
  const QImage image = Grab(&strip);
  EXPECT_EQ(Rgb(image, 0, 0), kWhite);
  EXPECT_EQ(Rgb(image, 201, 19), kWhite);
  // Counting over the whole strip, not just the block, also proves that no cyan is painted
  // anywhere outside x 51..101 and rows 1..9.
  EXPECT_EQ(CountColour(image, kCyan, 0, 0, 201, 19), (101 - 51 + 1) * 9);  // x 51..101, rows 1..9
  EXPECT_EQ(Rgb(image, 51, 1), kCyan);
  EXPECT_EQ(Rgb(image, 101, 9), kCyan);
  EXPECT_EQ(Rgb(image, 120, 10), kGrey);  // the middle line
  // Below the middle line the block does not reach, so the lower half keeps the black background.
  EXPECT_EQ(Rgb(image, 120, 15), kBlack);
  EXPECT_EQ(Rgb(image, 151, 1), kYellow);
  EXPECT_EQ(Rgb(image, 151, 18), kYellow);
  // The cursor spans rows 1..18 and leaves the bottom frame row white.
  EXPECT_EQ(Rgb(image, 151, 19), kWhite);
}

// One click must emit exactly one clicked signal carrying both the pixel and its fraction, and
// must also move the strip's own cursor there.
TEST(OverViewLite, ClickReportsTheFractionAndMovesTheCursor) {
  COverViewLite strip;
  strip.resize(202, 20);
  std::vector<std::pair<int, double>> clicks;
  QObject::connect(&strip, &COverViewLite::clicked, [&](int x, double f) { clicks.emplace_back(x, f); });
  Click(&strip, QPoint(101, 5));
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, 101);
  EXPECT_DOUBLE_EQ(clicks[0].second, 0.5);
  EXPECT_DOUBLE_EQ(strip.CursorFraction(), 0.5);
}

TEST(MiniWaveLayout, FileStretchIsCentredInTheColumns) {
  // 200 pixels less two 10-pixel margins gives 180 columns; 1000 frames over 180 columns need 6
  // frames each, so 1080 frames are shown, and the 80 spare frames are split 40 before and 40
  // after; the cursor range then runs from 40 / 6 = 6 to 1040 / 6 = 173.
  const MiniWaveFileLayout a = CMiniWaveLayout::ForFile(200, 10, 5000, 6000);
  ASSERT_TRUE(a.valid);
  EXPECT_EQ(a.columns, 180);
  EXPECT_EQ(a.framesPerColumn, 6);
  EXPECT_EQ(a.startFrame, 5000 - 40);
  EXPECT_EQ(a.cursorFirstX, 40 / 6);
  EXPECT_EQ(a.cursorLastX, 1040 / 6);

  // Here the 40 frames before the stretch would start before frame 0, so the start is clamped to 0
  // and the cursor starts at column 0.
  const MiniWaveFileLayout b = CMiniWaveLayout::ForFile(200, 10, 0, 1000);
  EXPECT_EQ(b.startFrame, 0);  // never before the file
  EXPECT_EQ(b.cursorFirstX, 0);
}

TEST(MiniWaveLayout, NoColumnsOrNoStretchIsNotALayout) {
  // A control 20 pixels wide or less has no column to divide the stretch over.
  for (int width : {20, 19, 0, -5}) EXPECT_FALSE(CMiniWaveLayout::ForFile(width, 10, 0, 1000).valid) << width;
  // Width 21 leaves one column, which must then hold the whole 1000-frame stretch.
  EXPECT_TRUE(CMiniWaveLayout::ForFile(21, 10, 0, 1000).valid);
  EXPECT_EQ(CMiniWaveLayout::ForFile(21, 10, 0, 1000).framesPerColumn, 1000);
  // An empty stretch and one whose end is before its start are both refused.
  EXPECT_FALSE(CMiniWaveLayout::ForFile(200, 10, 300, 300).valid);
  EXPECT_FALSE(CMiniWaveLayout::ForFile(200, 10, 300, 100).valid);
}

TEST(MiniWaveLayout, SamplesFoldIntoColumnsAndPages) {
  std::vector<short> samples(1000);
  // Adding (i % 3) * 100 makes the three samples of each column differ, so minimum and maximum
  // come out different.
  for (int i = 0; i < 1000; ++i) samples[i] = static_cast<short>((i % 3) * 100 - i);
  std::vector<short> lo, hi;
  // 1000 samples at 3 per column give 333 full columns plus one holding only sample 999, 334 in
  // all.
  ASSERT_EQ(CMiniWaveLayout::FoldSamples(samples.data(), 1000, 3, lo, hi), 334);
  EXPECT_EQ(lo[1], std::min({samples[3], samples[4], samples[5]}));
  EXPECT_EQ(hi[1], std::max({samples[3], samples[4], samples[5]}));
  EXPECT_EQ(lo[333], samples[999]);  // the last column holds one sample
  EXPECT_EQ(hi[333], samples[999]);
  EXPECT_EQ(CMiniWaveLayout::FoldSamples(samples.data(), 10, 0, lo, hi), 10);  // k below 1 counts as 1
  EXPECT_EQ(CMiniWaveLayout::FoldSamples(samples.data(), 0, 3, lo, hi), 0);

  // The scroll maximum counts pages of visible columns, not single columns: 334 columns over 180
  // make 2 pages, so the maximum is 1, and 450 over 100 make 5 pages, so it is 4.
  EXPECT_EQ(CMiniWaveLayout::ScrollMaximum(334, 180), 1);
  EXPECT_EQ(CMiniWaveLayout::ScrollMaximum(334, 0), 0);
  struct Case {
    // visible and columns size the view, pos and max are the scroll position and maximum, and x0,
    // first and count are the expected start pixel, first column and column count.
    int visible, columns, pos, max, x0, first, count;
  } cases[] = {
      {180, 100, 0, 0, 40, 0, 100},   // fits: centred
      {180, 334, 0, 1, 0, 0, 180},    // first page
      {180, 334, 1, 1, 0, 154, 180},  // at the maximum: the last columns
      {100, 450, 2, 4, 0, 200, 100},
  };
  for (const Case& c : cases) {
    // 100 columns in 180 are centred at (180 - 100) / 2 = 40; page 1 would start at column 180,
    // but it is held back to 334 - 180 = 154 so the last page ends on the last column; 2 * 100 =
    // 200 needs no such hold.
    const MiniWaveSampleView v = CMiniWaveLayout::ForSamples(c.visible, c.columns, c.pos, c.max);
    EXPECT_EQ(v.x0, c.x0);
    EXPECT_EQ(v.firstColumn, c.first);
    EXPECT_EQ(v.count, c.count);
  }
}

TEST(MiniWaveLayout, RowsCursorAndClicks) {
  // A height of 120 with 10-pixel margins maps full 16-bit scale onto rows 10..110.
  const MiniWaveSpan full = CMiniWaveLayout::ColumnSpan(-32768, 32767, 1, 120, 10);
  EXPECT_EQ(full.top, 10);
  EXPECT_EQ(full.bottom, 110);
  // A gain of 4 would take 20000 to 80000; the result is held within 16 bits, so the span equals
  // the full-scale one.
  const MiniWaveSpan boosted = CMiniWaveLayout::ColumnSpan(-20000, 20000, 4, 120, 10);  // held inside 16 bits
  EXPECT_EQ(boosted.top, full.top);
  EXPECT_EQ(boosted.bottom, full.bottom);

  // The last of 16 positions lands on the last cursor column, 10 + 173; with a count of 1 the
  // cursor stays at the first column, 10 + 6.
  EXPECT_EQ(CMiniWaveLayout::CursorX(10, 6, 173, 15, 16), 10 + 173);
  EXPECT_EQ(CMiniWaveLayout::CursorX(10, 6, 173, 0, 1), 16);  // fewer than 2 positions
  // Clicks on or left of the first column give position 0, and one on the last column gives 15; at
  // x = 100 the offset 100 - 10 - 6 = 84 over the 167-pixel range gives 16 * 84 / 167 = 8.
  EXPECT_EQ(CMiniWaveLayout::ClickPosition(16, 10, 6, 173, 16, 4), 0);
  EXPECT_EQ(CMiniWaveLayout::ClickPosition(0, 10, 6, 173, 16, 4), 0);
  EXPECT_EQ(CMiniWaveLayout::ClickPosition(10 + 173, 10, 6, 173, 16, 4), 15);
  EXPECT_EQ(CMiniWaveLayout::ClickPosition(10 + 90, 10, 6, 173, 16, 4), 16 * 84 / 167);
  // When the first and last cursor columns coincide there is no range to divide, so the current
  // position 4 is returned unchanged.
  EXPECT_EQ(CMiniWaveLayout::ClickPosition(50, 10, 6, 6, 16, 4), 4);  // one column: stays
}

class MiniWaveWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetControlColors();
    // 200 by 120 gives the 180 columns and 10-pixel margins that the pixel checks below rely on.
    wave.resize(200, 120);
  }
  // A 16-bit soundfile: frames [0, split) at +16384, the rest at -16384 (per channel as
  // given for stereo).
  std::string MakeWave(int channels, int frames, int split) {
    // Interleaved frames: channel 0 is +16384 before split and -16384 from split on, and channel 1
    // is the opposite.
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        s.push_back(static_cast<std::int16_t>((i < split) == (c == 0) ? 16384 : -16384));
    // Naming the file by channel count keeps two waves in one test from overwriting each other.
    const std::string path = dir.File("wave-" + std::to_string(channels) + ".wav");
    WriteFileBytes(path, WavBuilder().Format(channels, 16, 22050).Data(Samples16(s)).Build());
    return path;
  }

  TempDir dir;
  // Declared after dir, so the wave is destroyed before the temporary directory.
  CMiniWave wave;
};

TEST_F(MiniWaveWidget, FileModeDrawsTheEnvelopeAndCursor) {
  const std::string path = MakeWave(1, 1000, 500);
  ASSERT_TRUE(wave.LoadFromFile(path.c_str(), 0, 1000));
  // For the stretch 0..1000 the start is clamped to frame 0 and 1080 frames are shown, 1000 of
  // them from the file.
  EXPECT_EQ(wave.FileLayout().framesPerColumn, 6);
  // Column 20 holds frames 120..125, all positive; column 100 holds 600..605, all negative; column
  // 83 holds 498..503 across the split; column 175 holds 1050..1055, past the end of the file.
  const QImage image = Grab(&wave);
  // Scale 100 / 65536: +16384 at row 35, -16384 at row 85, silence past the end at row 60.
  EXPECT_EQ(Rgb(image, 10 + 20, 35), kWhite);
  EXPECT_EQ(Rgb(image, 10 + 20, 85), kBlack);
  EXPECT_EQ(Rgb(image, 10 + 100, 85), kWhite);
  EXPECT_EQ(Rgb(image, 10 + 100, 35), kBlack);
  EXPECT_EQ(Rgb(image, 10 + 83, 60), kWhite);  // the column where the level turns spans both
  EXPECT_EQ(Rgb(image, 10 + 175, 60), kWhite);
  EXPECT_EQ(Rgb(image, 10, 20), kYellow);  // cursor 0 at the stretch's first column
  EXPECT_EQ(Rgb(image, 0, 0), kWhite);     // frame
}

TEST_F(MiniWaveWidget, StereoFileShowsTheChosenChannel) {
  const std::string path = MakeWave(2, 1000, 1000);  // left +16384, right -16384
  ASSERT_TRUE(wave.LoadFromFile(path.c_str(), 0, 1000));
  // Channel 0 is shown until another one is chosen; x = 40 is column 30.
  QImage image = Grab(&wave);
  EXPECT_EQ(Rgb(image, 40, 35), kWhite);
  EXPECT_EQ(Rgb(image, 40, 85), kBlack);
  wave.SetChannel(1);
  image = Grab(&wave);
  EXPECT_EQ(Rgb(image, 40, 85), kWhite);
  EXPECT_EQ(Rgb(image, 40, 35), kBlack);
}

TEST_F(MiniWaveWidget, NarrowControlOrUnreadableFileShowsNothing) {
  const std::string path = MakeWave(1, 1000, 500);
  wave.resize(20, 120);
  // At 20 pixels the layout is invalid, so the load fails before anything is kept.
  EXPECT_FALSE(wave.LoadFromFile(path.c_str(), 0, 1000));
  EXPECT_FALSE(wave.HasData());
  Grab(&wave);  // paints without data

  plat::RecordingUserServices services;
  wave.resize(200, 120);
  EXPECT_FALSE(wave.LoadFromFile(dir.File("missing.wav").c_str(), 0, 1000));
  EXPECT_FALSE(wave.HasData());
  // The file is readable, but the empty stretch 400..400 is refused.
  EXPECT_FALSE(wave.LoadFromFile(path.c_str(), 400, 400));
}

TEST_F(MiniWaveWidget, ClickMovesTheCursorAndReportsOnlyChanges) {
  plat::RecordingUserServices services;
  const std::string path = MakeWave(1, 1000, 500);
  ASSERT_TRUE(wave.LoadFromFile(path.c_str(), 0, 1000));
  std::vector<int> reports;
  QObject::connect(&wave, &CMiniWave::cursorChanged, [&](int p) { reports.push_back(p); });
  const MiniWaveFileLayout& l = wave.FileLayout();
  // cursorLastX is 1000 / 6 = 166, so x = 10 + 166 * 5 / 16 + 1 = 62, and 16 * (62 - 10) / 166
  // gives position 5.
  const int x = 10 + l.cursorFirstX + (l.cursorLastX - l.cursorFirstX) * 5 / 16 + 1;
  Click(&wave, QPoint(x, 50));
  EXPECT_EQ(wave.GetCursor(), 5);
  // The second click lands on the same position, so no second report follows.
  Click(&wave, QPoint(x, 50));
  EXPECT_EQ(reports, std::vector<int>{5});
  EXPECT_GT(services.PumpCount(), 0);  // events handled before the owner hears of it

  wave.EnableCursor(false);
  // With the cursor disabled, even a click on position 0 leaves it at 5.
  Click(&wave, QPoint(10, 50));
  EXPECT_EQ(wave.GetCursor(), 5);
}

TEST_F(MiniWaveWidget, ArrowKeysStopAtTheEnds) {
  std::vector<int> reports;
  QObject::connect(&wave, &CMiniWave::cursorChanged, [&](int p) { reports.push_back(p); });
  // Four positions, 0..3; the keys below show that Left and Up step back by one, Right and Down
  // step forward by one, and both ends hold.
  wave.SetCount(4);
  Key(&wave, Qt::Key_Left);
  EXPECT_EQ(wave.GetCursor(), 0);
  Key(&wave, Qt::Key_Down);
  Key(&wave, Qt::Key_Right);
  EXPECT_EQ(wave.GetCursor(), 2);
  Key(&wave, Qt::Key_Up);
  EXPECT_EQ(wave.GetCursor(), 1);
  for (int i = 0; i < 5; ++i) Key(&wave, Qt::Key_Right);
  EXPECT_EQ(wave.GetCursor(), 3);
  // Key moves change the cursor without emitting cursorChanged.
  EXPECT_TRUE(reports.empty());
}

TEST_F(MiniWaveWidget, SamplesWiderThanTheControlScroll) {
  std::vector<short> samples(1000);
  for (int i = 0; i < 1000; ++i) samples[i] = static_cast<short>(i < 500 ? 16384 : -16384);
  // At 3 samples per column, 1000 samples make 334 columns, more than the 180 visible, so the
  // scroll bar appears with a maximum of 1 page.
  EXPECT_TRUE(wave.SetSamples(samples.data(), 1000, 3));
  EXPECT_EQ(wave.SampleColumns(), 334);
  EXPECT_FALSE(wave.ScrollBar()->isHidden());
  EXPECT_EQ(wave.ScrollBar()->minimum(), 0);
  EXPECT_EQ(wave.ScrollBar()->maximum(), 1);
  const int h = wave.ClientSize().height();
  EXPECT_LT(h, 120);  // the scroll bar takes its row
  // The rows are computed from the reduced client height, since the scroll bar takes part of the
  // 120 pixels.
  const int up = CMiniWaveLayout::ColumnSpan(16384, 16384, 1, h, 10).top;
  const int down = CMiniWaveLayout::ColumnSpan(-16384, -16384, 1, h, 10).top;
  QImage image = Grab(&wave);
  EXPECT_EQ(Rgb(image, 10 + 50, up), kWhite);  // page 0: columns 0..179, all upper
  wave.ScrollBar()->setValue(1);
  image = Grab(&wave);
  // Page 1 starts at column 154, so x = 10 + 50 is column 204, samples 612..614, which are
  // negative.
  EXPECT_EQ(Rgb(image, 10 + 50, down), kWhite);  // last page: columns 154..333
  EXPECT_EQ(Rgb(image, 10 + 5, up), kWhite);     // column 159 still upper

  // 100 samples at 1 per column fit in 180 columns, so the scroll bar hides again.
  EXPECT_TRUE(wave.SetSamples(samples.data(), 100, 1));
  EXPECT_TRUE(wave.ScrollBar()->isHidden());
}

// The 10 by 6 picture is drawn once, unscaled, at the centre, and every other pixel is black.
TEST(BitmapBox, ShowsItsPictureCentredOnBlackUntilCleared) {
  CBitmapBox box;
  box.resize(40, 30);
  QPixmap picture(10, 6);
  picture.fill(QColor(0xFF, 0, 0));
  box.SetBitmap(picture);
  QImage image = Grab(&box);
  EXPECT_EQ(CountColour(image, 0xFF0000), 10 * 6);
  EXPECT_EQ(Rgb(image, 15, 12), 0xFF0000u);  // from ((40 - 10) / 2, (30 - 6) / 2)
  EXPECT_EQ(Rgb(image, 24, 17), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 14, 12), kBlack);
  // A null pixmap clears the picture, and the whole box turns black.
  box.SetBitmap(QPixmap());
  EXPECT_FALSE(box.HasBitmap());
  EXPECT_EQ(CountColour(Grab(&box), kBlack), 40 * 30);
}

// A dialog names these controls by class; the factories make them with their ids and the
// classes go away again when unregistered.
TEST(ControlClasses, StripWaveBoxAndAreaAreMadeByClassName) {
  // The parent owns every control that CreateControl makes below.
  QWidget parent;
  ASSERT_NE(RegisterOverViewLiteClass(), 0u);
  ASSERT_NE(RegisterMiniWaveClass(), 0u);
  ASSERT_NE(RegisterBitmapBoxClass(), 0u);
  ASSERT_NE(RegisterDrawAreaClass(), 0u);
  // Registering again returns the same nonzero value instead of a second class.
  EXPECT_EQ(RegisterMiniWaveClass(), RegisterMiniWaveClass());  // once only
  const QRect rect(4, 4, 120, 40);
  EXPECT_NE(qobject_cast<COverViewLite*>(CreateControl("OverViewLite", "", rect, &parent, 1112)), nullptr);
  EXPECT_NE(qobject_cast<CMiniWave*>(CreateControl("MiniWave", "", rect, &parent, 1113)), nullptr);
  EXPECT_NE(qobject_cast<CBitmapBox*>(CreateControl("BitmapBox", "", rect, &parent, 1114)), nullptr);
  EXPECT_NE(qobject_cast<CDrawArea*>(CreateControl("DrawArea", "", rect, &parent, 1115)), nullptr);
  // Each control is found by its id under the parent and keeps the rectangle it was created with.
  for (int id : {1112, 1113, 1114, 1115}) {
    QWidget* control = FindControl(&parent, id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_EQ(control->geometry(), rect) << id;
  }
  UnregisterOverViewLiteClass();
  UnregisterMiniWaveClass();
  UnregisterBitmapBoxClass();
  UnregisterDrawAreaClass();
  // Once unregistered, a class name no longer makes a control.
  for (const char* name : {"OverViewLite", "MiniWave", "BitmapBox", "DrawArea"})
    EXPECT_EQ(CreateControl(name, "", rect, &parent, 1), nullptr) << name;
}

}  // namespace
