#include "burnlet/ConvertedCopies.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/FileApi.h"

namespace {

// The process-wide table. A slot's path is written only while the slot is free and is
// published by its flag, which RemoveAllNow reads on any thread: a lock-free atomic is
// async-signal-safe. Slots are taken in turn, so one just let go is the last to be written
// again. Zero-initialised storage with nothing to destroy: it stays valid through exit().
constexpr int kSlots = 128;  // more than a disc's 99 tracks
static_assert(std::atomic<bool>::is_always_lock_free);

struct Slot {
  std::atomic<bool> held{false};
  plat::DiskFileId id;  // the file created, which alone is removed
  char path[PATH_MAX];  // absolute, so a later change of the current directory does not matter
};
Slot g_slots[kSlots];
int g_nextSlot = 0;  // user-interface thread only

void RemoveAtExit() {
  CConvertedCopies::RemoveAllNow();
}

// Enters an absolute path and its file's identity in a free slot; -1 when no slot is free or
// the path is too long.
int Enter(const std::string& path, const plat::DiskFileId& id) {
  if (path.size() >= PATH_MAX) return -1;
  for (int n = 0; n < kSlots; ++n) {
    const int index = (g_nextSlot + n) % kSlots;
    Slot& slot = g_slots[index];
    if (slot.held.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.id = id;
    slot.held.store(true, std::memory_order_release);
    g_nextSlot = (index + 1) % kSlots;
    return index;
  }
  return -1;
}

}  // namespace

CConvertedCopies::~CConvertedCopies() {
  for (const Held& held : held_) Release(held);
}

void CConvertedCopies::Add(const std::string& path) {
  Held held;
  held.path = path;
  // A file of a memory folder is not on the disk: only its owner removes it, through the file
  // layer, which knows the file created.
  if (!plat::IsInMemoryFolder(path)) {
    // The identity the file layer took at the exclusive create; for a file made otherwise,
    // the file as it stands now. Nothing there: nothing to hold.
    if (!plat::OwnFileId(path, held.id)) {
      struct stat st;
      if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
      held.id = plat::DiskFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    held.onDisk = true;
    static const bool cleanUpAtExit = std::atexit(RemoveAtExit) == 0;
    (void)cleanUpAtExit;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec) held.slot = Enter(absolute.string(), held.id);
  }
  held_.push_back(std::move(held));
}

void CConvertedCopies::Remove(const std::string& path) {
  const auto found = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.path == path; });
  if (found == held_.end()) return;
  Release(*found);
  held_.erase(found);
}

void CConvertedCopies::Release(const Held& held) {
  // Out of the table before the file goes: whatever takes its name later is not ours.
  if (held.slot >= 0) g_slots[held.slot].held.store(false, std::memory_order_release);
  // Only the file created: a link or another file put under its name is left as it is.
  if (!held.onDisk || plat::IsSameDiskFile(held.path.c_str(), held.id)) plat::DeletePath(held.path);
}

void CConvertedCopies::RemoveAllNow() noexcept {
  // lstat and unlink only, both safe in a signal handler; the name is checked right before it
  // is removed, so a link or another file that took a copy's name stays.
  for (Slot& slot : g_slots)
    if (slot.held.load(std::memory_order_acquire) && plat::IsSameDiskFile(slot.path, slot.id)) unlink(slot.path);
}
