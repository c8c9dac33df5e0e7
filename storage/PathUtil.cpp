#include "storage/PathUtil.h"

namespace {

// Position of the '.' that starts the file name's extension, or npos.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t start = FileNameStart(path);
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot >= start ? dot : std::string_view::npos;
}

}  // namespace

std::size_t FileNameStart(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

std::string GetFileExtension(std::string_view path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string GetFileNameExt(std::string_view path) {
  return std::string(path.substr(FileNameStart(path)));
}

std::string ReplaceFileNameExt(std::string_view path, std::string_view ext) {
  const std::size_t dot = ExtensionDot(path);
  std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
  out += '.';
  out += ext;
  return out;
}

std::string MakeDetFilePath(std::string_view path) {
  return ReplaceFileNameExt(path, "det");
}
