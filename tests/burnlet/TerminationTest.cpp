// SIGTERM, SIGINT and SIGHUP on the emulated bus: Write to CD ends as its user could end it at
// that moment (Cancel in its dialog, Abort in its progress windows, the message box after an
// abort answered), its converted copies are removed, and the frame then ends the program.
// Outside a CD command the open dialog is cancelled and the program ends as Exit ends it.
// Once in a child process (this test binary run again for that case), with a real SIGTERM.
// Child processes also take the ways out that skip the command's own clean-up, a second signal
// and a lost X display: the copies Write to CD has made are removed all the same.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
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

using testing_support::FolderListing;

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
  ~SignalScene() {
    WriteCdCommandHooks() = {};
    ForgetChosenConversionFolder();
  }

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
      copiesWhenRaised = FolderListing(folder);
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
    EXPECT_TRUE(FolderListing(folder).empty()) << FolderListing(folder)[0];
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
  EXPECT_TRUE(FolderListing(dir.File("converted")).empty());
}

// ---- In a child process ----------------------------------------------------------------------

// What a child's Write to CD runs on: the program's own windows and message boxes, and a
// recorder on the emulated bus.
struct ChildPlatform {
  ChildPlatform() {
    plat::InstallUserServices(&services);
    bus.Add(plat::ScsiAddress{0, 1, 0},
            plat::MakeEmulatedRecorder("CDD2000", plat::EmulatedRecorderFamily::kSession));
    plat::InstallScsiTransport(&bus);
  }
  ~ChildPlatform() {
    plat::InstallScsiTransport(nullptr);
    plat::InstallUserServices(nullptr);
  }
  bool app = (ui_test::EnsureApp(), true);
  burnlet_test::BurnletMode burnletMode;
  CQtUserServices services;
  plat::EmulatedScsiBus bus{1};
};

// The child: Write to CD waits in its real dialog after converting the 8-bit entry; it marks
// the folder "waiting" and the parent sends SIGTERM. The program's own quit ends the event
// loop, and the child's test passes when the command ended on the signal.
void RunSignalledChild(const std::string& root) {
  ChildPlatform platform;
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

// This test binary run again for one test, with variables ("NAME=value", in place of any the
// test has of the same names) naming the child's part; its output goes to a file. Guards, not
// measurements: a child that does not get on is killed.
class ChildProcess {
 public:
  ChildProcess(const std::string& test, const std::vector<std::string>& variables, const std::string& output)
      : output_(output) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=" + test;
    // Everything the child needs is made before the fork: only async-signal-safe calls follow.
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      const bool replaced = std::any_of(variables.begin(), variables.end(), [&](const std::string& v) {
        return entry.substr(0, entry.find('=') + 1) == std::string_view(v).substr(0, v.find('=') + 1);
      });
      if (!replaced) envp.push_back(*e);
    }
    for (const std::string& v : variables) envp.push_back(const_cast<char*>(v.c_str()));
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
                     {std::string(kChildFolderVariable) + "=" + dir.Path()}, dir.File("child.log"));
  ASSERT_TRUE(child.Started());
  const bool waiting = child.WaitFor([&] { return std::filesystem::exists(dir.File("waiting")); }, 120);
  ASSERT_TRUE(waiting) << child.HowItEnded() << "\n" << child.Output();
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"eight.wav"});  // the copy exists while it waits
  kill(child.Pid(), SIGTERM);
  child.WaitFor([&] { return child.Ended(); }, 60);
  ASSERT_TRUE(child.Ended()) << child.Output();
  EXPECT_TRUE(WIFEXITED(child.Status()) && WEXITSTATUS(child.Status()) == 0) << child.HowItEnded() << "\n"
                                                                             << child.Output();
  EXPECT_TRUE(std::filesystem::exists(folder) && FolderListing(folder).empty()) << child.Output();
}

// ---- Ways out that skip the command's own clean-up ----------------------------------------

constexpr char kCopiesChildVariable[] = "BURNLET_TEST_COPIES_CHILD";  // the parent's folder
constexpr char kCopiesMomentVariable[] = "BURNLET_TEST_COPIES_MOMENT";

