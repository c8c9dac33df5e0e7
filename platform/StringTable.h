#pragma once
// The program's string table: texts by numeric id, loaded from resources/strings.tsv,
// which is compiled into the program.

#include <string>

namespace plat {

// The text of an id; empty when the table has no such id.
const std::string& LoadString(unsigned id);

// Both programs share one table, but a few ids mean other texts in Burnlet. A program whose
// texts differ keeps them at offset + id and selects the offset once at start-up; LoadString
// then answers offset + id where the table has it, else id. 0 (the default) selects none.
inline constexpr unsigned kBurnletStringOffset = 100000;
void SelectProgramStrings(unsigned offset);

// printf-style formatting into a std::string (texts of the table hold %s, %d, ...).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
