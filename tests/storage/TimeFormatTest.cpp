/*
 * Checks the packing of dates as yymmdd and of times as hhmmsscc into decimal integers, and the
 * text made from them. It also checks the duration text built from a sample count and rate, and
 * the parsing of such text back to milliseconds, including a round trip between the two.
 */
#include "storage/TimeFormat.h"

#include <gtest/gtest.h>

TEST(TimeFormat, PackedDatesAndTimes) {
  EXPECT_EQ(PackDate(1997, 3, 5), 970305);
  // The year keeps only two digits, so 2004 packs as 041231 and loses its leading zero, giving
  // 41231; formatting restores it as "04".
  EXPECT_EQ(PackDate(2004, 12, 31), 41231);
  EXPECT_EQ(PackTime(13, 5, 9, 7), 13050907);
  EXPECT_EQ(PackTime(0, 0, 0, 99), 99);

  std::string text;
  EXPECT_EQ(FormatPackedDate(41231, text), 9);
  EXPECT_EQ(text, "04-12-31");
  EXPECT_EQ(FormatPackedDate(970305, text), 9);
  EXPECT_EQ(text, "97-03-05");

  struct Case {
    bool hundredths;
    bool seconds;
    const char* text;
  } cases[] = {{true, true, "13:05:09.07"}, {false, true, "13:05:09"}, {false, false, "13:05"}};
  for (const Case& c : cases) {
    // Turning hundredths off drops ".07", and turning seconds off as well drops ":09".
    FormatPackedTime(13050907, text, c.hundredths, c.seconds);
    EXPECT_EQ(text, c.text);
  }
}

TEST(TimeFormat, DurationTextsByLength) {
  struct Case {
    std::int64_t samples;
    std::int32_t rate;
    const char* text;
  } cases[] = {
      {66150, 44100, "1.500"},
      {2690100, 44100, "01:01.000"},
      {0, 44100, "0.000"},
      {180810, 44100, "4.100"},  // exactly 4.1 s: a floating-point quotient gives .099
      {9600, 8000, "1.200"},
      {8000 * 60 - 1, 8000, "59.999"},  // truncated, never rounded up
      {44100 * 3600, 44100, "1:00:00.000"},
      {(3600 + 2 * 60 + 3) * 8000 + 4000, 8000, "1:02:03.500"},
      {44100LL * 3600 * 30, 44100, "30:00:00.000"},
      {44100, 0, "0.000"},
      {44100, -5, "0.000"},
  };
  // The form grows with the length: under a minute "s.mmm", under an hour "mm:ss.mmm", and from an
  // hour on "h:mm:ss.mmm". A rate of zero or below gives "0.000".
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDuration(c.samples, c.rate), c.text) << c.samples << " @ " << c.rate;
  }
}

TEST(TimeFormat, ParseTimeToMs) {
  struct Case {
    const char* text;
    std::int64_t ms;
  } cases[] = {
      {"1:02:03.5", 3723500}, {"7", 7000},           {".25", 250},         {"1:30", 90000},
      {"2:00:00", 7200000},   {"0.1234", 123},       {"12.05", 12050},     {"", 0},
      {":30", 30000},         {"10:00.001", 600001}, {"01:01.000", 61000}, {"1:00:00.000", 3600000},
  };
  // Colon-separated fields count as hours, minutes and seconds from the right. Fractions are cut
  // to whole milliseconds, so "0.1234" gives 123, and empty fields count as 0.
  for (const Case& c : cases) EXPECT_EQ(ParseTimeToMs(c.text), c.ms) << c.text;
}

TEST(TimeFormat, ParsingADurationTextGivesItsMilliseconds) {
  for (std::int64_t samples : {0LL, 1LL, 4409LL, 66150LL, 180810LL, 2690100LL, 158760000LL, 163923011LL}) {
    // The milliseconds are truncated, for example 4409 samples give 4409000 / 44100 = 99 ms.
    EXPECT_EQ(ParseTimeToMs(FormatDuration(samples, 44100)), samples * 1000 / 44100) << samples;
  }
}
