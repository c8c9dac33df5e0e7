// The group commands and the automatic group, with fake sound windows and the program's
// own file dialogs answered by the test.

#include <sys/stat.h>
#include <unistd.h>

#include <QMdiSubWindow>
#include <QTimer>
#include <array>
#include <filesystem>

#include "analysis/FindPatternManager.h"
#include "platform/SettingsDir.h"
#include "platform/StringTable.h"
#include "restore/ClickParams.h"
#include "shell/common/CommandIds.h"
#include "shell/common/OpenFileList.h"
#include "shell/dialogs/SetupDlg.h"
#include "storage/GroupFile.h"
#include "storage/SetupFile.h"
#include "tests/shell/FakeSoundWindow.h"
#include "ui/FileDialog.h"

namespace shell_test {
namespace {

class FrameGroupTest : public FrameFixture {};

// Saves two wave windows and one binary window as a group through Save As, clears everything with
// New, then opens the group again and checks that the windows, the group name and the source role
// all come back from the file.
TEST_F(FrameGroupTest, SaveNewAndOpenRoundTrip) {
  FakeSoundWindow* a = Open(File("a.wav"));
  Open(File("b.wav"));
  // The true argument opens a binary window, which the factory records with the "B:" prefix
  // checked at the end of this test.
  Open(File("a.det"), true);
  // Asserted before saving, so the later check that a.wav is the source after reopening tests what
  // the group file stored.
  ASSERT_TRUE(a->IsSource());
  const std::string group = dir.File("session.sqb");

  // Queued before the command because the program's own file dialog appears inside OnCommand and
  // must find its answer already waiting.
  AnswerFileDialog(dir.Path(), "session.sqb");
  frame->OnCommand(cmd::kGroupSaveAs);
  // FileSize gives -1 for a missing file, so a size above zero means the group was actually
  // written.
  ASSERT_GT(testing_support::FileSize(group), 0);
  EXPECT_TRUE(frame->IsGroupNamed());
  EXPECT_EQ(frame->GroupName(), group);
  EXPECT_EQ(frame->windowTitle().toStdString(), "RuboPro 32 - " + group);

  user.ScriptAnswers({plat::IDNO});  // do not save changes
  frame->OnCommand(cmd::kGroupNew);
  // Pump runs pending events, so the windows that New closed have gone before they are counted.
  Pump();
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
  EXPECT_FALSE(frame->IsGroupNamed());
  EXPECT_EQ(frame->GroupName(), "NoName.sqb");
  EXPECT_EQ(frame->WorkingWaveName(), "RADOV.WAV");

  // Emptied so that made lists only the windows the group's reading creates, in the order they
  // were created.
  factory.made.clear();
  AnswerFileDialog(dir.Path(), "session.sqb");
  frame->OnCommand(cmd::kGroupOpen);
  EXPECT_EQ(frame->WaveWindowCount(), 2);
  EXPECT_EQ(frame->BinaryWindowCount(), 1);
  EXPECT_TRUE(frame->IsGroupNamed());
  EXPECT_EQ(frame->GroupName(), group);
  ISoundWindow* source = frame->GetSourceWindow();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetPathName(), dir.File("a.wav"));
  // Wave records open before binary ones.
  ASSERT_EQ(factory.made.size(), 3u);
  // With the two wave records first, the third window made is the binary one, named by its full
  // path.
  EXPECT_EQ(factory.made[2], "B:" + dir.File("a.det"));
}

// A name without the group extension is refused: nothing is written, exactly one message is shown,
// and the frame keeps no group name.
TEST_F(FrameGroupTest, SaveAsRefusesANameThatIsNotAGroup) {
  Open(File("a.wav"));
  const std::string wrong = dir.File("session.wav");
  AnswerFileDialog(dir.Path(), "session.wav");
  frame->OnCommand(cmd::kGroupSaveAs);
  EXPECT_EQ(testing_support::FileSize(wrong), -1);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "The file must have the SQB extension.");
  EXPECT_FALSE(frame->IsGroupNamed());
}

