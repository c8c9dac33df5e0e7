#include "storage/BufferedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/UserServices.h"
#include "storage/DetFile.h"
#include "storage/GroupFile.h"
#include "storage/SoundInfo.h"
#include "storage/WaveFile.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::FileSize;
using testing_support::Pattern;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

class BufferedFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_showFileErrors = 1;
    SetFileFlavor(FileFlavor::Sonrest);
  }
  TempDir dir;
  plat::RecordingUserServices user;
};

}  // namespace

// Random reads, writes and seeks against an in-memory model, in each combination of
// read-ahead and close-between-accesses. Writes and relative seeks that follow buffered
// reads must act at the logical position.
class BufferedFileModel : public BufferedFileTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(BufferedFileModel, MatchesAnInMemoryFile) {
  const auto [readAhead, closeBetween] = GetParam();
  const std::string path = dir.File("model.bin");
  Bytes model = Pattern(30000);
  WriteFileBytes(path, model);

  CBufferedFile f;
  ASSERT_EQ(f.Open(path, OF_READWRITE), 1);
  f.SetReadAhead(readAhead);
  f.SetCloseBetweenAccesses(closeBetween);
  std::mt19937 rng(1234);
  std::int64_t pos = 0;
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(rng() % 10);
    if (op < 5) {
      const int n = static_cast<int>(rng() % (op == 0 ? 20000 : 300)) + 1;
      Bytes got(static_cast<std::size_t>(n));
      const std::int32_t r = f.Read(got.data(), n);
      const std::int64_t expect = std::max<std::int64_t>(0, std::min<std::int64_t>(n, static_cast<std::int64_t>(model.size()) - pos));
      ASSERT_EQ(r, expect) << "step " << step;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + r, model.begin() + pos)) << "step " << step;
      pos += r;
    } else if (op < 7) {
      const int n = static_cast<int>(rng() % 100) + 1;
      Bytes data(static_cast<std::size_t>(n), static_cast<std::uint8_t>(step));
      ASSERT_EQ(f.Write(data.data(), n), n) << "step " << step;
      if (pos + n > static_cast<std::int64_t>(model.size())) model.resize(static_cast<std::size_t>(pos + n), 0);
      std::copy(data.begin(), data.end(), model.begin() + pos);
      pos += n;
    } else if (op == 7) {
      const std::int64_t off = static_cast<std::int64_t>(rng() % 200) - 100;
      if (pos + off < 0) continue;
      ASSERT_EQ(f.Seek(off, 1), pos + off) << "step " << step;
      pos += off;
    } else if (op == 8) {
      const std::int64_t to = static_cast<std::int64_t>(rng() % model.size());
      ASSERT_EQ(f.Seek(to, 0), to);
      pos = to;
    } else {
      const std::int64_t back = static_cast<std::int64_t>(rng() % 50);
      const std::int64_t to = static_cast<std::int64_t>(model.size()) - back;
      ASSERT_EQ(f.Seek(-back, 2), to) << "step " << step;
      pos = to;
    }
    ASSERT_EQ(f.GetPosition(), pos) << "step " << step;
    if (closeBetween) { ASSERT_FALSE(f.IsHandleOpen()); }
  }
  EXPECT_EQ(f.Close(), closeBetween ? 2 : 1);
  EXPECT_EQ(ReadFileBytes(path), model);
  EXPECT_TRUE(user.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, BufferedFileModel,
                         ::testing::Values(std::pair{1, 0}, std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 1}));

TEST_F(BufferedFileTest, AWriteRightAfterABufferedReadLandsAtTheLogicalPosition) {
  const std::string path = dir.File("w.bin");
  Bytes expect = Pattern(20000);
  WriteFileBytes(path, expect);
  CBufferedFile f;
  ASSERT_TRUE(f.Open(path, OF_READWRITE));
  Bytes buf(100);
  ASSERT_EQ(f.Read(buf.data(), 100), 100);  // fills the read-ahead: the handle is 8,192 further on
  ASSERT_EQ(f.Read(buf.data(), 10), 10);    // served from the buffer
  ASSERT_EQ(f.Write("ABCD", 4), 4);
  EXPECT_EQ(f.GetPosition(), 114);
  ASSERT_EQ(f.Seek(-4, 1), 110);
  ASSERT_EQ(f.Read(buf.data(), 5), 5);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 4), "ABCD");
  f.Close();
  std::copy_n("ABCD", 4, expect.begin() + 110);
  EXPECT_EQ(ReadFileBytes(path), expect);
}

