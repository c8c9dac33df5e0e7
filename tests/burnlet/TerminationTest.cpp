// SIGTERM, SIGINT and SIGHUP on the emulated bus: Write to CD ends as its user could end it at
// that moment (Cancel in its dialog, Abort in its progress windows, the message box after an
// abort answered), its converted copies are removed, and the frame then ends the program.
// Outside a CD command the open dialog is cancelled and the program ends as Exit ends it.
// Once in a child process (this test binary run again for that case), with a real SIGTERM.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "burnlet/BurnletView.h"
#include "burnlet/CheckCdFormatDlg.h"
#include "burnlet/MainFrame.h"
#include "burnlet/TerminationSignals.h"
#include "burnlet/WriteCdCommand.h"
#include "burnlet/WriteCdDlg.h"
#include "burnlet/cddevice/ScsiDevice.h"
#include "platform/EmulatedCdRecorder.h"
#include "platform/EmulatedScsiBus.h"
#include "platform/UserServices.h"
#include "tests/burnlet/BurnletTestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ProgressDlg.h"
#include "ui/QtUserServices.h"

namespace {

constexpr char kChildFolderVariable[] = "BURNLET_TEST_SIGNAL_CHILD";

// Messages are recorded and shown as real boxes, which only the wind-down answers; progress
// windows and the pump are the program's own.
class RealWindowServices : public plat::RecordingUserServices {
 public:
  int MessageBox(const std::string& text, unsigned style) override {
    RecordingUserServices::MessageBox(text, style);
    return qt_.MessageBox(text, style);
  }
  void PumpEvents(int maxEvents) override {
    RecordingUserServices::PumpEvents(maxEvents);
    qt_.PumpEvents(maxEvents);
  }
  std::unique_ptr<plat::IProgress> CreateProgress(const std::string& title) override {
    return qt_.CreateProgress(title);
  }

 private:
  CQtUserServices qt_;
};

CProgressDlg* ShownProgress() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<CProgressDlg*>(w); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// A playlist of an 8-bit source (converted into the folder before the write) and one in CD
// format, a frame watching the termination signals, and the conversion folder chosen.
struct SignalScene {
  explicit SignalScene(const testing_support::TempDir& dir, const std::string& folder)
      : frame(dir.File("settings")) {
    std::filesystem::create_directories(dir.File("settings"));
    std::filesystem::create_directories(folder);
    frame.chooseFile = [](bool, std::string*) { return false; };
    EXPECT_TRUE(frame.Create());
    frame.OnFileNew();
    frame.show();
    frame.WatchTerminationSignals();
    frame.Document().AddFile(burnlet_test::WriteWav(dir, "eight.wav", 1, 8, 22050, 22050 * 5), "eight");
    frame.Document().AddFile(burnlet_test::WriteWav(dir, "cd.wav", 2, 16, 44100, 44100 * 4), "cd");
    WriteCdCommandHooks().runCheckFormat = [this, folder](CCheckCdFormatDlg& dlg) {
      dlg.chooseFolder = [folder](std::string* chosen) { return *chosen = folder + "/", true; };
      dlg.freeBytes = [](const std::string&) { return std::int64_t(1) << 33; };
      dlg.OnInitDialog();
      dlg.OnChange();
      if (afterCheck) afterCheck();
      return IDOK;
    };
  }
  ~SignalScene() { WriteCdCommandHooks() = {}; }

  CMainFrame frame;
  std::function<void()> afterCheck;
};

class TerminationTest : public testing::Test, public ui_test::AppFirst {
 protected:
  void SetUp() override {
    plat::InstallScsiTransport(&bus);
    SetSleepFunction([](int) { PumpDuringWait(); });
    // A wind-down that does not answer a window would hold the test: the watchdog answers
    // it instead, and the test fails.
    watchdog.setInterval(30000);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      watchdogFired = true;
      if (CProgressDlg* progress = ShownProgress()) progress->SetAbort(1);
      if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();  // ends its loop
    });
    watchdog.start();
  }
  void TearDown() override {
    watchdog.stop();
    SetSleepFunction(nullptr);
    plat::InstallScsiTransport(nullptr);
  }
  plat::EmulatedCdRecorder& AddRecorder() {
    return bus.Add(plat::ScsiAddress{0, 1, 0},
                   plat::MakeEmulatedRecorder("CDD2000", plat::EmulatedRecorderFamily::kSession));
  }

  plat::EmulatedScsiBus bus{1};
  burnlet_test::BurnletMode burnletMode;
  testing_support::TempDir dir;
  RealWindowServices ui;
  QTimer watchdog;
  bool watchdogFired = false;
};

