// The painted check boxes and the spin control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <vector>

#include "tests/ui/controls/QtTestSupport.h"
#include "ui/BitmapCheckBox.h"
#include "ui/ControlArt.h"
#include "ui/ControlClasses.h"
#include "ui/MyCheckBox.h"
#include "ui/SpinControl.h"

using namespace ui_test;

namespace {

// Counts its paints.
class CountingCheckBox : public CMyCheckBox {
 public:
  using CMyCheckBox::CMyCheckBox;
  // Incremented on every OnPaint before the base paints, so a test can count repaints.
  int paints = 0;

 protected:
  void OnPaint(QPainter& p) override {
    ++paints;
    CMyCheckBox::OnPaint(p);
  }
};

// The box starts hidden at its rect. Each click toggles it and emits command with its id; after
// EnableClick(false) a click does neither.
TEST(MyCheckBox, ClickTogglesAndSendsItsId) {
  QWidget parent;
  CMyCheckBox box(&parent, QRect(3, 4, 16, 12), QColor(0xC0, 0xC0, 0xC0), Qt::white, 10201, false);
  EXPECT_TRUE(box.isHidden());  // the owner shows it
  EXPECT_EQ(box.geometry(), QRect(3, 4, 16, 12));
  std::vector<int> commands;
  QObject::connect(&box, &CMyCheckBox::command, [&](int id) { commands.push_back(id); });
  Click(&box, QPoint(5, 5));
  EXPECT_TRUE(box.GetCheck());
  Click(&box, QPoint(5, 5));
  EXPECT_FALSE(box.GetCheck());
  EXPECT_EQ(commands, (std::vector<int>{10201, 10201}));

  box.EnableClick(false);
  Click(&box, QPoint(5, 5));
  EXPECT_FALSE(box.GetCheck());
  EXPECT_EQ(commands.size(), 2u);
}

TEST(MyCheckBox, PaintsFrameAndFillByState) {
  QWidget parent;
  CMyCheckBox box(&parent, QRect(0, 0, 16, 12), QColor(0, 255, 64), QColor(255, 255, 0), 1, false);
  QImage image = Grab(&box);
  EXPECT_EQ(Rgb(image, 0, 0), 0x00FF40u);
  EXPECT_EQ(Rgb(image, 14, 10), 0x00FF40u);  // the frame ends one pixel inside the box
  // The last column and row lie outside the frame and stay black.
  EXPECT_EQ(Rgb(image, 15, 11), 0x000000u);
  EXPECT_EQ(Rgb(image, 6, 6), 0x000000u);  // unchecked: the black background
  box.SetCheck(true);
  image = Grab(&box);
  // Checked, the inside takes the second colour.
  EXPECT_EQ(Rgb(image, 6, 6), 0xFFFF00u);
}

// SetCheck returns the previous state and repaints only when the state changes.
TEST(MyCheckBox, SetCheckRepaintsOnlyOnAChange) {
  QWidget parent;
  parent.resize(100, 100);
  auto* box = new CountingCheckBox(&parent, QRect(0, 0, 16, 12), Qt::gray, Qt::white, 1, false);
  box->show();
  parent.show();
  // The first paint happens here, so before leaves it out.
  QApplication::processEvents();
  const int before = box->paints;
  EXPECT_FALSE(box->SetCheck(false));
  QApplication::processEvents();
  EXPECT_EQ(box->paints, before);
  EXPECT_FALSE(box->SetCheck(true));
  QApplication::processEvents();
  EXPECT_EQ(box->paints, before + 1);
  EXPECT_TRUE(box->SetCheck(true));
}

// Create takes the bitmap ids for off and on, then the control id; the grab must equal the bitmap
// for the current state exactly.
TEST(BitmapCheckBox, ShowsThePictureOfItsState) {
  QWidget parent;
  CBitmapCheckBox box;
  ASSERT_TRUE(box.Create(&parent, 112, 113, 10001, QRect(2, 2, 18, 18)));
  EXPECT_EQ(GetControlId(&box), 10001);
  const QImage off = LoadControlBitmap(112).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage on = LoadControlBitmap(113).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Grab(&box), off);
  box.SetCheck(true);
  EXPECT_EQ(Grab(&box), on);
  EXPECT_NE(off, on);
}