TEST_F(BufferedFileTest, ReadsAtTheEndReturnWhatIsLeft) {
  const std::string path = dir.File("e.bin");
  WriteFileBytes(path, Pattern(10));
  CBufferedFile f;
  ASSERT_TRUE(f.Open(path, OF_READ));
  Bytes buf(64);
  EXPECT_EQ(f.Read(buf.data(), 4), 4);
  EXPECT_EQ(f.Read(buf.data(), 64), 6);
  EXPECT_EQ(f.Read(buf.data(), 64), 0);
  EXPECT_EQ(f.GetPosition(), 10);
}

TEST_F(BufferedFileTest, UnbufferedReadsReacquireAReleasedHandleAndKeepThePosition) {
  const std::string path = dir.File("u.bin");
  const Bytes data = Pattern(100);
  WriteFileBytes(path, data);
  CBufferedFile f;
  ASSERT_TRUE(f.Open(path, OF_READ));
  f.SetCloseBetweenAccesses(1);
  f.SetReadAhead(0);
  Bytes buf(10);
  ASSERT_EQ(f.Read(buf.data(), 10), 10);
  ASSERT_EQ(f.Read(buf.data(), 10), 10);
  EXPECT_EQ(f.GetPosition(), 20);
  EXPECT_EQ(Bytes(data.begin() + 10, data.begin() + 20), buf);
  EXPECT_FALSE(f.IsHandleOpen());
}

TEST_F(BufferedFileTest, ClosedFilesStayBoundAndReopenOnTheNextAccess) {
  const std::string path = dir.File("c.bin");
  WriteFileBytes(path, Pattern(50));
  CBufferedFile f;
  ASSERT_TRUE(f.Open(path, OF_READ));
  EXPECT_EQ(f.Close(), 1);
  EXPECT_EQ(f.Close(), 2);  // not open, still bound
  EXPECT_EQ(f.Seek(40, 0), 40);
  std::uint8_t b = 0;
  EXPECT_EQ(f.Read(&b, 1), 1);
  EXPECT_EQ(b, Pattern(50)[40]);
  EXPECT_EQ(f.GetLength(), 50);
}

TEST_F(BufferedFileTest, AFailedOpenLeavesTheObjectUnboundAndReportsOnce) {
  CBufferedFile f;
  EXPECT_EQ(f.GetLength(), 0);  // never opened
  EXPECT_EQ(f.Open(dir.File("missing.bin"), OF_READ), 0);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + dir.File("missing.bin") + ".");
  EXPECT_EQ(user.Messages()[0].style & plat::MB_ICONMASK, plat::MB_ICONSTOP);
  std::uint8_t b;
  EXPECT_EQ(f.Read(&b, 1), -1);
  EXPECT_EQ(f.Write(&b, 1), -1);
  EXPECT_EQ(f.Seek(0, 0), -1);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(user.Messages().size(), 1u);
  EXPECT_FALSE(f.IsOk());
}

TEST_F(BufferedFileTest, MessagesFollowTheFlagAndTheFlavor) {
  CBufferedFile f;
  g_showFileErrors = 0;
  f.Open(dir.File("none"), OF_READ);
  EXPECT_TRUE(user.Messages().empty());
  SetFileFlavor(FileFlavor::Burnlet);  // Burnlet always shows, in its own words
  f.Open(dir.File("none"), OF_READ);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + dir.File("none") + ".");
}

