#pragma once
// The files layer: an OpenFile-style open with the classic OF_ style flags, and plain
// handle operations, on POSIX files. The file classes of storage/ sit on it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Style flags of OpenFile. Callers pass them unchanged; the share flags are accepted and
// have no effect (POSIX has no mandatory share modes).
inline constexpr unsigned OF_READ = 0x0000;
inline constexpr unsigned OF_WRITE = 0x0001;
inline constexpr unsigned OF_READWRITE = 0x0002;
inline constexpr unsigned OF_SHARE_COMPAT = 0x0000;
inline constexpr unsigned OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr unsigned OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr unsigned OF_SHARE_DENY_READ = 0x0030;
inline constexpr unsigned OF_SHARE_DENY_NONE = 0x0040;
inline constexpr unsigned OF_PARSE = 0x0100;
inline constexpr unsigned OF_DELETE = 0x0200;
inline constexpr unsigned OF_VERIFY = 0x0400;
inline constexpr unsigned OF_CANCEL = 0x0800;
inline constexpr unsigned OF_CREATE = 0x1000;
inline constexpr unsigned OF_PROMPT = 0x2000;
inline constexpr unsigned OF_EXIST = 0x4000;
inline constexpr unsigned OF_REOPEN = 0x8000;
// Not of the classic set: an open of an existing regular file that never waits, for reading,
// writing or both, and with OF_REOPEN. The open does not block on a named pipe or a device in
// the file's place (O_NONBLOCK), and anything but a regular file is closed again at once and
// refused: EISDIR for a folder, ENXIO for anything else. A regular file on which another
// process holds a conflicting lease refuses a non-blocking open (EWOULDBLOCK); when the name
// is a regular file it is then opened blocking, which waits for the lease to be given up as
// any open does. The handle of a regular file is then made blocking again, so its reads,
// writes and locks are those of any other open. Every create (OF_CREATE) and every open of an
// own file (see CreateUniqueTempFile) opens this way whether asked or not.
inline constexpr unsigned OF_REGULAR_ONLY = 0x10000;