// Cancel at the save question ends New before any window closes.
TEST_F(FrameGroupTest, NewWithCancelChangesNothing) {
  Open(File("a.wav"));
  user.ScriptAnswers({plat::IDCANCEL});
  frame->OnCommand(cmd::kGroupNew);
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
}

TEST_F(FrameGroupTest, NewStopsWhenAWindowKeepsItsChanges) {
  // The factory's script applies to the windows made after this line; with queryClose set to 1,
  // the test expects New to stop while the window is still open.
  factory.script.queryClose = 1;
  Open(File("a.wav"));
  user.ScriptAnswers({plat::IDNO});
  frame->OnCommand(cmd::kGroupNew);
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
}

// Minimises a and makes c active before writing the group. When the group is read back, a's window
// must be made first and c must be the active window again.
TEST_F(FrameGroupTest, MinimisedWindowsOpenFirstAndTheActiveOneComesBack) {
  FakeSoundWindow* a = Open(File("a.wav"));
  Open(File("b.wav"));
  FakeSoundWindow* c = Open(File("c.wav"));
  a->showMinimized();
  frame->ActivateWindow(c);
  const std::string group = dir.File("g.sqb");
  // Written directly, without a dialog; ReadGroupFile below reads it the same way.
  ASSERT_TRUE(frame->WriteGroupFile(group));
  user.ScriptAnswers({plat::IDNO});
  frame->OnCommand(cmd::kGroupNew);
  Pump();
  factory.made.clear();
  ASSERT_TRUE(frame->ReadGroupFile(group));
  ASSERT_EQ(factory.made.size(), 3u);
  EXPECT_EQ(factory.made[0], "W:" + dir.File("a.wav"));
  ASSERT_NE(frame->ActiveSoundWindow(), nullptr);
  EXPECT_EQ(frame->ActiveSoundWindow()->GetPathName(), dir.File("c.wav"));
}

// The automatic group written by AutoSaveGroup is read again by a new frame's Initialize on the
// same settings folder, with no command given.
TEST_F(FrameGroupTest, AutomaticGroupComesBackAtStart) {
  Open(File("a.wav"));
  Open(File("x.det"), true);
  frame->AutoSaveGroup();
  ASSERT_GT(testing_support::FileSize(frame->AutoGroupPath()), 0);
  // The old frame and its windows are removed and their deletions pumped before the new frame is
  // built, so only the windows from the automatic group can exist.
  frame.reset();
  Pump();
  factory.made.clear();
  frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
  frame->Initialize();
  EXPECT_EQ(frame->WaveWindowCount(), 1);
  EXPECT_EQ(frame->BinaryWindowCount(), 1);
  // Exactly two windows made shows that Initialize opened nothing beyond the group's records.
  EXPECT_EQ(factory.made.size(), 2u);
}

TEST_F(FrameGroupTest, AutoSaveWritesNothingWhileAutosaveIsOff) {
  Open(File("a.wav"));
  // With autosave at 0, AutoSaveGroup must not create the automatic group file at all, which is
  // what the -1 size checks.
  frame->Settings().autosave = 0;
  frame->AutoSaveGroup();
  EXPECT_EQ(testing_support::FileSize(frame->AutoGroupPath()), -1);
}

TEST_F(FrameGroupTest, ADamagedGroupIsRefusedAndChangesNothing) {
  Open(File("a.wav"));
  const std::string group = dir.File("bad.sqb");
  // One hundred pattern bytes do not form a valid group, so reading must fail before any window is
  // closed or opened.
  testing_support::WriteFileBytes(group, testing_support::Pattern(100));
  EXPECT_FALSE(frame->ReadGroupFile(group));
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
  ASSERT_EQ(user.Messages().size(), 1u);
  // The message is string 5002's text, a newline, then the path and the reason, so the user can
  // tell which file was refused.
  EXPECT_EQ(user.Messages()[0].text,
            plat::LoadString(5002) + "\n" + group + ": its settings record is damaged or of an unknown version");
}


