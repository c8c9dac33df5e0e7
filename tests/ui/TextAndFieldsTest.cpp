/*
 * Pure-function tests of the conversion between Cp1252 bytes and Qt strings, and of how integer
 * and real field texts are parsed and formatted.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "ui/Cp1252.h"
#include "ui/FieldText.h"

TEST(Cp1252, ConvertsEveryByteBothWays) {
  EXPECT_EQ(FromCp1252("a\xA0"
                       "b"),
            QString::fromUtf8("a\u00A0b"));  // the no-break space
  EXPECT_EQ(FromCp1252("\x80\x96\x9F\xE9"), QString::fromUtf8("\u20AC\u2013\u0178\u00E9"));
  // Every non-zero byte must come back unchanged after a round trip.
  for (int byte = 1; byte < 256; ++byte) {
    std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(ToCp1252(FromCp1252(one)), one) << byte;
  }
}

TEST(Cp1252, CharactersWithoutAByteBecomeQuestionMarks) {
  EXPECT_EQ(ToCp1252(QString::fromUtf8("x\u4E2Dy\U0001F600z")), "x?y?z");
}

// Empty text is 0 and valid; leading blanks and a sign are accepted; any leftover, trailing space
// included, sets invalid; out-of-range values clamp to the 32-bit limits without setting invalid.
TEST(FieldText, IntegersReadAsTheRuntimeDoesAndFlagLeftovers) {
  struct Case {
    const char* text;
    long value;
    bool invalid;
  } cases[] = {
      {"", 0, false},
      {"12", 12, false},
      {"12x", 12, true},
      {"  -7", -7, false},
      {"+5", 5, false},
      {"abc", 0, true},
      {"12 ", 12, true},
      {"-", 0, true},
      {"99999999999", 2147483647, false},
      {"-99999999999", -2147483647 - 1, false},
      // Only the first 23 characters are read: the rest is not seen.
      {"00000000000000000000001xyz", 1, false},
  };
  for (const Case& c : cases) {
    // Preset to the opposite of the expected flag, so each case proves the function writes it.
    bool invalid = !c.invalid;
    EXPECT_EQ(ParseItemInt(c.text, &invalid), c.value) << c.text;
    EXPECT_EQ(invalid, c.invalid) << c.text;
  }
  // A null flag pointer is accepted.
  EXPECT_EQ(ParseItemInt("42", nullptr), 42);
  EXPECT_EQ(FormatItemInt(-31), "-31");
}

// At least one digit after the point, more only when the value needs them; 1e-7 rounds to "0.0".
TEST(FieldText, RealsKeepOneDigitAfterThePointAndNoTrailingZeros) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.5f, "0.5"},     {10.0f, "10.0"},   {2.5f, "2.5"}, {3.0f, "3.0"},
               {0.125f, "0.125"}, {-1.75f, "-1.75"}, {0.0f, "0.0"}, {1e-7f, "0.0"}};
  for (const Case& c : cases) EXPECT_EQ(FormatItemFloat(c.value), c.text) << c.value;
}

// '.' is always the point; "nan", "inf" and hex read as 0; "1,5" stops at the comma; an incomplete
// exponent is ignored; overflow gives FLT_MAX and underflow 0.
TEST(FieldText, RealsReadDecimalNumbersOnlyWhateverTheLocale) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"2.5", 2.5f}, {"  -0.25", -0.25f}, {"1.5e2", 150.0f}, {"1e", 1.0f},       {"3.5kHz", 3.5f},
      {".5", 0.5f},  {"-.5", -0.5f},      {"abc", 0.0f},     {"", 0.0f},         {"nan", 0.0f},
      {"inf", 0.0f}, {"0x10", 0.0f},      {"1,5", 1.0f},     {"1e999", FLT_MAX}, {"1e-999", 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ParseItemFloat(c.text), c.value) << c.text;
}
