// The group commands and the automatic group, with fake sound windows and the program's
// own file dialogs answered by the test.

#include <QMdiSubWindow>
#include <QTimer>

#include "platform/StringTable.h"
#include "shell/CommandIds.h"
#include "storage/GroupFile.h"
#include "tests/shell/FakeSoundWindow.h"
#include "ui/FileDialog.h"

namespace shell_test {
namespace {

class FrameGroupTest : public FrameFixture {};

// After a round trip through the group file, the same files come back in the same roles: a.wav was
// source when saved and is source again.
TEST_F(FrameGroupTest, SaveNewAndOpenRoundTrip) {
  FakeSoundWindow* a = Open(File("a.wav"));
  Open(File("b.wav"));
  Open(File("a.det"), true);
  ASSERT_TRUE(a->IsSource());
  const std::string group = dir.File("session.sqb");

  // The answer is queued before the command because the command runs the file dialog modally and
  // returns only after it closes.
  AnswerFileDialog(dir.Path(), "session.sqb");
  frame->OnCommand(cmd::kGroupSaveAs);
  ASSERT_GT(testing_support::FileSize(group), 0);
  EXPECT_TRUE(frame->IsGroupNamed());
  EXPECT_EQ(frame->GroupName(), group);
  EXPECT_EQ(frame->windowTitle().toStdString(), "RuboPro 32 - " + group);

  user.ScriptAnswers({plat::IDNO});  // do not save changes
  frame->OnCommand(cmd::kGroupNew);
  // Windows closed by New are deleted later, so events are pumped before counting.
  Pump();
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
  EXPECT_FALSE(frame->IsGroupNamed());
  EXPECT_EQ(frame->GroupName(), "NoName.sqb");
  EXPECT_EQ(frame->WorkingWaveName(), "RADOV.WAV");

  // Cleared so made lists only the windows that the group opens.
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
  EXPECT_EQ(factory.made[2], "B:" + dir.File("a.det"));
}

// A name without the group extension writes nothing, shows one message and leaves the group
// unnamed.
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

TEST_F(FrameGroupTest, NewWithCancelChangesNothing) {
  Open(File("a.wav"));
  user.ScriptAnswers({plat::IDCANCEL});
  frame->OnCommand(cmd::kGroupNew);
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
}

// A queryClose answer of 1 keeps the window open, so New stops and leaves the window in place.
TEST_F(FrameGroupTest, NewStopsWhenAWindowKeepsItsChanges) {
  factory.script.queryClose = 1;
  Open(File("a.wav"));
  user.ScriptAnswers({plat::IDNO});
  frame->OnCommand(cmd::kGroupNew);
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
}

// The group is written and read directly, without dialogs. The minimised window is opened first,
// and the window that was active is active again afterwards.
TEST_F(FrameGroupTest, MinimisedWindowsOpenFirstAndTheActiveOneComesBack) {
  FakeSoundWindow* a = Open(File("a.wav"));
  Open(File("b.wav"));
  FakeSoundWindow* c = Open(File("c.wav"));
  a->showMinimized();
  frame->ActivateWindow(c);
  const std::string group = dir.File("g.sqb");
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

TEST_F(FrameGroupTest, AutomaticGroupComesBackAtStart) {
  Open(File("a.wav"));
  Open(File("x.det"), true);
  frame->AutoSaveGroup();
  ASSERT_GT(testing_support::FileSize(frame->AutoGroupPath()), 0);
  // The first frame is destroyed and events are pumped before a second frame is built on the same
  // settings folder and factory, so Initialize finds the automatic group.
  frame.reset();
  Pump();
  factory.made.clear();
  frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
  frame->Initialize();
  EXPECT_EQ(frame->WaveWindowCount(), 1);
  EXPECT_EQ(frame->BinaryWindowCount(), 1);
  EXPECT_EQ(factory.made.size(), 2u);
}

// With autosave at 0 no automatic group file is created at all.
TEST_F(FrameGroupTest, AutoSaveWritesNothingWhileAutosaveIsOff) {
  Open(File("a.wav"));
  frame->Settings().autosave = 0;
  frame->AutoSaveGroup();
  EXPECT_EQ(testing_support::FileSize(frame->AutoGroupPath()), -1);
}

// 100 bytes of pattern data are not a valid group: the read fails, the open window stays, and one
// message joins string 5002 with the path and the reason.
TEST_F(FrameGroupTest, ADamagedGroupIsRefusedAndChangesNothing) {
  Open(File("a.wav"));
  const std::string group = dir.File("bad.sqb");
  testing_support::WriteFileBytes(group, testing_support::Pattern(100));
  EXPECT_FALSE(frame->ReadGroupFile(group));
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            plat::LoadString(5002) + "\n" + group + ": its settings record is damaged or of an unknown version");
}

}  // namespace
}  // namespace shell_test
