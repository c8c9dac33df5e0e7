/*
 * Tests the colour-preset format: EncodeColorPresets and DecodeColorPresets are checked against a
 * fixed byte image, wider name-length prefixes, truncated or oversized input, and counts that
 * disagree with the data's end, and Save/LoadColorPresets through a file. A failed decode must
 * leave its output empty and fill its error text, so callers never keep half-read presets. Each
 * test builds its own values, so no state is shared between them.
 */
#include "storage/ColorPresets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "tests/support/TestFiles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two presets "A" and "BC", both with the default colours.
const Bytes kGolden = {
    0x02, 0x00, 0x01, 'A',  0x02, 'B',  'C',                                              // names
    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x80, 0x80, 0x00,  //
    0x80, 0x80, 0x80, 0x00, 0xC0, 0xC0, 0xC0, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF,  //
    0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,                                                  // set 1
    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x80, 0x80, 0x00,  //
    0x80, 0x80, 0x80, 0x00, 0xC0, 0xC0, 0xC0, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF,  //
    0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,                                                  // set 2
};

// The presets that kGolden encodes, used both as the expected decode and as prefilled output that
// a failing decode must clear.
ColorPresets TwoDefaults() {
  return {{"A", "BC"}, {kDefaultColorSet, kDefaultColorSet}};
}

// The 75 bytes are a two-byte preset count, five name bytes, and two sets of 34 bytes each (a
// two-byte colour count plus eight four-byte colours).
TEST(ColorPresets, WritesTheGoldenBytesAndReadsThemBack) {
  ASSERT_EQ(kGolden.size(), 75u);
  EXPECT_EQ(EncodeColorPresets(TwoDefaults()), kGolden);
  ColorPresets read;
  std::string error;
  ASSERT_TRUE(DecodeColorPresets(kGolden.data(), kGolden.size(), &read, &error)) << error;
  EXPECT_EQ(read, TwoDefaults());
  // With no presets, only the two-byte zero count is written.
  const Bytes empty = EncodeColorPresets({});
  EXPECT_EQ(empty, (Bytes{0x00, 0x00}));
}

// Names under 255 bytes take a one-byte length; 255 selects a 0xFF marker and a 16-bit
// little-endian length (300 is 0x012C, giving FF 2C 01); a length at or above 0xFFFF adds a second
// marker and a 32-bit length.
TEST(ColorPresets, LongNamesTakeTheWiderLengthPrefixes) {
  struct Case {
    std::size_t length;
    Bytes prefix;
  };
  const Case cases[] = {
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {300, {0xFF, 0x2C, 0x01}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    ColorPresets presets{{std::string(c.length, 'x')}, {{1, 2, 3, 4, 5, 6, 7, 8}}};
    const Bytes bytes = EncodeColorPresets(presets);
    ASSERT_GE(bytes.size(), 2 + c.prefix.size());
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.begin() + 2 + static_cast<long>(c.prefix.size())), c.prefix)
        << c.length;
    // The two bytes after the name are the set's colour count, and the 32 bytes are eight
    // four-byte colours.
    EXPECT_EQ(bytes.size(), 2 + c.prefix.size() + c.length + 2 + 32) << c.length;
    ColorPresets read;
    ASSERT_TRUE(DecodeColorPresets(bytes.data(), bytes.size(), &read, nullptr)) << c.length;
    EXPECT_EQ(read, presets) << c.length;
  }
}

