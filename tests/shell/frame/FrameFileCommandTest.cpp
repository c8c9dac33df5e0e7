// The frame's File New and File Open with the program's own file dialogs answered by the
// test, and the check of a new file's name.

#include <sys/stat.h>

#include <QCoreApplication>
#include <filesystem>

#include "platform/StringTable.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/SoundWindowFactory.h"
#include "storage/FileServices.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileDialog.h"
#include "ui/MainToolBar.h"

namespace shell_test {
namespace {

class FrameFileCommandTest : public FrameFixture {};

TEST_F(FrameFileCommandTest, NewCreatesAnEmptySoundfileAndOpensIt) {
  const std::string path = dir.File("fresh.wav");
  AnswerFileDialog(dir.Path(), "fresh.wav");
  frame->OnCommand(cmd::kFileNew);
  EXPECT_FALSE(frame->NewCancelled());
  EXPECT_EQ(GetWaveFileFrames(path), 0);
  EXPECT_EQ(testing_support::FileSize(path), 44);
  ASSERT_EQ(factory.made.size(), 1u);
  EXPECT_EQ(factory.made[0], "W:" + path);
  EXPECT_EQ(frame->NewFileCount(), 2);
}

TEST_F(FrameFileCommandTest, NewAsksAgainForANameThatIsNotASoundfile) {
  AnswerFileDialog(dir.Path(), "fresh.raw");
  AnswerFileDialog(dir.Path(), "fresh.wav");
  frame->OnCommand(cmd::kFileNew);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5134));
  EXPECT_EQ(testing_support::FileSize(dir.File("fresh.raw")), -1);
  EXPECT_EQ(testing_support::FileSize(dir.File("fresh.wav")), 44);
}

TEST_F(FrameFileCommandTest, NewRefusedOrCancelledOpensNothing) {
  const std::string existing = dir.File("kept.wav");
  testing_support::WriteFileBytes(existing, testing_support::Pattern(100));
  AnswerFileDialog(dir.Path(), "kept.wav");
  user.ScriptAnswers({plat::IDNO});
  frame->OnCommand(cmd::kFileNew);
  EXPECT_TRUE(frame->NewCancelled());
  EXPECT_EQ(testing_support::FileSize(existing), 100);
  AnswerFileDialog(dir.Path(), "other.wav", false);
  frame->OnCommand(cmd::kFileNew);
  EXPECT_TRUE(frame->NewCancelled());
  EXPECT_TRUE(factory.made.empty());
}

TEST_F(FrameFileCommandTest, OpenChoosesTheWindowByKind) {
  File("a.wav");
  File("b.det");
  File("c.txt");
  AnswerFileDialog(dir.Path(), "\"a.wav\" \"b.det\" \"c.txt\"");
  frame->OnCommand(cmd::kFileOpen);
  EXPECT_EQ(factory.made, (std::vector<std::string>{"W:" + dir.File("a.wav"), "B:" + dir.File("b.det"),
                                                    "W:" + dir.File("c.txt")}));
}

TEST_F(FrameFileCommandTest, OutputNameProblems) {
  // A soundtree "SESSIO" with a registered root beside it.
  File("SESSIO.SFM");
  File("SESSIO00.INF");
  struct Case {
    const char* name;
    int ignore;
    int problems;
  };
  const Case cases[] = {
      {"plain.wav", 0, 0},
      {"PLAIN.WAV", 0, 0},
      {"plain.raw", 0, CMainMDIFrame::kOutputNotWav},
      {"plain.raw", CMainMDIFrame::kOutputNotWav, 0},
      {"SESSIO00.WAV", 0, CMainMDIFrame::kOutputRegistered | CMainMDIFrame::kOutputLooksLikeNode},
      {"SESSIO07.WAV", 0, CMainMDIFrame::kOutputLooksLikeNode},
      {"SESSIOxy.WAV", 0, 0},
      {"OTHERS07.WAV", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame->CheckOutputName(dir.File(c.name), false, c.ignore), c.problems) << c.name;
  }
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_NE(frame->CheckOutputName(dir.File("SESSIO00.WAV"), true, 0), 0);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5219));
}

TEST_F(FrameFileCommandTest, ToolBarButtonsFollowTheFramesCommands) {
  CMainToolBar* bar = frame->ToolBar();
  ASSERT_NE(bar, nullptr);
  frame->RefreshCommandStates();
  for (const CMainToolBar::ButtonSpec& button : CMainToolBar::Buttons()) {
    if (button.command == 0) continue;
    EXPECT_EQ(bar->IsButtonClickable(button.id), frame->IsCommandEnabled(button.command)) << button.id;
  }
  // Without a sound window, play has no handler: its button neither runs nor is clickable.
  EXPECT_FALSE(bar->IsButtonClickable(CMainToolBar::kPlay));
  EXPECT_TRUE(bar->IsButtonClickable(CMainToolBar::kOpenFile));
}

// File > Open with the program's own windows.
class FileOpenTest : public ::testing::Test {
 protected:
  FileOpenTest() {
    ui_test::EnsureApp();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
  }
  ~FileOpenTest() override {
    frame.reset();
    FrameFixture::Pump();
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

// File > Open never waits on a named pipe, whether it is the file chosen (a soundfile or a
// detection file) or the info file beside the soundfile chosen: the pipe is refused at once
// with the open message naming it. A file refused so gets no window; a soundfile whose info
// file is refused opens without it.
TEST_F(FileOpenTest, ANamedPipeIsRefusedAtOnce) {
  struct Case {
    const char* chosen;
    const char* pipe;
    bool opens;
  };
  const Case cases[] = {{"x.wav", "x.wav", false}, {"x.DET", "x.DET", false}, {"x.wav", "x.INF", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " with " + c.pipe + " a named pipe");
    for (const char* name : {"x.wav", "x.DET", "x.INF"}) std::filesystem::remove(dir.File(name));
    if (c.opens) {
      testing_support::WriteFileBytes(
          dir.File("x.wav"),
          testing_support::WavBuilder().Format(1, 16, 44100).Data(testing_support::Bytes(8000, 0)).Build());
    }
    const std::string pipe = dir.File(c.pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    testing_support::PipeWaitGuard guard(pipe);
    user.Clear();
    AnswerFileDialog(dir.Path(), c.chosen);
    frame->OnCommand(cmd::kFileOpen);
    EXPECT_FALSE(guard.Waited());
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + pipe + ".");
    const std::vector<ISoundWindow*> windows = frame->CollectSoundWindows();
    if (c.opens) {
      ASSERT_EQ(windows.size(), 1u);
      EXPECT_EQ(windows[0]->GetPathName(), dir.File("x.wav"));
      EXPECT_EQ(windows[0]->GetLength(), 4000);
    } else {
      EXPECT_TRUE(windows.empty());
    }
    for (ISoundWindow* window : windows) window->SubWindow()->close();
    QCoreApplication::processEvents();
  }
}

}  // namespace
}  // namespace shell_test
