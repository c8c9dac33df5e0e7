#include "platform/FileApi.h"

#include "platform/WriteFailureWatch.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "platform/MemoryFiles.h"

namespace plat {

namespace {

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  std::string dir(cwd);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + path;
}

// The files this process created exclusively (CreateUniqueTempFile, CreateNewFile), by
// absolute path, each with the identity (device and inode) its create's descriptor showed.
// Such a file is this process's own only while its name still holds that file: in a folder
// others can write to, an own file can be unlinked and a link or another file put in its
// place, and that is someone else's. So every later open by the name opens only the file
// created (never through a link, never a file made anew by name) and every removal or rename
// of it checks the name first.
// The create's descriptor stays open while the name is in the table: a file system gives the
// inode number of a file that was unlinked and closed to the next file made, so without it
// another file put under the name would most often show the identity of the one created.
struct OwnFile {
  DiskFileId id;
  int pin = -1;  // the create's descriptor, which keeps the inode (and its number) taken
};

struct OwnFiles {
  std::mutex lock;
  std::unordered_map<std::string, OwnFile> files;
};

OwnFiles& Own() {
  static OwnFiles own;
  return own;
}

DiskFileId IdOf(const struct stat& st) {
  return DiskFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsFile(const struct stat& st, const DiskFileId& id) {
  return S_ISREG(st.st_mode) && IdOf(st).device == id.device && IdOf(st).inode == id.inode;
}

void AddOwnFile(const std::string& path, const DiskFileId& id, int pin) {
  OwnFiles& own = Own();
  const std::lock_guard<std::mutex> hold(own.lock);
  OwnFile& entry = own.files[AbsolutePath(path)];
  if (entry.pin >= 0) ::close(entry.pin);  // an earlier own file of that name
  entry = OwnFile{id, pin};
}

void ForgetOwnFile(const std::string& path) {
  OwnFiles& own = Own();
  const std::lock_guard<std::mutex> hold(own.lock);
  if (own.files.empty()) return;
  const auto found = own.files.find(AbsolutePath(path));
  if (found == own.files.end()) return;
  if (found->second.pin >= 0) ::close(found->second.pin);
  own.files.erase(found);
}

bool FindOwnFile(const std::string& path, DiskFileId& id) {
  OwnFiles& own = Own();
  const std::lock_guard<std::mutex> hold(own.lock);
  if (own.files.empty()) return false;
  const auto found = own.files.find(AbsolutePath(path));
  if (found == own.files.end()) return false;
  id = found->second.id;
  return true;
}

// Before an own file's name is removed or given away: true when the name holds no own file,
// or still holds the one created. Otherwise the answer is false with errno EEXIST (ENOENT when
// nothing stands there): what stands there now is someone else's and is left alone, now and
// at every later removal or rename by the name (the name stays in the table).
bool StillOwnOrNotOwn(const std::string& path) {
  DiskFileId id;
  if (!FindOwnFile(path, id)) return true;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;  // errno says why (ENOENT: it has gone)
  if (IsFile(st, id)) return true;
  errno = EEXIST;
  return false;
}

// Creates path exclusively with the mode given and enters it as an own file, with the
// identity taken from the new descriptor, which the table keeps. Answers 0, or the errno.
int CreateOwnFile(const std::string& path, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // Never happens on a descriptor just opened; the name is given up rather than kept
    // without the identity that guards it.
    const int error = errno;
    ::close(fd);
    unlink(path.c_str());
    return error;
  }
  AddOwnFile(path, IdOf(st), fd);
  return 0;
}

// Opens without waiting: O_NONBLOCK, so that a named pipe or a device under the name never
// blocks the open. A regular file on which another process holds a lease that conflicts
// (a program here, or a file server running here: NFS delegations, SMB oplocks) refuses
// such an open with EWOULDBLOCK; then, when the name is a regular file, it is opened again
// blocking, which waits for the holder to give the lease up as any other open does. The
// caller checks what it opened. O_NONBLOCK may still be set on the answer.
int OpenWithoutWaiting(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || (errno != EWOULDBLOCK && errno != EAGAIN)) return fd;
  struct stat st;
  const int examined = (flags & O_NOFOLLOW) ? lstat(path.c_str(), &st) : stat(path.c_str(), &st);
  if (examined != 0 || !S_ISREG(st.st_mode)) {
    errno = EWOULDBLOCK;
    return -1;
  }
  do {
    fd = ::open(path.c_str(), flags & ~O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Removes the name path (OF_DELETE, DeletePath): an own file only while the name still holds
// it. Answers 0, or the errno. An own file whose name holds nothing any more (ENOENT: it was
// removed or moved away by someone else) is forgotten as well: its pinned descriptor would
// keep the blocks of a file that may be large until the program ends.
int RemoveName(const std::string& path) {
  int error = StillOwnOrNotOwn(path) ? 0 : errno;
  if (error == 0 && unlink(path.c_str()) != 0) error = errno;
  if (error == 0 || error == ENOENT) ForgetOwnFile(path);
  return error;
}

int AccessFlags(unsigned style) {
  switch (style & 3u) {
    case OF_WRITE:
      return O_WRONLY;
    case OF_READWRITE:
      return O_RDWR;
    default:
      return O_RDONLY;
  }
}

}  // namespace

FileHandle OpenFile(const std::string& path, OpenRecord& record, unsigned style) {
  const std::string target = (style & OF_REOPEN) && !record.fullPath.empty() ? record.fullPath : path;
  if (target.empty()) {
    record.error = ENOENT;
    return kNoHandle;
  }
  if (memory::InFolder(target)) {
    const FileHandle h = memory::Open(target, style, record.error);
    if (h != kNoHandle) record.fullPath = target;
    return h;
  }
  if (style & OF_DELETE) {
    record.error = RemoveName(target);
    if (record.error != 0) return kNoHandle;
    record.fullPath = AbsolutePath(target);
    return 1;
  }
  if (style & OF_EXIST) {
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
      record.error = errno ? errno : EISDIR;
      return kNoHandle;
    }
    record.error = 0;
    record.fullPath = AbsolutePath(target);
    return 1;
  }
  const bool create = (style & OF_CREATE) != 0;
  DiskFileId ownId;
  const bool own = FindOwnFile(target, ownId);
  int flags = AccessFlags(style) | O_CLOEXEC;
  if (create && (flags & O_ACCMODE) == O_RDONLY) flags = (flags & ~O_ACCMODE) | O_RDWR;
  // An own file is opened, never made again by name, and never through a link: whatever else
  // stands under its name is refused below.
  if (own) {
    flags |= O_NOFOLLOW;
  } else if (create) {
    // A create writes into nothing but a regular file: a named pipe, a device or a folder
    // under the name (or at the end of a link) is refused before it is opened.
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      record.error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
      return kNoHandle;
    }
    flags |= O_CREAT;
  }
  // Creates and own files take only a regular file too, as OF_REGULAR_ONLY does; the file is
  // emptied below, through the descriptor, once it is known to be the right one.
  const bool regularOnly = (style & OF_REGULAR_ONLY) != 0 || create || own;
  int fd;
  if (regularOnly) {
    fd = OpenWithoutWaiting(target, flags);
  } else {
    do {
      fd = ::open(target.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) {
    record.error = errno;
    return kNoHandle;
  }
  struct stat st;
  const bool examined = fstat(fd, &st) == 0;
  int refusal = 0;
  if (examined && S_ISDIR(st.st_mode)) {
    refusal = EISDIR;
  } else if (regularOnly && !(examined && S_ISREG(st.st_mode))) {
    refusal = ENXIO;
  } else if (own && !(examined && IsFile(st, ownId))) {
    refusal = EEXIST;  // another file under the own file's name: someone else's
  } else if (create && ftruncate(fd, 0) != 0) {
    refusal = errno;
  }
  // The handle of the regular file found is an ordinary one from here on: O_NONBLOCK served
  // only the open, and no read, write or lock of the file is to see it.
  if (refusal == 0 && regularOnly) {
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) refusal = errno;
  }
  if (refusal != 0) {
    ::close(fd);
    record.error = refusal;
    return kNoHandle;
  }
  record.error = 0;
  record.fullPath = AbsolutePath(target);
  return fd;
}

std::int64_t ReadHandle(FileHandle h, void* buffer, std::int64_t n) {
  if (memory::IsHandle(h)) return memory::Read(h, buffer, n);
  if (h < 0 || n < 0) return -1;
  char* p = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < n) {
    ssize_t r = ::read(h, p + done, static_cast<size_t>(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

std::int64_t WriteHandle(FileHandle h, const void* buffer, std::int64_t n) {
  if (memory::IsHandle(h)) {
    const std::int64_t written = memory::Write(h, buffer, n);
    if (written < n) NoteWriteFailure(written < 0 ? EBADF : ENOSPC);
    return written;
  }
  if (h < 0 || n < 0) {
    NoteWriteFailure(EBADF);
    return -1;
  }
  const char* p = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < n) {
    ssize_t r = ::write(h, p + done, static_cast<size_t>(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      // A full disk after part of the request was written answers the part, as a short
      // write; with nothing written it is a failure. Either way the cause is kept for the
      // command that writes, which names it.
      const int error = errno;
      NoteWriteFailure(error);
      errno = error;
      return done > 0 ? done : -1;
    }
    if (r == 0) {
      NoteWriteFailure(EIO);
      break;
    }
    done += r;
  }
  return done;
}

std::int64_t SeekHandle(FileHandle h, std::int64_t offset, int origin) {
  if (memory::IsHandle(h)) return memory::Seek(h, offset, origin);
  if (h < 0) return -1;
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(h, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

std::int64_t HandleSize(FileHandle h) {
  if (memory::IsHandle(h)) return memory::Size(h);
  struct stat st;
  if (h < 0 || fstat(h, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool TruncateHandle(FileHandle h, std::int64_t length) {
  if (memory::IsHandle(h)) {
    const bool cut = memory::Truncate(h, length);
    if (!cut) NoteWriteFailure(EBADF);
    return cut;
  }
  int error = h < 0 ? EBADF : length < 0 ? EINVAL : 0;
  while (error == 0 && ::ftruncate(h, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) error = errno;
  }
  if (error == 0) return true;
  NoteWriteFailure(error);
  errno = error;
  return false;
}

bool SyncHandle(FileHandle h) {
  if (memory::IsHandle(h)) return memory::Size(h) >= 0;
  return h >= 0 && fsync(h) == 0;
}

bool CloseHandle(FileHandle h) {
  if (memory::IsHandle(h)) return memory::Close(h);
  return h >= 0 && ::close(h) == 0;
}

bool HandleCreationTime(FileHandle h, std::int64_t& secondsSince1970) {
  if (memory::IsHandle(h)) {
    if (memory::Size(h) < 0) return false;
    secondsSince1970 = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    return true;
  }
  if (h < 0) return false;
#ifdef STATX_BTIME
  struct statx sx;
  if (statx(h, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    if (sx.stx_mask & STATX_BTIME) {
      secondsSince1970 = sx.stx_btime.tv_sec;
      return true;
    }
    secondsSince1970 = sx.stx_mtime.tv_sec;
    return true;
  }
#endif
  struct stat st;
  if (fstat(h, &st) != 0) return false;
  secondsSince1970 = st.st_mtime;
  return true;
}

bool DeletePath(const std::string& path) {
  if (memory::InFolder(path)) return memory::Delete(path);
  return !path.empty() && RemoveName(path) == 0;
}

bool PathExists(const std::string& path) {
  if (memory::InFolder(path)) return memory::Exists(path);
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool RenamePath(const std::string& from, const std::string& to) {
  if (memory::InFolder(from)) return memory::Rename(from, to);
  // An own file gives its name away only while the name still holds it: another file put
  // there is not moved over the target.
  if (!StillOwnOrNotOwn(from)) return false;
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  // The file now stands under the name it replaced, which is the user's.
  ForgetOwnFile(from);
  ForgetOwnFile(to);
  return true;
}

bool OnSameFileSystem(const std::string& path, const std::string& folder) {
  const bool memoryPath = memory::InFolder(path);
  if (memoryPath || memory::InFolder(folder + "/")) return memoryPath && memory::InFolder(folder + "/");
  struct stat file;
  struct stat dir;
  return !path.empty() && !folder.empty() && stat(path.c_str(), &file) == 0 && stat(folder.c_str(), &dir) == 0 &&
         file.st_dev == dir.st_dev;
}

unsigned NewFileMode(const std::string& path) {
  struct stat st;
  if (!memory::InFolder(path) && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return st.st_mode & 07777;
  // The umask read without changing it (umask(2) can only be read by setting it, which
  // another thread could see half-way).
  unsigned mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<unsigned>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(status);
  }
  return 0666u & ~mask;
}

bool IsRegularFile(const std::string& path) {
  if (memory::InFolder(path)) return memory::Exists(path);
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

NameKind KindOfName(const std::string& path) {
  if (memory::InFolder(path)) return memory::Exists(path) ? NameKind::RegularFile : NameKind::Nothing;
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return NameKind::Nothing;
  if (S_ISREG(st.st_mode)) return NameKind::RegularFile;
  return S_ISLNK(st.st_mode) ? NameKind::SymbolicLink : NameKind::Other;
}

bool SetFileMode(const std::string& path, unsigned mode) {
  if (memory::InFolder(path)) return memory::Exists(path);
  // Through a descriptor of the file itself: a link is refused, not followed to a file
  // elsewhere, and a FIFO or device under the name neither blocks the open nor is changed.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // An own file's name may hold another file by now: that one is not changed.
  DiskFileId own;
  const bool isOwn = FindOwnFile(path, own);
  struct stat st;
  const bool done = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    (!isOwn || IsFile(st, own)) &&
                    fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
  ::close(fd);
  return done;
}

std::vector<std::string> FolderFileNames(const std::string& folder) {
  if (memory::InFolder(folder + "/")) return memory::FileNames(folder);
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    names.push_back(it->path().filename().string());
  }
  return names;
}

std::string TempDirectory() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = (t && *t) ? t : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string CreateUniqueTempFile(const std::string& dir, const std::string& prefix,
                                 const std::string& extension, unsigned& counter) {
  if (memory::InFolder(dir + "/")) return memory::CreateUnique(dir, prefix, extension, counter);
  unsigned number = counter;
  if (number == 0) {
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    number = (static_cast<unsigned>(getpid()) * 2654435761u) ^ static_cast<unsigned>(ticks);
    if (number == 0) number = 1;
  }
  // Bounded: a folder full of our names is reported as a failure, not a hang.
  for (int attempt = 0; attempt < 100000; ++attempt, ++number) {
    if (number == 0) number = 1;
    char name[32];
    std::snprintf(name, sizeof name, "%X", number);
    std::string path = dir + "/" + prefix + name + "." + extension;
    const int error = CreateOwnFile(path, 0600);
    if (error == 0) {
      counter = number + 1;
      return path;
    }
    if (error != EEXIST) return {};
  }
  return {};
}

bool CreateNewFile(const std::string& path, int& error) {
  if (memory::InFolder(path)) return memory::CreateNew(path, error);
  if (path.empty()) {
    error = ENOENT;
    return false;
  }
  error = CreateOwnFile(path, 0666);
  return error == 0;
}

bool OwnFileId(const std::string& path, DiskFileId& id) {
  return !path.empty() && !memory::InFolder(path) && FindOwnFile(path, id);
}

bool IsSameDiskFile(const char* path, const DiskFileId& id) noexcept {
  struct stat st;
  return path && lstat(path, &st) == 0 && IsFile(st, id);
}

}  // namespace plat
