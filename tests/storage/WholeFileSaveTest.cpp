#include "storage/WholeFileSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "storage/FileServices.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(SaveWholeFile, TheNewContentKeepsTheReplacedFilesPermissions) {
  TempDir dir;
  const std::string path = dir.File("shared.inf");
  WriteFileBytes(path, Bytes{1, 2, 3});
  chmod(path.c_str(), 0640);
  const Bytes content{4, 5};
  ASSERT_TRUE(SaveWholeFile(path, content.data(), content.size()));
  EXPECT_EQ(ReadFileBytes(path), content);
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST(SaveWholeFile, ANewFileGetsTheModeOfAnyNewlyCreatedFile) {
  TempDir dir;
  const mode_t mask = umask(027);
  const Bytes content{7};
  const bool saved = SaveWholeFile(dir.File("new.sqb"), content.data(), content.size());
  umask(mask);
  ASSERT_TRUE(saved);
  EXPECT_EQ(ModeOf(dir.File("new.sqb")), 0640u);
}

TEST(SaveWholeFile, AFolderThatCannotBeWrittenIsReported) {
  TempDir dir;
  plat::RecordingUserServices user;
  const std::string path = dir.File("missing/g.sqb");
  const Bytes content{7};
  EXPECT_FALSE(SaveWholeFile(path, content.data(), content.size()));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::FormatText(plat::LoadString(5869).c_str(), path.c_str(),
                                                      BesideStepText(BesideStep::kNoNewFile).c_str()));
}

// Every way a save fails says one message: the file not saved, why, and that the earlier file
// of that name is kept (or that none was made). The folder is left as it was.
TEST(SaveWholeFile, AFailedSaveSaysWhichFileWhyAndThatTheEarlierFileIsKept) {
  TempDir dir;
  const Bytes earlier{1, 2, 3};
  const Bytes content(5000, 7);
  struct Case {
    const char* what;
    const char* name;
    bool earlier;        // a file stands under the name before the save
    bool folder;         // a folder stands under the name: the finished file cannot take it
    std::uint64_t limit; // the file-size limit while the save runs; 0 for none
    unsigned id;
    std::string why;
  };
  const Case cases[] = {
      {"short write over an earlier file", "a.inf", true, false, 1000, 5868, plat::LoadString(5872)},
      {"short write of a new file", "b.inf", false, false, 1000, 5869, plat::LoadString(5872)},
      {"a folder under the name", "c.inf", false, true, 0, 5869, BesideStepText(BesideStep::kNameNotTaken)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File(c.name);
    if (c.earlier) WriteFileBytes(path, earlier);
    if (c.folder) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    const auto listing = testing_support::FolderListing(dir.Path());
    plat::RecordingUserServices user;
    bool saved;
    {
      std::optional<testing_support::FileSizeLimit> limit;
      if (c.limit) limit.emplace(c.limit);
      saved = SaveWholeFile(path, content.data(), content.size());
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, plat::FormatText(plat::LoadString(c.id).c_str(), path.c_str(), c.why.c_str()));
    EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);
    if (c.earlier) {
      EXPECT_EQ(ReadFileBytes(path), earlier);
    }
  }
}

// A file saved whole inside a command that watches its own writes (the info file a command
// marks on the way) says its own failure once; the command's watch sees nothing of it, so
// that the command neither says it again nor charges it to its own output, and still notes
// a failed write of its own afterwards.
TEST(SaveWholeFile, ASaveInsideACommandsWatchIsSaidOnceAndNotChargedToTheCommand) {
  TempDir dir;
  const std::string path = dir.File("result.inf");
  WriteFileBytes(path, Bytes{1, 2, 3});
  const Bytes content(5000, 7);
  plat::RecordingUserServices user;
  testing_support::FileSizeLimit limit(1000);
  plat::WriteFailureWatch command;
  EXPECT_FALSE(SaveWholeFile(path, content.data(), content.size()));
  EXPECT_FALSE(command.Failed());
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            plat::FormatText(plat::LoadString(5868).c_str(), path.c_str(), plat::LoadString(5872).c_str()));
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));

  plat::OpenRecord record;
  const plat::FileHandle output = plat::OpenFile(dir.File("output.wav"), record, OF_CREATE | OF_WRITE);
  ASSERT_NE(output, plat::kNoHandle);
  EXPECT_LT(plat::WriteHandle(output, content.data(), static_cast<std::int64_t>(content.size())),
            static_cast<std::int64_t>(content.size()));
  plat::CloseHandle(output);
  EXPECT_EQ(command.Error(), EFBIG);
  EXPECT_EQ(user.Messages().size(), 1u);
}
