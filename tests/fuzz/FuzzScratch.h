#pragma once
// The files of a fuzz target live in a memory folder of the file layer: the file classes
// open, read and write them as they do disk files, with no system call, so a target runs
// many thousands of inputs a second and leaves nothing on disk.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileApi.h"

namespace fuzz {

// "/sonrest-fuzz-memory/<tag>-<pid>", mounted as a memory folder; no such folder is made
// on disk.
inline std::string MemoryFolder(const std::string& tag) {
  const std::string folder = "/sonrest-fuzz-memory/" + tag + "-" + std::to_string(getpid());
  plat::MountMemoryFolder(folder);
  return folder;
}

// The fuzzer's input as the file at path (inside a memory folder).
inline bool PutInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  return plat::PutMemoryFile(path, data, size);
}

}  // namespace fuzz
