#pragma once
// Saving a file whole: the new content goes to a new file beside the old one, which then
// takes the old one's name in one atomic rename. A save that fails part-way (a full disk,
// a folder without write permission) therefore leaves the old file as it was. Used for
// every file the programs rewrite as a whole (settings, groups, info files); user-interface
// thread only, since failures are reported through the message boxes.

#include <cstddef>
#include <string>

// Writes size bytes as the whole content of path. A failure is reported ("Disk full." for
// a short write, the write-error message with the path otherwise), leaves no new file
// behind and answers false.
bool SaveWholeFile(const std::string& path, const void* bytes, std::size_t size);
