#pragma once
// Conversion of the programs' 8-bit texts (Windows-1252: the string table, stored names and
// texts of the file formats) to and from Qt's strings at the widget boundary. Byte 0xA0 is
// the no-break space U+00A0.

#include <QString>
#include <string>
#include <string_view>

QString FromCp1252(std::string_view bytes);
QString FromCp1252(const char* bytes);
// Characters without a Windows-1252 byte become '?'.
std::string ToCp1252(const QString& text);

// Paths are the file system's bytes, UTF-8 names on this system: shown and read back as such.
QString FromPath(std::string_view path);
std::string ToPath(const QString& text);
