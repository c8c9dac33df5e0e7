#pragma once
// Scratch files and folders of a fuzz target: named after the target and the process, and
// removed with everything under them when libFuzzer ends its run with exit().

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzz {

inline std::vector<std::string>& ScratchPaths() {
  static auto* paths = new std::vector<std::string>;  // outlives the exit handlers
  return *paths;
}

// "/tmp/sonrest-fuzz-<tag>-<pid><suffix>", removed at exit.
inline std::string ScratchPath(const std::string& tag, const std::string& suffix = "") {
  static const bool registered = [] {
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& path : ScratchPaths()) std::filesystem::remove_all(path, ignored);
    });
    return true;
  }();
  (void)registered;
  std::string path = "/tmp/sonrest-fuzz-" + tag + "-" + std::to_string(getpid()) + suffix;
  ScratchPaths().push_back(path);
  return path;
}

}  // namespace fuzz
