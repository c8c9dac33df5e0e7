/*
 * Turns packed yymmdd and hhmmsscc numbers and sample counts into text through plat::FormatText,
 * and parses time texts back into milliseconds. The packed forms are undone by integer division
 * and remainder by powers of ten. Durations are built from whole milliseconds computed in
 * integers. The parser peels the fraction off at the last '.', then seconds, minutes and hours at
 * successive ':' from the right, each read by LeadingNumber.
 */
#include "storage/TimeFormat.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "platform/StringTable.h"

namespace {

// The leading number of text as atoi reads it (blanks, a sign, digits), saturating at the
// 32-bit range so that absurd texts cannot overflow the sums of ParseTimeToMs.
std::int64_t LeadingNumber(const std::string& text) {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // Only one sign is taken: in "--5" the second '-' is no digit, so the value is 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping inside the loop keeps value * 10 + 9 well inside int64, so even a thousand-digit
    // text cannot overflow.
    if (value > kLimit) value = kLimit;
  }
  return negative ? -value : value;
}

// Milliseconds of the digits after a '.': weights 100, 10, 1; further digits count nothing.
std::int64_t FractionMs(const std::string& digits) {
  std::int64_t ms = 0;
  std::int64_t weight = 100;
  // The weight falls 100, 10, 1, then 0 ends the loop: ".5" gives 500, ".25" gives 250, ".1239"
  // gives 123.
  for (std::size_t i = 0; i < digits.size() && weight > 0; ++i, weight /= 10) {
    // A non-digit ends the fraction, so ".5x7" gives 500.
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) break;
    ms += (digits[i] - '0') * weight;
  }
  return ms;
}

}  // namespace

std::int32_t PackDate(int year, int month, int day) {
  // Only the last two digits of the year survive, so years a century apart pack alike.
  return (year % 100) * 10000 + month * 100 + day;
}

std::int32_t PackTime(int hour, int minute, int second, int hundredths) {
  return hour * 1000000 + minute * 10000 + second * 100 + hundredths;
}

int FormatPackedDate(std::int32_t packedDate, std::string& out) {
  const long year = packedDate / 10000;
  const long month = packedDate / 100 % 100;
  const long day = packedDate % 100;
  out = plat::FormatText("%02ld-%02ld-%02ld", year, month, day);
  // The count is one more than the characters of the text.
  return static_cast<int>(out.size()) + 1;
}

void FormatPackedTime(std::int32_t packedTime, std::string& out, bool withHundredths, bool withSeconds) {
  // Example: 13052199 gives hour 13, minute 5, second 21, hundredths 99.
  const long hour = packedTime / 1000000;
  const long minute = packedTime / 10000 % 100;
  const long second = packedTime / 100 % 100;
  const long hundredths = packedTime % 100;
  // withHundredths wins, and withSeconds matters only when hundredths are off.
  if (withHundredths) {
    out = plat::FormatText("%02ld:%02ld:%02ld.%02ld", hour, minute, second, hundredths);
  } else if (withSeconds) {
    out = plat::FormatText("%02ld:%02ld:%02ld", hour, minute, second);
  } else {
    out = plat::FormatText("%02ld:%02ld", hour, minute);
  }
}

void FormatDurationText(std::int64_t samples, std::string& out, std::int32_t rate) {
  // Whole milliseconds from integers: a floating-point quotient would print an exact
  // .100 as .099.
  const bool negative = samples < 0;
  const std::int64_t magnitude = negative ? -samples : samples;
  // Splitting into whole seconds and remainder keeps magnitude * 1000 from overflowing for huge
  // counts: 66150 samples at 44100 Hz give 1 * 1000 + 22050 * 1000 / 44100 = 1500 ms.
  const std::int64_t totalMs = rate > 0 ? magnitude / rate * 1000 + magnitude % rate * 1000 / rate : 0;
  const long long ms = totalMs % 1000;
  const std::int64_t totalSeconds = totalMs / 1000;
  const long long hours = totalSeconds / 3600;
  const long long minutes = totalSeconds % 3600 / 60;
  const long long seconds = totalSeconds % 60;
  // The sign is dropped when the magnitude truncates to 0 ms, so -10 samples at 44100 Hz print
  // "0.000", not "-0.000".
  const char* sign = negative && totalMs > 0 ? "-" : "";
  if (hours > 0) {
    // Example: 3725.5 s prints "1:02:05.500". Ten hours or more simply widen the hour field.
    out = plat::FormatText("%s%01lld:%02lld:%02lld.%03lld", sign, hours, minutes, seconds, ms);
  } else if (minutes > 0) {
    out = plat::FormatText("%s%02lld:%02lld.%03lld", sign, minutes, seconds, ms);
  } else {
    // Under a minute the seconds are not padded: 1.5 s prints "1.500".
    out = plat::FormatText("%s%lld.%03lld", sign, seconds, ms);
  }
}

std::string FormatDuration(std::int64_t samples, std::int32_t rate) {
  std::string text;
  FormatDurationText(samples, text, rate);
  return text;
}

std::int64_t ParseTimeToMs(const std::string& text) {
  std::string rest = text;
  std::int64_t fraction = 0;
  // The last '.' is taken, so in "1.2.3" the fraction is "3" (300 ms) and "1.2" is left, where
  // LeadingNumber reads 1 s.
  if (const std::size_t dot = rest.rfind('.'); dot != std::string::npos) {
    fraction = FractionMs(rest.substr(dot + 1));
    rest.erase(dot);
  }
  // Seconds after the last ':', minutes after the one before it, hours before that. A ':'
  // in the very first place separates nothing.
  std::int64_t seconds = 0, minutes = 0, hours = 0;
  std::size_t colon = rest.rfind(':');
  seconds = LeadingNumber(colon == std::string::npos ? rest : rest.substr(colon + 1));
  // Example: "1:02:03.5" gives 500 + 3 * 1000 + 2 * 60000 + 1 * 3600000 = 3,723,500 ms.
  if (colon != std::string::npos && colon > 0) {
    rest.erase(colon);
    colon = rest.rfind(':');
    minutes = LeadingNumber(colon == std::string::npos ? rest : rest.substr(colon + 1));
    // Hours are the leading number of all text before that colon, so in "1:2:3:4" hours are 1 and
    // the 2 counts nothing.
    if (colon != std::string::npos && colon > 0) hours = LeadingNumber(rest.substr(0, colon));
  }
  // Negative parts subtract: "1:-30" gives 60000 - 30000 = 30,000 ms.
  return fraction + seconds * 1000 + minutes * 60000 + hours * 3600000;
}
