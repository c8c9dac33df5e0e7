/*
 * Tests the Qt side of the platform services. LayoutForStyle and AnswerForButton translate style
 * bits and buttons and are checked as pure functions. CQtUserServices is exercised for message
 * boxes, event pumping, progress dialogs and the wait cursor, and further tests cover the shared
 * fonts, the bitmap registry and button colour mapping. MessageBox blocks in the box's own loop,
 * so its test answers the box from a zero-delay timer. Every test that creates widgets calls
 * EnsureApp first.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "UiTestSupport.h"
#include "ui/Artwork.h"
#include "ui/ProgressDlg.h"
#include "ui/QtUserServices.h"
#include "ui/Resources.h"
#include "ui/SharedFonts.h"

using namespace plat;
using ui_test::EnsureApp;

// Each style combines a button set, an optional icon and an optional default-button bit; in the
// cases without a default-button bit, the first button is the default.
TEST(QtUserServices, StyleBitsChooseIconButtonsAndDefault) {
  struct Case {
    unsigned style;
    QMessageBox::Icon icon;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;
  } cases[] = {
      {MB_OK | MB_ICONSTOP, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok},
      {MB_OK | MB_ICONINFORMATION, QMessageBox::Information, {QMessageBox::Ok}, QMessageBox::Ok},
      {MB_YESNO | MB_ICONQUESTION,
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No},
       QMessageBox::Yes},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No},
       QMessageBox::No},
      {MB_YESNOCANCEL | 0x200,
       QMessageBox::NoIcon,
       {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
       QMessageBox::Cancel},
      {MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
       QMessageBox::Warning,
       {QMessageBox::Ok, QMessageBox::Cancel},
       QMessageBox::Cancel},
  };
  for (const Case& c : cases) {
    // Only the computed layout is compared, so no box is shown here.
    MessageBoxLayout layout = LayoutForStyle(c.style);
    EXPECT_EQ(layout.icon, c.icon) << c.style;
    EXPECT_EQ(layout.buttons, c.buttons) << c.style;
    EXPECT_EQ(layout.defaultButton, c.defaultButton) << c.style;
  }
  // The button that was pressed is turned back into the plat answer code.
  EXPECT_EQ(AnswerForButton(QMessageBox::No), IDNO);
  EXPECT_EQ(AnswerForButton(QMessageBox::Cancel), IDCANCEL);
}

TEST(QtUserServices, MessageBoxShowsTheProductCaptionAndAnswersTheButton) {
  EnsureApp();
  CQtUserServices services;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool noIsDefault = false;
  // This timer fires once MessageBox's loop is running, so the box is the active modal widget by
  // then; clicking Yes ends that loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    // defaultButton returns a QPushButton, so it is cast before being compared with the button for
    // No.
    noIsDefault = box->defaultButton() != nullptr &&
                  static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
    box->button(QMessageBox::Yes)->click();
  });
  int answer =
      services.MessageBox("Overwrite caf\xE9?\r\nIt is <big>.", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(title, "RuboPro 32");
  EXPECT_EQ(text, QString::fromUtf8("Overwrite caf\u00E9?\nIt is <big>."));
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_TRUE(noIsDefault);
}

TEST(QtUserServices, PumpingDeliversWaitingEventsAndZeroPumpsNothing) {
  EnsureApp();
  CQtUserServices services;
  int delivered = 0;
  QObject target;
  QTimer::singleShot(0, &target, [&] { ++delivered; });
  // A count of zero must not deliver the already pending timer event; RunUntil then pumps with
  // 1001 until that event arrives.
  services.PumpEvents(0);
  EXPECT_EQ(delivered, 0);
  ui_test::RunUntil([&] {
    services.PumpEvents(1001);
    return delivered == 1;
  });
  EXPECT_EQ(delivered, 1);
}

TEST(QtUserServices, ProgressIsADialogWhoseAbortSticks) {
  EnsureApp();
  CQtUserServices services;
  // The services are installed only for the creation call, and the progress object keeps working
  // after they are removed.
  InstallUserServices(&services);
  auto progress = UserServices().CreateProgress("Copying \xABme\xBB");
  InstallUserServices(nullptr);
  CProgressDlg* dialog = nullptr;
  // CreateProgress shows its dialog, so the dialog is found among the visible top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<CProgressDlg*>(w); d && d->isVisible()) dialog = d;
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Copying \u00ABme\u00BB"));
  // Disabling the abort greys out the button, yet Esc still aborts, and every later SetPercent
  // keeps reporting it.
  progress->EnableAbort(false);
  EXPECT_FALSE(dialog->GetDlgItem(CProgressDlg::kAbortId)->isEnabled());
  EXPECT_EQ(progress->SetPercent(10), 0);
  EXPECT_EQ(dialog->Percent(), 10);
  ui_test::PostKey(dialog, Qt::Key_Escape);  // Esc still aborts with the button disabled
  EXPECT_NE(progress->SetPercent(20), 0);
  EXPECT_NE(progress->SetPercent(30), 0);
  progress->Close();
  EXPECT_FALSE(dialog->isVisible());
}

TEST(QtUserServices, ProgressOutlivesTheWindowThatOwnedItsDialog) {
  EnsureApp();
  auto owner = std::make_unique<QWidget>();
  owner->show();
  owner->activateWindow();
  // Without window activation, the owner this test relies on cannot be set up, so the test is
  // skipped.
  if (!ui_test::RunUntil([&] { return QApplication::activeWindow() == owner.get(); })) {
    GTEST_SKIP() << "this platform does not activate windows";
  }
  CQtUserServices services;
  auto progress = services.CreateProgress("");
  EXPECT_EQ(progress->SetPercent(10), 0);
  // Destroying the owner deletes its child windows; the progress calls that follow must still
  // work.
  owner.reset();  // takes its windows along
  EXPECT_EQ(progress->SetPercent(20), 0);
  progress->EnableAbort(false);
  progress->Close();
}

TEST(QtUserServices, WaitCursorIsSetOnceAndRestored) {
  EnsureApp();
  {
    CQtUserServices services;
    // Two true calls followed by one false remove the override completely, so the calls do not
    // stack.
    services.SetWaitCursor(true);
    services.SetWaitCursor(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    services.SetWaitCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The cursor is left set here, so the check after the block shows that the destructor removes
    // it.
    services.SetWaitCursor(true);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the services restore it when they go
}

TEST(SharedFonts, SansFontsAtTheirPixelSizesAndWeights) {
  EnsureApp();
  // The getters are read only after CreateSharedFonts has run.
  CreateSharedFonts();
  EXPECT_EQ(GetSmallFont().pixelSize(), 9);
  EXPECT_EQ(GetSmallFont().weight(), QFont::Normal);
  EXPECT_EQ(GetSmallBoldFont().pixelSize(), 9);
  EXPECT_EQ(GetSmallBoldFont().weight(), QFont::Bold);
  EXPECT_EQ(GetDialogBoldFont().pixelSize(), 8);
  EXPECT_EQ(GetDialogBoldFont().weight(), QFont::Bold);
}

TEST(Resources, BitmapsByNameAndNumberFromCodeAndFromTheResourceFile) {
  EnsureApp();
  QImage logo = LoadBitmapImage("BMP_RUBOLOGO2");  // a file of the resource file
  EXPECT_EQ(logo.size(), QSize(28, 29));
  for (const char* name : {"BUTTON_!U", "BUTTON_!D", "BUTTON_#U", "BUTTON_#D", "BUTTON_$U", "BUTTON_$D",
                           "BUTTON_%U", "BUTTON_%D", "BUTTON_^U", "BUTTON_^D"}) {
    EXPECT_EQ(LoadBitmapImage(name).size(), QSize(128, 64)) << name;
  }
  EXPECT_EQ(LoadPlainBitmap(kButtonCanvasBitmap).size(), QSize(128, 64));
  // The starting value is one above 16*20 = 320 pixels, so the first note passes the
  // strictly-smaller check.
  int previousWhite = 16 * 20 + 1;
  // Notes 171 to 181 must each be a 16x20 black-and-white picture with fewer white pixels than the
  // one before.
  for (unsigned number = 171; number <= 181; ++number) {
    QImage note = LoadBitmapImage(BitmapNumberName(number));
    ASSERT_EQ(note.size(), QSize(16, 20)) << number;
    int white = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 16; ++x) {
        QRgb p = note.pixel(x, y);
        ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << number;  // monochrome
        white += p == qRgb(255, 255, 255);
      }
    EXPECT_GT(white, 0) << number;
    EXPECT_LT(white, previousWhite) << number;  // each one smaller, 181 a dot
    previousWhite = white;
  }
  // The slider pictures come from the same registry, by number.
  const std::pair<unsigned, QSize> sliderArt[] = {
      {221, {16, 400}}, {222, {16, 4}}, {223, {14, 13}}, {226, {400, 16}}, {227, {4, 16}},
      {228, {14, 13}},  {229, {400, 16}}, {230, {4, 16}}, {231, {2, 16}}};
  for (const auto& [number, size] : sliderArt) EXPECT_EQ(LoadPlainBitmap(number).size(), size) << number;
  EXPECT_TRUE(LoadBitmapImage("BMP_NO_SUCH_PICTURE").isNull());
  QPixmap none;
  // LoadMappedBitmap reports through its result whether the name is known.
  EXPECT_FALSE(LoadMappedBitmap(&none, "BMP_NO_SUCH_PICTURE"));
  EXPECT_TRUE(LoadMappedBitmap(&none, "BMP_PLAY"));
  QPixmap canvas;
  EXPECT_TRUE(LoadMappedBitmap(&canvas, kButtonCanvasBitmap));
  // The canvas greys are replaced by the application palette, so a pixel inside reads as the
  // Button colour.
  EXPECT_EQ(canvas.toImage().pixel(5, 5), QApplication::palette().color(QPalette::Button).rgb());
}

TEST(Resources, ButtonGreysMapToThePaletteAndOtherColoursStay) {
  EnsureApp();
  // Four greys and one other colour: 0 maps to ButtonText, 128 to Dark, 192 to Button and 255 to
  // Light, while (10,200,30) stays as it is.
  QImage image(5, 1, QImage::Format_ARGB32);
  const QRgb source[5] = {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 255, 255),
                          qRgb(10, 200, 30)};
  for (int x = 0; x < 5; ++x) image.setPixel(x, 0, source[x]);
  QPalette palette;
  palette.setColor(QPalette::ButtonText, QColor(1, 1, 1));
  palette.setColor(QPalette::Dark, QColor(2, 2, 2));
  palette.setColor(QPalette::Button, QColor(3, 3, 3));
  palette.setColor(QPalette::Light, QColor(4, 4, 4));
  QImage mapped = MapButtonColours(image, palette);
  const QRgb want[5] = {qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3), qRgb(4, 4, 4), qRgb(10, 200, 30)};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(mapped.pixel(x, 0), want[x]) << x;
  // The same mapping must hold for an indexed image, whose colours live in its colour table.
  QImage indexed(5, 1, QImage::Format_Indexed8);
  indexed.setColorTable(QList<QRgb>(source, source + 5));
  for (int x = 0; x < 5; ++x) indexed.setPixel(x, 0, static_cast<uint>(x));
  QImage mappedIndexed = MapButtonColours(indexed, palette);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(mappedIndexed.pixel(x, 0), want[x]) << x;
}