// Across a restart (the automatic group read by a new frame) and for a group written before
// another one, reading a group activates the window its own record names.
TEST_F(FrameGroupTest, EachGroupBringsBackItsOwnActiveWindow) {
  FakeSoundWindow* a = Open(File("a.wav"));
  FakeSoundWindow* b = Open(File("b.wav"));
  Open(File("x.det"), true);
  // a is active when first.sqb is written and b is active when the automatic group is written, so
  // each file records a different active window.
  frame->ActivateWindow(a);
  const std::string first = dir.File("first.sqb");
  ASSERT_TRUE(frame->WriteGroupFile(first));
  frame->ActivateWindow(b);
  frame->AutoSaveGroup();

  frame.reset();
  Pump();
  frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
  // Initialize reads the automatic group, whose record names b.
  frame->Initialize();
  ASSERT_EQ(frame->CollectSoundWindows().size(), 3u);
  ASSERT_NE(frame->ActiveSoundWindow(), nullptr);
  EXPECT_EQ(frame->ActiveSoundWindow()->GetPathName(), dir.File("b.wav"));

  AnswerFileDialog(dir.Path(), "first.sqb");
  frame->OnCommand(cmd::kGroupOpen);
  // Still three windows: opening a group replaces the open windows instead of adding to them.
  ASSERT_EQ(frame->CollectSoundWindows().size(), 3u);
  ASSERT_NE(frame->ActiveSoundWindow(), nullptr);
  EXPECT_EQ(frame->ActiveSoundWindow()->GetPathName(), dir.File("a.wav"));
}

// The process's current folder, put back when the test ends.
class CurrentFolderGuard {
 public:
  // Saves the current folder on construction; the destructor changes back and reports a failure as
  // a test error. Copying is deleted so that only one object restores the folder.
  CurrentFolderGuard() : saved_(CurrentDirectory()) {}
  ~CurrentFolderGuard() { EXPECT_EQ(chdir(saved_.c_str()), 0); }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  std::string saved_;
};

// Find Pattern's choices, put back when the test ends.
class FindPatternGuard {
 public:
  // GetFindPatternState returns state that the destructor assigns to, so the test's changes to it
  // are undone when the guard goes out of scope.
  FindPatternGuard() : saved_(GetFindPatternState()) {}
  ~FindPatternGuard() { GetFindPatternState() = saved_; }
  FindPatternGuard(const FindPatternGuard&) = delete;
  FindPatternGuard& operator=(const FindPatternGuard&) = delete;

 private:
  FindPatternState saved_;
};

// A group file and the setup file ("Save setup") both take the active window, Find
// Pattern's choices and the current folder as they are when written, not as the last
// group left them.
TEST_F(FrameGroupTest, GroupAndSetupFileTakeTheProgramAsItIsNow) {
  // Both guards are declared first so they are destroyed last, after everything else in the test,
  // and undo its chdir calls and Find Pattern changes.
  CurrentFolderGuard folder;
  FindPatternGuard findPattern;
  ASSERT_EQ(mkdir(dir.File("one").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("two").c_str(), 0755), 0);
  // canonical resolves any links in the temporary path; the folder stored in the group is compared
  // with these strings and has to match the form the process itself reports.
  const std::string one = std::filesystem::canonical(dir.File("one")).string();
  const std::string two = std::filesystem::canonical(dir.File("two")).string();
  FakeSoundWindow* a = Open(File("a.wav"));
  FakeSoundWindow* b = Open(File("b.wav"));

  frame->ActivateWindow(a);
  GetFindPatternState().shape = 1;
  ASSERT_EQ(chdir(one.c_str()), 0);
  const std::string group = dir.File("g.sqb");
  ASSERT_TRUE(frame->WriteGroupFile(group));
  CGroupFile written;
  ASSERT_TRUE(written.Read(group));
  EXPECT_EQ(written.setup.activeWindowPath, dir.File("a.wav"));
  // Setting shape to 1 shows up as the first of the four stored Find Pattern values.
  EXPECT_EQ(written.setup.findPatternSettings[0], 1);
  EXPECT_EQ(written.setup.currentDirectory, one);
  EXPECT_EQ(written.setup.currentDrive, 0);

  frame->ActivateWindow(b);
  GetFindPatternState().shape = 4;
  GetFindPatternState().selection = 3;
  ASSERT_EQ(chdir(two.c_str()), 0);
  // The handler ignores other dialogs by returning false. For the setup dialog it presses Save
  // setup and returns true to mark the dialog as handled.
  WhenModalShows([](QWidget* dialog) {
    auto* setup = dynamic_cast<CSetupDlg*>(dialog);
    if (!setup) return false;
    setup->OnCommand(CSetupDlg::kSaveSetup);
    return true;
  });
  frame->OnCommand(cmd::kSetup);
  // The setup file is read from the settings folder that the frame was built with.
  const testing_support::Bytes stored = testing_support::ReadFileBytes(SetupFilePath(dir.File("settings")));
  CSetupRecord record;
  ASSERT_TRUE(record.Decode(stored.data(), stored.size()));
  EXPECT_EQ(record.activeWindowPath, dir.File("b.wav"));
  // The first and last entries follow the shape of 4 and selection of 3 set above.
  EXPECT_EQ(record.findPatternSettings, (std::array<std::int32_t, 4>{4, 2, 2, 3}));
  EXPECT_EQ(record.currentDirectory, two);
}

