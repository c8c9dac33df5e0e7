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
#include <unordered_set>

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
// absolute path. Such a file is this process's own: whatever stands under its name later and
// is a symbolic link was put there by someone else (in a folder others can write to, an own
// file can be unlinked and a link planted in its place), so every later open by that name
// refuses a link instead of writing through it.
struct OwnFiles {
  std::mutex lock;
  std::unordered_set<std::string> paths;
};

OwnFiles& Own() {
  static OwnFiles own;
  return own;
}

void AddOwnFile(const std::string& path) {
  OwnFiles& own = Own();
  const std::lock_guard<std::mutex> hold(own.lock);
  own.paths.insert(AbsolutePath(path));
}

void ForgetOwnFile(const std::string& path) {
  OwnFiles& own = Own();
  const std::lock_guard<std::mutex> hold(own.lock);
  if (!own.paths.empty()) own.paths.erase(AbsolutePath(path));
}

bool IsOwnFile(const std::string& path) {
  OwnFiles& own = Own();
  const std::lock_guard<std::mutex> hold(own.lock);
  return !own.paths.empty() && own.paths.count(AbsolutePath(path)) != 0;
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
    if (unlink(target.c_str()) != 0) {
      record.error = errno;
      return kNoHandle;
    }
    record.error = 0;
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
  int flags = AccessFlags(style) | O_CLOEXEC;
  if (style & OF_CREATE) {
    flags |= O_CREAT | O_TRUNC;
    if ((flags & O_ACCMODE) == O_RDONLY) flags = (flags & ~O_ACCMODE) | O_RDWR;
  }
  if (IsOwnFile(target)) flags |= O_NOFOLLOW;
  const bool regularOnly = (style & OF_REGULAR_ONLY) != 0;
  if (regularOnly) flags |= O_NONBLOCK;
  int fd;
  do {
    fd = ::open(target.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    record.error = errno;
    return kNoHandle;
  }
  struct stat st;
  const bool examined = fstat(fd, &st) == 0;
  if ((examined && S_ISDIR(st.st_mode)) || (regularOnly && !(examined && S_ISREG(st.st_mode)))) {
    ::close(fd);
    record.error = examined && S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return kNoHandle;
  }
  // The handle of the regular file found is an ordinary one from here on: O_NONBLOCK served
  // only the open, and no read, write or lock of the file is to see it.
  if (regularOnly) {
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
      record.error = errno;
      ::close(fd);
      return kNoHandle;
    }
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
  if (path.empty() || unlink(path.c_str()) != 0) return false;
  ForgetOwnFile(path);
  return true;
}

bool PathExists(const std::string& path) {
  if (memory::InFolder(path)) return memory::Exists(path);
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool RenamePath(const std::string& from, const std::string& to) {
  if (memory::InFolder(from)) return memory::Rename(from, to);
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  // The file now stands under the name it replaced, which is the user's.
  ForgetOwnFile(from);
  ForgetOwnFile(to);
  return true;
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

bool SetFileMode(const std::string& path, unsigned mode) {
  if (memory::InFolder(path)) return memory::Exists(path);
  // Through a descriptor of the file itself: a link is refused, not followed to a file
  // elsewhere, and a FIFO or device under the name neither blocks the open nor is changed.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  const bool done =
      fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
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
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      AddOwnFile(path);
      counter = number + 1;
      return path;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

bool CreateNewFile(const std::string& path, int& error) {
  if (memory::InFolder(path)) return memory::CreateNew(path, error);
  if (path.empty()) {
    error = ENOENT;
    return false;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return false;
  }
  ::close(fd);
  AddOwnFile(path);
  error = 0;
  return true;
}

}  // namespace plat
