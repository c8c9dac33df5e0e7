#pragma once
// Saving a file whole: the new content goes to a new file beside the old one, which then
// takes the old one's name in one atomic rename. A save that fails part-way (a full disk,
// a folder without write permission) therefore leaves the old file as it was. Used for
// every file the programs rewrite as a whole (settings, groups, info files); user-interface
// thread only, since failures are reported through the message boxes.

#include <cstddef>
#include <string>

// Writes size bytes as the whole content of path. A failure (no new file in the folder, a
// short write, a full disk, a quota or the file-size limit, a refused rename) leaves no new
// file behind, answers false and is said once: path was not written, why, and that the
// earlier file of that name is kept as it was (or that no file was made under it). A save
// inside a command's write watch is said here alone: the command's watch does not see it.
bool SaveWholeFile(const std::string& path, const void* bytes, std::size_t size);

// A store (presets, a library, the Filter Builder file) whose file is there but could not be
// read when it was loaded is never written over: a save of a change to it is refused instead,
// and this tells the user so: the file, why it cannot be read, that nothing was saved, and
// what to do (make it readable or move it away, then open the dialog again).
void ShowSaveRefused(const std::string& path, const std::string& why);
