#pragma once
// Names of the Toolbox's output files and the labels of its dialogs: a path split into
// drive, folder, name and extension, and names derived from it. Pure functions without
// state, except that MakeCurrentDirPath reads the current folder.
//
// Paths keep the user's case (Linux names are case-sensitive). Both '/' and '\' end a
// folder, because old files hold paths with '\'. The extension is taken from the file
// name only: "a.b/c" has none.

#include <string>
#include <string_view>

struct SplitFilePath {
  std::string drive;      // "C:" when the path starts with a drive letter, else empty
  std::string directory;  // up to and including the last separator
  std::string name;       // the file name without its extension
  std::string extension;  // from the file name's last '.', dot included; empty when none
};

SplitFilePath SplitPath(std::string_view path);

// The file name with its extension, without drive and folder.
std::string GetFileNameAndExt(std::string_view path);

// True when the extension is ".wav" in any case (not ".wave", not a name without one).
bool HasWavExtension(std::string_view path);

// Drive, folder and name with the extension ".WAV".
std::string MakeWavName(std::string_view path);

// Drive, folder and name with the given extension (given with its dot, e.g. ".RAW").
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// The current folder, a separator unless it already ends in one, and at most the first
// 12 characters of name: where the two-file tools put their default outputs.
std::string MakeCurrentDirPath(std::string_view name);
