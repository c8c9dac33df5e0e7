#include "platform/FileApi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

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

// In a folder others can write to, a file this process created can be unlinked and a link
// planted in its place between its creation and the next open by name: no open, mode
// change or reopen goes through such a link, and the file it points to stays as it was.
TEST(FileApi, AnOwnFileIsNeverReachedThroughALinkPutInItsPlace) {
  TempDir dir, outside;
  const std::string kept = outside.File("kept.wav");
  WriteFileBytes(kept, Bytes{1, 2, 3});
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  unsigned counter = 0;
  const std::string own = plat::CreateUniqueTempFile(dir.Path(), "t", "wav", counter);
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(plat::IsRegularFile(own));
  EXPECT_TRUE(plat::SetFileMode(own, 0604));
  EXPECT_EQ(testing_support::FileMode(own), 0604u);
  // Opened for writing and closed, as the file classes do between accesses.
  plat::OpenRecord record;
  plat::FileHandle h = plat::OpenFile(own, record, OF_CREATE | OF_READWRITE);
  ASSERT_NE(h, plat::kNoHandle);
  plat::CloseHandle(h);
  for (const std::string& planted : {kept, outside.File("missing.wav")}) {
    SCOPED_TRACE(planted);
    ASSERT_EQ(unlink(own.c_str()), 0);
    ASSERT_EQ(symlink(planted.c_str(), own.c_str()), 0);
    for (unsigned style : {OF_CREATE | OF_READWRITE, unsigned{OF_READWRITE}, OF_READWRITE | OF_REOPEN}) {
      plat::OpenRecord again = record;
      EXPECT_EQ(plat::OpenFile(own, again, style), plat::kNoHandle) << style;
      EXPECT_EQ(again.error, ELOOP) << style;
    }
    EXPECT_FALSE(plat::IsRegularFile(own));
    EXPECT_FALSE(plat::SetFileMode(own, 0666));
  }
  EXPECT_EQ(ReadFileBytes(kept), (Bytes{1, 2, 3}));
  EXPECT_EQ(testing_support::FileMode(kept), 0640u);
  EXPECT_FALSE(std::filesystem::exists(outside.File("missing.wav")));
  // Anyone else's name is opened as before, through a link too.
  const std::string link = dir.File("mine.wav");
  ASSERT_EQ(symlink(kept.c_str(), link.c_str()), 0);
  plat::OpenRecord other;
  h = plat::OpenFile(link, other, OF_READ);
  EXPECT_NE(h, plat::kNoHandle);
  plat::CloseHandle(h);
  // Neither a folder nor a link is a regular file.
  EXPECT_FALSE(plat::IsRegularFile(dir.Path()));
  EXPECT_FALSE(plat::IsRegularFile(link));
  EXPECT_TRUE(plat::IsRegularFile(kept));
}