namespace plat {

using FileHandle = int;
inline constexpr FileHandle kNoHandle = -1;

// Filled by OpenFile: the absolute path of the file it opened, used to reopen it by the
// same path later (OF_REOPEN) even when the process's current directory has changed.
struct OpenRecord {
  std::string fullPath;
  int error = 0;  // errno of the last failure, 0 after success
};

// Opens, creates, deletes or tests a file by the OF_ style:
// - OF_CREATE creates the file or empties it (through the descriptor, once opened); anything
//   but a regular file under the name, or at the end of a link, is refused at once without
//   being written to or waited on: EISDIR for a folder, ENXIO for a named pipe, a device or
//   anything else;
// - OF_DELETE deletes it (answers a positive dummy value on success, no handle);
// - OF_EXIST tests for it (answers a positive dummy value when it exists, no handle);
// - OF_REOPEN uses record.fullPath instead of path;
// - an own file (made by CreateUniqueTempFile or CreateNewFile) is opened only while its name
//   still holds the file created: never through a symbolic link (ELOOP), never made again by
//   name when it has gone (ENOENT), and another file under its name is refused (EEXIST); with
//   OF_CREATE the file created is emptied;
// - the access bits choose read, write or read-write;
// - OF_REGULAR_ONLY opens only a regular file, without waiting (see above).
// Answers the handle, or kNoHandle with record.error set.
FileHandle OpenFile(const std::string& path, OpenRecord& record, unsigned style);

// Each answers -1 on failure; counts are bytes.
std::int64_t ReadHandle(FileHandle h, void* buffer, std::int64_t n);
std::int64_t WriteHandle(FileHandle h, const void* buffer, std::int64_t n);
// origin 0 begin, 1 current, 2 end; answers the new position.
std::int64_t SeekHandle(FileHandle h, std::int64_t offset, int origin);
std::int64_t HandleSize(FileHandle h);
// Makes the file length bytes long (ftruncate): a longer file is cut there, a shorter one
// grows with zeros; the handle's position stays where it was. A truncate that fails is noted
// as a failed write (WriteFailureWatch). False on failure.
bool TruncateHandle(FileHandle h, std::int64_t length);
// Makes what was written durable (fsync); true for a memory file.
bool SyncHandle(FileHandle h);
bool CloseHandle(FileHandle h);

// The handle's file creation time in seconds since 1970 (UTC): its birth time where the
// file system keeps one, else its modification time. False when the handle is not valid.
bool HandleCreationTime(FileHandle h, std::int64_t& secondsSince1970);

// Removes the file at path. An own file is removed only while its name still holds the file
// created (OF_DELETE likewise): a link or another file that took its name is left as it is,
// and the answer is false.
bool DeletePath(const std::string& path);
bool PathExists(const std::string& path);
// Gives a file another name, replacing a file of that name in one step (rename(2)).
// Both paths must lie on the same side: both in one memory folder or both on disk. An own
// file under from is renamed only while the name still holds the file created.
bool RenamePath(const std::string& from, const std::string& to);
// True when the file at path and the folder lie on one file system, so that a rename from
// one into the other can work: the same device by stat, or both inside memory folders.
// False when either cannot be looked at.
bool OnSameFileSystem(const std::string& path, const std::string& folder);
// The permissions a file about to be written at path is to have, as other programs give
// them: those of the file there now when it replaces one, else those of any newly created
// file (0666 less the process's umask).
unsigned NewFileMode(const std::string& path);
// Sets the permission bits of the regular file at path (nothing for a memory file), never
// through a symbolic link; false when path is a link or no regular file, an own file's name
// holds another file, or the bits could not be set.
bool SetFileMode(const std::string& path, unsigned mode);
// True when path names a regular file itself: not a symbolic link (to one or to nothing),
// not a folder or anything else.
bool IsRegularFile(const std::string& path);
// What stands under path itself, never followed through a symbolic link: nothing, a regular
// file, a symbolic link (to anything or to nothing), or anything else (a folder, a named
// pipe, a device, a socket). A memory file is a regular file.
enum class NameKind { Nothing, RegularFile, SymbolicLink, Other };
NameKind KindOfName(const std::string& path);

// The names of the files (not folders) in a folder, in no particular order; empty when the
// folder cannot be read.
std::vector<std::string> FolderFileNames(const std::string& folder);

// $TMPDIR when set and not empty, else /tmp; no trailing slash.
std::string TempDirectory();

// Creates a new empty file "<dir>/<prefix><hex number>.<extension>" exclusively: it never
// opens or truncates a file that exists, whoever made it. The number starts at counter
// (0 is replaced by a number taken from the process id and the clock) and counter is
// left one past the number used. Answers the path, or an empty string when no name
// could be created.
// The file is the process's own from then on, until DeletePath or RenamePath takes the name
// away: its identity (device and inode, or for a memory file the file itself) is kept, taken
// from the create's descriptor, and OpenFile, DeletePath, RenamePath and SetFileMode act on
// the name only while it still holds that file (see OpenFile). The create's descriptor stays
// open until then, so that the inode number cannot pass to another file meanwhile.
std::string CreateUniqueTempFile(const std::string& dir, const std::string& prefix,
                                 const std::string& extension, unsigned& counter);

// Creates a new empty file under path exclusively (O_CREAT|O_EXCL), with the mode any new
// file gets (0666 less the umask). Whatever stands under the name already, a file, a folder
// or a symbolic link (to one or to nothing), refuses it with EEXIST and is neither opened,
// followed nor truncated. Answers true with error 0, or false with the errno in error.
// The file is the process's own from then on, as one made by CreateUniqueTempFile.
bool CreateNewFile(const std::string& path, int& error);

// What tells one file on disk from every other: its device and inode numbers.
struct DiskFileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
// The identity an own file on disk was created with; false when path is no own file or lies
// in a memory folder.
bool OwnFileId(const std::string& path, DiskFileId& id);
// True when path itself (never followed through a link) is a regular file with the identity
// id. Calls lstat alone, so a signal handler may use it.
bool IsSameDiskFile(const char* path, const DiskFileId& id) noexcept;

// Memory folders. Every file whose path lies inside a folder mounted here lives in memory
// instead of on disk: OpenFile, the handle operations, PathExists, DeletePath, RenamePath,
// CreateUniqueTempFile and CreateNewFile serve it without a system call, so the file classes
// above read and write such files exactly as they do real ones. The folder itself needs no disk
// counterpart (EnsureDirectory accepts it). Made for the fuzz targets, which feed every
// parser thousands of inputs a second; thread-safe.
// Mounting an already mounted folder keeps its files; unmounting drops them (handles still
// open keep their bytes until closed).
void MountMemoryFolder(const std::string& folder);
void UnmountMemoryFolder(const std::string& folder);
bool IsInMemoryFolder(const std::string& path);
// Creates or replaces the memory file at path (inside a mounted folder) with the bytes;
// false when the path is in no memory folder.
bool PutMemoryFile(const std::string& path, const void* bytes, std::size_t size);
// The bytes of a memory file; false when there is none at path.
bool GetMemoryFile(const std::string& path, std::vector<std::uint8_t>& out);

}  // namespace plat
