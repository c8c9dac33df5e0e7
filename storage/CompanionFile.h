#pragma once
// Companion files: the info (INF), detection (DET) and soundtree (SFM) files that live
// beside a soundfile under a name derived from its own. They are created with their
// documented extension, but files copied from other systems may carry any letter case,
// so they are found without regard to case within their folder. Everything else keeps
// the case the user gave. Pure functions over the file system; no state.

#include <string>
#include <string_view>

// The file named by path, found without regard to ASCII letter case in its folder: path
// itself when it exists; else the folder's entry whose name equals path's file name but
// for case (the first in name order when there are several); else path unchanged, which
// is then the name to create.
std::string FindCompanionFile(const std::string& path);

// The companion of path with the extension ext (given without the dot, in its documented
// case): path with its file name's extension replaced, found as FindCompanionFile finds
// it. Empty when path's file name has no extension.
std::string CompanionFilePath(const std::string& path, std::string_view ext);

// True when a and b name the same file or folder: the same text, or the same file
// identity (device and inode) when both exist.
bool IsSameFile(const std::string& a, const std::string& b);

// ASCII letters compared without regard to case; every other byte must be equal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