// A quiet object says nothing, even in Burnlet's build, and leaves the open's errno to its
// caller: nothing under the name, a folder, a soundfile header that is no header; a later
// open that succeeds clears it.
TEST_F(BufferedFileTest, AQuietFileLeavesItsMessagesAndTheOpenErrorToItsCaller) {
  SetFileFlavor(FileFlavor::Burnlet);
  std::filesystem::create_directory(dir.File("folder"));
  WriteFileBytes(dir.File("text.wav"), {'h', 'e', 'l', 'l', 'o'});
  CBufferedFile f;
  f.SetQuiet(true);
  EXPECT_EQ(f.Open(dir.File("none"), OF_READ), 0);
  EXPECT_EQ(f.OpenError(), ENOENT);
  EXPECT_EQ(f.Open(dir.File("folder"), OF_READ), 0);
  EXPECT_EQ(f.OpenError(), EISDIR);
  EXPECT_EQ(f.Open(dir.File("text.wav"), OF_READ), 1);
  EXPECT_EQ(f.OpenError(), 0);
  CWaveFile w;
  w.SetQuiet(true);
  EXPECT_EQ(w.Open(dir.File("text.wav"), OF_READ), 0);
  EXPECT_EQ(w.OpenError(), 0);
  EXPECT_FALSE(w.GetRefusal().empty());
  EXPECT_TRUE(user.Messages().empty());
  // The same opens of an object that is not quiet say each one.
  CWaveFile loud;
  EXPECT_EQ(loud.Open(dir.File("none"), OF_READ), 0);
  EXPECT_EQ(loud.Open(dir.File("text.wav"), OF_READ), 0);
  EXPECT_EQ(user.Messages().size(), 2u);
}

TEST_F(BufferedFileTest, DeleteOnCloseWaitsForTheDestructorWhenTheHandleIsReleased) {
  const std::string path = dir.File("d.bin");
  {
    CBufferedFile f;
    ASSERT_TRUE(f.Open(path, OF_CREATE | OF_READWRITE));
    f.SetCloseBetweenAccesses(1);
    EXPECT_EQ(f.CloseAndDelete(), 2);
    EXPECT_TRUE(plat::PathExists(path));
  }
  EXPECT_FALSE(plat::PathExists(path));

  CBufferedFile g;
  ASSERT_TRUE(g.Open(path, OF_CREATE | OF_READWRITE));
  EXPECT_EQ(g.CloseAndDelete(), 1);
  EXPECT_FALSE(plat::PathExists(path));
  EXPECT_EQ(g.GetFileName(), "");
}

TEST_F(BufferedFileTest, BurnletNeverDeletesOnClose) {
  SetFileFlavor(FileFlavor::Burnlet);
  const std::string path = dir.File("keep.bin");
  {
    CBufferedFile f;
    ASSERT_TRUE(f.Open(path, OF_CREATE | OF_READWRITE));
    f.SetDeleteOnClose(true);
    EXPECT_EQ(f.Close(), 1);
  }
  EXPECT_TRUE(plat::PathExists(path));
}

TEST_F(BufferedFileTest, WriteZerosRecreateAndDelete) {
  const std::string path = dir.File("z.bin");
  CBufferedFile f;
  ASSERT_TRUE(f.Open(path, OF_CREATE | OF_READWRITE));
  EXPECT_EQ(f.WriteZeros(0), 0);
  EXPECT_EQ(f.WriteZeros(10000), 10000);
  EXPECT_EQ(f.GetLength(), 10000);
  EXPECT_EQ(ReadFileBytes(path), Bytes(10000, 0));
  EXPECT_EQ(f.Recreate(), 1);
  EXPECT_EQ(f.GetLength(), 0);
  EXPECT_EQ(f.Write("x", 1), 1);
  EXPECT_EQ(f.Delete(), 1);
  EXPECT_FALSE(plat::PathExists(path));
  EXPECT_EQ(f.GetFileName(), path);
}

TEST_F(BufferedFileTest, TemporaryFilesAreNewFilesInTmpdir) {
  const char* saved = getenv("TMPDIR");
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  CBufferedFile a, b;
  ASSERT_TRUE(a.OpenTemp());
  ASSERT_TRUE(b.OpenTemp());
  if (saved) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_NE(a.GetFileName(), b.GetFileName());
  for (const CBufferedFile* f : {&a, &b}) {
    EXPECT_EQ(f->GetFileName().rfind(dir.Path() + "/rubo", 0), 0u) << f->GetFileName();
    EXPECT_EQ(FileSize(f->GetFileName()), 0);
  }
}