TEST_F(TerminationTest, ASignalDuringWriteToCdEndsItRemovesTheCopiesThenEndsTheProgram) {
  enum class When { kInTheDialog, kDuringTheConversion, kDuringTheWrite };
  const struct {
    const char* name;
    When when;
    int signalNumber;
  } cases[] = {
      {"SIGTERM while the Write to CD dialog waits", When::kInTheDialog, SIGTERM},
      {"SIGINT during the conversion", When::kDuringTheConversion, SIGINT},
      {"SIGHUP during the write", When::kDuringTheWrite, SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus.Remove(plat::ScsiAddress{0, 1, 0});
    auto& emu = AddRecorder();
    const std::string folder = dir.File(std::string("converted") + std::to_string(static_cast<int>(c.when)));
    ui.Clear();
    SignalScene scene(dir, folder);
    int quits = 0;
    scene.frame.quitApplication = [&quits] { ++quits; };
    bool raised = false;
    bool inProgress = false;
    bool dialogShown = false;
    int dialogAnswer = 0;
    std::vector<std::string> copiesWhenRaised;
    const auto signalNow = [&] {
      raised = true;
      inProgress = ShownProgress() != nullptr;
      copiesWhenRaised = FilesIn(folder);
      std::raise(c.signalNumber);
    };
    switch (c.when) {
      case When::kInTheDialog:
        WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg& dlg) {
          dialogShown = true;
          signalNow();
          return dialogAnswer = dlg.DoModal();
        };
        break;
      case When::kDuringTheConversion:
        // Handled at the conversion's first pump, under its progress window.
        scene.afterCheck = [&] { QTimer::singleShot(0, &scene.frame, signalNow); };
        WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg&) {
          dialogShown = true;
          return IDCANCEL;
        };
        break;
      case When::kDuringTheWrite:
        emu.WriteFaults().transientWriteErrors = 1;  // a retry: the library waits, pumping
        SetSleepFunction([&](int) {
          if (!raised && ShownProgress()) signalNow();  // the write's progress window
          PumpDuringWait();
        });
        WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg& dlg) {
          dialogShown = true;
          dlg.OnInitDialog();
          dlg.OnOK();
          return IDOK;
        };
        break;
    }

    scene.frame.OnCommand(ID_WRITE_CD);

    ASSERT_TRUE(raised);
    EXPECT_FALSE(watchdogFired);
    EXPECT_FALSE(scene.frame.CdCommandRunning());
    EXPECT_TRUE(scene.frame.Terminating());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(scene.frame.isVisible());  // closed as Exit closes it
    EXPECT_TRUE(FilesIn(folder).empty()) << FilesIn(folder)[0];
    EXPECT_FALSE(emu.Burn().finished);
    switch (c.when) {
      case When::kInTheDialog:
        EXPECT_EQ(copiesWhenRaised, std::vector<std::string>{"eight.wav"});
        EXPECT_EQ(dialogAnswer, IDCANCEL);
        EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
        break;
      case When::kDuringTheConversion:
        EXPECT_TRUE(inProgress);
        EXPECT_FALSE(dialogShown);
        break;
      case When::kDuringTheWrite:
        EXPECT_TRUE(inProgress);
        EXPECT_TRUE(dialogShown);
        // The abort's message box came up and was answered.
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_NE(ui.Messages()[0].text.find("User aborted operation"), std::string::npos)
            << ui.Messages()[0].text;
        break;
    }
    SetSleepFunction([](int) { PumpDuringWait(); });
  }
}

TEST_F(TerminationTest, OutsideACdCommandTheOpenDialogIsCancelledThenTheProgramEnds) {
  AddRecorder();
  SignalScene scene(dir, dir.File("converted"));
  int quits = 0;
  scene.frame.quitApplication = [&quits] { ++quits; };
  QTimer::singleShot(0, &scene.frame, [] { std::raise(SIGTERM); });
  scene.frame.OnCommand(ID_APP_ABOUT);  // a modal dialog: the signal comes while it waits
  EXPECT_TRUE(scene.frame.Terminating());
  // The end comes from the event loop once the dialog's loop has returned.
  EXPECT_TRUE(ui_test::RunUntil([&] { return quits > 0; }));
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(scene.frame.isVisible());
  EXPECT_FALSE(watchdogFired);
  // Nothing starts any more.
  scene.frame.OnCommand(ID_WRITE_CD);
  EXPECT_TRUE(FilesIn(dir.File("converted")).empty());
}

// ---- In a child process ----------------------------------------------------------------------

