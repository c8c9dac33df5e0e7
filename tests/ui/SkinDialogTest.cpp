/*
 * Tests CSkinDialog as built from a dialog template that the fixture registers before each test.
 * The fixture also registers solid-colour bitmaps and gives each palette role its own colour, so
 * any pixel's value shows where it was drawn. Render tests paint a single button into an image and
 * check chosen pixels; each expected coordinate is worked out from the button's rect, its skin's
 * edge widths and the bitmap size. Other tests drive clicks, modal results, number fields and help
 * context through posted or sent events. DragTest adds a second dialog, made with CreateModeless
 * at a fixed screen point, to exercise dragging.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "UiTestSupport.h"
#include "ui/Resources.h"
#include "ui/SkinButton.h"
#include "ui/SkinDialog.h"

using ui_test::EnsureApp;

namespace {

// Id under which SetUp registers the template; both fixtures build their dialogs from it.
constexpr unsigned kTestTemplate = 9001;
// Each palette role and each bitmap gets a distinct colour, so comparing one pixel with a constant
// tells which part of the paint produced it.
const QColor kText(1, 2, 3);
const QColor kShadow(4, 5, 6);
const QColor kFace(200, 210, 220);
const QColor kLight(250, 240, 230);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

// A one-colour picture: any single pixel inside the expected rect shows whether the picture was
// drawn there.
QImage Filled(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

class SkinDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    RegisterBitmap("BMP_TEST", [] { return Filled(10, 10, kRed); });
    // "BMP_TEST" plus 'A', the name AltBitmapName gives, so it is the picture shown once
    // SetButtonAlternate is on for a button of BMP_TEST.
    RegisterBitmap("BMP_TESTA", [] { return Filled(10, 10, kGreen); });
    RegisterBitmap("BMP_GREY", [] { return Filled(8, 8, QColor(192, 192, 192)); });
    // The same grey under two names: the '+' name is unmapped and keeps its grey, while the
    // other's grey is replaced by the face colour (checked in AlternatePictureAndUnmappedBitmaps).
    RegisterBitmap("BMP_GREY+", [] { return Filled(8, 8, QColor(192, 192, 192)); });
    // Leading caption characters choose the skin and whether the button shows text or a picture,
    // as ParseSkinCaption's cases show; these rects are the basis of every pixel coordinate the
    // render tests check.
    RegisterDialogTemplate({kTestTemplate,
                            "Skins",
                            QSize(400, 200),
                            {
                                {ControlKind::SkinButton, 1001, "#@&OK", QRect(10, 10, 75, 23)},
                                {ControlKind::SkinButton, 1002, "*BMP_TEST", QRect(100, 10, 30, 20)},
                                {ControlKind::SkinButton, 1003, "X@Plain", QRect(140, 10, 80, 30)},
                                {ControlKind::SkinButton, 1004, "#BMP_TEST", QRect(10, 50, 200, 30)},
                                {ControlKind::SkinButton, 1005, "*BMP_GREY+", QRect(220, 50, 20, 20)},
                                {ControlKind::SkinButton, 1006, "*BMP_GREY", QRect(250, 50, 20, 20)},
                                {ControlKind::SkinButton, IDYES, "#@&Yes", QRect(10, 160, 60, 24)},
                                {ControlKind::SkinButton, IDNO, "#@&No", QRect(80, 160, 60, 24)},
                                {ControlKind::Edit, 1010, "", QRect(10, 100, 80, 20)},
                                {ControlKind::Label, kNoControlId, "Value:", QRect(100, 100, 80, 20)},
                            }});
    // Set after construction; the renders still show these colours, so painting reads the palette
    // at paint time.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::Dark, kShadow);
    palette.setColor(QPalette::Button, kFace);
    palette.setColor(QPalette::Light, kLight);
    // Not shown here; tests that need delivered events or a visibility change show it themselves.
    dialog_ = std::make_unique<CSkinDialog>(kTestTemplate, nullptr, false);
    dialog_->setPalette(palette);
  }

  // Forces the pressed look with setDown and resets it afterwards, so the next render of the same
  // button starts up again. The id must name a QPushButton of the template.
  QImage RenderButton(unsigned id, bool pressed = false) {
    auto* button = qobject_cast<QPushButton*>(dialog_->GetDlgItem(id));
    button->setDown(pressed);
    QImage image = ui_test::Render(button);
    button->setDown(false);
    return image;
  }

  std::unique_ptr<CSkinDialog> dialog_;
};

// QColor(QRgb) drops alpha, so even a transparent pixel compares equal to an opaque constant of
// the same RGB.
QColor At(const QImage& image, int x, int y) {
  return QColor(image.pixel(x, y));
}

// The first and last x of the pixels of a row that have the colour, inside the side edges.
std::pair<int, int> RunOf(const QImage& image, int y, QColor colour) {
  // A row with no pixel of the colour returns (-1, -1).
  int first = -1;
  int last = -1;
  for (int x = 3; x < image.width() - 3; ++x) {
    if (At(image, x, y) == colour) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

}  // namespace

// Controls keep their template id, geometry and kind; a click on an id that is not a dialog
// command only emits commandIssued, while IDNO closes the dialog with that result.
TEST_F(SkinDialogTest, ControlsKeepTheirIdsAndClicksBecomeCommands) {
  QWidget* ok = dialog_->GetDlgItem(1001);
  ASSERT_NE(qobject_cast<CSkinButton*>(ok), nullptr);
  EXPECT_EQ(ok->property(kControlIdProperty).toInt(), 1001);
  EXPECT_EQ(ok->geometry(), QRect(10, 10, 75, 23));
  EXPECT_NE(qobject_cast<QLineEdit*>(dialog_->GetDlgItem(1010)), nullptr);
  EXPECT_EQ(dialog_->windowTitle(), "Skins");

  std::vector<unsigned> commands;
  QObject::connect(dialog_.get(), &CSkinDialog::commandIssued, [&](unsigned id) { commands.push_back(id); });
  // The final wait for the dialog to hide only means something if it was visible first.
  dialog_->show();
  // Posted events, so nothing happens until RunUntil pumps the loop.
  ui_test::PostClick(ok, QPoint(30, 10));
  ASSERT_TRUE(ui_test::RunUntil([&] { return !commands.empty(); }));
  EXPECT_EQ(commands, std::vector<unsigned>{1001});
  EXPECT_TRUE(dialog_->isVisible());  // 1001 is not a command of the base

  ui_test::PostClick(dialog_->GetDlgItem(IDNO), QPoint(20, 10));
  ASSERT_TRUE(ui_test::RunUntil([&] { return !dialog_->isVisible(); }));
  EXPECT_EQ(dialog_->result(), IDNO);
}

// The click is queued on a zero timer so it runs inside DoModal's event loop once the dialog is
// up; DoModal returns the id of the button that ended it.
TEST_F(SkinDialogTest, ModalDialogEndsWithYesFromButtonSix) {
  QTimer::singleShot(0, [&] { qobject_cast<QPushButton*>(dialog_->GetDlgItem(IDYES))->click(); });
  EXPECT_EQ(dialog_->DoModal(), IDYES);
  // reject ends the modal loop with IDCANCEL.
  QTimer::singleShot(0, [&] { dialog_->reject(); });  // Esc, the close box
  EXPECT_EQ(dialog_->DoModal(), IDCANCEL);
}

TEST_F(SkinDialogTest, TextButtonDrawsTheSkinEdgesAndCentresItsUnderlinedText) {
  // Metrics come from the button's own font, so the expectations follow whatever font the platform
  // supplies.
  const QFontMetrics metrics(dialog_->GetDlgItem(1001)->font());
  const int th = metrics.height();
  const int charWidth = metrics.horizontalAdvance(QLatin1Char('O'));
  const int tw = metrics.horizontalAdvance(QStringLiteral("OK"));
  for (bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "pressed" : "up");
    // Named up even when pressed is true.
    QImage up = RenderButton(1001, pressed);
    // Edges of "BUTTON_#U" / "BUTTON_#D" in the palette's colours, the corners cut.
    EXPECT_EQ(At(up, 0, 0), kFace);
    EXPECT_EQ(At(up, 1, 0), kText);
    EXPECT_EQ(At(up, 0, 5), kText);
    // Light and shadow swap places between the up and pressed looks.
    EXPECT_EQ(At(up, 1, 1), pressed ? kShadow : kLight);
    EXPECT_EQ(At(up, 73, 0), kText);
    EXPECT_EQ(At(up, 74, 22), kFace);
    if (!pressed) {
      EXPECT_EQ(At(up, 73, 5), kShadow);   // the right edge's shadow
      EXPECT_EQ(At(up, 10, 21), kShadow);  // the bottom edge's shadow
    }
    // Text centred between the edges: (2 + 71 / 2, 4 + 15 / 2) up, (3 + 71 / 2, 5 + 15 / 2)
    // pressed; "O" underlined at the bottom row of the text.
    const int cx = pressed ? 38 : 37;
    const int cy = pressed ? 12 : 11;
    // Horizontal centring: the text starts half its width left of the centre.
    const int left = cx - tw / 2;
    // The last row of a text box th high that is centred on cy.
    const int underlineY = cy - th / 2 + th - 1;
    ASSERT_LT(underlineY, up.height());
    // Inside the side edges the underline is the only kText run on that row, and it is as wide as
    // "O", the character after '&'.
    auto run = RunOf(up, underlineY, kText);
    EXPECT_EQ(run.first, left - 1);
    EXPECT_EQ(run.second, left - 1 + charWidth - 1);
  }
}

// A '*' button has no frame. Its picture is centred in the whole rect, with no edges subtracted,
// and shifts by (1,1) when pressed.
TEST_F(SkinDialogTest, PictureOnlyButtonShowsTheCentredPictureWithoutAFrame) {
  QImage up = RenderButton(1002);
  EXPECT_EQ(At(up, 0, 0), kFace);
  EXPECT_EQ(At(up, 29, 19), kFace);
  EXPECT_EQ(At(up, 10, 5), kRed);  // (30 - 10) / 2, (20 - 10) / 2
  EXPECT_EQ(At(up, 9, 5), kFace);
  QImage pressed = RenderButton(1002, true);
  EXPECT_EQ(At(pressed, 11, 6), kRed);
  EXPECT_EQ(At(pressed, 10, 5), kFace);
}

// A caption with no skin character gets the plain frame: kText outline, light inside it, shadow at
// the bottom right.
TEST_F(SkinDialogTest, PlainFrameForALetterWithTheTextBelowTheMiddle) {
  QImage image = RenderButton(1003);
  EXPECT_EQ(At(image, 0, 0), kFace);
  EXPECT_EQ(At(image, 1, 0), kText);
  EXPECT_EQ(At(image, 1, 1), kLight);
  EXPECT_EQ(At(image, 78, 28), kShadow);
  // The text's rows: centred on H / 2 + 5 = 20.
  int top = -1;
  int bottom = -1;
  // The first and last rows inside the frame that hold any non-face pixel bound the drawn text.
  for (int y = 3; y < 27; ++y) {
    for (int x = 4; x < 76; ++x) {
      if (At(image, x, y) != kFace) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  ASSERT_GE(top, 0);
  // Midpoint below row 15, the middle of a 30-pixel-high button.
  EXPECT_GT((top + bottom) / 2, 15);
}

// A 200-pixel '#' button is wider than the edge bitmap, so its top edge is built from several
// tiles, and the picture is centred in the inner box.
TEST_F(SkinDialogTest, WideButtonsTileTheirEdgesAndCentreThePictureBetweenThem) {
  QImage image = RenderButton(1004);
  // EdgeTiles(0, 200, 2) gives pieces at 0 and 120; no gap shows at the seam.
  for (int x = 1; x < 199; ++x) ASSERT_EQ(At(image, x, 0), kText) << x;  // the top outline, tiled
  EXPECT_EQ(At(image, 199, 0), kFace);
  EXPECT_EQ(At(image, 95, 10), kRed);  // 2 + (200 - 4 - 10) / 2, 4 + (30 - 8 - 10) / 2
  // The picture's left column is exactly 95.
  EXPECT_EQ(At(image, 94, 10), kFace);
}

TEST_F(SkinDialogTest, AlternatePictureAndUnmappedBitmaps) {
  // Returns 1 when the state changes and 0 when the button already had it.
  EXPECT_EQ(dialog_->SetButtonAlternate(1004, true), 1);
  EXPECT_EQ(dialog_->SetButtonAlternate(1004, true), 0);
  // BMP_TESTA, the green alternate, now sits where the red main picture was.
  EXPECT_EQ(At(RenderButton(1004), 95, 10), kGreen);
  dialog_->SetButtonAlternate(1004, false);
  EXPECT_EQ(At(RenderButton(1004), 95, 10), kRed);
  // '+' keeps the bitmap's own light grey; otherwise it becomes the face colour.
  EXPECT_EQ(At(RenderButton(1005), 10, 10), QColor(192, 192, 192));
  EXPECT_EQ(At(RenderButton(1006), 10, 10), kFace);
}

// Button pictures are cached per control id. After a render, a new caption keeps showing the old
// picture until Bitmaps().Remove drops that id's entry; the next render then loads the new name.
TEST_F(SkinDialogTest, ANewCaptionShowsAfterItsCacheEntryIsDropped) {
  RegisterBitmap("BMP_TEST2", [] { return Filled(10, 10, QColor(0, 0, 255)); });
  // Fills the cache entry for 1004.
  RenderButton(1004);
  auto* button = qobject_cast<QPushButton*>(dialog_->GetDlgItem(1004));
  button->setText("#BMP_TEST2");
  EXPECT_EQ(At(RenderButton(1004), 95, 10), kRed);
  dialog_->Bitmaps().Remove(1004);
  EXPECT_EQ(At(RenderButton(1004), 95, 10), QColor(0, 0, 255));
}

TEST_F(SkinDialogTest, NumberFieldsWriteAndReadTheirTexts) {
  dialog_->SetItemFloat(1010, 10.0f);
  // A whole number is written with one digit after the point.
  EXPECT_EQ(dialog_->GetItemText(1010), "10.0");
  EXPECT_FLOAT_EQ(dialog_->GetItemFloat(1010), 10.0f);
  dialog_->SetItemText(1010, "12x");
  bool invalid = false;
  // Leading digits are returned, and invalid is set because text is left over.
  EXPECT_EQ(dialog_->GetItemInt(1010, &invalid), 12);
  EXPECT_TRUE(invalid);
  dialog_->SetItemInt(1010, -3);
  EXPECT_EQ(dialog_->GetItemInt(1010, &invalid), -3);
  EXPECT_FALSE(invalid);
  // Item texts are Cp1252 bytes; the edit holds their Unicode form, and GetItemText converts it
  // back to the same bytes.
  dialog_->SetItemText(1010, "caf\xE9\xA0");
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog_->GetDlgItem(1010))->text(),
            QString::fromUtf8("caf\u00E9\u00A0"));
  EXPECT_EQ(dialog_->GetItemText(1010), "caf\xE9\xA0");
}

// SetHelpContext makes the global help context this dialog's; deactivation resets its kind to 0
// whatever another owner set meanwhile, and activation restores kind 1 and the dialog's id.
TEST_F(SkinDialogTest, HelpContextFollowsActivation) {
  g_helpContextKind = 0;
  dialog_->SetHelpContext(20005);
  EXPECT_EQ(g_helpContextKind, 1);
  EXPECT_EQ(g_helpContextId, 20005);
  g_helpContextKind = 2;  // a menu item's context meanwhile
  g_helpContextId = 20100;
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(dialog_.get(), &deactivate);
  EXPECT_EQ(g_helpContextKind, 0);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(dialog_.get(), &activate);
  EXPECT_EQ(g_helpContextKind, 1);
  EXPECT_EQ(g_helpContextId, 20005);
}

class DragTest : public SkinDialogTest {
 protected:
  // Sends one event synchronously at a global point, mapped to drag_'s coordinates. The left
  // button stays held except on release, and a move carries no button of its own, as real moves
  // do.
  void Mouse(QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::LeftButton) {
    QPointF local = drag_->mapFromGlobal(global);
    Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(drag_.get(), &event);
  }
  // start_ records where CreateModeless placed the dialog, before any drag.
  void SetUp() override {
    SkinDialogTest::SetUp();
    drag_ = std::make_unique<CSkinDialog>();
    QPoint at(100, 100);
    // The point sets the dialog's position; the first drag test expects exactly (100,100).
    ASSERT_TRUE(drag_->CreateModeless(kTestTemplate, nullptr, false, true, &at));
    drag_->show();
    start_ = drag_->pos();
  }
  std::unique_ptr<CSkinDialog> drag_;
  QPoint start_;
};

// A press starts a drag, and during it only an outline follows the mouse while timers keep firing.
// On release the dialog moves by the offset from press to release, here (-120,-50), not by the
// farther intermediate move.
TEST_F(DragTest, DraggingMovesTheDialogWhileOtherEventsKeepFlowing) {
  EXPECT_EQ(start_, QPoint(100, 100));
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1);
  // Inside the 400 by 200 dialog, where none of the template's control rects lie.
  const QPoint press = drag_->mapToGlobal(QPoint(300, 130));
  Mouse(QEvent::MouseButtonPress, press);
  EXPECT_TRUE(drag_->IsDragging());
  Mouse(QEvent::MouseMove, press + QPoint(-150, -60));         // left of and above the dialog
  ASSERT_TRUE(ui_test::RunUntil([&] { return ticks >= 2; }));  // the timer runs during the drag
  EXPECT_EQ(drag_->pos(), start_);                             // only the outline moves
  Mouse(QEvent::MouseMove, press + QPoint(-120, -50));
  Mouse(QEvent::MouseButtonRelease, press + QPoint(-120, -50));
  EXPECT_FALSE(drag_->IsDragging());
  EXPECT_EQ(drag_->pos(), start_ + QPoint(-120, -50));
}

// Esc during a drag ends it without moving or closing the dialog, and the release that follows
// applies no offset.
TEST_F(DragTest, EscCancelsTheDragAndLeavesTheDialogOpenWhereItWas) {
  const QPoint press = drag_->mapToGlobal(QPoint(300, 130));
  Mouse(QEvent::MouseButtonPress, press);
  Mouse(QEvent::MouseMove, press + QPoint(40, 40));
  ui_test::PostKey(drag_.get(), Qt::Key_Escape);
  ASSERT_TRUE(ui_test::RunUntil([&] { return !drag_->IsDragging(); }));
  Mouse(QEvent::MouseButtonRelease, press + QPoint(40, 40));
  EXPECT_EQ(drag_->pos(), start_);
  EXPECT_TRUE(drag_->isVisible());
}

// With dragging off, the same press, move and release leave the position unchanged.
TEST_F(DragTest, ADialogThatIsNotDraggableIgnoresThePress) {
  drag_->SetDraggable(false);
  const QPoint press = drag_->mapToGlobal(QPoint(300, 130));
  Mouse(QEvent::MouseButtonPress, press);
  Mouse(QEvent::MouseMove, press + QPoint(40, 40));
  Mouse(QEvent::MouseButtonRelease, press + QPoint(40, 40));
  EXPECT_EQ(drag_->pos(), start_);
}
