#include "platform/MemoryFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct OpenMemoryFile {
  std::shared_ptr<Bytes> bytes;  // null: the slot is free
  std::int64_t position = 0;
  bool readable = false;
  bool writable = false;
};

struct Store {
  std::mutex lock;
  std::vector<std::string> folders;  // each with a trailing '/'
  std::map<std::string, std::shared_ptr<Bytes>> files;
  // The own files (CreateUnique, CreateNew), each with the file created: the name is the
  // process's own only while it holds that file. Kept through an unmount, as the file layer
  // keeps a disk file's identity when the file goes: a file put under the name later is
  // another one.
  std::map<std::string, std::weak_ptr<Bytes>> own;
  std::vector<OpenMemoryFile> handles;  // handle = kFirstHandle + index
  std::vector<std::size_t> freeSlots;
};

Store& TheStore() {
  static auto* store = new Store;  // outlives every static destructor that may close a file
  return *store;
}

std::atomic<bool> g_active{false};

std::string WithSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/";
}

bool InFolderLocked(const Store& s, const std::string& path) {
  return std::any_of(s.folders.begin(), s.folders.end(),
                     [&](const std::string& f) { return path.size() >= f.size() && path.compare(0, f.size(), f) == 0; });
}

// The own-file check of the memory side: true when path is no own file, or still holds the
// file created. Otherwise the answer is false with error EEXIST (another file under the name)
// or ENOENT (none); the name stays an own one, so that a file put there later is refused too.
bool StillOwnOrNotOwn(Store& s, const std::string& path, int& error) {
  const auto own = s.own.find(path);
  if (own == s.own.end()) return true;
  const auto file = s.files.find(path);
  const std::shared_ptr<Bytes> created = own->second.lock();
  if (file != s.files.end() && created && file->second == created) return true;
  error = file == s.files.end() ? ENOENT : EEXIST;
  return false;
}

OpenMemoryFile* Slot(Store& s, FileHandle h) {
  if (!memory::IsHandle(h)) return nullptr;
  const auto index = static_cast<std::size_t>(h - memory::kFirstHandle);
  if (index >= s.handles.size() || !s.handles[index].bytes) return nullptr;
  return &s.handles[index];
}

}  // namespace

void MountMemoryFolder(const std::string& folder) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string f = WithSlash(folder);
  if (std::find(s.folders.begin(), s.folders.end(), f) == s.folders.end()) s.folders.push_back(f);
  g_active.store(true, std::memory_order_release);
}

void UnmountMemoryFolder(const std::string& folder) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string f = WithSlash(folder);
  s.folders.erase(std::remove(s.folders.begin(), s.folders.end(), f), s.folders.end());
  for (auto it = s.files.begin(); it != s.files.end();) {
    it = it->first.compare(0, f.size(), f) == 0 ? s.files.erase(it) : std::next(it);
  }
  g_active.store(!s.folders.empty(), std::memory_order_release);
}

bool IsInMemoryFolder(const std::string& path) { return memory::InFolder(path); }

bool PutMemoryFile(const std::string& path, const void* bytes, std::size_t size) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!InFolderLocked(s, path)) return false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  auto& file = s.files[path];
  // Handles open on the file see the new bytes, as they would after a rewrite on disk.
  if (!file) file = std::make_shared<Bytes>();
  file->assign(p, p + size);
  return true;
}

bool GetMemoryFile(const std::string& path, std::vector<std::uint8_t>& out) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.files.find(path);
  if (it == s.files.end()) return false;
  out = *it->second;
  return true;
}

namespace memory {

bool Active() { return g_active.load(std::memory_order_acquire); }

bool InFolder(const std::string& path) {
  if (!Active()) return false;
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  return InFolderLocked(s, path);
}

FileHandle Open(const std::string& path, unsigned style, int& error) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (style & OF_DELETE) {
    if (!StillOwnOrNotOwn(s, path, error)) return kNoHandle;
    if (s.files.erase(path) == 0) {
      error = ENOENT;
      return kNoHandle;
    }
    s.own.erase(path);
    error = 0;
    return 1;
  }
  auto it = s.files.find(path);
  if (style & OF_EXIST) {
    error = it == s.files.end() ? ENOENT : 0;
    return error ? kNoHandle : 1;
  }
  std::shared_ptr<Bytes> bytes;
  // An own file is opened only while its name holds the file created, and never made again.
  if (!StillOwnOrNotOwn(s, path, error)) return kNoHandle;
  if (style & OF_CREATE) {
    if (it == s.files.end()) it = s.files.emplace(path, std::make_shared<Bytes>()).first;
    it->second->clear();
  } else if (it == s.files.end()) {
    error = ENOENT;
    return kNoHandle;
  }
  bytes = it->second;
  OpenMemoryFile open;
  open.bytes = bytes;
  const unsigned access = style & 3u;
  open.readable = access != OF_WRITE || (style & OF_CREATE);
  open.writable = access == OF_WRITE || access == OF_READWRITE || (style & OF_CREATE);
  std::size_t index;
  if (!s.freeSlots.empty()) {
    index = s.freeSlots.back();
    s.freeSlots.pop_back();
    s.handles[index] = open;
  } else {
    index = s.handles.size();
    s.handles.push_back(open);
  }
  error = 0;
  return kFirstHandle + static_cast<FileHandle>(index);
}

