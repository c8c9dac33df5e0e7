/*
 * Keeps the frame's list of open files free of repeats, comparing paths through their absolute,
 * cleaned forms and IsSameFile. Contains, Add and Remove each scan the list linearly.
 */
#include "shell/common/OpenFileList.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "storage/CompanionFile.h"

std::string CurrentDirectory() {
  std::string dir(PATH_MAX, '\0');
  if (getcwd(dir.data(), dir.size()) == nullptr) return "/";
  // The buffer starts filled with zeros and getcwd ends the path with one, so cutting at the first
  // zero keeps just the path.
  dir.resize(dir.find('\0'));
  return dir;
}

std::string AbsolutePath(const std::string& path, const std::string& folder) {
  if (path.empty()) return path;
  const std::string full =
      path.front() == '/' ? path : (folder.empty() ? CurrentDirectory() : folder) + "/" + path;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The <= lets the text after the last '/' be read as a part, and an empty part from "//" or a
  // trailing '/' is skipped. Example: "a/../b/./c" from folder "/x" gives "/x/b/c", and "/../a"
  // gives "/a" because ".." at the root is dropped.
  while (start <= full.size()) {
    std::size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

bool NamesSameFile(const std::string& a, const std::string& b) {
  return IsSameFile(AbsolutePath(a), AbsolutePath(b));
}

bool COpenFileList::Contains(const std::string& path) const {
  return std::any_of(paths_.begin(), paths_.end(),
                     [&](const std::string& p) { return NamesSameFile(p, path); });
}

void COpenFileList::Add(const std::string& path) {
  if (!Contains(path)) paths_.push_back(path);
}

bool COpenFileList::Remove(const std::string& path) {
  const auto it = std::find_if(paths_.begin(), paths_.end(),
                               [&](const std::string& p) { return NamesSameFile(p, path); });
  if (it == paths_.end()) return false;
  paths_.erase(it);
  return true;
}
