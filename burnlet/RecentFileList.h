#pragma once
// The four most recently opened or saved playlists, newest first, kept as one path a line in
// the file "burnlet.rcf" of the settings folder. Qt-free; owned by the frame.

#include <string>
#include <vector>

class CRecentFileList {
 public:
  static constexpr std::size_t kSize = 4;

  explicit CRecentFileList(std::string file) : file_(std::move(file)) {}
  // Reads the list; a missing file gives an empty list.
  void Load();
  // Writes it whole (a new file renamed over the old); answers whether that worked.
  bool Save() const;
  // Puts the path first, once.
  void Add(const std::string& path);
  void Remove(const std::string& path);
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  std::string file_;
  std::vector<std::string> paths_;
};
