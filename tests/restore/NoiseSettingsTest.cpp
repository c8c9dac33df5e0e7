// The DeNoise and DeHiss settings: first-use values, the value tables against the presets and
// bands, the blocks of a test run at the ends of the file, and the code-2/3 parameter block.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "restore/NoiseRunParams.h"
#include "restore/NoiseSettings.h"

namespace {

// Pins the default-constructed settings to fixed indexes. Each value table must rise strictly, and
// the pinned entries fix the ends of both scales: DeNoise runs from 0.01 to 20, DeHiss from 0 to
// 10.
TEST(NoiseSettingsTest, FirstUseAndTablesAreOrdered) {
  const CNoiseSettings s;
  EXPECT_FLOAT_EQ(s.value, 5.0f);
  EXPECT_EQ(s.frameSizeIndex, 2);  // 512
  EXPECT_EQ(s.smoothingIndex, 2);  // 15
  EXPECT_EQ(s.carvingIndex, 3);    // cos
  EXPECT_EQ(s.overlayIndex, 4);    // m/2
  EXPECT_EQ(s.rangeMode, 0);
  // First DeNoise (1.0) and first DeHiss (5.0) both sit in the "Normal" band.
  EXPECT_EQ(NoisePresetBand(false, kDeNoiseFirstValue), 2);
  EXPECT_EQ(NoisePresetBand(true, s.value), 2);
  for (bool deHiss : {false, true}) {
    const auto& table = NoiseValueTable(deHiss);
    // A duplicate or out-of-order entry fails here, and the message names the table and the index.
    for (int i = 1; i < kNoiseTableLength; ++i) EXPECT_LT(table[i - 1], table[i]) << deHiss << " at " << i;
  }
  EXPECT_FLOAT_EQ(NoiseValueTable(false).front(), 0.01f);
  EXPECT_FLOAT_EQ(NoiseValueTable(false).back(), 20.0f);
  EXPECT_FLOAT_EQ(NoiseValueTable(true).front(), 0.0f);
  EXPECT_FLOAT_EQ(NoiseValueTable(true)[9], 3.5f);
  EXPECT_FLOAT_EQ(NoiseValueTable(true)[40], 6.6f);
  EXPECT_FLOAT_EQ(NoiseValueTable(true).back(), 10.0f);
}

// Every preset of both modes must be an exact table entry and must fall in the band of its own
// index, so changing a preset value without changing the table, or the reverse, fails.
TEST(NoiseSettingsTest, EachPresetLandsOnItsOwnEntryAndBand) {
  for (bool deHiss : {false, true}) {
    for (int i = 0; i < kNoisePresetCount; ++i) {
      SCOPED_TRACE(testing::Message() << deHiss << " preset " << i);
      const float v = NoisePresetValue(deHiss, i);
      // Exact float equality is meant: the preset value has to be stored in the table as the same
      // float.
      EXPECT_EQ(NoiseValueTable(deHiss)[NoiseScrollPosition(deHiss, v)], v);
      EXPECT_EQ(NoisePresetBand(deHiss, v), i);
    }
  }
}

// A value equal to a band limit stays in the lower band: DeNoise 0.1 is band 0 but 0.11 is band 1,
// and DeHiss 3.5 is band 0 but 3.6 is band 1. A value between entries takes the lower position:
// DeHiss 6.7 gives 40, where the entry is 6.6. Values outside the table clamp to position 0 or to
// the last position, 49.
TEST(NoiseSettingsTest, BandsCompareStrictlyAndPositionsRoundDown) {
  struct Case {
    bool deHiss;
    float value;
    int band;
    int position;
  };
  const Case cases[] = {
      {false, 0.1f, 0, 9},    {false, 0.11f, 1, 9}, {false, 0.001f, 0, 0}, {false, 4.5f, 3, 33},
      {false, 25.0f, 4, 49},  {true, 3.5f, 0, 9},   {true, 3.6f, 1, 10},   {true, 6.7f, 4, 40},
      {true, 10.0f, 4, 49},   {true, 0.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.deHiss << " " << c.value);
    EXPECT_EQ(NoisePresetBand(c.deHiss, c.value), c.band);
    EXPECT_EQ(NoiseScrollPosition(c.deHiss, c.value), c.position);
  }
}

// The local block is the cursor plus or minus rate * time / 2, clipped to 0..length-1. The
// overview block moves inward at the ends of the file instead of being cut: with the cursor at 100
// it is 0..1000, and with the cursor at 9900 it is 8999..9999.
TEST(NoiseSettingsTest, LocalAndOverviewBlocksStayInsideTheFile) {
  struct Case {
    std::int64_t cursor, length;
    NoiseBlock local, overview;
  };
  // 1000 frames/s, 1 s: 500 either side; the overview keeps 1000 frames inside the file.
  const Case cases[] = {
      {5000, 10000, {4500, 5500}, {4500, 5500}},
      {100, 10000, {0, 600}, {0, 1000}},
      {9900, 10000, {9400, 9999}, {8999, 9999}},
      {300, 600, {0, 599}, {0, 599}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    const NoiseBlock local = NoiseLocalBlock(c.cursor, c.length, 1000, 1.0f);
    EXPECT_EQ(local.first, c.local.first);
    EXPECT_EQ(local.last, c.local.last);
    const NoiseBlock overview = NoiseOverviewBlock(c.cursor, c.length, 1000, 1.0f);
    EXPECT_EQ(overview.first, c.overview.first);
    EXPECT_EQ(overview.last, c.overview.last);
  }
  // A zero or negative time, or an empty file, yields the block -1..-1, meaning no block.
  EXPECT_EQ(NoiseLocalBlock(10, 100, 1000, 0.0f).first, -1);
  EXPECT_EQ(NoiseLocalBlock(10, 100, 1000, -2.0f).last, -1);
  EXPECT_EQ(NoiseLocalBlock(0, 0, 1000, 1.0f).first, -1);
  // A huge time on a huge file: no overflow, the block is the file.
  const std::int64_t big = std::int64_t{1} << 40;
  // 2^40 frames at 192000 Hz for 1e30 s clips to the whole file without overflowing.
  // NoiseBlockFitsRun refuses this block because its last frame is beyond int range; it accepts
  // blocks up to INT_MAX and refuses the -1 block.
  const NoiseBlock all = NoiseLocalBlock(big / 2, big, 192000, 1.0e30f);
  EXPECT_EQ(all.first, 0);
  EXPECT_EQ(all.last, big - 1);
  EXPECT_FALSE(NoiseBlockFitsRun(all));
  EXPECT_TRUE(NoiseBlockFitsRun({0, std::numeric_limits<int>::max()}));
  EXPECT_FALSE(NoiseBlockFitsRun({-1, -1}));
}

// The settings are copied field by field into the run record. overlayIndex goes to overlapIndex
// and value goes to weightOrGain. deNoise is 1 when the DeHiss argument is false and 0 when it is
// true.
TEST(NoiseSettingsTest, RunRecordAndRegistrationBlock) {
  CNoiseSettings s;
  s.value = 0.25f;
  s.presetIndex = 1;
  s.frameSizeIndex = 4;
  s.smoothingIndex = 0;
  s.carvingIndex = 5;
  s.overlayIndex = 1;
  s.rangeMode = 2;
  CNoiseRunParams run;
  FillNoiseRunParams(run, s, false);
  EXPECT_EQ(run.deNoise, 1);
  EXPECT_EQ(run.frameSizeIndex, 4);
  EXPECT_EQ(run.smoothingIndex, 0);
  EXPECT_EQ(run.carvingIndex, 5);
  EXPECT_EQ(run.overlapIndex, 1);
  EXPECT_EQ(run.rangeMode, 2);
  EXPECT_EQ(run.presetIndex, 1);
  EXPECT_FLOAT_EQ(run.weightOrGain, 0.25f);
  FillNoiseRunParams(run, s, true);
  EXPECT_EQ(run.deNoise, 0);

  // The 40-character name checks that the stored noiseprint name is cut to 31 characters.
  const std::string longName(40, 'n');
  CDeNoiseRecord rec;
  rec.Set(MakeNoiseRecordParams(s, false, longName, 1.5f));
  // The block is 48 bytes: value as a float at 0, smoothing at 4, carving at 6, frame size at 8,
  // overlay at 10, a zero-terminated name from 12, and the ratio as a float at 44. Only the first
  // byte of each index field is checked.
  ASSERT_EQ(rec.GetSize(), 48u);
  const std::uint8_t* b = rec.Block();
  float value = 0.0f;
  std::memcpy(&value, b, 4);
  EXPECT_FLOAT_EQ(value, 0.25f);
  EXPECT_EQ(b[4], 0);   // smoothing
  EXPECT_EQ(b[6], 5);   // carving
  EXPECT_EQ(b[8], 4);   // frame size
  EXPECT_EQ(b[10], 1);  // overlay
  // 31 characters plus the terminator fill bytes 12..43, ending just before the ratio at 44.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 12)), std::string(31, 'n'));
  float ratio = 0.0f;
  std::memcpy(&ratio, b + 44, 4);
  EXPECT_FLOAT_EQ(ratio, 1.5f);
  // The parameters read back hold the same 31-character name, not the 40 characters passed in.
  EXPECT_EQ(rec.Get().noisePrint.size(), 31u);
  // DeHiss leaves the name empty.
  EXPECT_TRUE(MakeNoiseRecordParams(s, true, "Hum", 1.0f).noisePrint.empty());
}

}  // namespace
