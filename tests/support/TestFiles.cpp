/*
 * Helpers for file-handling tests. They provide temporary folders removed on destruction,
 * whole-file reads and writes, in-memory WAV and little-endian field builders, and scoped changes
 * to process state (TMPDIR, umask, a file-size limit with SIGXFSZ ignored, user ids), each undone
 * by its destructor. Other helpers plant files, links or folders under given names and later check
 * that nothing changed, make a path unreadable in one of four ways, and list folders. The pipe
 * guards run a thread that waits a delay, then feeds or drains a named pipe every 100 ms and
 * records in waited_ that it did, until the destructor sets stopping_ and joins.
 */
#include "tests/support/TestFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/ByteCodec.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"

namespace testing_support {

TempDir::TempDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
  // NUL-terminated buffer.
  std::string pattern = plat::TempDirectory() + "/sonrest-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rwx is added back to the top folder so its contents can be removed even if its mode was
  // narrowed. Errors go to ec, so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(path_, ec);
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  // Truncates any existing file; the stream's state is not checked.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty vector, because the failed stream yields an empty iterator
  // range.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::int64_t FileSize(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // -1 marks a missing or unreadable path, which is distinct from an empty file.
  return ec ? -1 : static_cast<std::int64_t>(size);
}

WavBuilder& WavBuilder::Format(int channels, int bits, std::uint32_t rate, int fmtSize) {
  // Bytes per frame: 2 channels of 16 bits give 4. Tag 1 is PCM.
  const auto align = static_cast<std::uint16_t>(channels * bits / 8);
  return RawFormat(1, static_cast<std::uint16_t>(channels), rate, align, static_cast<std::uint16_t>(bits),
                   fmtSize);
}

WavBuilder& WavBuilder::RawFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                  std::uint16_t blockAlign, std::uint16_t bits, int fmtSize) {
  // fmtSize below 16 builds a truncated fmt chunk; above 16, the extra bytes stay zero.
  Bytes body(static_cast<std::size_t>(fmtSize), 0);
  std::uint8_t full[16];
  // Byte rate is rate * blockAlign, so 44100 * 4 = 176400 for 16-bit stereo.
  le::Writer(full, 16).U16(tag).U16(channels).U32(rate).U32(rate * blockAlign).U16(blockAlign).U16(bits);
  for (int i = 0; i < fmtSize && i < 16; ++i) body[static_cast<std::size_t>(i)] = full[i];
  return Chunk("fmt ", body);
}

WavBuilder& WavBuilder::Chunk(const std::string& tag, const Bytes& body) {
  std::uint8_t head[8];
  le::Writer(head, 8).Text(tag, 4).U32(static_cast<std::uint32_t>(body.size()));
  chunks_.insert(chunks_.end(), head, head + 8);
  chunks_.insert(chunks_.end(), body.begin(), body.end());
  // RIFF chunks are padded to even length, and the pad byte is not counted in the declared size.
  if (body.size() & 1u) chunks_.push_back(0);
  return *this;
}

WavBuilder& WavBuilder::Data(const Bytes& samples, std::int64_t declaredSize) {
  std::uint8_t head[8];
  // A declaredSize of 0 or more is written as given, whatever the bytes that follow, so a header
  // can disagree with its data; in that case no pad byte is added.
  const auto size = declaredSize < 0 ? samples.size() : static_cast<std::size_t>(declaredSize);
  le::Writer(head, 8).Text("data", 4).U32(static_cast<std::uint32_t>(size));
  chunks_.insert(chunks_.end(), head, head + 8);
  chunks_.insert(chunks_.end(), samples.begin(), samples.end());
  if (declaredSize < 0 && (samples.size() & 1u)) chunks_.push_back(0);
  return *this;
}

Bytes WavBuilder::Build() const {
  // The RIFF size counts the WAVE tag (4) plus every chunk with its header and padding, but not
  // the first 8 bytes.
  Bytes out(12);
  le::Writer(out.data(), 12)
      .Text("RIFF", 4)
      .U32(static_cast<std::uint32_t>(chunks_.size() + 4))
      .Text("WAVE", 4);
  out.insert(out.end(), chunks_.begin(), chunks_.end());
  return out;
}

Bytes Pattern(std::size_t n) {
  Bytes b(n);
  // The i / 251 term shifts the sequence after every 251 bytes, so blocks at different offsets
  // differ.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return b;
}

Bytes Samples16(const std::vector<std::int16_t>& samples) {
  Bytes out(samples.size() * 2);
  // Little-endian, two bytes per sample, as WAV data is stored.
  for (std::size_t i = 0; i < samples.size(); ++i) le::PutI16(out.data() + 2 * i, samples[i]);
  return out;
}

FieldBytes& FieldBytes::F32(float v) {
  std::uint32_t u;
  // Copies the float's bit pattern and writes it as 4 little-endian bytes.
  std::memcpy(&u, &v, 4);
  return Put(u, 4);
}

FieldBytes& FieldBytes::Text(const std::string& s, std::size_t field) {
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  // Zero-pads to field bytes. s must not be longer than field, because the size arithmetic is
  // unsigned.
  bytes_.resize(bytes_.size() + field - s.size(), 0);
  return *this;
}

FieldBytes& FieldBytes::Raw(const Bytes& b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}

FieldBytes& FieldBytes::Put(std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

TempFolderScope::TempFolderScope(const std::string& folder) {
  // Remembers whether TMPDIR was set at all, so the destructor can unset it rather than leave some
  // value.
  if (const char* now = std::getenv("TMPDIR")) {
    saved_ = now;
    wasSet_ = true;
  }
  setenv("TMPDIR", folder.c_str(), 1);
}

TempFolderScope::~TempFolderScope() {
  if (wasSet_)
    setenv("TMPDIR", saved_.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// umask returns the previous mask, which the destructor puts back.
UmaskScope::UmaskScope(unsigned mask) : saved_(umask(static_cast<mode_t>(mask))) {}

UmaskScope::~UmaskScope() {
  umask(static_cast<mode_t>(saved_));
}

unsigned FileMode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat st;
  // lstat describes a link as itself, not its target. A missing path gives a value-initialised
  // identity.
  if (lstat(path.c_str(), &st) != 0) return {};
  // Modification time in nanoseconds. Together with inode, mode and size, it shows whether a path
  // was replaced or rewritten.
  return {static_cast<std::uint64_t>(st.st_ino), static_cast<unsigned>(st.st_mode),
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileSizeLimit::FileSizeLimit(std::uint64_t limit) {
  rlimit current{};
  getrlimit(RLIMIT_FSIZE, &current);
  savedCurrent_ = current.rlim_cur;
  // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the test
  // program.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
  // limit back.
  current.rlim_cur = static_cast<rlim_t>(limit);
  setrlimit(RLIMIT_FSIZE, &current);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit current{};
  getrlimit(RLIMIT_FSIZE, &current);
  current.rlim_cur = static_cast<rlim_t>(savedCurrent_);
  setrlimit(RLIMIT_FSIZE, &current);
  std::signal(SIGXFSZ, previousHandler_);
}

void ExpectFullDiskKeepsOldFile(const std::string& path, std::uint64_t limit,
                                const std::function<bool()>& save) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // Counts the entries in the file's folder, so a left-over partial file would change the count.
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  };
  const Bytes old = ReadFileBytes(path);
  const auto before = entries();
  plat::RecordingUserServices user;
  bool saved;
  {
    // The limit applies only while save runs and is lifted before the checks.
    FileSizeLimit full(limit);
    saved = save();
  }
  EXPECT_FALSE(saved);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            plat::FormatText(plat::LoadString(5868).c_str(), path.c_str(), plat::LoadString(5872).c_str()));
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(entries(), before);  // the partial new file is gone
}

const char* PlantedText(Planted kind) {
  switch (kind) {
    case Planted::OwnFile:
      return "the user's own file";
    case Planted::LinkOutside:
      return "a link to a file outside the folder";
    case Planted::DanglingLink:
      return "a dangling link";
    case Planted::Folder:
      return "a folder";
  }
  return "";
}

PlantedFiles::PlantedFiles(Planted kind, const std::string& folder, const std::vector<std::string>& names)
    : kind_(kind) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string path = folder + "/" + names[i];
    // For OwnFile the planted name is itself the file. For Folder the target is a file inside the
    // planted folder. For the link kinds it is a file in outside_.
    const std::string target = kind == Planted::OwnFile  ? path
                               : kind == Planted::Folder ? path + "/inside"
                                                         : outside_.File("kept" + std::to_string(i));
    if (kind == Planted::Folder) std::filesystem::create_directory(path);
    // Dangling links get no target file, so the link names something that does not exist.
    if (kind != Planted::DanglingLink) {
      WriteFileBytes(target, Pattern(100 + i));
      // Mode 0640 is checked again in ExpectUntouched, to show that permissions were not changed.
      chmod(target.c_str(), 0640);
    }
    if (kind == Planted::LinkOutside || kind == Planted::DanglingLink)
      std::filesystem::create_symlink(target, path);
    paths_.push_back(path);
    targets_.push_back(target);
  }
}