// The DeClick and ReTouch parameters at offset 536: zeros until the first wave window, then
// the defaults, unless a usable record was loaded before; a group written before they
// were set (zeros there) leaves the defaults in force.
TEST_F(FrameGroupTest, TheFirstWaveWindowGivesTheClickParametersTheirDefaults) {
  // Reads a group back and returns its raw click-parameter bytes, so they can be compared as byte
  // blocks.
  const auto clickBlock = [&](const std::string& group) {
    CGroupFile read;
    EXPECT_TRUE(read.Read(group));
    return read.setup.clickParams;
  };
  // Turns parameters into the stored byte form, so the default and custom values can be compared
  // with what a file holds.
  const auto encoded = [](const CClickParams& params) {
    std::array<std::uint8_t, SetupSettings::kClickParamsSize> block{};
    params.EncodeInto(block);
    return block;
  };
  const std::array<std::uint8_t, SetupSettings::kClickParamsSize> zeros{};
  const std::string group = dir.File("g.sqb");

  // With only a binary window open, the block written must still be all zeros.
  Open(File("a.det"), true);
  ASSERT_TRUE(frame->WriteGroupFile(group));
  EXPECT_EQ(clickBlock(group), zeros);
  // The first wave window puts the defaults in place, so the next write stores the encoded form of
  // a default-constructed CClickParams.
  Open(File("a.wav"));
  ASSERT_TRUE(frame->WriteGroupFile(group));
  EXPECT_EQ(clickBlock(group), encoded(CClickParams{}));

  // A group of an older run with zeros there, read at start: the defaults stay.
  CGroupFile old;
  ASSERT_TRUE(old.Read(group));
  old.setup.clickParams = zeros;
  // The folder is made before the automatic group is written into it by hand rather than by
  // AutoSaveGroup.
  plat::EnsureDirectory(dir.File("settings"));
  ASSERT_TRUE(old.Write(frame->AutoGroupPath()));
  frame.reset();
  Pump();
  frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
  frame->Initialize();
  ASSERT_EQ(frame->WaveWindowCount(), 1);
  // The zeros read at start did not replace the defaults that the wave window set.
  EXPECT_EQ(frame->Settings().clickParams, encoded(CClickParams{}));

  // A usable record loaded before the first wave window is kept.
  CClickParams mine;
  // Values different from the defaults, so that keeping them can be told apart from resetting
  // them.
  mine.m_fThreshold = 7.0f;
  mine.m_nMaxAlarm = 20;
  old.setup.clickParams = encoded(mine);
  ASSERT_TRUE(old.Write(frame->AutoGroupPath()));
  frame.reset();
  Pump();
  frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
  frame->Initialize();
  ASSERT_EQ(frame->WaveWindowCount(), 1);
  EXPECT_EQ(frame->Settings().clickParams, encoded(mine));
}

}  // namespace
}  // namespace shell_test
