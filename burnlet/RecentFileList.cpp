/*
 * Keeps the recent-paths list in memory and moves it to and from its file one path per line. Add
 * and Remove change only the vector, so a caller must call Save to keep the change on disk.
 */
#include "burnlet/RecentFileList.h"

#include <algorithm>
#include <cstdint>

#include "platform/SettingsDir.h"
#include "storage/ObjectArchive.h"
#include "storage/WholeFileSave.h"

void CRecentFileList::Load() {
  paths_.clear();
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file_, &bytes)) return;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b != '\n') {
      line += static_cast<char>(b);
      continue;
    }
    // Empty lines are skipped and lines beyond kSize are dropped; any text after the last newline
    // is never stored.
    if (!line.empty() && paths_.size() < kSize) paths_.push_back(line);
    line.clear();
  }
}

bool CRecentFileList::Save() const {
  std::string text;
  for (const std::string& p : paths_) text += p + "\n";
  const std::size_t slash = file_.find_last_of('/');
  // Creates the settings folder first so that the save can succeed on a first run.
  if (slash != std::string::npos) plat::EnsureDirectory(file_.substr(0, slash));
  return SaveWholeFile(file_, text.data(), text.size());
}

void CRecentFileList::Add(const std::string& path) {
  // Removing first keeps each path listed once: Add(c) on [a,b,c,d] gives [c,a,b,d], and Add(e)
  // then gives [e,c,a,b], dropping d.
  Remove(path);
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > kSize) paths_.resize(kSize);
}

void CRecentFileList::Remove(const std::string& path) {
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}
