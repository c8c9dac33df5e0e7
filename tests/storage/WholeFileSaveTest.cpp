#include "storage/WholeFileSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/UserServices.h"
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
  EXPECT_EQ(user.Messages()[0].text, "Error occured while writing the file " + path + ".");
}
