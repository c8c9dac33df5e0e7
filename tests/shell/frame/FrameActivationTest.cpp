// Which wave window the frame treats as active after the Open dialog ran: a click in another
// window must make that window the one the frame's commands act on (toolbar, Delete, Close).
// Runs offscreen under CTest, and once more under Xvfb with a window manager
// (tests/shell/xvfb_activation.sh), where real window activation and focus come into play.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/MenuSet.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MainToolBar.h"

namespace {

using testing_support::FileSize;

class FrameActivationTest : public ::testing::Test {
 public:
  FrameActivationTest() {
    ui_test::EnsureApp();
    NewFrame();
  }
  ~FrameActivationTest() override {
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A shown frame, the program's active window, with no sound window.
  void NewFrame() {
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 700);
    frame->show();
    frame->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(frame.get()));
  }

  std::string WriteWav(const std::string& name) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(1, 16, 44100).Data(testing_support::Bytes(40000, 0)).Build());
    return path;
  }

  static QWidget* Client(CWaveWnd* wave) { return wave->ToolBar() ? wave->ToolBar()->parentWidget() : nullptr; }

  // A is opened directly; B through the Open dialog, answered as a user would, with Ctrl+O.
  void OpenAThenBThroughTheDialog() {
    a = shell_test::OpenWaveWindow(*frame, WriteWav("a.wav"));
    ASSERT_NE(a, nullptr);
    Client(a)->setFocus();
    WriteWav("b.wav");
    shell_test::AnswerFileDialog(dir.Path(), "b.wav");
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(), Qt::Key_O,
                    Qt::ControlModifier);
    ASSERT_TRUE(ui_test::RunUntil([&] { return frame->CollectSoundWindows().size() == 2; }));
    b = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(dir.File("b.wav")));
    ASSERT_NE(b, nullptr);
    // A desktop brings the frame back to the front once the dialog has gone; offscreen the
    // test does.
    if (!QTest::qWaitForWindowActive(frame.get(), 1000)) {
      frame->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->ActiveSoundWindow(), b);
    // The keys go to the window just opened, wherever they were before the dialog.
    EXPECT_EQ(QApplication::focusWidget(), Client(b));
  }

  // A left click in the middle of A's waveform.
  void ClickInA() {
    QWidget* client = Client(a);
    ASSERT_NE(client, nullptr);
    QTest::mouseClick(client, Qt::LeftButton, Qt::NoModifier, QPoint(client->width() / 2, client->height() / 2));
    QCoreApplication::processEvents();
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
  CWaveWnd* a = nullptr;
  CWaveWnd* b = nullptr;
};

TEST_F(FrameActivationTest, AClickAfterTheOpenDialogMakesThatWindowTheFramesActiveOne) {
  OpenAThenBThroughTheDialog();
  if (HasFatalFailure()) return;
  ClickInA();
  EXPECT_EQ(frame->ActiveSoundWindow(), a);
  EXPECT_EQ(frame->MdiArea()->activeSubWindow(), a);
  EXPECT_TRUE(a->IsActiveWindow());
  EXPECT_FALSE(b->IsActiveWindow());
  // The click only made A active; the keys go to A as well.
  EXPECT_EQ(a->GetCursor(), 0);
  EXPECT_EQ(QApplication::focusWidget(), Client(a));
  // The next click in the active window moves its cursor.
  ClickInA();
  EXPECT_EQ(a->GetCursor(), a->PixelToPos(Client(a)->width() / 2));

  // The main toolbar's resolution field acts on A (with the windows' synchronisation off, so
  // that B does not follow).
  frame->Settings().syncSet = 0;
  const int bResolution = b->GetResolution();
  emit frame->ToolBar()->resolutionRequested(7);
  EXPECT_EQ(a->GetResolution(), 7);
  EXPECT_EQ(b->GetResolution(), bResolution);

  // Back to B by a click, and to A again: the frame follows every time.
  QTest::mouseClick(Client(b), Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
  EXPECT_EQ(frame->ActiveSoundWindow(), b);
  ClickInA();
  EXPECT_EQ(frame->ActiveSoundWindow(), a);
}

// The right button as the window system delivers it (the press, then the context-menu event):
// in an inactive window it only makes that window active; in the active one it opens the
// floating menu. Any menu is closed from a timer.
TEST_F(FrameActivationTest, ARightClickInAnInactiveWindowOnlyMakesItActive) {
  a = shell_test::OpenWaveWindow(*frame, WriteWav("a.wav"));
  b = shell_test::OpenWaveWindow(*frame, WriteWav("b.wav"));
  ASSERT_TRUE(a && b);
  frame->ActivateWindow(b);
  QCoreApplication::processEvents();
  ASSERT_EQ(frame->ActiveSoundWindow(), b);
  int menus = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&menus] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ++menus;
      popup->close();
    }
  });
  closer.start(10);
  QWindow* window = frame->windowHandle();
  ASSERT_NE(window, nullptr);
  const auto rightClick = [&](CWaveWnd* wave) {
    QWidget* client = Client(wave);
    const QPoint at = client->mapTo(frame.get(), QPoint(client->width() / 2, client->height() / 2));
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
  };
  rightClick(a);
  EXPECT_EQ(frame->ActiveSoundWindow(), a);
  EXPECT_TRUE(a->IsActiveWindow());
  EXPECT_EQ(menus, 0);
  EXPECT_EQ(a->GetCursor(), 0);
  rightClick(a);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(frame->ActiveSoundWindow(), a);
}

TEST_F(FrameActivationTest, DeleteAndCloseAfterAClickActOnTheClickedWindow) {
  struct Case {
    const char* how;
    std::function<void(FrameActivationTest&)> run;
    bool deletesFile;
  };
  const Case cases[] = {
      {"Ctrl+D",
       [](FrameActivationTest& t) {
         shell_test::WhenModalShows([](QWidget* dialog) { return QMetaObject::invokeMethod(dialog, "accept"); });
         QTest::keyClick(Client(t.a), Qt::Key_D, Qt::ControlModifier);
       },
       true},
      {"Close from the menu", [](FrameActivationTest& t) { t.frame->Menus().Action(cmd::kCloseWindow)->trigger(); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    NewFrame();
    OpenAThenBThroughTheDialog();
    if (HasFatalFailure()) return;
    const std::string aPath = a->GetPathName();
    const std::string bPath = b->GetPathName();
    ClickInA();
    c.run(*this);
    ASSERT_TRUE(ui_test::RunUntil([&] { return frame->CollectSoundWindows().size() == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->FindWindowByPath(aPath), nullptr);
    EXPECT_NE(frame->FindWindowByPath(bPath), nullptr);
    EXPECT_EQ(FileSize(aPath) < 0, c.deletesFile);
    EXPECT_GT(FileSize(bPath), 0);
  }
}

}  // namespace
