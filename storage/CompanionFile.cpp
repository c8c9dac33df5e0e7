/*
 * Finds files by name without regard to ASCII case, derives companion names by swapping the
 * extension, and compares two paths by identity. CompanionFilePath builds the name and hands it to
 * FindCompanionFile, which lists the folder only when the exact path does not exist.
 */
#include "storage/CompanionFile.h"

#include <sys/stat.h>

#include "platform/FileApi.h"
#include "storage/PathUtil.h"

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string FindCompanionFile(const std::string& path) {
  if (path.empty() || plat::PathExists(path)) return path;
  const std::size_t nameStart = FileNameStart(path);
  const std::string_view name = std::string_view(path).substr(nameStart);
  if (name.empty()) return path;
  // A bare name is looked up in ".", but the returned path keeps no folder prefix.
  const std::string folder = nameStart == 0 ? std::string(".") : path.substr(0, nameStart);
  std::string best;
  for (const std::string& entry : plat::FolderFileNames(folder)) {
    if (!EqualsIgnoringCase(entry, name)) continue;
    // The smallest match in byte order wins, so the answer does not depend on listing order.
    if (best.empty() || entry < best) best = entry;
  }
  return best.empty() ? path : path.substr(0, nameStart) + best;
}

std::string CompanionFilePath(const std::string& path, std::string_view ext) {
  if (path.find('.', FileNameStart(path)) == std::string::npos) return {};
  return FindCompanionFile(ReplaceFileNameExt(path, ext));
}

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa;
  struct stat sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