// Read starts out holding presets so that the test proves a failure clears the output rather than
// merely leaving it untouched.
TEST(ColorPresets, EveryTruncationAndHugeCountsAreRefused) {
  for (std::size_t size = 0; size < kGolden.size(); ++size) {
    ColorPresets read = TwoDefaults();
    std::string error;
    EXPECT_FALSE(DecodeColorPresets(kGolden.data(), size, &read, &error)) << size;
    EXPECT_FALSE(error.empty()) << size;
    EXPECT_TRUE(read.names.empty() && read.sets.empty()) << size;
  }
  // Counts that would ask for gigabytes fail on the bytes left, without allocating.
  const Bytes hugeCount = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'A'};
  // Each case claims more items than the bytes left can hold, so the decoder has to refuse on
  // length before it reserves memory.
  const Bytes hugeName = {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes hugeSet = {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  for (const Bytes& bytes : {hugeCount, hugeName, hugeSet}) {
    ColorPresets read;
    EXPECT_FALSE(DecodeColorPresets(bytes.data(), bytes.size(), &read, nullptr));
  }
}

// A damaged set count would read the colours shifted, or not at all, and the dialog would
// then save the defaults over the user's colours: the file must end where its counts say.
TEST(ColorPresets, AFileThatDoesNotEndWhereItsCountsSayIsRefused) {
  // The first set's count sits after the two-byte preset count and the five name bytes; the second
  // sits one whole 34-byte set further on.
  constexpr std::size_t kFirstSetCount = 7;
  constexpr std::size_t kSecondSetCount = kFirstSetCount + 2 + 32;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"first set counts 0", kFirstSetCount, 0},
      {"first set counts 7", kFirstSetCount, 7},
      {"first set counts 9", kFirstSetCount, 9},
      {"second set counts 2", kSecondSetCount, 2},
      {"one preset counted", 0, 1},
  };
  for (const Case& c : cases) {
    Bytes bytes = kGolden;
    bytes[c.at] = c.value;
    ColorPresets read = TwoDefaults();
    std::string error;
    EXPECT_FALSE(DecodeColorPresets(bytes.data(), bytes.size(), &read, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(read.names.empty() && read.sets.empty()) << c.what;
  }
  // A single trailing byte is enough to refuse the file, and the error names how many bytes are
  // left over.
  Bytes longer = kGolden;
  longer.push_back(0);
  std::string error;
  ColorPresets read;
  EXPECT_FALSE(DecodeColorPresets(longer.data(), longer.size(), &read, &error));
  EXPECT_EQ(error, "1 bytes follow the last preset");
}

// Colours past the eighth are dropped; a set with fewer than eight is completed with the values
// this test expects in its later places.
TEST(ColorPresets, SetsOfOtherLengthsKeepTheirFirstEightColours) {
  // One preset with three colours, one with nine.
  const Bytes bytes = {0x02, 0x00, 0x01, 'a', 0x01, 'b',  0x03, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                       0x09, 0x00, 1,    0,   0,    0,    2,    0,    0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5,
                       0,    0,    0,    6, 0,    0,    0,    7,    0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0};
  ColorPresets read;
  ASSERT_TRUE(DecodeColorPresets(bytes.data(), bytes.size(), &read, nullptr));
  ASSERT_EQ(read.sets.size(), 2u);
  EXPECT_EQ(read.sets[0], (ColorSet{1, 2, 3, 0x808080, 0xC0C0C0, 0x00FFFF, 0x00FF00, 0x0000FF}));
  EXPECT_EQ(read.sets[1], (ColorSet{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ColorPresets, FileRoundTripAndMissingOrDamagedFiles) {
  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  const std::string path = GetColorPresetsPath(dir.Path() + "/settings");
  ColorPresets read;
  EXPECT_EQ(LoadColorPresets(path, &read, nullptr), PresetsLoad::Missing);
  ColorPresets presets{{"Night", "Paper"}, {kDefaultColorSet, {0xFFFFFF, 0, 0xC0C0C0, 0, 0x808080, 0xFF, 0xFF00, 0xFF0000}}};
  ASSERT_TRUE(SaveColorPresets(path, presets));
  EXPECT_EQ(LoadColorPresets(path, &read, nullptr), PresetsLoad::Loaded);
  EXPECT_EQ(read, presets);

  // A damaged file yields Damaged, empties the output, leaves the file's bytes as they were, and
  // shows the user no message.
  const Bytes damaged(kGolden.begin(), kGolden.begin() + 40);
  testing_support::WriteFileBytes(path, damaged);
  std::string error;
  EXPECT_EQ(LoadColorPresets(path, &read, &error), PresetsLoad::Damaged);
  EXPECT_TRUE(read.names.empty());
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(testing_support::ReadFileBytes(path), damaged);
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace
