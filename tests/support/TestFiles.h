#pragma once
// Helpers for tests that work on real files: a private temporary folder per test, byte
// files, and soundfiles built chunk by chunk so that any layout can be made.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under $TMPDIR, removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFileBytes(const std::string& path, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);
std::int64_t FileSize(const std::string& path);  // -1 when missing

// Builds RIFF/WAVE bytes: chunks are appended in order, with the pad byte after odd ones.
class WavBuilder {
 public:
  WavBuilder& Format(int channels, int bits, std::uint32_t rate, int fmtSize = 16);
  // A "fmt " chunk with explicit fields, for damaged headers.
  WavBuilder& RawFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t blockAlign, std::uint16_t bits, int fmtSize = 16);
  WavBuilder& Chunk(const std::string& tag, const Bytes& body);
  // A "data" chunk; declaredSize overrides the size field when not -1.
  WavBuilder& Data(const Bytes& samples, std::int64_t declaredSize = -1);
  Bytes Build() const;  // RIFF size = total - 8

 private:
  Bytes chunks_;
};

// n bytes of a pattern that repeats only after long stretches, so that misplaced or
// shifted bytes show in a comparison.
Bytes Pattern(std::size_t n);

// Stored bytes spelled out field by field in stored order, little-endian, for golden-byte
// tests of the file formats.
class FieldBytes {
 public:
  FieldBytes& U8(int v) { return Put(static_cast<std::uint32_t>(v), 1); }
  FieldBytes& I16(int v) { return Put(static_cast<std::uint32_t>(v), 2); }
  FieldBytes& I32(std::int64_t v) { return Put(static_cast<std::uint32_t>(v), 4); }
  FieldBytes& F32(float v);
  // A text field: the text, then zeros up to the field's size.
  FieldBytes& Text(const std::string& s, std::size_t field);
  FieldBytes& Zeros(std::size_t n) { return Text("", n); }
  FieldBytes& Raw(const Bytes& b);
  const Bytes& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  FieldBytes& Put(std::uint32_t v, int n);
  Bytes bytes_;
};

// Lets this process write files up to limit bytes only, as a full disk would (writes
// past it come back short); restores the old limit when it dies.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t limit);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t savedCurrent_ = 0;
  void (*previousHandler_)(int) = nullptr;
};

// Sets the process's umask for a test and puts the old one back when it dies.
class UmaskScope {
 public:
  explicit UmaskScope(unsigned mask);
  ~UmaskScope();
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  unsigned saved_ = 0;
};

// Points the program's temporary folder (TMPDIR) at folder while the object lives.
class TempFolderScope {
 public:
  explicit TempFolderScope(const std::string& folder);
  ~TempFolderScope();
  TempFolderScope(const TempFolderScope&) = delete;
  TempFolderScope& operator=(const TempFolderScope&) = delete;

 private:
  std::string saved_;
  bool wasSet_ = false;
};

// The permission bits of a file; 0 when it does not exist.
unsigned FileMode(const std::string& path);

// What changes when anything writes, replaces or re-modes the entry at path (not
// following a link): its inode, type and mode, size and modification time. All zero when
// nothing is there.
struct FileIdentity {
  std::uint64_t inode = 0;
  unsigned mode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& path);

// Runs save with this process limited to files of limit bytes, as on a full disk, and
// checks that it answers false, says once that the file at path was not written, for the
// file-size limit, and that the earlier file is kept (5868), and leaves that file and the
// other files of its folder as they were.
void ExpectFullDiskKeepsOldFile(const std::string& path, std::uint64_t limit,
                                const std::function<bool()>& save);

// What may stand beside a target under a name that a program once gave its scratch files:
// the user's own file, a symbolic link to a file outside the folder, or a link to nothing;
// and, under a name a program creates anew, a folder (holding a file).
enum class Planted { OwnFile, LinkOutside, DanglingLink, Folder };
inline constexpr Planted kEveryPlanted[] = {Planted::OwnFile, Planted::LinkOutside, Planted::DanglingLink};
inline constexpr Planted kEveryPlantedOrFolder[] = {Planted::OwnFile, Planted::LinkOutside,
                                                    Planted::DanglingLink, Planted::Folder};
const char* PlantedText(Planted kind);

// Puts one kind of thing under each of names in folder (a link's target in a folder of its
// own), and checks that nothing of it was touched: each file's bytes and mode, each link and
// the bytes and mode of the file it points to, that nothing appeared where a dangling link
// points, and that each folder is there with its file as it was. The planted names go when
// it dies.
class PlantedFiles {
 public:
  PlantedFiles(Planted kind, const std::string& folder, const std::vector<std::string>& names);
  ~PlantedFiles();
  PlantedFiles(const PlantedFiles&) = delete;
  PlantedFiles& operator=(const PlantedFiles&) = delete;
  void ExpectUntouched() const;

 private:
  Planted kind_;
  TempDir outside_;
  std::vector<std::string> paths_;    // the planted names
  std::vector<std::string> targets_;  // what each file or link holds or points to
};

// The names in a folder (files, links and folders), sorted.
std::vector<std::string> FolderListing(const std::string& folder);
// The regular files directly in a folder, by name, with their bytes.
std::map<std::string, Bytes> FolderFiles(const std::string& folder);

// Little-endian 16-bit samples as bytes.
Bytes Samples16(const std::vector<std::int16_t>& samples);

// Runs its scope as a user who is not root, so that file permissions apply. As root the
// process's real and effective ids become those of "nobody" (the saved ids stay root's, so
// the scope can end), after folder and everything in it were given to that user; a process
// that is not root already is such a user, and nothing changes. Active() is false when no
// such user could be taken; Why() then says why, for a skip.
class OtherUserScope {
 public:
  explicit OtherUserScope(const std::string& folder);
  ~OtherUserScope();
  OtherUserScope(const OtherUserScope&) = delete;
  OtherUserScope& operator=(const OtherUserScope&) = delete;
  bool Active() const { return active_; }
  const std::string& Why() const { return why_; }

 private:
  bool active_ = false;
  bool switched_ = false;
  unsigned savedGids_[3] = {0, 0, 0};  // real, effective and saved group ids
  std::string why_;
};

// The ways a file can be there and still not be read.
enum class Unreadable { TooLarge, Folder, NamedPipe, NoReadPermission };
// The case's name, for a trace.
const char* UnreadableName(Unreadable kind);
// Each way, with the start of the reason a store's message gives for it in parentheses when
// the store reads its file whole: the permission case last, since it may have to skip.
struct UnreadableCase {
  Unreadable kind;
  const char* reason;
};
const std::vector<UnreadableCase>& UnreadableWholeFileCases();
// Puts at path, in place of what was there, a file holding content made unreadable: grown
// (sparse) to 300 MiB, a folder or a named pipe standing in its place, or mode 0200 with the
// scope running as another user, who is given folder. False, with the reason in
// scope->Why(), when the last cannot be made here; the test should then skip.
bool MakeUnreadable(Unreadable kind, const std::string& path, const Bytes& content, const std::string& folder,
                    std::optional<OtherUserScope>& scope);

// What the pipe guards below share: the path they watch, the watchdog thread a guard starts
// in its constructor, and the stop that ends and joins that thread when the guard dies.
class PipeWatchdog {
 public:
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;
  bool Waited() const { return waited_; }

 protected:
  explicit PipeWatchdog(std::string path) : path_(std::move(path)) {}
  ~PipeWatchdog();

  std::string path_;
  std::atomic<bool> waited_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watchdog_;
};

// Keeps a test from hanging on code that waits on a named pipe. From `seconds` after it was
// made, the watchdog looks every tenth of a second for a named pipe at path that someone holds
// open for reading; it opens such a pipe for writing, puts zero bytes into it as far as the
// pipe takes them and closes it again. That ends the reader's wait: a reader that opened the
// pipe for reading only finds the zeros and then its end, and one that opened it for reading
// and writing (whose reads never find an end) gets the zeros, and more each tenth of a second,
// until it has read what it wanted. Waited() turns true so that the test fails instead of
// hanging. Nothing but a named pipe is touched.
class PipeWaitGuard : public PipeWatchdog {
 public:
  explicit PipeWaitGuard(std::string path, int seconds = 5);
};

// Keeps a test from hanging on code that writes into a named pipe at path, which waits in its
// open for a reader (write-only) or in a write once the pipe holds 64 KiB. From `seconds`
// after it was made, the watchdog opens a named pipe at path for reading, without waiting,
// and every tenth of a second reads whatever was put into it; it holds the pipe open until it
// dies, so that no writer is cut off. Waited() turns true once anything came through, so that
// the test fails instead of hanging. Nothing but a named pipe is touched.
class PipeDrainGuard : public PipeWatchdog {
 public:
  explicit PipeDrainGuard(std::string path, int seconds = 5);
};

}  // namespace testing_support