TEST_F(BufferedFileTest, CreationDateIsTodayInUtc) {
  CBufferedFile f;
  ASSERT_TRUE(f.Open(dir.File("t.bin"), OF_CREATE | OF_READWRITE));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 1;
  f.GetCreationDate(y, mo, d, h, mi, s);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  EXPECT_EQ(y, tm.tm_year + 1900);
  EXPECT_EQ(mo, tm.tm_mon + 1);
  EXPECT_EQ(s % 2, 0);  // two-second resolution
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(BufferedFileTest, AReleasedHandleReopensByItsFullPathAfterAChangeOfFolder) {
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  WriteFileBytes("rel.bin", Pattern(20));
  CBufferedFile f;
  ASSERT_TRUE(f.Open("rel.bin", OF_READ));
  f.SetCloseBetweenAccesses(1);
  ASSERT_EQ(chdir("/"), 0);
  std::uint8_t b[5];
  EXPECT_EQ(f.Read(b, 5), 5);
  ASSERT_EQ(chdir(old), 0);
}

namespace {

// Anything but a regular file in a file's place: a named pipe, a folder, a device (a link to
// /dev/null, which every open follows).
enum class NotRegular { NamedPipe, Folder, Device };

const char* NotRegularName(NotRegular kind) {
  switch (kind) {
    case NotRegular::NamedPipe: return "named pipe";
    case NotRegular::Folder: return "folder";
    case NotRegular::Device: return "device";
  }
  return "?";
}

void PutInPlace(NotRegular kind, const std::string& path) {
  std::filesystem::remove_all(path);
  switch (kind) {
    case NotRegular::NamedPipe: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case NotRegular::Folder: std::filesystem::create_directory(path); break;
    case NotRegular::Device: std::filesystem::create_symlink("/dev/null", path); break;
  }
}

constexpr NotRegular kNotRegular[] = {NotRegular::NamedPipe, NotRegular::Folder, NotRegular::Device};

}  // namespace

// Every file class and loader refuses anything but a regular file at once, read-only as well
// as read-write, with the open message naming the file: a named pipe is never waited on
// (a read-write open of one would not even wait in the open, but in the first read).
TEST_F(BufferedFileTest, EveryFileClassRefusesAnythingButARegularFileAtOnce) {
  struct Opener {
    const char* name;
    std::function<bool(const std::string&)> open;
  };
  const Opener openers[] = {
      {"CBufferedFile read-only", [](const std::string& p) { return CBufferedFile().Open(p, OF_READ) != 0; }},
      {"CBufferedFile read-write",
       [](const std::string& p) { return CBufferedFile().Open(p, OF_READWRITE) != 0; }},
      {"CWaveFile read-only", [](const std::string& p) { return CWaveFile().Open(p, OF_READ) != 0; }},
      {"CWaveFile read-write", [](const std::string& p) { return CWaveFile().Open(p, OF_READWRITE) != 0; }},
      {"CDetFile read-only", [](const std::string& p) { return CDetFile().Open(p, OF_READ) != 0; }},
      {"CDetFile read-write", [](const std::string& p) { return CDetFile().Open(p, OF_READWRITE) != 0; }},
      {"CSoundInfo", [](const std::string& p) { return CSoundInfo().Load(p); }},
      {"CGroupFile", [](const std::string& p) { return CGroupFile().Read(p); }},
  };
  const std::string path = dir.File("in its place");
  for (const NotRegular kind : kNotRegular) {
    PutInPlace(kind, path);
    for (const Opener& opener : openers) {
      SCOPED_TRACE(std::string(opener.name) + " over a " + NotRegularName(kind));
      user.Clear();
      testing_support::PipeWaitGuard guard(path);
      EXPECT_FALSE(opener.open(path));
      EXPECT_FALSE(guard.Waited());
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + path + ".");
    }
  }
}

