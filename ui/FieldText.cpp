/*
 * Converts the numbers of dialog fields to and from text by hand, so the user's locale never
 * changes the result. Only the first kFieldTextLimit characters are read. Integers are gathered in
 * 64 bits and clamped to the 32-bit range. A real's characters are copied into a normalized string
 * that std::from_chars then converts.
 */
#include "ui/FieldText.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Characters past the 23rd are ignored. For example, a 30-digit text is read as its first 23
// digits.
std::string_view Limited(std::string_view text) {
  return text.substr(0, std::min(text.size(), kFieldTextLimit));
}

}  // namespace

std::string FormatItemInt(int value) {
  return std::to_string(value);
}

long ParseItemInt(std::string_view text, bool* invalid) {
  text = Limited(text);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t digitsFrom = i;
  std::int64_t value = 0;
  // The limit is 2^31, so "-2147483648" stays exact after negation while larger values saturate.
  // Applying std::min at every digit keeps 23 digits from overflowing 64 bits. For example,
  // "99999999999" gives 2147483648, which is clamped to 2147483647.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  while (i < text.size() && IsDigit(text[i])) {
    value = std::min(kLimit, value * 10 + (text[i] - '0'));
    ++i;
  }
  // Without digits nothing was converted: the whole text is left over.
  std::size_t end = i > digitsFrom ? i : 0;
  // Trailing blanks count as leftover: "12 " gives 12 and invalid. A lone "+" or "abc" is invalid,
  // while an empty text is valid, since end is 0 and the size is 0.
  if (invalid) *invalid = end < text.size();
  if (negative) value = -value;
  value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  return static_cast<long>(value);
}

std::string FormatItemFloat(float value) {
  char buffer[64];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
  std::string text(buffer, result.ptr);
  std::size_t point = text.find('.');
  if (point == std::string::npos) return text;  // inf, nan
  // For example, "10.000000" ends at the point and keeps "10.0"; "0.125000" becomes "0.125".
  std::size_t last = text.find_last_not_of('0');
  if (last == point) last = point + 1;  // keep one digit after the point
  text.erase(last + 1);
  return text;
}

float ParseItemFloat(std::string_view text) {
  text = Limited(text);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number.push_back('-');
    ++i;
  }
  bool digits = false;
  const std::size_t integerFrom = number.size();
  while (i < text.size() && IsDigit(text[i])) number.push_back(text[i++]), digits = true;
  if (i < text.size() && text[i] == '.') {
    if (number.size() == integerFrom) number.push_back('0');  // ".5" reads as "0.5"
    number.push_back(text[i++]);
    while (i < text.size() && IsDigit(text[i])) number.push_back(text[i++]), digits = true;
  }
  // A text that is only a sign or a point, such as "-" or ".", gives 0.
  if (!digits) return 0.0f;
  // The exponent is taken only when at least one digit follows it, so "1e" and "2e+" read as 1 and
  // 2.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exponent.push_back(text[j++]);
      number += exponent;
    }
  }
  double value = 0.0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // The sign comes from the copied leading '-', and "e-" marks a value below the range. For
  // example, "-1e999" gives -FLT_MAX and "1e-999" gives 0.
  if (result.ec == std::errc::result_out_of_range) {
    // Too large: the largest float of that sign; too small: zero.
    bool negative = number.front() == '-';
    bool tiny = number.find("e-") != std::string::npos;
    if (tiny) return negative ? -0.0f : 0.0f;
    return negative ? -FLT_MAX : FLT_MAX;
  }
  // A value that fits a double but not a float, such as 1e39, is clamped instead of becoming
  // infinity.
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}