// A new file under a chosen name is made only where nothing stands: a file, a folder or a
// link (to a file or to nothing) under the name refuses it with EEXIST and is left as it
// was, the file a link points to included. The file made is the process's own, so a link
// put in its place later is not followed.
TEST(FileApi, ANewFileIsCreatedOnlyWhereNothingStandsUnderItsName) {
  for (const testing_support::Planted kind : testing_support::kEveryPlantedOrFolder) {
    SCOPED_TRACE(testing_support::PlantedText(kind));
    TempDir dir;
    const testing_support::PlantedFiles planted(kind, dir.Path(), {"taken.wav"});
    int error = 0;
    EXPECT_FALSE(plat::CreateNewFile(dir.File("taken.wav"), error));
    EXPECT_EQ(error, EEXIST);
    planted.ExpectUntouched();
  }

  TempDir dir, outside;
  const std::string made = dir.File("new.wav");
  int error = -1;
  ASSERT_TRUE(plat::CreateNewFile(made, error));
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(plat::IsRegularFile(made));
  EXPECT_TRUE(ReadFileBytes(made).empty());
  EXPECT_EQ(testing_support::FileMode(made), plat::NewFileMode(dir.File("other.wav")));
  EXPECT_FALSE(plat::CreateNewFile(made, error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_FALSE(plat::CreateNewFile(dir.File("missing/new.wav"), error));
  EXPECT_EQ(error, ENOENT);

  const std::string kept = outside.File("kept.wav");
  WriteFileBytes(kept, Bytes{1, 2, 3});
  ASSERT_EQ(unlink(made.c_str()), 0);
  ASSERT_EQ(symlink(kept.c_str(), made.c_str()), 0);
  plat::OpenRecord record;
  EXPECT_EQ(plat::OpenFile(made, record, OF_CREATE | OF_READWRITE), plat::kNoHandle);
  EXPECT_EQ(record.error, ELOOP);
  EXPECT_EQ(ReadFileBytes(kept), (Bytes{1, 2, 3}));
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

namespace {

// One run of the file layer's operations in a folder, with every answer noted, so that a
// memory folder can be held against a disk folder.
std::vector<std::int64_t> Exercise(const std::string& folder) {
  std::vector<std::int64_t> notes;
  const auto note = [&](std::int64_t v) { notes.push_back(v); };
  const std::string a = folder + "/a.bin";
  const std::string b = folder + "/b.bin";
  plat::OpenRecord rec;
  note(plat::OpenFile(a, rec, OF_READ) == plat::kNoHandle);
  note(plat::OpenFile(a, rec, OF_EXIST) == plat::kNoHandle);
  plat::FileHandle h = plat::OpenFile(a, rec, OF_CREATE | OF_READWRITE);
  note(h != plat::kNoHandle);
  note(plat::WriteHandle(h, "0123456789", 10));
  note(plat::SeekHandle(h, 4, 0));
  char buf[16] = {};
  note(plat::ReadHandle(h, buf, 3));
  note(buf[0] * 100 + buf[2]);
  note(plat::SeekHandle(h, -2, 2));
  note(plat::ReadHandle(h, buf, 16));
  note(plat::SeekHandle(h, 14, 0));  // past the end: the gap reads as zeros
  note(plat::WriteHandle(h, "x", 1));
  note(plat::HandleSize(h));
  note(plat::SeekHandle(h, 11, 0));
  note(plat::ReadHandle(h, buf, 16));
  note(buf[0] + buf[1] + buf[2] + buf[3]);
  note(plat::SeekHandle(h, -1, 0));
  note(plat::SyncHandle(h));
  note(plat::CloseHandle(h));
  note(plat::CloseHandle(h));
  // Read-only handles refuse writes; write-only ones refuse reads.
  h = plat::OpenFile(a, rec, OF_READ);
  note(plat::WriteHandle(h, "y", 1));
  note(plat::ReadHandle(h, buf, 2));
  plat::CloseHandle(h);
  h = plat::OpenFile(a, rec, OF_WRITE);
  note(plat::ReadHandle(h, buf, 2));
  note(plat::WriteHandle(h, "AB", 2));
  plat::CloseHandle(h);
  // Reopen by the noted path, rename over another file, delete.
  h = plat::OpenFile("elsewhere", rec, OF_READ | OF_REOPEN);
  note(plat::ReadHandle(h, buf, 3));
  note(buf[0] + buf[2]);
  plat::CloseHandle(h);
  plat::CloseHandle(plat::OpenFile(b, rec, OF_CREATE | OF_WRITE));
  note(plat::RenamePath(a, b));
  note(plat::PathExists(a));
  h = plat::OpenFile(b, rec, OF_READ);
  note(plat::HandleSize(h));
  plat::CloseHandle(h);
  note(plat::OpenFile(b, rec, OF_DELETE) != plat::kNoHandle);
  note(plat::OpenFile(b, rec, OF_DELETE) != plat::kNoHandle);
  note(plat::PathExists(b));
  // Unique names never reuse one that exists.
  unsigned counter = 5;
  const std::string t1 = plat::CreateUniqueTempFile(folder, "t", "det", counter);
  counter = 5;
  const std::string t2 = plat::CreateUniqueTempFile(folder, "t", "det", counter);
  note(t1 == folder + "/t5.det");
  note(t2 == folder + "/t6.det");
  note(counter);
  note(plat::PathExists(t1) && plat::PathExists(t2));
  note(plat::DeletePath(t1) && plat::DeletePath(t2) && !plat::DeletePath(t2));
  // A new file under a chosen name, once.
  int error = -1;
  note(plat::CreateNewFile(a, error));
  note(error);
  note(plat::CreateNewFile(a, error));
  note(error);
  h = plat::OpenFile(a, rec, OF_READ);
  note(plat::HandleSize(h));
  plat::CloseHandle(h);
  note(plat::DeletePath(a) && !plat::PathExists(a));
  return notes;
}

}  // namespace

TEST(FileApi, AMemoryFolderAnswersEveryOperationAsADiskFolder) {
  TempDir dir;
  const std::vector<std::int64_t> disk = Exercise(dir.Path());
  const std::string memory = dir.Path() + "/in-memory";  // not a folder on disk
  plat::MountMemoryFolder(memory);
  const std::vector<std::int64_t> inMemory = Exercise(memory);
  EXPECT_EQ(inMemory, disk);
  EXPECT_TRUE(plat::IsInMemoryFolder(memory + "/x"));
  EXPECT_FALSE(plat::IsInMemoryFolder(dir.File("x")));
  EXPECT_FALSE(plat::PathExists(memory));  // nothing reached the disk

  ASSERT_TRUE(plat::PutMemoryFile(memory + "/given.wav", "RIFF", 4));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::GetMemoryFile(memory + "/given.wav", bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}));
  EXPECT_FALSE(plat::PutMemoryFile(dir.File("disk.wav"), "RIFF", 4));
  plat::UnmountMemoryFolder(memory);
  EXPECT_FALSE(plat::IsInMemoryFolder(memory + "/given.wav"));
  EXPECT_FALSE(plat::GetMemoryFile(memory + "/given.wav", bytes));
}

// A truncate cuts a file in place to the length asked (a longer length grows it with zeros),
// leaves the handle's position alone, and refuses a read-only handle, a closed handle and a
// negative length: the same on disk and in a memory folder.
TEST(FileApi, ATruncateCutsTheFileInPlaceOnDiskAndInMemory) {
  TempDir dir;
  const auto exercise = [](const std::string& folder) {
    std::vector<std::int64_t> notes;
    const std::string path = folder + "/cut.bin";
    plat::OpenRecord rec;
    plat::FileHandle h = plat::OpenFile(path, rec, OF_CREATE | OF_READWRITE);
    notes.push_back(plat::WriteHandle(h, "0123456789", 10));
    notes.push_back(plat::TruncateHandle(h, 4));
    notes.push_back(plat::HandleSize(h));
    notes.push_back(plat::SeekHandle(h, 0, 1));  // still behind the ten bytes written
    notes.push_back(plat::TruncateHandle(h, 6));
    char buf[8] = {};
    notes.push_back(plat::SeekHandle(h, 0, 0));
    notes.push_back(plat::ReadHandle(h, buf, 8));
    notes.push_back(buf[3] * 1000 + buf[4] * 100 + buf[5]);
    notes.push_back(plat::TruncateHandle(h, -1));
    plat::CloseHandle(h);
    notes.push_back(plat::TruncateHandle(h, 0));
    h = plat::OpenFile(path, rec, OF_READ);
    notes.push_back(plat::TruncateHandle(h, 0));
    notes.push_back(plat::HandleSize(h));
    plat::CloseHandle(h);
    return notes;
  };
  const std::vector<std::int64_t> disk = exercise(dir.Path());
  EXPECT_EQ(disk, (std::vector<std::int64_t>{10, 1, 4, 10, 1, 0, 6, '3' * 1000, 0, 0, 0, 6}));
  const std::string memory = dir.Path() + "/in-memory";
  plat::MountMemoryFolder(memory);
  EXPECT_EQ(exercise(memory), disk);
  plat::UnmountMemoryFolder(memory);
}

TEST(FileApi, FolderFileNamesListFilesNotFoldersOnDiskAndInMemory) {
  TempDir dir;
  WriteFileBytes(dir.File("a.WAV"), Bytes{});
  WriteFileBytes(dir.File("b.det"), Bytes{});
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
  const std::string memory = dir.Path() + "/in-memory";
  plat::MountMemoryFolder(memory);
  plat::PutMemoryFile(memory + "/a.WAV", "", 0);
  plat::PutMemoryFile(memory + "/b.det", "", 0);
  plat::PutMemoryFile(memory + "/sub/c.wav", "", 0);
  for (const std::string& folder : {dir.Path(), memory, memory + "/"}) {
    std::vector<std::string> names = plat::FolderFileNames(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.WAV", "b.det"})) << folder;
  }
  EXPECT_TRUE(plat::FolderFileNames(dir.File("none")).empty());
  plat::UnmountMemoryFolder(memory);
}

namespace {

// One side of the file layer, disk or memory, with what someone else can do there outside the
// layer: put another file under a name, or take a name's file away. A memory folder has no
// one else; dropping its files (unmount and mount again) stands in for the removal.
struct Side {
  const char* name;
  bool memory;
};
constexpr Side kSides[] = {{"disk", false}, {"memory", true}};

class SideFolder {
 public:
  explicit SideFolder(const Side& side) : memory_(side.memory), folder_(dir_.Path() + (memory_ ? "/in-memory" : "")) {
    if (memory_) plat::MountMemoryFolder(folder_);
  }
  ~SideFolder() {
    if (memory_) plat::UnmountMemoryFolder(folder_);
  }
  const std::string& Path() const { return folder_; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  // Someone else takes the file under path away.
  void TakeAway(const std::string& path) const {
    if (memory_) {
      plat::UnmountMemoryFolder(folder_);
      plat::MountMemoryFolder(folder_);
    } else {
      ASSERT_EQ(unlink(path.c_str()), 0);
    }
  }
  // Someone else puts a file with these bytes under path, in place of what was there.
  void PutInPlace(const std::string& path, const Bytes& bytes) const {
    TakeAway(path);
    if (memory_) {
      ASSERT_TRUE(plat::PutMemoryFile(path, bytes.data(), bytes.size()));
    } else {
      WriteFileBytes(path, bytes);
    }
  }
  bool Read(const std::string& path, Bytes& out) const {
    if (memory_) return plat::GetMemoryFile(path, out);
    if (!std::filesystem::exists(path)) return false;
    out = ReadFileBytes(path);
    return true;
  }

 private:
  bool memory_;
  TempDir dir_;
  std::string folder_;
};

// Both ways a file becomes the process's own.
std::string MakeOwnFile(const std::string& folder, bool unique) {
  if (unique) {
    unsigned counter = 0;
    return plat::CreateUniqueTempFile(folder, "t", "wav", counter);
  }
  int error = 0;
  return plat::CreateNewFile(folder + "/new.wav", error) ? folder + "/new.wav" : std::string();
}

}  // namespace

// A file the process created exclusively stands in a folder others may write to: between two
// accesses it can be taken away and another file put under its name. Opened again by the name
// (a create, a reopen by the noted path or a plain open), only the file created opens; a create
// empties that file through its handle, so that a handle still open on it sees it emptied.
// Another file under the name is refused (EEXIST) and neither emptied, written, renamed nor
// removed; a file that has gone is not made again by the name (ENOENT).
TEST(FileApi, AnOwnFileIsOpenedRenamedAndRemovedOnlyWhileItsNameHoldsTheFileCreated) {
  for (const Side& side : kSides) {
    for (const bool unique : {true, false}) {
      SCOPED_TRACE(std::string(side.name) + (unique ? ", CreateUniqueTempFile" : ", CreateNewFile"));
      const SideFolder folder(side);
      const std::string own = MakeOwnFile(folder.Path(), unique);
      ASSERT_FALSE(own.empty());
      plat::OpenRecord record;
      const plat::FileHandle first = plat::OpenFile(own, record, OF_READWRITE);
      ASSERT_NE(first, plat::kNoHandle);
      EXPECT_EQ(plat::WriteHandle(first, "abc", 3), 3);
      plat::OpenRecord created;
      const plat::FileHandle emptied = plat::OpenFile(own, created, OF_CREATE | OF_READWRITE);
      ASSERT_NE(emptied, plat::kNoHandle);
      EXPECT_EQ(plat::HandleSize(first), 0);
      EXPECT_EQ(plat::WriteHandle(emptied, "xy", 2), 2);
      EXPECT_EQ(plat::HandleSize(first), 2);
      plat::CloseHandle(first);
      plat::CloseHandle(emptied);

      const Bytes theirs = testing_support::Pattern(50);
      folder.PutInPlace(own, theirs);
      const unsigned theirMode = side.memory ? 0u : testing_support::FileMode(own);
      for (const unsigned style : {unsigned{OF_READ}, unsigned{OF_READWRITE}, OF_CREATE | OF_READWRITE,
                                   OF_READWRITE | OF_REOPEN, OF_READ | OF_REGULAR_ONLY}) {
        plat::OpenRecord again = record;
        EXPECT_EQ(plat::OpenFile(own, again, style), plat::kNoHandle) << style;
        EXPECT_EQ(again.error, EEXIST) << style;
      }
      plat::OpenRecord deleting;
      EXPECT_EQ(plat::OpenFile(own, deleting, OF_DELETE), plat::kNoHandle);
      EXPECT_EQ(deleting.error, EEXIST);
      EXPECT_FALSE(plat::DeletePath(own));
      EXPECT_FALSE(plat::RenamePath(own, folder.File("moved.wav")));
      if (!side.memory) {
        EXPECT_FALSE(plat::SetFileMode(own, theirMode ^ 0066u));
      }
      Bytes now;
      ASSERT_TRUE(folder.Read(own, now));
      EXPECT_EQ(now, theirs);
      EXPECT_FALSE(folder.Read(folder.File("moved.wav"), now));
      if (!side.memory) {
        EXPECT_EQ(testing_support::FileMode(own), theirMode);
      }

      folder.TakeAway(own);
      plat::OpenRecord gone;
      EXPECT_EQ(plat::OpenFile(own, gone, OF_CREATE | OF_READWRITE), plat::kNoHandle);
      EXPECT_EQ(gone.error, ENOENT);
      EXPECT_FALSE(folder.Read(own, now));
    }
  }
}

namespace {

// Whether a descriptor of this process is open on the file that was at path (also once the
// name was removed, which the system then shows as "<path> (deleted)").
bool DescriptorOpenOn(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && (target == path || target == path + " (deleted)")) return true;
  }
  return false;
}

}  // namespace

// The table of own files keeps the create's descriptor while it knows the name. A removal by
// the name that finds nothing there (someone else removed the file: ENOENT) forgets the file
// and closes that descriptor, so that a large scratch file's blocks are given back at once,
// not at exit; the name is an ordinary one from then on. A name that another file took keeps
// its entry and its descriptor: every later removal still leaves that other file alone.
TEST(FileApi, AnOwnFileRemovedBySomeoneElseIsForgottenAtTheRemovalByItsName) {
  TempDir dir;
  unsigned counter = 0;
  const std::string gone = plat::CreateUniqueTempFile(dir.Path(), "g", "tmp", counter);
  const std::string taken = plat::CreateUniqueTempFile(dir.Path(), "t", "tmp", counter);
  ASSERT_FALSE(gone.empty());
  ASSERT_FALSE(taken.empty());
  ASSERT_TRUE(DescriptorOpenOn(gone));

  ASSERT_EQ(unlink(gone.c_str()), 0);
  EXPECT_TRUE(DescriptorOpenOn(gone));
  EXPECT_FALSE(plat::DeletePath(gone));
  EXPECT_FALSE(DescriptorOpenOn(gone));
  plat::DiskFileId id;
  EXPECT_FALSE(plat::OwnFileId(gone, id));

  ASSERT_EQ(unlink(taken.c_str()), 0);
  WriteFileBytes(taken, Bytes{4, 5});
  EXPECT_FALSE(plat::DeletePath(taken));
  EXPECT_TRUE(plat::OwnFileId(taken, id));
  EXPECT_TRUE(DescriptorOpenOn(taken));  // the file created, no longer under the name
  EXPECT_FALSE(plat::DeletePath(taken));
  EXPECT_EQ(ReadFileBytes(taken), (Bytes{4, 5}));
}

// A create writes into nothing but a regular file: a named pipe (on which a write-only open
// would wait for a reader), a device (by its name or at the end of a link) or a folder under
// the name is refused at once, for every access, and stays as it was.
TEST(FileApi, ACreateRefusesAnythingButARegularFileAtOnce) {
  TempDir dir;
  const std::string pipe = dir.File("pipe.wav");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string link = dir.File("device.wav");
  ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
  const std::string folder = dir.File("folder.wav");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& c : {Case{pipe, ENXIO}, Case{link, ENXIO}, Case{"/dev/null", ENXIO}, Case{folder, EISDIR}}) {
    for (const unsigned access : {OF_WRITE, OF_READWRITE, OF_READ}) {
      SCOPED_TRACE(c.path + ", access " + std::to_string(access));
      testing_support::PipeDrainGuard guard(pipe);
      plat::OpenRecord record;
      const plat::FileHandle h = plat::OpenFile(c.path, record, OF_CREATE | access);
      EXPECT_EQ(h, plat::kNoHandle);
      if (h != plat::kNoHandle) plat::CloseHandle(h);
      EXPECT_EQ(record.error, c.error);
      EXPECT_FALSE(guard.Waited());
    }
  }
  struct stat st;
  ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), "/dev/null");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}
