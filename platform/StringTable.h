#pragma once
// The program's string table: texts by numeric id, loaded from resources/strings.tsv,
// which is compiled into the program.

#include <string>

namespace plat {

// The text of an id; empty when the table has no such id.
const std::string& LoadString(unsigned id);

// printf-style formatting into a std::string (texts of the table hold %s, %d, ...).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