// When the child below acts: outside a command, with Write to CD's dialog waiting (both copies
// made), or while the second copy is being converted (created, the first one made).
enum class CopiesMoment { kNoCommand, kWriteCdWaits, kConverting };

CopiesMoment CopiesMomentOfChild() {
  const char* moment = std::getenv(kCopiesMomentVariable);
  return static_cast<CopiesMoment>(moment ? std::atoi(moment) : 0);
}

const char* CopiesMomentName(CopiesMoment moment) {
  switch (moment) {
    case CopiesMoment::kNoCommand:
      return "outside a command";
    case CopiesMoment::kWriteCdWaits:
      return "while Write to CD waits";
    case CopiesMoment::kConverting:
      break;
  }
  return "during the conversion";
}

// The copies' folder (dir/converted) holding a file of the user's under the name the first
// copy would take, so that copy is named "eight (2).wav" beside it.
struct CopiesFolder {
  explicit CopiesFolder(const testing_support::TempDir& dir) : path(dir.File("converted")) {
    std::filesystem::create_directories(path);
    testing_support::WriteFileBytes(path + "/eight.wav", usersFile);
  }
  bool AsBefore() const {
    return FolderListing(path) == std::vector<std::string>{"eight.wav"} &&
           testing_support::FolderFiles(path) ==
               std::map<std::string, testing_support::Bytes>{{"eight.wav", usersFile}};
  }
  std::string path;
  testing_support::Bytes usersFile{'m', 'i', 'n', 'e'};
};

// One moment's run in a folder of its own: the copies' folder made, and the variables that
// make the child take that moment.
struct CopiesRun {
  explicit CopiesRun(CopiesMoment moment)
      : trace(__FILE__, __LINE__, CopiesMomentName(moment)),
        folder(dir),
        childVariables{std::string(kCopiesChildVariable) + "=" + dir.Path(),
                       std::string(kCopiesMomentVariable) + "=" + std::to_string(static_cast<int>(moment))} {}

  testing::ScopedTrace trace;
  testing_support::TempDir dir;
  CopiesFolder folder;
  std::vector<std::string> childVariables;
};

// The child: Write to CD over the 8-bit entry, one in CD format and a 16-bit 22,050 Hz one
// (converted second), the copies going into the parent's folder. At the moment asked for,
// atTheMoment runs, which is to end the process; the command coming back fails the child.
void RunCopiesChild(const std::string& root, CopiesMoment moment, const std::function<void()>& atTheMoment) {
  ChildPlatform platform;
  const std::string folder = root + "/converted";
  testing_support::TempDir sources;
  SignalScene scene(sources, folder);
  if (moment == CopiesMoment::kNoCommand) {
    atTheMoment();
    return;
  }
  scene.frame.Document().AddFile(burnlet_test::WriteWav(sources, "low.wav", 1, 16, 22050, 22050 * 30), "low");
  QTimer converting;
  if (moment == CopiesMoment::kWriteCdWaits) {
    WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg& dlg) {
      QTimer::singleShot(0, &dlg, atTheMoment);  // once the dialog waits in its loop
      return dlg.DoModal();
    };
  } else {
    // The second copy stands in the folder while its conversion's progress window shows.
    converting.setInterval(0);
    QObject::connect(&converting, &QTimer::timeout, [&] {
      if (!ShownProgress() || !std::filesystem::exists(folder + "/low.wav")) return;
      converting.stop();
      atTheMoment();
    });
    scene.afterCheck = [&converting] { converting.start(); };
  }
  scene.frame.OnCommand(ID_WRITE_CD);
  ADD_FAILURE() << "Write to CD came back";
}

