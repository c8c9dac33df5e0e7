/*
 * Tests loading and saving the setup file kept in a settings folder. Saving creates the folder,
 * asks before replacing an existing file, and on any failure leaves the earlier file byte for
 * byte, with nothing beside it and one message naming the file and the cause. Loading does nothing
 * when the file is absent. It refuses a damaged file with a reason, applies a shorter version-16
 * file, and never replaces the working names. RecordingUserServices captures the messages and
 * plays scripted answers to questions.
 */
#include "storage/SetupFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/FileServices.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::FileSize;
using testing_support::FileSizeLimit;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Differs from the defaults in the working names and a few other fields, so a round trip shows
// which fields come back.
SetupSettings Changed() {
  SetupSettings s;
  s.workWave = "/snd/mine.wav";
  s.workDet = "/snd/mine.det";
  s.undoBufferSize = 777;
  s.responseDelay = 123;
  s.colours[0] = 0x112233;
  return s;
}

// Counts the direct entries of the folder, so a test can prove that no temporary or partial file
// was left next to the setup file.
std::size_t EntriesIn(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

}  // namespace

TEST(SetupFile, LivesInTheSettingsFolder) {
  EXPECT_EQ(SetupFilePath("/a/b"), "/a/b/sonrest.stp");
}

TEST(SetupFile, WithoutAFileNothingChanges) {
  TempDir dir;
  plat::RecordingUserServices user;
  SetupSettings s;
  // A missing file is not an error to report: the load returns false, leaves the settings as they
  // were and shows nothing.
  EXPECT_FALSE(LoadSetupFile(s, dir.Path()));
  EXPECT_EQ(s, SetupSettings{});
  EXPECT_TRUE(user.Messages().empty());
}

TEST(SetupFile, SavedSettingsLoadBackButTheWorkingNamesStay) {
  TempDir dir;
  const std::string folder = dir.File("new/sub");  // made on the first save
  plat::RecordingUserServices user;
  ASSERT_TRUE(SaveSetupFile(Changed(), folder));
  EXPECT_TRUE(user.Messages().empty());
  // 3,618 bytes is the full current record, the size StoredSize gives for versions from 17 on.
  EXPECT_EQ(FileSize(SetupFilePath(folder)), 3618);
  EXPECT_EQ(EntriesIn(folder), 1u);

  SetupSettings s;
  ASSERT_TRUE(LoadSetupFile(s, folder));
  SetupSettings expected = Changed();
  // The load leaves the working names as the target settings already held them, here the defaults,
  // instead of the saved paths.
  expected.workWave = "RADOV.WAV";
  expected.workDet = "RADOV.DET";
  EXPECT_EQ(s, expected);
}

