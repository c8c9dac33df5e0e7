#include "storage/WholeFileSave.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/WriteFailureWatch.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"

namespace {

constexpr unsigned kMsgSaveRefused = 5417;

// Writes the bytes to a new file in folder and answers its path; empty after a failure, with
// why telling what the message is to say of it. Nothing is left behind.
std::string WriteNewFile(const std::string& folder, const void* bytes, std::size_t size, std::string& why) {
  unsigned counter = 0;
  const std::string path = plat::CreateUniqueTempFile(folder, "sonrest", "tmp", counter);
  if (path.empty()) {
    why = BesideStepText(BesideStep::kNoNewFile);
    return {};
  }
  plat::OpenRecord record;
  const plat::FileHandle h = plat::OpenFile(path, record, OF_WRITE);
  if (h == plat::kNoHandle) {
    plat::DeletePath(path);
    why = WriteFailureCause(record.error);
    return {};
  }
  int error = 0;
  bool whole;
  {
    // Only this file's write is watched here: a save made inside a command's watch is no part
    // of the command's output, and is said here alone.
    plat::WriteFailureWatch watch(plat::WriteFailureWatch::kOwn);
    whole = plat::WriteHandle(h, bytes, static_cast<std::int64_t>(size)) == static_cast<std::int64_t>(size);
    error = watch.Error();
  }
  // The bytes reach the disk before the file takes the old one's name, so that a crash
  // right after the save cannot leave an empty file in the old one's place. A file system
  // may refuse the blocks only now (a quota on a network disk): a failed write too.
  if (whole && !plat::SyncHandle(h)) {
    whole = false;
    error = errno;
  }
  if (!plat::CloseHandle(h) && whole) {
    whole = false;
    error = errno;
  }
  if (!whole) {
    plat::DeletePath(path);
    why = WriteFailureCause(error);
    return {};
  }
  return path;
}

}  // namespace

bool SaveWholeFile(const std::string& path, const void* bytes, std::size_t size) {
  const std::size_t nameStart = FileNameStart(path);
  const std::string folder = nameStart == 0 ? std::string(".") : path.substr(0, nameStart - 1);
  std::string why;
  std::string fresh = WriteNewFile(folder.empty() ? std::string("/") : folder, bytes, size, why);
  if (!fresh.empty() && ReplaceWithNewFile(fresh, path) != 0) {
    plat::DeletePath(fresh);
    fresh.clear();
    why = BesideStepText(BesideStep::kNameNotTaken);
  }
  if (fresh.empty()) {
    // The one message of the save: the file, why, and that the earlier file is kept.
    SayOutputNotWritten(path, why, FileExists(path));
    return false;
  }
  return true;
}

void ShowSaveRefused(const std::string& path, const std::string& why) {
  ShowError(plat::FormatText(plat::LoadString(kMsgSaveRefused).c_str(), PathForText(path).c_str(), why.c_str()));
}
