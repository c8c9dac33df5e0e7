/*
 * Works out the per-user settings folder from environment variables, falling back to the password
 * entry's home folder, and creates folders on disk unless the path lies inside a mounted memory
 * folder.
 */
#include "platform/SettingsDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/FileApi.h"

namespace plat {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeDirectory() {
  std::string home = Variable("HOME");
  if (!home.empty()) return home;
  // An empty or unset HOME falls back to the password database entry of the real user id; without
  // an entry or its folder the answer is the root folder.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string SettingsDirectory() {
  if (std::string own = Variable("SONREST_HOME"); !own.empty()) return WithoutTrailingSlash(own);
  if (std::string config = Variable("XDG_CONFIG_HOME"); !config.empty() && config[0] == '/') {
    return WithoutTrailingSlash(config) + "/sonrest";
  }
  return WithoutTrailingSlash(HomeDirectory()) + "/.config/sonrest";
}

bool EnsureDirectory(const std::string& path) {
  // Mounted folders are stored with a trailing slash and matched as a prefix, so the added slash
  // lets the folder itself match, e.g. "/m/sonrest/" against a mount of "/m/sonrest".
  if (IsInMemoryFolder(path + "/")) return true;  // a memory folder needs no folder on disk
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Checking afterwards answers true when the folder already existed, whatever create_directories
  // reported in ec.
  return std::filesystem::is_directory(path, ec);
}

}  // namespace plat
