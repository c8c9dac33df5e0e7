#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "UiTestSupport.h"
#include "platform/UserServices.h"
#include "ui/BouncingLogoWnd.h"
#include "ui/BusyDlg.h"
#include "ui/ProgressDlg.h"
#include "ui/QtUserServices.h"
#include "ui/SaverProgressDlg.h"
#include "ui/ScreenBlankerWnd.h"

using ui_test::EnsureApp;
using ui_test::PostClick;
using ui_test::PostKey;

namespace {

// Another window of the program (the main frame, say): counts what reaches it.
class OtherWindow : public QWidget {
 public:
  int clicks = 0;
  int keys = 0;
  int notifications = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++clicks; }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  void customEvent(QEvent*) override { ++notifications; }
};

void Notify(QObject* target) {
  QCoreApplication::postEvent(target, new QEvent(QEvent::User));
}

class ProgressTest : public ::testing::Test, private ui_test::AppFirst {
 protected:
  void SetUp() override {
    other_.setGeometry(0, 0, 300, 200);
    other_.show();
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks_; });
    timer_.start(1);
  }
  OtherWindow other_;
  QTimer timer_;
  int ticks_ = 0;
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

TEST_F(ProgressTest, EscInAnyWindowAbortsWhileTimersAndNotificationsGoOn) {
  CProgressDlg dialog(&other_);
  PostClick(&other_, QPoint(10, 10));
  Notify(&other_);
  EXPECT_EQ(dialog.SetPercent(10, true), 0);
  EXPECT_EQ(other_.clicks, 0);         // input for other windows is dropped
  EXPECT_EQ(other_.notifications, 1);  // a posted notification is not
  ASSERT_TRUE(ui_test::RunUntil([&] { return dialog.SetPercent(20, true) == 0 && ticks_ >= 3; }));

  PostKey(&other_, Qt::Key_Escape);
  EXPECT_NE(dialog.SetPercent(30, true), 0);
  EXPECT_EQ(other_.keys, 0);
  EXPECT_NE(dialog.SetPercent(40, false), 0);  // the abort sticks
  EXPECT_NE(dialog.SetPercent(50, true), 0);
  dialog.SetAbort(0);
  EXPECT_EQ(dialog.SetPercent(60, true), 0);
}

TEST_F(ProgressTest, PercentIsClampedAndWithoutPumpNothingIsHandled) {
  CProgressDlg dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_FALSE(dialog.isVisible());  // the caller shows it
  EXPECT_EQ(dialog.windowTitle(), "RUBO -- Processing");
  dialog.show();
  EXPECT_EQ(dialog.SetPercent(150, false), 0);
  EXPECT_EQ(dialog.Percent(), 101);
  Notify(&other_);
  EXPECT_EQ(dialog.SetPercent(-5, false), 0);
  EXPECT_EQ(dialog.Percent(), 0);
  EXPECT_EQ(other_.notifications, 0);
}

TEST_F(ProgressTest, AbortButtonStopsTheWorkAndItsEscNeverReachesTheOwner) {
  CProgressDlg dialog(&other_);
  PostClick(dialog.GetDlgItem(CProgressDlg::kAbortId), QPoint(10, 10));
  EXPECT_NE(dialog.SetPercent(5, true), 0);
  EXPECT_EQ(other_.keys, 0);
  EXPECT_NE(dialog.SetPercent(6, true), 0);
}

TEST_F(ProgressTest, BarRepaintsOnlyWhenItsFilledWidthChanges) {
  EXPECT_EQ(CProgressBarView::FilledRect(QRect(1, 1, 246, 16), 0), QRect(1, 1, 2, 16));
  EXPECT_EQ(CProgressBarView::FilledRect(QRect(1, 1, 246, 16), 50), QRect(1, 1, 124, 16));
  EXPECT_EQ(CProgressBarView::FilledRect(QRect(1, 1, 246, 16), 101), QRect(1, 1, 246, 16));

  CProgressDlg dialog(nullptr);
  QWidget* bar = dialog.GetDlgItem(CProgressDlg::kBarId);
  ASSERT_NE(bar, nullptr);
  PaintCounter counter;
  bar->installEventFilter(&counter);
  dialog.SetPercent(37, true);
  ASSERT_TRUE(ui_test::RunUntil([&] { return counter.paints > 0; }));
  counter.paints = 0;
  for (int i = 0; i < 5; ++i) dialog.SetPercent(37, true);
  ui_test::RunUntil([&] { return ticks_ >= 5; });
  EXPECT_EQ(counter.paints, 0);
  QImage picture = ui_test::Render(bar);
  EXPECT_EQ(QColor(picture.pixel(bar->width() / 4, bar->height() / 2)), QColor(0, 0, 255));
  EXPECT_NE(QColor(picture.pixel(bar->width() * 3 / 4, bar->height() / 2)), QColor(0, 0, 255));
}