// The child: Write to CD waits in its real dialog after converting the 8-bit entry; it marks
// the folder "waiting" and the parent sends SIGTERM. The program's own quit ends the event
// loop, and the child's test passes when the command ended on the signal.
void RunSignalledChild(const std::string& root) {
  ui_test::EnsureApp();
  burnlet_test::BurnletMode burnletMode;
  CQtUserServices services;
  plat::InstallUserServices(&services);
  plat::EmulatedScsiBus bus{1};
  bus.Add(plat::ScsiAddress{0, 1, 0},
          plat::MakeEmulatedRecorder("CDD2000", plat::EmulatedRecorderFamily::kSession));
  plat::InstallScsiTransport(&bus);
  struct Restore {
    ~Restore() {
      plat::InstallScsiTransport(nullptr);
      plat::InstallUserServices(nullptr);
    }
  } restore;
  const std::string folder = root + "/converted";
  testing_support::TempDir sources;
  {
    SignalScene scene(sources, folder);
    QTimer marker;
    marker.setInterval(20);
    QObject::connect(&marker, &QTimer::timeout, [&] {
      if (!qobject_cast<CWriteCdDlg*>(QApplication::activeModalWidget())) return;
      marker.stop();
      std::ofstream(root + "/waiting") << "waiting\n";
    });
    marker.start();
    QTimer::singleShot(0, &scene.frame, [&scene] { scene.frame.OnCommand(ID_WRITE_CD); });
    QApplication::exec();
    EXPECT_TRUE(scene.frame.Terminating());
    EXPECT_FALSE(scene.frame.CdCommandRunning());
  }
}

// This test binary run again for one test, with a variable naming the child's part; its
// output goes to a file. Guards, not measurements: a child that does not get on is killed.
class ChildProcess {
 public:
  ChildProcess(const std::string& test, const std::string& variable, const std::string& output)
      : output_(output) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=" + test;
    // Everything the child needs is made before the fork: only async-signal-safe calls follow.
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(log, 1);
      dup2(log, 2);
      execve(self.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    ::close(log);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Polls until done() holds or the child has ended, for seconds at most; answers done().
  bool WaitFor(const std::function<bool()>& done, int seconds) {
    for (int i = 0; i < seconds * 50 && !done() && !Reap(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
  }
  bool Reap() {
    if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  bool Ended() const { return ended_; }
  int Status() const { return status_; }
  std::string Output() const {
    std::ifstream in(output_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string HowItEnded() const {
    if (!ended_) return "still running";
    if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
    return "exit status " + std::to_string(WEXITSTATUS(status_));
  }

 private:
  std::string output_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

TEST(TerminationChildTest, SigtermWhileWriteToCdWaitsEndsTheProcessAndRemovesTheCopy) {
  if (const char* root = std::getenv(kChildFolderVariable)) {
    RunSignalledChild(root);
    return;
  }
  testing_support::TempDir dir;
  const std::string folder = dir.File("converted");
  ChildProcess child("TerminationChildTest.SigtermWhileWriteToCdWaitsEndsTheProcessAndRemovesTheCopy",
                     std::string(kChildFolderVariable) + "=" + dir.Path(), dir.File("child.log"));
  ASSERT_TRUE(child.Started());
  const bool waiting = child.WaitFor([&] { return std::filesystem::exists(dir.File("waiting")); }, 120);
  ASSERT_TRUE(waiting) << child.HowItEnded() << "\n" << child.Output();
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"eight.wav"});  // the copy exists while it waits
  kill(child.Pid(), SIGTERM);
  child.WaitFor([&] { return child.Ended(); }, 60);
  ASSERT_TRUE(child.Ended()) << child.Output();
  EXPECT_TRUE(WIFEXITED(child.Status()) && WEXITSTATUS(child.Status()) == 0) << child.HowItEnded() << "\n"
                                                                             << child.Output();
  EXPECT_TRUE(std::filesystem::exists(folder) && FilesIn(folder).empty()) << child.Output();
}

// The first signal is only noted for the event loop; a second one, while a step that handles
// no events runs, ends the process at once by that signal.
TEST(TerminationChildTest, ASecondSignalEndsTheProcessAtOnce) {
  if (std::getenv("BURNLET_TEST_SECOND_SIGNAL_CHILD")) {
    ui_test::EnsureApp();
    int calls = 0;
    CTerminationSignals watch([&calls](int) { ++calls; });
    ASSERT_TRUE(watch.Installed());
    std::raise(SIGINT);
    std::raise(SIGTERM);
    _exit(3);  // not reached when the second signal ends the process
  }
  testing_support::TempDir dir;
  ChildProcess child("TerminationChildTest.ASecondSignalEndsTheProcessAtOnce",
                     "BURNLET_TEST_SECOND_SIGNAL_CHILD=1", dir.File("child.log"));
  ASSERT_TRUE(child.Started());
  child.WaitFor([&] { return child.Ended(); }, 60);
  ASSERT_TRUE(child.Ended()) << child.Output();
  EXPECT_TRUE(WIFSIGNALED(child.Status()) && WTERMSIG(child.Status()) == SIGTERM)
      << child.HowItEnded() << "\n"
      << child.Output();
}

}  // namespace
