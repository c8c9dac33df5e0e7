// Start-up of the program, the logo wait and the auto-save clock.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeySequence>
#include <QMdiArea>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/app/AutoSaveClock.h"
#include "shell/common/OpenFileList.h"
#include "shell/app/SonrestApp.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/app/SplashDlg.h"
#include "shell/common/ToolHooks.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"

namespace shell_test {
namespace {

TEST(CommandLineTest, TheFirstPositionalArgumentIsTheFile) {
  struct Case {
    QStringList arguments;
    std::string file;
  };
  const Case cases[] = {
      {{"sonrest"}, ""},
      {{"sonrest", "take.wav"}, "take.wav"},
      {{"sonrest", "/data/a b.det", "second.wav"}, "/data/a b.det"},
      {{"sonrest", "--unknown", "take.wav"}, "take.wav"},
      {{"sonrest", "--", "-odd.wav"}, "-odd.wav"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandLineFile(c.arguments), c.file) << c.arguments.join(' ').toStdString();
}

TEST(AutoSaveClockTest, SavesFromTheSixthWholeMinuteOn) {
  CAutoSaveClock clock;
  clock.Start(1000);
  EXPECT_FALSE(clock.Tick(1359));
  EXPECT_TRUE(clock.Tick(1360));
  EXPECT_EQ(clock.LastSave(), 1360);
  EXPECT_FALSE(clock.Tick(1719));
  EXPECT_TRUE(clock.Tick(1720));
}

class AppStartTest : public ::testing::Test {
 protected:
  AppStartTest() { ui_test::EnsureApp(); }
  ~AppStartTest() override {
    if (app) app->ExitInstance();
    app.reset();
    FrameFixture::Pump();
  }
  CSonrestApp& Start(const QStringList& arguments) {
    app = std::make_unique<CSonrestApp>(factory, dir.File("settings"));
    EXPECT_TRUE(app->InitInstance(arguments, false));
    return *app;
  }
  std::string File(const std::string& name) {
    testing_support::WriteFileBytes(dir.File(name), {});
    return dir.File(name);
  }

  testing_support::TempDir dir;
  FakeWindowFactory factory;
  std::unique_ptr<CSonrestApp> app;
};

TEST_F(AppStartTest, StartsWithAFileInTheWindowOfItsKind) {
  const std::string wav = File("take.WAV");
  CSonrestApp& sonrest = Start({"sonrest", QString::fromStdString(wav)});
  CMainMDIFrame* frame = sonrest.MainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->acceptDrops());
  ASSERT_EQ(frame->CollectSoundWindows().size(), 1u);
  EXPECT_EQ(frame->CollectSoundWindows()[0]->GetKind(), 'W');
  EXPECT_EQ(frame->windowTitle().toStdString(), "RuboPro 32 - NoName.sqb");
}

TEST_F(AppStartTest, StartsWithAnyOtherFileInABinaryWindow) {
  const std::string other = File("clicks.sfm");
  CSonrestApp& sonrest = Start({"sonrest", QString::fromStdString(other)});
  ASSERT_EQ(sonrest.MainFrame()->CollectSoundWindows().size(), 1u);
  EXPECT_EQ(sonrest.MainFrame()->CollectSoundWindows()[0]->GetKind(), 'B');
}

TEST_F(AppStartTest, StartsWithoutWindowsWhenNothingIsNamed) {
  CSonrestApp& sonrest = Start({"sonrest"});
  EXPECT_TRUE(sonrest.MainFrame()->CollectSoundWindows().empty());
}

TEST_F(AppStartTest, IdleSavesTheAutomaticGroupAt360Seconds) {
  CSonrestApp& sonrest = Start({"sonrest", QString::fromStdString(File("a.wav"))});
  const std::int64_t start = sonrest.AutoSaveClock().LastSave();
  const std::string group = sonrest.MainFrame()->AutoGroupPath();
  EXPECT_FALSE(sonrest.OnIdle(start + 359));
  EXPECT_EQ(testing_support::FileSize(group), -1);
  EXPECT_TRUE(sonrest.OnIdle(start + 360));
  EXPECT_GT(testing_support::FileSize(group), 0);

  // With Autosave off the clock still starts again every six minutes; nothing is written.
  std::remove(group.c_str());
  sonrest.MainFrame()->Settings().autosave = 0;
  EXPECT_FALSE(sonrest.OnIdle(start + 360 + 359));
  EXPECT_TRUE(sonrest.OnIdle(start + 720));
  EXPECT_EQ(sonrest.AutoSaveClock().LastSave(), start + 720);
  EXPECT_EQ(testing_support::FileSize(group), -1);
}

TEST_F(AppStartTest, ARunningCommandIsNotIdle) {
  factory.script.commands = {1001};
  CSonrestApp& sonrest = Start({"sonrest", QString::fromStdString(File("a.wav"))});
  auto* window = dynamic_cast<FakeSoundWindow*>(sonrest.MainFrame()->CollectSoundWindows().at(0));
  ASSERT_NE(window, nullptr);
  bool idleInside = true;
  window->onCommand = [&](unsigned) { idleInside = sonrest.IsIdle(); };
  EXPECT_TRUE(sonrest.IsIdle());
  sonrest.MainFrame()->OnCommand(1001);
  EXPECT_FALSE(idleInside);
}

// A named pipe in place of either settings file read at start-up (the setup file and the
// automatic group) is refused at once, as a file of that kind that cannot be opened is: the
// program says so, comes up with its defaults and ends normally.
TEST_F(AppStartTest, ANamedPipeAsASettingsFileIsReportedWithoutWaitingOnIt) {
  const std::string settings = dir.File("settings");
  for (const char* name : {"sonrest.stp", "autogrp.sqb"}) {
    SCOPED_TRACE(name);
    const std::string pipe = settings + "/" + name;
    std::filesystem::remove_all(settings);
    ASSERT_TRUE(std::filesystem::create_directory(settings));
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    testing_support::PipeWaitGuard guard(pipe);
    app = std::make_unique<CSonrestApp>(factory, settings);
    std::optional<plat::RecordingUserServices> user(std::in_place);
    ASSERT_TRUE(app->InitInstance({"sonrest"}, false));
    EXPECT_FALSE(guard.Waited());
    ASSERT_EQ(user->Messages().size(), 1u);
    EXPECT_EQ(user->Messages()[0].text, plat::FormatText(plat::LoadString(5165).c_str(), pipe.c_str()));
    EXPECT_EQ(app->MainFrame()->windowTitle().toStdString(), "RuboPro 32 - NoName.sqb");
    EXPECT_TRUE(app->MainFrame()->close());
    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_EQ(user->Messages().size(), 1u);
    EXPECT_FALSE(guard.Waited());
    user.reset();
    app.reset();
    FrameFixture::Pump();
  }
}

// Start-up with the program's own sound windows and tools, in a settings folder of its own.
class ProgramStartTest : public ::testing::Test {
 protected:
  ProgramStartTest() { ui_test::EnsureApp(); }
  ~ProgramStartTest() override {
    user.reset();
    if (app) app->ExitInstance();
    app.reset();
    FrameFixture::Pump();
    EXPECT_EQ(chdir(startFolder.c_str()), 0);
  }
  std::string Wav(const std::string& path, int frames) {
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(1, 16, 22050).Data(testing_support::Bytes(frames * 2u, 0)).Build());
    return path;
  }
  // A previous run in folder that had path open in a wave window and wrote the automatic
  // group when it ended.
  void PreviousRun(const std::string& folder, const std::string& path) {
    ASSERT_EQ(chdir(folder.c_str()), 0);
    CMainMDIFrame frame(factory, settings);
    frame.Initialize();
    ASSERT_NE(frame.OpenSoundWindow(path, false), nullptr);
    frame.AutoSaveGroup();
  }
  CMainMDIFrame& Start(const QStringList& arguments) {
    app = std::make_unique<CSonrestApp>(factory, settings);
    EXPECT_TRUE(app->InitInstance(arguments, false));
    user.emplace();
    return *app->MainFrame();
  }