// The reopen of a released handle takes only a regular file too: one that gave way to a named
// pipe, a folder or a device fails the next access with its message, without waiting.
TEST_F(BufferedFileTest, AReleasedHandleReopensOnlyARegularFile) {
  const std::string path = dir.File("released.bin");
  for (const NotRegular kind : kNotRegular) {
    for (const bool readWrite : {false, true}) {
      SCOPED_TRACE(std::string(readWrite ? "read-write" : "read-only") + ", then a " + NotRegularName(kind));
      std::filesystem::remove_all(path);
      WriteFileBytes(path, Pattern(100));
      CBufferedFile f;
      ASSERT_TRUE(f.Open(path, readWrite ? OF_READWRITE : OF_READ));
      f.SetCloseBetweenAccesses(1);
      f.ReleaseHandle();
      PutInPlace(kind, path);
      user.Clear();
      testing_support::PipeWaitGuard guard(path);
      std::uint8_t b[10] = {};
      EXPECT_EQ(readWrite ? f.Write(b, 10) : f.Read(b, 10), -1);
      EXPECT_FALSE(guard.Waited());
      ASSERT_EQ(user.Messages().size(), 1u);
      const std::string access = readWrite ? "writing" : "reading";
      EXPECT_EQ(user.Messages()[0].text, "Error occured while " + access + " the file " + path + ".");
    }
  }
}

// A create (every file class, with every access) writes into nothing but a regular file: a
// named pipe, a device or a folder under the name is refused at once with the open message
// naming it, and stays as it was. A named pipe is neither waited on in the open (write-only)
// nor written into until it is full (read-write).
TEST_F(BufferedFileTest, ACreateRefusesAnythingButARegularFileAtOnce) {
  struct Creator {
    const char* name;
    std::function<bool(const std::string&)> create;
  };
  const Creator creators[] = {
      {"CBufferedFile write-only", [](const std::string& p) { return CBufferedFile().Open(p, OF_CREATE | OF_WRITE) != 0; }},
      {"CBufferedFile read-write",
       [](const std::string& p) {
         CBufferedFile f;
         // A write past what a pipe holds: a create that opened one waits here.
         return f.Open(p, OF_CREATE | OF_READWRITE) != 0 && f.Write(Pattern(100000).data(), 100000) == 100000;
       }},
      {"CWaveFile", [](const std::string& p) { return CWaveFile().Open(p, OF_CREATE | OF_READWRITE) != 0; }},
      {"CDetFile", [](const std::string& p) { return CDetFile().Open(p, OF_CREATE | OF_READWRITE) != 0; }},
  };
  const std::string path = dir.File("in its place");
  for (const NotRegular kind : kNotRegular) {
    PutInPlace(kind, path);
    const auto before = std::filesystem::symlink_status(path).type();
    for (const Creator& creator : creators) {
      SCOPED_TRACE(std::string(creator.name) + " over a " + NotRegularName(kind));
      user.Clear();
      testing_support::PipeDrainGuard guard(path);
      EXPECT_FALSE(creator.create(path));
      EXPECT_FALSE(guard.Waited());
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + path + ".");
      EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
    }
  }
  // The device itself, by its own name.
  user.Clear();
  EXPECT_FALSE(CBufferedFile().Open("/dev/null", OF_CREATE | OF_WRITE));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file /dev/null.");
}

// A temporary file is created exclusively in a folder others may write to. When its name holds
// another file by the next access (it was taken away and someone's file put there), the access
// fails with its message instead of writing into that file, a Recreate refuses it instead of
// emptying it, and neither delete-on-close, Delete nor the destructor removes it.
TEST_F(BufferedFileTest, ATemporaryFileIsReopenedAndRemovedOnlyWhileItIsTheFileCreated) {
  const char* saved = getenv("TMPDIR");
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  const Bytes theirs = Pattern(300);
  {
    CBufferedFile f;
    ASSERT_TRUE(f.OpenTemp());
    const std::string name = f.GetFileName();
    f.SetCloseBetweenAccesses(1);
    f.SetDeleteOnClose(true);
    EXPECT_EQ(f.Write("abc", 3), 3);
    ASSERT_EQ(unlink(name.c_str()), 0);
    WriteFileBytes(name, theirs);
    EXPECT_EQ(f.Write("def", 3), -1);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, "Error occured while writing the file " + name + ".");
    user.Clear();
    EXPECT_EQ(f.Recreate(), 0);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + name + ".");
    EXPECT_EQ(f.Delete(), 0);
    f.Close();
    EXPECT_EQ(ReadFileBytes(name), theirs);
  }
  // The destructor's delete-on-close of a file whose handle was released.
  std::string name;
  {
    CBufferedFile g;
    ASSERT_TRUE(g.OpenTemp());
    name = g.GetFileName();
    g.SetCloseBetweenAccesses(1);
    EXPECT_EQ(g.CloseAndDelete(), 2);
    ASSERT_EQ(unlink(name.c_str()), 0);
    WriteFileBytes(name, theirs);
  }
  if (saved) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(ReadFileBytes(name), theirs);
}