// Create fails when a state's bitmap cannot be loaded. The object still takes later calls: show
// leaves it hidden, and SetCheck and MoveTo keep the check state.
TEST(BitmapCheckBox, MissingPictureMakesNoBox) {
  QWidget parent;
  CBitmapCheckBox box;
  EXPECT_FALSE(box.Create(&parent, 112, 9999, 10001, QRect(2, 2, 18, 18)));
  EXPECT_FALSE(box.IsCreated());
  box.show();  // what the owner does next acts on no window
  EXPECT_TRUE(box.isHidden());
  box.SetCheck(true);
  box.MoveTo(QRect(5, 5, 10, 10));
  EXPECT_TRUE(box.GetCheck());
}

// Line up adds one and line down subtracts one, clamped to the range; other codes leave the value
// unchanged.
TEST(Spin, StepsFollowTheScrollCode) {
  struct Case {
    int value, code, minimum, maximum, expected;
  } cases[] = {
      {7, SB_LINEUP, 0, 100, 8}, {7, SB_LINEDOWN, 0, 100, 6},   {7, SB_THUMBPOSITION, 0, 100, 7},
      {7, SB_PAGEUP, 0, 100, 7}, {1, SB_LINEDOWN, 1, 32767, 1}, {32767, SB_LINEUP, 1, 32767, 32767},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplySpinStep(c.value, c.code, c.minimum, c.maximum), c.expected) << c.code;
}

// Text is "minimum,maximum,position", with a leading '+' for wrapping; the position is clamped to
// the maximum. Minimum above maximum, fewer than three fields or non-numbers make it invalid.
TEST(Spin, ReadsItsWindowText) {
  struct Case {
    const char* text;
    bool valid, wraps;
    int minimum, maximum, position;
  } cases[] = {
      {"+0,9,5", true, true, 0, 9, 5},       {"0,9,5", true, false, 0, 9, 5},
      {"0,100,50", true, false, 0, 100, 50}, {"0,9,42", true, false, 0, 9, 9},
      {"", false, false, 0, 0, 0},           {"9,0,5", false, false, 0, 0, 0},
      {"1,2", false, false, 0, 0, 0},        {"a,b,c", false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SpinText t = CSpinControl::ParseText(c.text);
    EXPECT_EQ(t.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(t.wraps, c.wraps);
    EXPECT_EQ(t.minimum, c.minimum);
    EXPECT_EQ(t.maximum, c.maximum);
    EXPECT_EQ(t.position, c.position);
  }
}

// A click in the top half reports line up and in the bottom half line down. The handler
// acknowledges each one, and wrapping takes 8 to 9, then 0, then back to 9.
TEST(Spin, ArrowsReportLineUpAndLineDown) {
  QWidget parent;
  CSpinControl spin(&parent, "+0,9,8");
  spin.resize(16, 22);
  std::vector<int> codes;
  QObject::connect(&spin, &CSpinControl::vscroll, [&](int code) {
    codes.push_back(code);
    spin.Acknowledge(1, 0);
  });
  Click(&spin, QPoint(8, 3));
  Click(&spin, QPoint(8, 3));
  Click(&spin, QPoint(8, 19));
  EXPECT_EQ(codes, (std::vector<int>{SB_LINEUP, SB_LINEUP, SB_LINEDOWN}));
  EXPECT_EQ(spin.GetPos(), 9);  // wrapped from 9 to 0 and back
  EXPECT_EQ(spin.AcknowledgeCount(), 3);
  EXPECT_EQ(spin.LastAcknowledge(), 1);

  // A spin of a dialog template, by its class name and window text.
  const DialogControl row{ControlKind::Custom, 1066, "+0,9,5", QRect(40, 2, 16, 22), 0, kSpinClassName};
  auto* placed = qobject_cast<CSpinControl*>(CreateDialogControl(&parent, row));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(FindControl(&parent, 1066), placed);
  EXPECT_TRUE(placed->Text().wraps);
  EXPECT_EQ(placed->GetPos(), 5);

  CSpinControl toolbarSpin;
  // The style-flag form of Create; WS_VISIBLE leaves the control shown.
  ASSERT_TRUE(toolbarSpin.Create(WS_VISIBLE | 0x000D, QRect(1, 2, 16, 22), &parent, 103));
  EXPECT_EQ(toolbarSpin.parentWidget(), &parent);
  EXPECT_FALSE(toolbarSpin.isHidden());
  EXPECT_EQ(FindControl(&parent, 103), &toolbarSpin);
}

}  // namespace
