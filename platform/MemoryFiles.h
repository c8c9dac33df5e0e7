#pragma once
// The memory side of the file layer (see the memory folders in FileApi.h): files kept in
// memory under mounted folders, and handles on them. Used by FileApi.cpp only; every
// function here is thread-safe.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileApi.h"

namespace plat::memory {

// Handles of memory files start here, far above any descriptor the system hands out.
inline constexpr FileHandle kFirstHandle = 0x40000000;
inline bool IsHandle(FileHandle h) { return h >= kFirstHandle; }

// True while any folder is mounted; a plain load, so disk files pay nothing else.
bool Active();
bool InFolder(const std::string& path);

// OpenFile for a path inside a memory folder, same styles and answers; error is an errno.
FileHandle Open(const std::string& path, unsigned style, int& error);
std::int64_t Read(FileHandle h, void* buffer, std::int64_t n);
std::int64_t Write(FileHandle h, const void* buffer, std::int64_t n);
std::int64_t Seek(FileHandle h, std::int64_t offset, int origin);
std::int64_t Size(FileHandle h);
// Cuts or lengthens (with zeros) the file of a writable handle to length bytes.
bool Truncate(FileHandle h, std::int64_t length);
bool Close(FileHandle h);
bool Exists(const std::string& path);
bool Delete(const std::string& path);
bool Rename(const std::string& from, const std::string& to);
std::vector<std::string> FileNames(const std::string& folder);
// A new empty file "<dir>/<prefix><hex number>.<extension>" as CreateUniqueTempFile.
std::string CreateUnique(const std::string& dir, const std::string& prefix, const std::string& extension,
                         unsigned& counter);
// A new empty file at path as CreateNewFile: EEXIST when a file is there already.
bool CreateNew(const std::string& path, int& error);

}  // namespace plat::memory