namespace {

// A read lease on a file, taken by a child process, as a program or a file server running on
// the machine takes one. An open of the file for writing by anyone else breaks it: the kernel
// tells the holder (SIGIO) and makes the open wait until the holder gives the lease up, or
// refuses a non-blocking open with EWOULDBLOCK. The child gives the lease up as soon as it is
// told, or after ten seconds, so that a test never waits longer.
class ChildReadLease {
 public:
  explicit ChildReadLease(const std::string& path) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      // Only async-signal-safe calls here: the parent may run other threads.
      sigset_t io;
      sigemptyset(&io);
      sigaddset(&io, SIGIO);
      sigprocmask(SIG_BLOCK, &io, nullptr);
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      int answer = fd < 0 ? errno : fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0 : errno;
      if (write(ready[1], &answer, sizeof answer) != sizeof answer || answer != 0) _exit(2);
      const struct timespec longest = {10, 0};
      const int signal = sigtimedwait(&io, nullptr, &longest);
      fcntl(fd, F_SETLEASE, F_UNLCK);
      close(fd);
      _exit(signal == SIGIO ? 0 : 1);
    }
    close(ready[1]);
    if (child_ > 0 && read(ready[0], &refusal_, sizeof refusal_) != sizeof refusal_) refusal_ = EIO;
    close(ready[0]);
  }
  ~ChildReadLease() { Broken(); }
  ChildReadLease(const ChildReadLease&) = delete;
  ChildReadLease& operator=(const ChildReadLease&) = delete;

  // The lease was taken; otherwise Why() says why not.
  bool Held() const { return child_ > 0 && refusal_ == 0; }
  std::string Why() const { return child_ > 0 ? std::strerror(refusal_) : "no child process"; }
  // Waits for the child to end: true when it was told of a break of its lease.
  bool Broken() {
    if (child_ > 0) {
      int status = 0;
      while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
      broken_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      child_ = -1;
    }
    return broken_;
  }

 private:
  pid_t child_ = -1;
  int refusal_ = EIO;
  bool broken_ = false;
};

}  // namespace

// Another process's lease on a file (a program here, or a file server running here, which
// holds them for its clients) makes an open for writing wait until the lease is given up: the
// first open, a create and the reopen between accesses all wait, as any other open does,
// instead of failing at once, and then write.
TEST_F(BufferedFileTest, AnOpenForWritingWaitsForALeaseToBeGivenUp) {
  const std::string path = dir.File("leased.bin");
  enum class Open { First, Create, Reopen };
  for (const Open open : {Open::First, Open::Create, Open::Reopen}) {
    SCOPED_TRACE(open == Open::First ? "the first open" : open == Open::Create ? "a create" : "the reopen between accesses");
    WriteFileBytes(path, Pattern(100));
    user.Clear();
    CBufferedFile f;
    if (open == Open::Reopen) {
      ASSERT_TRUE(f.Open(path, OF_READWRITE));
      f.SetCloseBetweenAccesses(1);  // the handle is let go until the next access
    }
    ChildReadLease lease(path);
    if (!lease.Held()) GTEST_SKIP() << "no lease could be taken here: " << lease.Why();
    if (open != Open::Reopen) {
      ASSERT_TRUE(f.Open(path, open == Open::Create ? OF_CREATE | OF_READWRITE : OF_READWRITE));
    }
    EXPECT_EQ(f.Write("leased", 6), 6);
    f.Close();
    EXPECT_TRUE(lease.Broken());
    EXPECT_TRUE(user.Messages().empty());
    Bytes expected = open == Open::Create ? Bytes() : Pattern(100);
    if (expected.size() < 6) expected.resize(6);
    std::copy_n("leased", 6, expected.begin());
    EXPECT_EQ(ReadFileBytes(path), expected);
  }
}
