/*
 * Splits paths into drive, folder, name and extension, and rebuilds them with another extension.
 * Only the drive test and the dot search are done here; the folder boundary comes from
 * FileNameStart.
 */
#include "toolbox/FileNames.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "storage/PathUtil.h"

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The old extension is dropped and the given one is appended exactly as passed, so the caller
// supplies the dot.
std::string Join(const SplitFilePath& parts, std::string_view extension) {
  std::string out = parts.drive + parts.directory + parts.name;
  out += extension;
  return out;
}

}  // namespace

SplitFilePath SplitPath(std::string_view path) {
  SplitFilePath parts;
  // Only a letter followed by ':' in the first two characters counts as a drive; "C:x.wav" yields
  // drive "C:" and a remaining path of "x.wav".
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  const std::size_t nameStart = FileNameStart(path);
  parts.directory = std::string(path.substr(0, nameStart));
  const std::string_view file = path.substr(nameStart);
  // With no dot, substr(0, npos) keeps the whole file name and the extension stays empty.
  // "a.tar.gz" gives name "a.tar" and extension ".gz".
  const std::size_t dot = file.rfind('.');
  parts.name = std::string(file.substr(0, dot));
  if (dot != std::string_view::npos) parts.extension = std::string(file.substr(dot));
  return parts;
}

std::string GetFileNameAndExt(std::string_view path) {
  return GetFileNameExt(path);
}

bool HasWavExtension(std::string_view path) {
  const std::string ext = SplitPath(path).extension;
  // The extension must be a dot plus exactly three characters, compared with "wav" one by one
  // after lowering case; ".WaV" passes and ".wave" fails.
  if (ext.size() != 4 || ext[0] != '.') return false;
  static constexpr char kWav[] = "wav";
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(ext[i + 1])) != kWav[i]) return false;
  }
  return true;
}

std::string MakeWavName(std::string_view path) {
  return Join(SplitPath(path), ".WAV");
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  return Join(SplitPath(path), extension);
}

std::string MakeCurrentDirPath(std::string_view name) {
  std::error_code ec;
  std::string out = std::filesystem::current_path(ec).string();
  // If current_path fails and returns an empty path, the result is "/" followed by the name.
  if (out.empty() || !IsSeparator(out.back())) out += '/';
  // Names shorter than 12 characters are kept whole.
  out += name.substr(0, 12);
  return out;
}