// The first signal is only noted for the event loop; a second one, while a step that handles
// no events runs, ends the process at once by that signal, and removes the copies Write to CD
// has made (the one being converted too) and nothing else.
TEST(TerminationChildTest, ASecondSignalEndsTheProcessAtOnce) {
  if (std::getenv(kCopiesChildVariable)) {
    RunCopiesChild(std::getenv(kCopiesChildVariable), CopiesMomentOfChild(), [] {
      std::raise(SIGINT);
      std::raise(SIGTERM);
      _exit(3);  // not reached when the second signal ends the process
    });
    return;
  }
  for (const CopiesMoment moment :
       {CopiesMoment::kNoCommand, CopiesMoment::kWriteCdWaits, CopiesMoment::kConverting}) {
    const CopiesRun run(moment);
    ChildProcess child("TerminationChildTest.ASecondSignalEndsTheProcessAtOnce", run.childVariables,
                       run.dir.File("child.log"));
    ASSERT_TRUE(child.Started());
    child.WaitFor([&] { return child.Ended(); }, 60);
    ASSERT_TRUE(child.Ended()) << child.Output();
    EXPECT_TRUE(WIFSIGNALED(child.Status()) && WTERMSIG(child.Status()) == SIGTERM)
        << child.HowItEnded() << "\n"
        << child.Output();
    EXPECT_TRUE(run.folder.AsBefore()) << testing::PrintToString(FolderListing(run.folder.path)) << "\n"
                                       << child.Output();
  }
}

// The program on a private X server that the test ends: Xvfb picks a free display number and
// writes it to a pipe once it listens. Guards, not measurements.
class XvfbServer {
 public:
  XvfbServer(const std::string& program, const std::string& log) {
    int fds[2];
    if (pipe(fds) != 0) return;  // the write end stays open across exec: Xvfb writes to it
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv = {program.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                                     "1024x768x24",   "-nolisten",  "tcp",      nullptr};
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      dup2(out, 1);
      dup2(out, 2);
      execv(program.c_str(), const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    ::close(fds[1]);
    if (out >= 0) ::close(out);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&readable, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XvfbServer() { End(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& Display() const { return display_; }  // empty when it did not start
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

std::string ProgramInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The X server goes away with Write to CD's dialog waiting, or during the conversion: Qt's X11
// platform plugin ends the process through exit(), past the command's own clean-up, and the
// copies are removed all the same; the user's file beside them stays.
TEST(TerminationChildTest, ALostDisplayEndsTheProcessAndRemovesTheCopies) {
  if (const char* root = std::getenv(kCopiesChildVariable)) {
    RunCopiesChild(root, CopiesMomentOfChild(), [marker = std::string(root) + "/waiting"] {
      std::ofstream(marker) << "waiting\n";
      // Events are handled until the broken connection ends the process; a guard, not a wait.
      QElapsedTimer guard;
      guard.start();
      while (guard.elapsed() < 60000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    return;
  }
  const std::string xvfb = ProgramInPath("Xvfb");
  if (xvfb.empty()) {
    // CI sets SONREST_REQUIRE_XVFB, so this test never drops out of it unseen.
    if (std::getenv("SONREST_REQUIRE_XVFB"))
      FAIL() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    GTEST_SKIP() << "Xvfb is not installed";
  }
  for (const CopiesMoment moment : {CopiesMoment::kWriteCdWaits, CopiesMoment::kConverting}) {
    CopiesRun run(moment);
    XvfbServer server(xvfb, run.dir.File("xvfb.log"));
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    run.childVariables.push_back("DISPLAY=" + server.Display());
    run.childVariables.push_back("QT_QPA_PLATFORM=xcb");
    ChildProcess child("TerminationChildTest.ALostDisplayEndsTheProcessAndRemovesTheCopies",
                       run.childVariables, run.dir.File("child.log"));
    ASSERT_TRUE(child.Started());
    const bool waiting = child.WaitFor([&] { return std::filesystem::exists(run.dir.File("waiting")); }, 120);
    ASSERT_TRUE(waiting) << child.HowItEnded() << "\n" << child.Output();
    EXPECT_EQ(FolderListing(run.folder.path),
              (std::vector<std::string>{"eight (2).wav", "eight.wav", "low.wav"}));
    server.End();
    child.WaitFor([&] { return child.Ended(); }, 60);
    ASSERT_TRUE(child.Ended()) << child.Output();
    EXPECT_NE(child.Output().find("X11 connection broke"), std::string::npos) << child.HowItEnded() << "\n"
                                                                              << child.Output();
    EXPECT_TRUE(run.folder.AsBefore()) << testing::PrintToString(FolderListing(run.folder.path)) << "\n"
                                       << child.Output();
  }
}

}  // namespace