TEST(SetupFile, OverwritingAsksFirstAndNoKeepsTheOldFile) {
  TempDir dir;
  plat::RecordingUserServices user;
  ASSERT_TRUE(SaveSetupFile(SetupSettings{}, dir.Path()));
  const Bytes old = ReadFileBytes(SetupFilePath(dir.Path()));

  // Queues the reply the next question box will get; declining makes the save return false without
  // touching the file.
  user.ScriptAnswers({plat::IDNO});
  EXPECT_FALSE(SaveSetupFile(Changed(), dir.Path()));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Overwrite the current setup file?");
  // A yes/no question whose default button is the second one, "No".
  EXPECT_EQ(user.Messages()[0].style, plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
  EXPECT_EQ(ReadFileBytes(SetupFilePath(dir.Path())), old);

  user.ScriptAnswers({plat::IDYES});
  EXPECT_TRUE(SaveSetupFile(Changed(), dir.Path()));
  EXPECT_NE(ReadFileBytes(SetupFilePath(dir.Path())), old);
  // After an accepted overwrite only the setup file remains, so no backup or temporary copy is
  // kept.
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

// A save that stops short (the file-size limit standing for a full disk) keeps the earlier
// file byte for byte, leaves nothing beside it and says once which file and why.
TEST(SetupFile, AShortWriteKeepsTheOldFileWholeAndSaysWhichFileAndWhy) {
  TempDir dir;
  plat::RecordingUserServices user;
  ASSERT_TRUE(SaveSetupFile(SetupSettings{}, dir.Path()));
  const Bytes old = ReadFileBytes(SetupFilePath(dir.Path()));

  user.ScriptAnswers({plat::IDYES});
  bool saved;
  {
    // The limit lasts only for this block, so the new 3,618-byte write stops after 1,000 bytes
    // while the later reads run unlimited.
    FileSizeLimit limit(1000);
    saved = SaveSetupFile(Changed(), dir.Path());
  }
  EXPECT_FALSE(saved);
  ASSERT_EQ(user.Messages().size(), 2u);  // the question, then why nothing was saved
  // The text is string resource 5868 filled with the file's path and the reason held in resource
  // 5872.
  EXPECT_EQ(user.Messages()[1].text, plat::FormatText(plat::LoadString(5868).c_str(), SetupFilePath(dir.Path()).c_str(),
                                                      plat::LoadString(5872).c_str()));
  EXPECT_EQ(ReadFileBytes(SetupFilePath(dir.Path())), old);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);  // the partial new file is gone
}

TEST(SetupFile, AFolderThatCannotBeMadeIsReported) {
  TempDir dir;
  // A plain file named "file" makes any folder below it impossible to create.
  WriteFileBytes(dir.File("file"), Bytes{1});
  const std::string folder = dir.File("file/settings");
  plat::RecordingUserServices user;
  EXPECT_FALSE(SaveSetupFile(SetupSettings{}, folder));
  ASSERT_EQ(user.Messages().size(), 1u);
  // Resource 5869 filled with the path and the text for the step where no new file was made.
  EXPECT_EQ(user.Messages()[0].text, plat::FormatText(plat::LoadString(5869).c_str(), SetupFilePath(folder).c_str(),
                                                      BesideStepText(BesideStep::kNoNewFile).c_str()));
  // The failed save leaves the blocking file's one byte as it was.
  EXPECT_EQ(ReadFileBytes(dir.File("file")), Bytes{1});
}

TEST(SetupFile, ADamagedFileIsRefused) {
  TempDir dir;
  plat::RecordingUserServices user;
  const std::string path = SetupFilePath(dir.Path());
  // Lengths are checked before versions: a short file is reported by length, against 1,570 for
  // version 16 and 3,618 in the other short cases, and only a full-length file with version 0 is
  // reported by its version.
  const struct {
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {Bytes{32, 0, 1, 0}, "4 bytes: a setup file of its version holds 3618"},
      {Bytes(3618, 0), "version 0: Sonrest reads setup versions 1 to 32"},
      {Bytes{0xFF}, "1 bytes: a setup file of its version holds 3618"},
      {Bytes{}, "0 bytes: a setup file of its version holds 3618"},
      {Bytes{16, 0, 0, 0}, "4 bytes: a setup file of its version holds 1570"},
  };
  for (const auto& c : cases) {
    // Clears the messages of the previous case, so each case must raise exactly one.
    user.Clear();
    WriteFileBytes(path, c.bytes);
    SetupSettings s;
    EXPECT_FALSE(LoadSetupFile(s, dir.Path()));
    // A refused file changes no setting.
    EXPECT_EQ(s, SetupSettings{});
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, "Incorrect setup/group file. Please delete it!\n" + path + ": " + c.reason);
  }
}

TEST(SetupFile, AVersion16FileOfItsOwnLengthIsApplied) {
  TempDir dir;
  // A version-16 file is 1,570 bytes and ends before the fields added from version 17.
  Bytes bytes(1570, 0);
  bytes[0] = 16;
  // Byte 792 is the low byte of the 32-bit undo size, so 0x10 stores 16.
  bytes[792] = 0x10;  // undo buffer size 16
  WriteFileBytes(SetupFilePath(dir.Path()), bytes);
  plat::RecordingUserServices user;
  SetupSettings s;
  ASSERT_TRUE(LoadSetupFile(s, dir.Path()));
  EXPECT_EQ(s.undoBufferSize, 16);
  EXPECT_EQ(s.responseDelay, 400);  // a later field keeps its value
  EXPECT_TRUE(user.Messages().empty());
}
