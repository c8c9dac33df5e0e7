#pragma once
// The texts of the number fields of dialogs: integers and reals put into edit controls and
// read back. Independent of the user's locale: the decimal point is always '.'.

#include <string>
#include <string_view>

inline constexpr std::size_t kFieldTextLimit = 23;  // [characters] of a field that are read

// "%d".
std::string FormatItemInt(int value);
// A base-10 integer after optional blanks and a sign, from the first 23 characters; the
// value saturates at the 32-bit limits. invalid (when given) is set when characters follow
// the number. An empty text gives 0 and valid.
long ParseItemInt(std::string_view text, bool* invalid);
// "%f" without its trailing zeros, keeping one digit after the point: 0.5, 10.0, 0.125.
std::string FormatItemFloat(float value);
// A decimal real number after optional blanks, from the first 23 characters; the
// conversion stops at the first character that cannot continue it; no number gives 0.
float ParseItemFloat(std::string_view text);