TEST_F(ProgressTest, BusyDialogIsCancelledByItsButtonOnly) {
  CBusyDlg busy(&other_);
  EXPECT_EQ(busy.windowTitle(), "RUBO");
  PostKey(&busy, Qt::Key_Escape);
  PostClick(&other_, QPoint(5, 5));
  busy.PumpMessages();
  EXPECT_EQ(busy.Cancelled(), 0);
  EXPECT_TRUE(busy.isVisible());
  EXPECT_EQ(other_.clicks, 0);
  PostClick(busy.GetDlgItem(CBusyDlg::kAbortId), QPoint(10, 10));
  busy.PumpMessages();
  EXPECT_EQ(busy.Cancelled(), 1);
}

// A message box that a notification opens inside a gated pump (a file that cannot be
// opened, say) is answered as any box is: a click on OK, Enter and Esc reach it, and its Esc
// answers the box instead of aborting the work. Both gated pumps: the dialog's own and the
// waits' one.
TEST_F(ProgressTest, AMessageBoxOpenedInsideAGatedPumpTakesItsAnswer) {
  enum class How { kClickOk, kEnter, kEscape };
  const struct {
    const char* name;
    bool dialogsPump;
    How how;
    int answer;
  } cases[] = {
      {"click on OK, the dialog's pump", true, How::kClickOk, plat::IDOK},
      {"Enter, the dialog's pump", true, How::kEnter, plat::IDOK},
      {"Esc, the dialog's pump", true, How::kEscape, plat::IDCANCEL},
      {"click on OK, the waits' pump", false, How::kClickOk, plat::IDOK},
      {"Enter, the waits' pump", false, How::kEnter, plat::IDOK},
      {"Esc, the waits' pump", false, How::kEscape, plat::IDCANCEL},
  };
  CQtUserServices services;  // real message boxes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CProgressDlg dialog(&other_);
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      answerer.stop();
      switch (c.how) {
        case How::kClickOk:
          PostClick(box->button(QMessageBox::Ok), QPoint(5, 5));
          break;
        case How::kEnter:
          PostKey(box, Qt::Key_Return);
          break;
        case How::kEscape:
          PostKey(box, Qt::Key_Escape);
          break;
      }
    });
    // A box the input cannot reach would hold the test for ever: the watchdog hides it,
    // which ends its loop (a close request would be dropped as the input was).
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.setInterval(5000);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      watchdogFired = true;
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->hide();
    });
    int answer = -1;
    QTimer::singleShot(0, &other_, [&] {
      answerer.start();
      watchdog.start();
      answer =
          services.MessageBox("Couldn't open a file gone.wav.", plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION);
    });
    if (c.dialogsPump)
      dialog.SetPercent(10, true);
    else
      PumpWithProgressGate();
    watchdog.stop();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(dialog.AbortFlag(), 0);
    EXPECT_EQ(other_.clicks + other_.keys, 0);
  }
}

// The modal window that was in front when the pump began (a tool dialog whose own button
// started the work) stays as closed to input as every other window, and Esc there aborts.
TEST_F(ProgressTest, TheModalWindowInFrontWhenThePumpBeginsTakesNoInput) {
  QDialog front(&other_);
  auto* button = new QPushButton(QStringLiteral("Go"), &front);
  button->setGeometry(10, 10, 80, 30);
  int pressed = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
  front.setModal(true);
  front.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &front);
  CProgressDlg dialog(&other_);
  PostClick(button, QPoint(20, 15));
  EXPECT_EQ(dialog.SetPercent(10, true), 0);
  EXPECT_EQ(pressed, 0);
  PostKey(&front, Qt::Key_Escape);
  EXPECT_NE(dialog.SetPercent(20, true), 0);
  EXPECT_TRUE(front.isVisible());
}

namespace {

struct InhibitorLog {
  int inhibits = 0;
  int releases = 0;
};

class FakeInhibitor : public IScreenSaverInhibitor {
 public:
  explicit FakeInhibitor(InhibitorLog* log) : log_(log) {}
  void Inhibit() override { ++log_->inhibits; }
  void Release() override { ++log_->releases; }

 private:
  InhibitorLog* log_;
};

class SaverTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    CScreenBlankerWnd::SetInhibitorFactory([this] { return std::make_unique<FakeInhibitor>(&log_); });
    CSaverProgressDlg::SetAutoBlank(true);
  }
  void TearDown() override {
    CScreenBlankerWnd::SetInhibitorFactory(nullptr);
    CSaverProgressDlg::SetAutoBlank(true);
  }
  std::unique_ptr<CSaverProgressDlg> Make() {
    auto dialog = std::make_unique<CSaverProgressDlg>(&other_);
    dialog->SetClock([this] { return now_; });
    return dialog;
  }
  InhibitorLog log_;
  std::time_t now_ = 1000;
};

}  // namespace