PlantedFiles::~PlantedFiles() {
  std::error_code error;
  // Only the planted names are removed; remove_all on a link removes the link, not its target.
  for (const std::string& path : paths_) std::filesystem::remove_all(path, error);
}

void PlantedFiles::ExpectUntouched() const {
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    SCOPED_TRACE(paths_[i]);
    std::error_code error;
    // symlink_status checks a link as a link, not as what it points to.
    const auto status = std::filesystem::symlink_status(paths_[i], error);
    if (kind_ == Planted::OwnFile) {
      EXPECT_TRUE(std::filesystem::is_regular_file(status));
    } else if (kind_ == Planted::Folder) {
      EXPECT_TRUE(std::filesystem::is_directory(status));
      // The folder must still hold only its own file, so nothing was added beside it.
      EXPECT_EQ(FolderListing(paths_[i]), std::vector<std::string>{"inside"});
    } else {
      ASSERT_TRUE(std::filesystem::is_symlink(status));
      EXPECT_EQ(std::filesystem::read_symlink(paths_[i], error).string(), targets_[i]);
    }
    if (kind_ == Planted::DanglingLink) {
      EXPECT_FALSE(std::filesystem::exists(targets_[i], error));
    } else {
      EXPECT_EQ(ReadFileBytes(targets_[i]), Pattern(100 + i));
      EXPECT_EQ(FileMode(targets_[i]), 0640u);
    }
  }
}

std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // Listing stops quietly at the first error, so a missing folder gives an empty list.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  // Sorted, so two listings compare equal whatever order the directory returns.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, Bytes> FolderFiles(const std::string& folder) {
  std::map<std::string, Bytes> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error))
      files[it->path().filename().string()] = ReadFileBytes(it->path().string());
  return files;
}

OtherUserScope::OtherUserScope(const std::string& folder) {
  // When not running as root, the process already differs from the file owners' superuser, so the
  // scope is active without switching.
  if (geteuid() != 0) {
    active_ = true;
    return;
  }
  const passwd* nobody = getpwnam("nobody");
  // A nobody mapped to uid 0 would drop nothing, so it counts as missing.
  if (!nobody || nobody->pw_uid == 0) {
    why_ = "there is no user \"nobody\" to drop root's privileges to";
    return;
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  std::error_code error;
  // The folder and everything under it go to the new user. lchown changes links themselves, not
  // their targets.
  bool given = chown(folder.c_str(), uid, gid) == 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    given = given && lchown(entry.path().c_str(), uid, gid) == 0;
  if (!given || error) {
    why_ = "the test folder could not be given to the user \"nobody\"";
    return;
  }
  // Group ids are set first, while still root. The saved set-user-id stays 0, which lets the
  // destructor become root again.
  getresgid(&savedGids_[0], &savedGids_[1], &savedGids_[2]);
  if (setresgid(gid, gid, savedGids_[2]) != 0 || setresuid(uid, uid, 0) != 0) {
    // If either call fails, the groups are put back so the process keeps its starting ids.
    setresgid(savedGids_[0], savedGids_[1], savedGids_[2]);
    why_ = "this process cannot take the user \"nobody\"'s ids";
    return;
  }
  // From here on the destructor restores the ids, even if the check below fails.
  switched_ = true;
  // A folder on the way that this user cannot pass would make every file in it unreachable.
  if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
    why_ = "the user \"nobody\" cannot reach " + folder + " (a folder on the way is closed to it)";
    return;
  }
  active_ = true;
}

OtherUserScope::~OtherUserScope() {
  // Nothing to undo unless the ids changed. If they cannot be restored, the process aborts, so no
  // later test runs under the other user's ids.
  if (!switched_) return;
  // Root's user id first: it is what allows setting the group ids back.
  if (setresuid(0, 0, 0) != 0 || setresgid(savedGids_[0], savedGids_[1], savedGids_[2]) != 0) std::abort();
}

const char* UnreadableName(Unreadable kind) {
  switch (kind) {
    case Unreadable::TooLarge:
      return "too large";
    case Unreadable::Folder:
      return "folder";
    case Unreadable::NamedPipe:
      return "named pipe";
    case Unreadable::NoReadPermission:
      return "no read permission";
  }
  return "";
}

