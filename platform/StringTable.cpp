/*
 * Texts by numeric id, parsed once from tab-separated text compiled into the program; a
 * per-program offset is tried before the plain id. FormatText builds a std::string from the
 * table's printf-style texts.
 */
#include "platform/StringTable.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

extern const char kStringTableTsv[];
extern const std::size_t kStringTableTsvSize;

namespace plat {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x':
        if (i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
          out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default: out += c; break;
    }
  }
  return out;
}

std::unordered_map<unsigned, std::string> Parse() {
  std::unordered_map<unsigned, std::string> table;
  std::string_view all(kStringTableTsv, kStringTableTsvSize);
  while (!all.empty()) {
    std::size_t eol = all.find('\n');
    std::string_view line = all.substr(0, eol);
    all = eol == std::string_view::npos ? std::string_view() : all.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Lines are "id<TAB>text"; empty lines, '#' lines and lines without a tab are skipped. A
    // non-numeric id reads as 0, and a later line with the same id replaces an earlier one.
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    unsigned id = static_cast<unsigned>(std::strtoul(std::string(line.substr(0, tab)).c_str(), nullptr, 10));
    table[id] = Unescape(line.substr(tab + 1));
  }
  return table;
}

}  // namespace

namespace {
unsigned g_programOffset = 0;
}  // namespace

void SelectProgramStrings(unsigned offset) { g_programOffset = offset; }

const std::string& LoadString(unsigned id) {
  // Parsed on the first call; the returned references stay valid for the life of the program.
  static const std::unordered_map<unsigned, std::string> table = Parse();
  static const std::string empty;
  // With offset 100000, id 42 answers the text of 100042 when the table has it, else that of 42.
  if (g_programOffset != 0) {
    auto own = table.find(g_programOffset + id);
    if (own != table.end()) return own->second;
  }
  auto it = table.find(id);
  return it == table.end() ? empty : it->second;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // vsnprintf consumes the list, so the measuring call gets a copy and args stays fresh for the
  // second call; the +1 holds the terminating NUL, which is cut off afterwards.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace plat