  const std::string startFolder = CurrentDirectory();
  testing_support::TempDir dir;
  const std::string settings = dir.File("settings");
  CSoundWindowFactory factory;
  std::unique_ptr<CSonrestApp> app;
  std::optional<plat::RecordingUserServices> user;
};

// The processing commands' keys work from the start: with the windows of an automatic group,
// with a window opened from the command line, and with no window at all (then each says
// that a window is missing).
TEST_F(ProgramStartTest, TheProcessingKeysRunTheirCommandsRightAfterStartUp) {
  using Hook = FrameToolHooks::Hook FrameToolHooks::*;
  struct Key {
    const char* key;
    Hook hook;
    unsigned noWindow;  // the message without a window
  };
  const Key keys[] = {
      {"F2", &FrameToolHooks::deClick, 5012},         {"Shift+F2", &FrameToolHooks::deClickTest, 5012},
      {"F4", &FrameToolHooks::deHiss, 5210},          {"Shift+F4", &FrameToolHooks::deHissTest, 5210},
      {"F5", &FrameToolHooks::deNoise, 5037},         {"Shift+F5", &FrameToolHooks::deNoiseTest, 5037},
      {"Ctrl+F5", &FrameToolHooks::noisePrint, 5259}, {"Shift+F12", &FrameToolHooks::filterBuilderFull, 0},
  };
  enum Way { kAutomaticGroup, kCommandLine, kNoWindow };
  for (const Way way : {kAutomaticGroup, kCommandLine, kNoWindow}) {
    SCOPED_TRACE(way == kAutomaticGroup ? "automatic group" : way == kCommandLine ? "command line" : "no window");
    const std::string take = Wav(dir.File("take.wav"), 4096);
    std::remove((settings + "/autogrp.sqb").c_str());
    if (way == kAutomaticGroup) PreviousRun(dir.Path(), take);
    CMainMDIFrame& frame = Start(way == kCommandLine ? QStringList{"sonrest", QString::fromStdString(take)}
                                                     : QStringList{"sonrest"});
    ASSERT_EQ(frame.WaveWindowCount(), way == kNoWindow ? 0 : 1);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // The tools stand in for themselves from here on; the enabled states stay those that
    // start-up left.
    std::vector<std::pair<Hook, ISoundWindow*>> ran;
    for (const Key& k : keys) {
      frame.Tools().*(k.hook) = [&ran, hook = k.hook](ISoundWindow& source) { ran.emplace_back(hook, &source); };
    }
    frame.Tools().registerFile = [](ISoundWindow&) {};
    for (const Key& k : keys) {
      SCOPED_TRACE(k.key);
      ran.clear();
      user->Clear();
      const QKeyCombination combination = QKeySequence(QString::fromLatin1(k.key))[0];
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
      QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
      if (way == kNoWindow) {
        EXPECT_TRUE(ran.empty());
        ASSERT_FALSE(user->Messages().empty());
        if (k.noWindow != 0) {
          EXPECT_EQ(user->Messages().back().text, plat::LoadString(k.noWindow));
        }
      } else {
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].first, k.hook);
        EXPECT_EQ(ran[0].second->GetPathName(), take);
      }
    }
    user.reset();
    app->ExitInstance();
    app.reset();
    FrameFixture::Pump();
  }
}

