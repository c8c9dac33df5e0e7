/*
 * Tests the slider's model first: parsing the window text, position modes, range packing, thumb
 * geometry and copying of marks. Then the CSliderBar widget is tested through synthetic input. The
 * fixture connects to posNotified and records each (position, id) pair, so the tests can tell
 * moves made by the owner, which do not notify, from user clicks and drags. Orientation 0 gives a
 * vertical slider and 1 a horizontal one.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "tests/ui/controls/QtTestSupport.h"
#include "ui/ControlClasses.h"
#include "ui/SliderBar.h"
#include "ui/SliderModel.h"

using namespace ui_test;

namespace {

// Each text is read as minimum, maximum and initial position. A leading '*' turns marks on and
// also skips the next character, so "*10,100,50" reads as 0, 100, 50. Texts of three characters or
// fewer, such as "abc", "*1" and "", keep the defaults 0, 10, 5.
TEST(SliderModel, ParsesWindowTexts) {
  struct Case {
    const char* text;
    bool marks, hasRange;
    int minimum, maximum, initial;
  } cases[] = {
      {"0,15,0", false, true, 0, 15, 0},
      {"*10,100,50", true, true, 0, 100, 50},  // '*' and the digit after it are skipped
      {"-10,10,3", false, true, -10, 10, 3},
      {"0,19", false, true, 0, 19, 5},  // a missing number keeps its default
      {"abc", false, false, 0, 10, 5},  // 3 characters or fewer: defaults
      {"*1", true, false, 0, 10, 5},
      {"", false, false, 0, 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SliderText t = CSliderModel::ParseText(c.text);
    EXPECT_EQ(t.marks, c.marks);
    EXPECT_EQ(t.hasRange, c.hasRange);
    EXPECT_EQ(t.minimum, c.minimum);
    EXPECT_EQ(t.maximum, c.maximum);
    EXPECT_EQ(t.initial, c.initial);
  }
}

// Each case starts from c.start, set with mode 3 (absolute), on the range 0 to 15. For example,
// mode 2 with value 3 gives 15 − 3 = 12.
TEST(SliderModel, SetPosModesClampToTheRange) {
  struct Case {
    int start, value, mode, expected;
    bool changed;
  } cases[] = {
      {0, 3, 2, 12, true},    // maximum - value
      {12, 20, 1, 15, true},  // relative, held at the maximum
      {5, 3, 0, 3, true},     // minimum + value
      {5, -4, 3, 0, true},    // absolute, held at the minimum
      {5, 9, 7, 5, false},    // unknown mode keeps the position
      {15, 15, 3, 15, false},
  };
  for (const Case& c : cases) {
    CSliderModel m;
    m.SetRange(0, 15);
    m.SetPos(c.start, 3);
    // Set to the opposite of the expected value, so the check proves SetPos wrote it.
    bool changed = !c.changed;
    EXPECT_EQ(m.SetPos(c.value, c.mode, &changed), c.expected) << c.mode;
    EXPECT_EQ(changed, c.changed) << c.mode;
  }
}

// Position 8 is held at 5 on the range 0 to 5 and stays 5 when the range widens again. The packed
// range keeps the maximum in the high 16 bits and the minimum in the low 16, so -2 shows as
// 0xFFFE.
TEST(SliderModel, RangeReappliesTheOldPositionAndPacks) {
  CSliderModel m;
  m.SetPos(8, 3);
  EXPECT_EQ(m.SetRange(0, 5), 5);
  EXPECT_EQ(m.SetRange(0, 15), 5);
  EXPECT_EQ(m.PackedRange(), 15 * 65536);
  m.SetRange(-2, 3);
  EXPECT_EQ(m.PackedRange() & 0xFFFF, 0xFFFE);
  EXPECT_EQ(m.PackedRange() >> 16, 3);
}

// The thumb is 14 by 13 and is inset 5 pixels at each end of the track. Vertically, position 15
// puts its top at 5 + 200 − 10 − 13 = 182. Horizontally, the free travel is 220 − 10 − 14 = 196,
// so position 7 gives 5 + 91 = 96.
TEST(SliderModel, ThumbGeometryAndDragPositions) {
  CSliderModel m;
  m.SetRange(0, 15);
  const GdiRect top = m.ThumbRect(false, 16, 200, 14, 13, 0);
  EXPECT_EQ(top, (GdiRect{1, 5, 15, 18}));
  const GdiRect bottom = m.ThumbRect(false, 16, 200, 14, 13, 15);
  EXPECT_EQ(bottom.top, 5 + (200 - 10 - 13));
  const GdiRect middle = m.ThumbRect(true, 220, 16, 14, 13, 7);
  EXPECT_EQ(middle, (GdiRect{5 + 196 * 7 / 15, 1, 5 + 196 * 7 / 15 + 14, 14}));

  // Drag points are held inside the track: beyond either end gives the end.
  EXPECT_EQ(m.DragOffset(5, 200), 0);
  // (100 − 5) of the 190 usable pixels, times 16, gives 8.
  EXPECT_EQ(m.DragOffset(100, 200), 16 * 95 / 190);
  EXPECT_EQ(m.DragOffset(-40, 200), 0);
  EXPECT_EQ(m.DragOffset(900, 200), 16);  // SetPos holds it at the maximum
  EXPECT_EQ(m.DragOffset(5, 10), 0);      // no track at all
}

// The caller's vector is changed and then freed, and the model still holds its own values. A null
// array clears the marks, whatever count is given.
TEST(SliderModel, MarksAreCopied) {
  CSliderModel m;
  {
    std::vector<float> caller{0.25f, 0.75f};
    m.SetMarks(static_cast<int>(caller.size()), caller.data());
    caller[0] = 0.9f;
  }
  ASSERT_EQ(m.Marks().size(), 2u);
  EXPECT_FLOAT_EQ(m.Marks()[0], 0.25f);
  m.SetMarks(3, nullptr);
  EXPECT_TRUE(m.Marks().empty());
}

class SliderBarWidget : public ::testing::Test {
 protected:
  // Records every posNotified of the slider: (position, control id).
  std::vector<std::pair<int, int>>& Listen(CSliderBar* slider) {
    QObject::connect(slider, &CSliderBar::posNotified, [this](int p, int id) { notes.emplace_back(p, id); });
    return notes;
  }

  QWidget parent;
  std::vector<std::pair<int, int>> notes;
};

// The width asked for, 40, gives way to the 16-pixel track thickness, while the length is kept.
// Creating from text sets the position without a notification.
TEST_F(SliderBarWidget, CreationFromTextDoesNotNotify) {
  auto* slider = new CSliderBar(0, &parent);
  auto& spy = Listen(slider);
  slider->Create("0,15,0", QRect(10, 10, 40, 200), 1001);
  EXPECT_EQ(spy.size(), 0u);
  EXPECT_EQ(slider->OnGetPos(), 0);
  EXPECT_EQ(slider->OnGetRange(), 15 * 65536);
  EXPECT_EQ(slider->size(), QSize(16, 200));  // the track's thickness, the template's length
  EXPECT_EQ(slider->Thumb()->geometry(), QRect(1, 5, 14, 13));
  EXPECT_EQ(GetControlId(slider), 1001);
}

TEST_F(SliderBarWidget, OwnerMessagesDoNotNotify) {
  auto* slider = new CSliderBar(0, &parent);
  slider->Create("0,15,0", QRect(0, 0, 16, 200), 1);
  auto& spy = Listen(slider);
  EXPECT_EQ(slider->OnSetPos(3, 2), 12);
  EXPECT_EQ(slider->OnSetPos(20, 1), 15);
  EXPECT_EQ(slider->OnSetRange(0, 10), 10);
  EXPECT_EQ(spy.size(), 0u);
  EXPECT_EQ(slider->Thumb()->y(), slider->GetThumbRect().top);
}

// "0,15,2" starts at 2. A click below the thumb moves it to 6 and sends one notification with the
// control id 77. A click above it moves it back to 2.
TEST_F(SliderBarWidget, TrackClickPagesAndNotifiesOnce) {
  auto* slider = new CSliderBar(0, &parent);
  slider->Create("0,15,2", QRect(0, 0, 16, 200), 77);
  auto& spy = Listen(slider);
  Click(slider, QPoint(8, 190));  // below the thumb
  EXPECT_EQ(slider->OnGetPos(), 6);
  ASSERT_EQ(spy.size(), 1u);
  EXPECT_EQ(spy[0], std::make_pair(6, 77));
  Click(slider, QPoint(8, 1));  // above it
  EXPECT_EQ(slider->OnGetPos(), 2);
}

TEST_F(SliderBarWidget, DraggingTheThumbStaysOnTheTrack) {
  auto* slider = new CSliderBar(1, &parent);
  slider->Create("0,15,0", QRect(0, 0, 200, 30), 5);
  auto& spy = Listen(slider);
  CSliderThumb* thumb = slider->Thumb();
  Press(thumb, QPoint(3, 5));
  EXPECT_TRUE(slider->IsDragging());
  // Mouse positions are relative to the thumb, so subtracting its position gives a point at slider
  // x 100. That becomes position 8, the same as DragOffset.
  MoveWithButton(thumb, QPoint(100, 5) - thumb->pos());  // slider x 100
  EXPECT_EQ(slider->OnGetPos(), 16 * 95 / 190);
  MoveWithButton(thumb, QPoint(1000, 5) - thumb->pos());  // far beyond the end
  EXPECT_EQ(slider->OnGetPos(), 15);
  // At position 15, the thumb's right edge stops 5 pixels before the track's end: 200 − 5 − 1 =
  // 194.
  EXPECT_EQ(slider->Thumb()->geometry().right(), 200 - 5 - 1);
  MoveWithButton(thumb, QPoint(-300, 5) - thumb->pos());
  EXPECT_EQ(slider->OnGetPos(), 0);
  Release(thumb, QPoint(0, 0));
  EXPECT_FALSE(slider->IsDragging());
  const std::size_t notified = spy.size();
  MoveWithButton(slider, QPoint(150, 5));  // no drag: nothing moves
  EXPECT_EQ(slider->OnGetPos(), 0);
  EXPECT_EQ(spy.size(), notified);
}

TEST_F(SliderBarWidget, TickMarksSurviveTheCallersArray) {
  auto* slider = new CSliderBar(1, &parent);
  slider->Create("*10,100,0", QRect(0, 0, 220, 16), 9);
  {
    const std::vector<float> marks{0.25f, 0.5f, 1.0f};
    slider->OnSetMarks(3, marks.data());
  }
  std::vector<float> overwrite(64, 0.0f);  // likely reuses the freed storage
  const QImage image = Grab(slider);
  const QRgb tick = 0x505050;
  for (float f : {0.25f, 0.5f, 1.0f}) {
    const int x = CSliderModel::TickX(220, 14, f);
    // Each mark is drawn as two tick-coloured pixels on row 15. Three marks make the 6 counted
    // below, and 0.0, which is not a mark, has none.
    EXPECT_EQ(Rgb(image, x, 15), tick) << f;
    EXPECT_EQ(Rgb(image, x + 1, 15), tick) << f;
  }
  EXPECT_NE(Rgb(image, CSliderModel::TickX(220, 14, 0.0f), 15), tick);
  EXPECT_EQ(CountColour(image, tick, 0, 15, 219, 15), 6);
}

TEST_F(SliderBarWidget, RegisteredClassesCreateSliders) {
  RegisterSliderBarClasses();
  // The registered horizontal class builds a slider from its text and id. The height asked for,
  // 40, becomes the 16-pixel thickness. After unregistering, the vertical class name creates
  // nothing.
  QWidget* w = CreateControl("SliderBarHControl", "0,10,2", QRect(5, 5, 150, 40), &parent, 1234);
  auto* slider = qobject_cast<CSliderBar*>(w);
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(slider->IsHorizontal());
  EXPECT_EQ(slider->OnGetPos(), 2);
  EXPECT_EQ(slider->size(), QSize(150, 16));
  EXPECT_EQ(FindControl(&parent, 1234), slider);
  UnregisterSliderBarClasses();
  EXPECT_EQ(CreateControl("SliderBarControl", "0,10,2", QRect(), &parent, 1), nullptr);
}

}  // namespace
