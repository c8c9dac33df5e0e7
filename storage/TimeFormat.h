#pragma once
// Time and date texts: dates and times packed as decimal numbers (yymmdd, hhmmsscc) as
// the info files store them, the duration text of a number of samples at a sampling rate,
// and the parser of such texts. Pure functions, no state.

#include <cstdint>
#include <string>

// (year mod 100) x 10,000 + month x 100 + day.
std::int32_t PackDate(int year, int month, int day);
// hour x 1,000,000 + minute x 10,000 + second x 100 + hundredths.
std::int32_t PackTime(int hour, int minute, int second, int hundredths);

// "yy-mm-dd" of a packed date; answers the text's length plus 1.
int FormatPackedDate(std::int32_t packedDate, std::string& out);
// "hh:mm:ss.cc", "hh:mm:ss" (without hundredths) or "hh:mm" (without seconds).
void FormatPackedTime(std::int32_t packedTime, std::string& out, bool withHundredths, bool withSeconds);

// The duration of samples at rate [Hz]: "h:mm:ss.mmm" from one hour on, "mm:ss.mmm" from
// one minute on, else "s.mmm". The milliseconds are truncated, never rounded. A rate of 0
// or less gives the text of 0 samples.
void FormatDurationText(std::int64_t samples, std::string& out, std::int32_t rate);
std::string FormatDuration(std::int64_t samples, std::int32_t rate);

// Milliseconds of a time text of the form [[h:]m:]s[.fff]: the fraction's first three
// digits weigh 100, 10 and 1 ms (further digits count nothing); missing parts count 0.
std::int64_t ParseTimeToMs(const std::string& text);