// A file named on the command line is the one in the folder the program was started in,
// even though the automatic group takes the program to the folder of the previous run.
TEST_F(ProgramStartTest, TheCommandLineFileIsTakenFromTheStartFolder) {
  ASSERT_EQ(mkdir(dir.File("before").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("now").c_str(), 0755), 0);
  const std::string before = std::filesystem::canonical(dir.File("before")).string();
  const std::string now = std::filesystem::canonical(dir.File("now")).string();
  Wav(before + "/take.wav", 100);
  PreviousRun(before, Wav(before + "/other.wav", 100));
  const std::string take = Wav(now + "/take.wav", 300);
  ASSERT_EQ(chdir(now.c_str()), 0);
  CMainMDIFrame& frame = Start({"sonrest", "take.wav"});
  EXPECT_EQ(CurrentDirectory(), before);
  EXPECT_EQ(frame.WaveWindowCount(), 2);
  ISoundWindow* opened = frame.FindWindowByPath(take);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetLength(), 300);
  EXPECT_EQ(frame.FindWindowByPath(before + "/take.wav"), nullptr);
}

// A widget that counts the clicks that reach it.
class ClickTarget : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(SplashTest, AClickEndsTheWaitAndStillReachesItsWindow) {
  ui_test::EnsureApp();
  ClickTarget target;
  target.resize(200, 100);
  target.show();
  CSplashDlg splash(&target);
  EXPECT_TRUE(splash.isVisible());
  QTimer::singleShot(0, &target, [&] { ui_test::PostClick(&target, QPoint(10, 10)); });
  EXPECT_EQ(WaitForSplash(splash), SplashEnd::Input);
  EXPECT_FALSE(splash.isVisible());
  ui_test::RunUntil([&] { return target.presses > 0; });
  EXPECT_EQ(target.presses, 1);
}

TEST(SplashTest, TheWaitEndsOnItsOwnAndTheLogoIgnoresClicks) {
  ui_test::EnsureApp();
  CSplashDlg splash(nullptr, 0);
  EXPECT_FALSE(splash.IsClosable());
  splash.OnOK();
  splash.OnCancel();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(WaitForSplash(splash), SplashEnd::Time);
  EXPECT_FALSE(splash.isVisible());
}

// A message box that comes up while the logo shows (a file named on the command line that
// cannot be read) is never covered by it: the logo steps aside, and the wait that follows
// the box ends at once.
TEST(SplashTest, AMessageBoxIsNeverCoveredByTheLogo) {
  ui_test::EnsureApp();
  CSplashDlg splash(nullptr);
  QMessageBox box(QMessageBox::Critical, "Sonrest", "Couldn't read the header of the file");
  bool logoHidden = false;
  bool boxShown = false;
  QTimer::singleShot(0, &box, [&] {
    logoHidden = !splash.isVisible();
    boxShown = box.isVisible();
    box.accept();
  });
  box.exec();
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(logoHidden);
  EXPECT_EQ(WaitForSplash(splash), SplashEnd::Time);
  EXPECT_FALSE(splash.isVisible());
}

// The logo's time runs out also inside another event loop than the wait's (that of a
// message box waiting for its answer).
TEST(SplashTest, TheLogoEndsOnTimeInsideAnotherEventLoop) {
  ui_test::EnsureApp();
  CSplashDlg splash(nullptr, 0);
  QEventLoop nested;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &nested, [&] {
    if (!splash.isVisible()) nested.quit();
  });
  poll.start(10);
  QTimer::singleShot(5000, &nested, &QEventLoop::quit);  // a bound, never reached when it works
  nested.exec();
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(WaitForSplash(splash), SplashEnd::Time);
}

}  // namespace
}  // namespace shell_test