std::int64_t Read(FileHandle h, void* buffer, std::int64_t n) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  OpenMemoryFile* f = Slot(s, h);
  if (!f || !f->readable || n < 0) return -1;
  const auto size = static_cast<std::int64_t>(f->bytes->size());
  const std::int64_t got = std::clamp<std::int64_t>(size - f->position, 0, n);
  if (got > 0) std::memcpy(buffer, f->bytes->data() + f->position, static_cast<std::size_t>(got));
  f->position += got;
  return got;
}

std::int64_t Write(FileHandle h, const void* buffer, std::int64_t n) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  OpenMemoryFile* f = Slot(s, h);
  if (!f || !f->writable || n < 0) return -1;
  const std::int64_t end = f->position + n;
  // Writing past the end fills the gap with zeros, as a sparse disk file reads.
  if (end > static_cast<std::int64_t>(f->bytes->size())) f->bytes->resize(static_cast<std::size_t>(end), 0);
  if (n > 0) std::memcpy(f->bytes->data() + f->position, buffer, static_cast<std::size_t>(n));
  f->position = end;
  return n;
}

std::int64_t Seek(FileHandle h, std::int64_t offset, int origin) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  OpenMemoryFile* f = Slot(s, h);
  if (!f) return -1;
  const std::int64_t base = origin == 1 ? f->position : origin == 2 ? static_cast<std::int64_t>(f->bytes->size()) : 0;
  // Positions stay within what a disk file system allows (lseek refuses larger ones with
  // EINVAL or EFBIG); the fuzz targets must not grow a file to terabytes by one write.
  constexpr std::int64_t kMaxPosition = std::int64_t{1} << 40;
  if (offset > kMaxPosition || offset < -kMaxPosition) return -1;
  const std::int64_t target = base + offset;
  if (target < 0 || target > kMaxPosition) return -1;
  f->position = target;
  return target;
}

std::int64_t Size(FileHandle h) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  OpenMemoryFile* f = Slot(s, h);
  return f ? static_cast<std::int64_t>(f->bytes->size()) : -1;
}

bool Truncate(FileHandle h, std::int64_t length) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  OpenMemoryFile* f = Slot(s, h);
  if (!f || !f->writable || length < 0 || length > (std::int64_t{1} << 40)) return false;
  f->bytes->resize(static_cast<std::size_t>(length), 0);
  return true;
}

bool Close(FileHandle h) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  OpenMemoryFile* f = Slot(s, h);
  if (!f) return false;
  *f = OpenMemoryFile{};
  s.freeSlots.push_back(static_cast<std::size_t>(h - kFirstHandle));
  return true;
}

bool Exists(const std::string& path) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.files.count(path) != 0;
}

bool Delete(const std::string& path) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  int error = 0;
  if (!StillOwnOrNotOwn(s, path, error)) return false;
  s.own.erase(path);
  return s.files.erase(path) != 0;
}

bool Rename(const std::string& from, const std::string& to) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  int error = 0;
  if (!StillOwnOrNotOwn(s, from, error)) return false;
  auto it = s.files.find(from);
  if (it == s.files.end() || !InFolderLocked(s, to)) return false;
  if (from == to) return true;
  std::shared_ptr<Bytes> bytes = it->second;
  s.files.erase(it);
  s.files[to] = std::move(bytes);
  // The file now stands under the name it replaced, which is the user's.
  s.own.erase(from);
  s.own.erase(to);
  return true;
}

std::vector<std::string> FileNames(const std::string& folder) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string prefix = WithSlash(folder);
  std::vector<std::string> names;
  for (auto it = s.files.lower_bound(prefix); it != s.files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    const std::string name = it->first.substr(prefix.size());
    if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
  }
  return names;
}

std::string CreateUnique(const std::string& dir, const std::string& prefix, const std::string& extension,
                         unsigned& counter) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  unsigned number = counter == 0 ? 1 : counter;
  for (int attempt = 0; attempt < 100000; ++attempt, ++number) {
    if (number == 0) number = 1;
    char name[32];
    std::snprintf(name, sizeof name, "%X", number);
    std::string path = dir + "/" + prefix + name + "." + extension;
    if (!InFolderLocked(s, path)) return {};
    if (s.files.count(path)) continue;
    s.own[path] = s.files.emplace(path, std::make_shared<Bytes>()).first->second;
    counter = number + 1;
    return path;
  }
  return {};
}

bool CreateNew(const std::string& path, int& error) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  const auto made = s.files.emplace(path, std::make_shared<Bytes>());
  if (!made.second) {
    error = EEXIST;
    return false;
  }
  s.own[path] = made.first->second;
  error = 0;
  return true;
}

}  // namespace memory
}  // namespace plat