TEST_F(SaverTest, BlankerComesAfterAMinuteAndAClickClosesItWithoutStopping) {
  auto dialog = Make();
  EXPECT_EQ(dialog->SetPercent(1, true), 0);  // the minute starts
  now_ = 1060;
  EXPECT_EQ(dialog->SetPercent(2, true), 0);
  EXPECT_EQ(dialog->Blanker(), nullptr);
  now_ = 1061;
  EXPECT_EQ(dialog->SetPercent(3, true), 0);
  ASSERT_NE(dialog->Blanker(), nullptr);
  EXPECT_EQ(log_.inhibits, 1);
  EXPECT_TRUE(dialog->Blanker()->isVisible());

  PostClick(dialog->Blanker(), QPoint(5, 5));
  EXPECT_EQ(dialog->SetPercent(4, true), 0);  // closed, the run goes on
  EXPECT_EQ(dialog->Blanker(), nullptr);
  EXPECT_EQ(log_.releases, 1);  // the desktop's saver is given back as it was

  now_ = 1100;  // a new minute starts at the next report
  EXPECT_EQ(dialog->SetPercent(5, true), 0);
  now_ = 1161;
  EXPECT_EQ(dialog->SetPercent(6, true), 0);
  ASSERT_NE(dialog->Blanker(), nullptr);
  PostKey(&other_, Qt::Key_Escape);  // Esc in any window stops the run
  EXPECT_EQ(dialog->SetPercent(7, true), 1);
  EXPECT_EQ(dialog->Blanker(), nullptr);
  EXPECT_EQ(log_.inhibits, 2);
  EXPECT_EQ(log_.releases, 2);
}

TEST_F(SaverTest, WithTheOptionOffOnlyTheButtonBlanks) {
  CSaverProgressDlg::SetAutoBlank(false);
  auto dialog = Make();
  dialog->SetPercent(1, true);
  now_ = 5000;
  EXPECT_EQ(dialog->SetPercent(2, true), 0);
  EXPECT_EQ(dialog->Blanker(), nullptr);
  PostClick(dialog->GetDlgItem(CSaverProgressDlg::kScreenSaverId), QPoint(10, 10));
  EXPECT_EQ(dialog->SetPercent(3, true), 0);
  ASSERT_NE(dialog->Blanker(), nullptr);
  PostKey(dialog->Blanker(), Qt::Key_A);  // any other key closes it and the run goes on
  EXPECT_EQ(dialog->SetPercent(4, true), 0);
  EXPECT_EQ(dialog->Blanker(), nullptr);
}

TEST_F(SaverTest, BlankerKeepsOtherTimersAliveAndDrawsThePieOnItsTicks) {
  auto dialog = Make();
  CScreenBlankerWnd* blanker = dialog->OnScreenSaver();
  const int before = ticks_;
  ASSERT_TRUE(ui_test::RunUntil([&] { return blanker->Update(40) == 0 && ticks_ >= before + 3; }));

  blanker->Update(0);  // taken as 1
  blanker->Tick();
  EXPECT_EQ(blanker->LastPercentDrawn(), 1);
  blanker->Update(50);
  blanker->Tick();
  EXPECT_EQ(blanker->LastPercentDrawn(), 50);
  const PieRect pie = blanker->Animation().Pie();
  const QImage& picture = blanker->Picture();
  const int cx = (pie.left + pie.right) / 2;
  const int cy = (pie.top + pie.bottom) / 2;
  // Half a pie: the right half (twelve o'clock clockwise to six) is filled, the left is not.
  EXPECT_EQ(QColor(picture.pixel(cx + 3, cy)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(picture.pixel(cx - 4, cy - 2)), QColor(0, 0, 0));

  blanker->Update(101);
  ASSERT_NE(blanker->Logo(), nullptr);
  EXPECT_EQ(blanker->Logo()->size(), QSize(28, 29));
  const QPoint at(blanker->Animation().LogoX(), blanker->Animation().LogoY());
  EXPECT_EQ(blanker->Logo()->pos(), at);
  blanker->Tick();
  EXPECT_EQ(blanker->Logo()->pos(), at + QPoint(1, 1));
  EXPECT_EQ(QColor(blanker->Picture().pixel(cx + 3, cy)), QColor(0, 0, 0));  // the pie is gone
}

TEST_F(SaverTest, AtTheEndTheFinishedPictureWaitsForTheUser) {
  auto dialog = Make();
  dialog->OnScreenSaver();
  bool logoSeen = false;
  QTimer::singleShot(30, [&] {
    CScreenBlankerWnd* blanker = dialog->Blanker();
    logoSeen = blanker && blanker->Logo() && !dialog->isVisible();
    if (blanker) PostClick(blanker, QPoint(3, 3));
  });
  EXPECT_EQ(dialog->SetPercent(101, true), 1);  // the run is over either way
  EXPECT_TRUE(logoSeen);
  EXPECT_EQ(dialog->Blanker(), nullptr);
  EXPECT_EQ(log_.releases, 1);
}
