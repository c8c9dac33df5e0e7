/*
 * Tests that message ids give their fixed texts, that an unknown id gives an empty string, and
 * that FormatText fills printf-style placeholders.
 */
#include "platform/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, TextsAreThoseOfTheTableAndUnknownIdsAreEmpty) {
  EXPECT_EQ(plat::LoadString(5165), "Couldn't open a file %s.");
  EXPECT_EQ(plat::LoadString(5086), "Couldn't read the header of the file");
  EXPECT_EQ(plat::LoadString(5281), "Out of memory.");
  EXPECT_EQ(plat::LoadString(1), "");
}

TEST(StringTable, FormatTextFormatsLikePrintf) {
  EXPECT_EQ(plat::FormatText(plat::LoadString(5167).c_str(), "/x/y.wav"),
            "Error occured while reading the file /x/y.wav.");
  // Width and zero padding are honoured, for example %03d of 5 gives 005.
  EXPECT_EQ(plat::FormatText("%02d:%03d", 7, 5), "07:005");
  EXPECT_EQ(plat::FormatText("%s", ""), "");
}
