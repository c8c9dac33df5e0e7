#pragma once
// Path helpers for the names the programs derive from a file's path (companion files,
// file kinds, captions). Both '/' and '\' count as folder separators, because paths
// stored by older versions of the programs use '\'. The extension is always taken from
// the file name, never from a folder name: "A.B/C" has none. Pure functions, no state.

#include <string>
#include <string_view>

// Offset of the first character of the file name (just past the last separator).
std::size_t FileNameStart(std::string_view path);

// The text after the last '.' of the file name; empty when the name has no '.'.
std::string GetFileExtension(std::string_view path);

// The file name with its extension, without drive and folder.
std::string GetFileNameExt(std::string_view path);

// The path with the file name's extension replaced by ext (given without the dot), or
// with "." + ext appended when the name has no extension.
std::string ReplaceFileNameExt(std::string_view path, std::string_view ext);

// The companion detection file of a soundfile: the same drive, folder and name with the
// extension "DET", or the file of that name in another letter case that exists in the
// folder (found as FindCompanionFile finds it).
std::string MakeDetFilePath(std::string_view path);

// The path as the programs' 8-bit texts (Windows-1252) show it: the file system's names are
// UTF-8, each character becomes its Windows-1252 byte, '?' when the set lacks it. Bytes that
// do not form UTF-8 are kept as they are.
std::string PathForText(std::string_view path);

// The Windows-1252 byte of a Unicode character, '?' when the set lacks it.
char Cp1252Byte(char32_t ch);

// The Unicode character of a Windows-1252 byte (the five bytes the set leaves undefined
// stand for the C1 controls of the same value).
char32_t Cp1252Char(unsigned char byte);
