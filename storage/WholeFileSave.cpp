#include "storage/WholeFileSave.h"

#include <cstdint>
#include <string>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"

namespace {

constexpr unsigned kMsgDiskFull = 5017;
constexpr unsigned kMsgWriteError = 5168;
constexpr unsigned kMsgSaveRefused = 5417;

void ShowWriteError(const std::string& path) {
  ShowError(plat::FormatText(plat::LoadString(kMsgWriteError).c_str(), PathForText(path).c_str()));
}

// Writes the bytes to a new file in folder and answers its path; empty after a failure,
// which it has reported and cleaned up.
std::string WriteNewFile(const std::string& folder, const std::string& target, const void* bytes,
                         std::size_t size) {
  unsigned counter = 0;
  const std::string path = plat::CreateUniqueTempFile(folder, "sonrest", "tmp", counter);
  if (path.empty()) {
    ShowWriteError(target);
    return {};
  }
  plat::OpenRecord record;
  const plat::FileHandle h = plat::OpenFile(path, record, OF_WRITE);
  if (h == plat::kNoHandle) {
    plat::DeletePath(path);
    ShowWriteError(target);
    return {};
  }
  const std::int64_t written = plat::WriteHandle(h, bytes, static_cast<std::int64_t>(size));
  // The bytes reach the disk before the file takes the old one's name, so that a crash
  // right after the save cannot leave an empty file in the old one's place.
  const bool synced = written == static_cast<std::int64_t>(size) && plat::SyncHandle(h);
  const bool closed = plat::CloseHandle(h);
  if (written != static_cast<std::int64_t>(size) || !synced || !closed) {
    plat::DeletePath(path);
    if (written != static_cast<std::int64_t>(size)) {
      ShowWriteFailureId(kMsgDiskFull);
    } else {
      ShowWriteError(target);
    }
    return {};
  }
  return path;
}

}  // namespace

bool SaveWholeFile(const std::string& path, const void* bytes, std::size_t size) {
  const std::size_t nameStart = FileNameStart(path);
  const std::string folder = nameStart == 0 ? std::string(".") : path.substr(0, nameStart - 1);
  const std::string fresh = WriteNewFile(folder.empty() ? std::string("/") : folder, path, bytes, size);
  if (fresh.empty()) return false;
  if (ReplaceWithNewFile(fresh, path) != 0) {
    plat::DeletePath(fresh);
    ShowWriteError(path);
    return false;
  }
  return true;
}

void ShowSaveRefused(const std::string& path, const std::string& why) {
  ShowError(plat::FormatText(plat::LoadString(kMsgSaveRefused).c_str(), PathForText(path).c_str(), why.c_str()));
}