const std::vector<UnreadableCase>& UnreadableWholeFileCases() {
  // Built once and kept for the life of the process; each kind is paired with a piece of text.
  static const std::vector<UnreadableCase> cases = {
      {Unreadable::TooLarge, "(314572800 bytes, more than"},
      {Unreadable::Folder, "(a folder stands in its place)"},
      {Unreadable::NamedPipe, "(a named pipe stands in its place)"},
      {Unreadable::NoReadPermission, "(no permission to read it)"}};
  return cases;
}

bool MakeUnreadable(Unreadable kind, const std::string& path, const Bytes& content, const std::string& folder,
                    std::optional<OtherUserScope>& scope) {
  // Whatever stands at path is removed first, so each kind starts from nothing.
  std::filesystem::remove_all(path);
  if (kind == Unreadable::Folder) {
    std::filesystem::create_directories(path + "/inside");
    return true;
  }
  if (kind == Unreadable::NamedPipe) return mkfifo(path.c_str(), 0600) == 0;
  WriteFileBytes(path, content);
  if (kind == Unreadable::TooLarge) {
    // Extends the file to 300 MiB; the added bytes read as zeros.
    std::filesystem::resize_file(path, 300u * 1024 * 1024);
    return true;
  }
  // Removing read permission does not stop root, so the scope switches users when running as root.
  // false means this case cannot be set up here.
  scope.emplace(folder);
  if (!scope->Active()) return false;
  // Mode 0200 leaves the owner write-only.
  return chmod(path.c_str(), 0200) == 0;
}

PipeWaitGuard::PipeWaitGuard(std::string path, int seconds) : PipeWatchdog(std::move(path)) {
  // The constructor returns at once. The thread shares lock_, wake_, stopping_ and waited_ with
  // the destructor.
  watchdog_ = std::thread([this, seconds] {
    // A reader that closes the pipe between the open and the write below makes the write
    // fail (EPIPE) instead of ending the test program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocked only on this thread: SIGPIPE from a write goes to the thread that wrote, so the rest
    // of the program keeps its own handling.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::unique_lock<std::mutex> hold(lock_);
    // Waits the full delay first; a stop during the delay ends the thread without touching the
    // pipe.
    if (wake_.wait_for(hold, std::chrono::seconds(seconds), [this] { return stopping_; })) return;
    // Then polls every 100 ms. The lock is released during each wait, so the destructor can set
    // stopping_.
    while (!wake_.wait_for(hold, std::chrono::milliseconds(100), [this] { return stopping_; })) {
      struct stat st;
      // Only a named pipe at the path is fed; a missing path or another file type is skipped until
      // the next poll.
      if (lstat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
      // Succeeds only while a reader holds the pipe open (else ENXIO).
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      waited_ = true;
      // 64 KiB of zeros per poll. The open is non-blocking and the write's result is ignored.
      static const char zeros[65536] = {};
      static_cast<void>(write(fd, zeros, sizeof zeros));
      close(fd);
    }
  });
}


PipeDrainGuard::PipeDrainGuard(std::string path, int seconds) : PipeWatchdog(std::move(path)) {
  watchdog_ = std::thread([this, seconds] {
    std::unique_lock<std::mutex> hold(lock_);
    // A stop during the first delay ends the thread before any open of the pipe.
    if (wake_.wait_for(hold, std::chrono::seconds(seconds), [this] { return stopping_; })) return;
    std::vector<char> sink(65536);
    int reader = -1;
    while (!wake_.wait_for(hold, std::chrono::milliseconds(100), [this] { return stopping_; })) {
      // The reader is opened once and kept, so data written between polls is drained.
      if (reader < 0) {
        struct stat st;
        if (lstat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
        // A read-only open of a named pipe without O_NONBLOCK would wait for a writer.
        reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader < 0) continue;
      }
      while (read(reader, sink.data(), sink.size()) > 0) waited_ = true;
    }
    if (reader >= 0) close(reader);
  });
}

PipeWatchdog::~PipeWatchdog() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock so the thread's wait predicate sees it. The notify comes after the lock
    // is released.
    stopping_ = true;
  }
  wake_.notify_all();
  // The thread sees stopping_ at once during its first delay, or within one 100 ms poll after
  // that.
  watchdog_.join();
}

}  // namespace testing_support
