#pragma once
// The frame's list of the files shown in sound windows, in opening order. Paths keep the
// case the user gave; two paths name the same file when they reach the same file on disk
// (device and inode, so other spellings, links and relative forms count as one file), and,
// for a file that does not exist (yet), when their absolute, cleaned forms are equal.
// Owned by the main frame; user-interface thread only.

#include <string>
#include <vector>

// The absolute, lexically cleaned form of path ("." and ".." folded, no repeated '/');
// links are not followed. A relative path is taken from folder, by default the process's
// current folder. Empty for an empty path.
std::string AbsolutePath(const std::string& path, const std::string& folder = std::string());

// The process's current folder ("/" when it cannot be read).
std::string CurrentDirectory();

// True when a and b name the same file (see above).
bool NamesSameFile(const std::string& a, const std::string& b);

class COpenFileList {
 public:
  // True when the list holds a path of the same file.
  bool Contains(const std::string& path) const;
  // Appends path unless the list holds the file.
  void Add(const std::string& path);
  // Removes the first entry of the same file; answers whether one was removed.
  bool Remove(const std::string& path);
  void Clear() { paths_.clear(); }
  const std::vector<std::string>& Paths() const { return paths_; }
  std::size_t Size() const { return paths_.size(); }

 private:
  std::vector<std::string> paths_;
};
