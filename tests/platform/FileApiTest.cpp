#include "platform/FileApi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

TEST(FileApi, CreateTruncatesAndReadOnlyOpenOfAMissingFileFails) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  WriteFileBytes(path, Bytes(10, 7));
  plat::OpenRecord rec;
  plat::FileHandle h = plat::OpenFile(path, rec, OF_CREATE | OF_READWRITE);
  ASSERT_NE(h, plat::kNoHandle);
  EXPECT_EQ(plat::HandleSize(h), 0);
  EXPECT_EQ(plat::WriteHandle(h, "xyz", 3), 3);
  EXPECT_TRUE(plat::CloseHandle(h));
  EXPECT_EQ(ReadFileBytes(path), (Bytes{'x', 'y', 'z'}));

  plat::OpenRecord missing;
  EXPECT_EQ(plat::OpenFile(dir.File("none"), missing, OF_READ), plat::kNoHandle);
  EXPECT_NE(missing.error, 0);
}

TEST(FileApi, ExistAndDeleteAnswerWithoutAHandle) {
  TempDir dir;
  const std::string path = dir.File("b.bin");
  plat::OpenRecord rec;
  EXPECT_EQ(plat::OpenFile(path, rec, OF_EXIST), plat::kNoHandle);
  WriteFileBytes(path, Bytes(1, 0));
  EXPECT_GT(plat::OpenFile(path, rec, OF_EXIST), 0);
  EXPECT_GT(plat::OpenFile(path, rec, OF_DELETE), 0);
  EXPECT_FALSE(plat::PathExists(path));
  EXPECT_EQ(plat::OpenFile(dir.Path(), rec, OF_EXIST), plat::kNoHandle);  // a folder is no file
}

TEST(FileApi, ReopenFindsTheFileAfterTheCurrentDirectoryChanged) {
  TempDir dir;
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  WriteFileBytes("rel.bin", Bytes{1, 2});
  plat::OpenRecord rec;
  plat::FileHandle h = plat::OpenFile("rel.bin", rec, OF_READ);
  ASSERT_NE(h, plat::kNoHandle);
  plat::CloseHandle(h);
  ASSERT_EQ(chdir("/"), 0);
  h = plat::OpenFile("rel.bin", rec, OF_READ | OF_REOPEN);
  EXPECT_NE(h, plat::kNoHandle);
  plat::CloseHandle(h);
  ASSERT_EQ(chdir(old), 0);
}

TEST(FileApi, TemporaryFilesAreCreatedExclusivelyAndNeverTruncateAnother) {
  TempDir dir;
  // Another instance already owns the name the counter would give next.
  WriteFileBytes(dir.File("rubo10.tmp"), Bytes{42});
  unsigned counter = 0x10;
  const std::string path = plat::CreateUniqueTempFile(dir.Path(), "rubo", "tmp", counter);
  EXPECT_EQ(path, dir.File("rubo11.tmp"));
  EXPECT_EQ(counter, 0x12u);
  EXPECT_EQ(ReadFileBytes(dir.File("rubo10.tmp")), Bytes{42});
  const std::string next = plat::CreateUniqueTempFile(dir.Path(), "rubo", "wav", counter);
  EXPECT_EQ(next, dir.File("rubo12.wav"));
  EXPECT_EQ(counter, 0x13u);
}

TEST(FileApi, TemporaryFileInAMissingFolderFails) {
  unsigned counter = 1;
  EXPECT_EQ(plat::CreateUniqueTempFile("/nonexistent-folder-xyz", "rubo", "tmp", counter), "");
}

TEST(FileApi, TempDirectoryFollowsTmpdir) {
  const char* saved = getenv("TMPDIR");
  std::string keep = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(plat::TempDirectory(), "/var/tmp");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(plat::TempDirectory(), "/tmp");
  if (saved) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
}

TEST(FileApi, CreationTimeIsKnownForAnOpenHandle) {
  TempDir dir;
  plat::OpenRecord rec;
  plat::FileHandle h = plat::OpenFile(dir.File("c"), rec, OF_CREATE | OF_READWRITE);
  std::int64_t t = 0;
  EXPECT_TRUE(plat::HandleCreationTime(h, t));
  EXPECT_GT(t, 1500000000);  // after 2017
  plat::CloseHandle(h);
  EXPECT_FALSE(plat::HandleCreationTime(plat::kNoHandle, t));
}
