#include "restore/ClickParams.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "restore/ClickFileRun.h"
#include "storage/SetupRecord.h"

namespace {

std::vector<std::uint8_t> Encoded(const CClickParams& p) {
  std::uint8_t bytes[CClickParams::kSize];
  p.Encode(bytes);
  return {bytes, bytes + CClickParams::kSize};
}

// The stored record of the initial values, field by field.
const std::vector<std::uint8_t> kInitialBytes = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,  // init, speech, range, detect
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,  // extra, unfiltered, no detection, large blocks
    0xcd, 0xcc, 0x4c, 0x3d, 0x00, 0x00, 0x60, 0x40,  // smoothing 0.05, threshold 3.5
    0xcd, 0xcc, 0x4c, 0x3e, 0x0a, 0xd7, 0xa3, 0xbb,  // postfilter 0.2, step down -0.005
    0x6f, 0x12, 0x03, 0x3a, 0x00, 0x00, 0x00, 0x00,  // step up 0.0005, pre-emphasis 0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // first, last
    0x00, 0x00, 0x00, 0x00, 0x32, 0x00,              // smoothing off, postfilter off, max alarm 50
};

}  // namespace

TEST(ClickParamsTest, TheStoredLayoutIs54LittleEndianBytes) {
  EXPECT_EQ(Encoded(CClickParams{}), kInitialBytes);
  CClickParams p;
  p.m_nFirst = -70000;
  p.m_nLast = 0x01020304;
  p.m_nLargeBlocks = -1;
  p.m_nMaxAlarm = 100;
  const auto bytes = Encoded(p);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 40, bytes.begin() + 48),
            (std::vector<std::uint8_t>{0x90, 0xee, 0xfe, 0xff, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(bytes[14], 0xff);
  EXPECT_EQ(bytes[15], 0xff);
  EXPECT_EQ(CClickParams::Decode(bytes.data()), p);
}

// The record lives in the first 54 bytes of the setup record's click block and survives a
// save and load of the setup record; the rest of the block is left alone.
TEST(ClickParamsTest, RoundTripsThroughTheSetupRecordsClickBlock) {
  SetupSettings settings;
  settings.clickParams.fill(0x5a);
  CClickParams p;
  p.m_bSpeechMode = 1;
  p.m_fThreshold = 6.25f;
  p.m_nMaxAlarm = 77;
  p.EncodeInto(settings.clickParams);
  EXPECT_EQ(settings.clickParams[CClickParams::kSize], 0x5a);

  CSetupRecord record;
  CaptureSetup(settings, record);
  std::uint8_t stored[CSetupRecord::kSize];
  record.Encode(stored);
  CSetupRecord loaded;
  ASSERT_TRUE(loaded.Decode(stored, sizeof stored));
  SetupSettings applied;
  ApplySetup(loaded, applied);
  EXPECT_EQ(CClickParams::DecodeFrom(applied.clickParams), p);
  EXPECT_EQ(CClickParams::DecodeFrom(applied.clickParams).m_nMaxAlarm, 77);
}

// A DeClick item's record: detection, the whole file, the engine's postfilter steps; a
// negative stage value is stored as 0 with its off word set; the range is left empty.
TEST(ClickParamsTest, FilterBuilderItemsFillEveryFieldOfTheRecord) {
  const CClickParams on = MakeDeClickItemParams({0.1f, 4.0f, 0.3f, 1, 60});
  std::vector<std::uint8_t> expected = Encoded(on);
  CClickParams reference;
  reference.m_wInit = 1;
  reference.m_bSpeechMode = 1;
  reference.m_bRange = 0;
  reference.m_bDetect = 1;
  reference.m_wExtra = 1;
  reference.m_bUnfiltered = 0;
  reference.m_bNoDetection = 0;
  reference.m_nLargeBlocks = 0;
  reference.m_fSmoothing = 0.1f;
  reference.m_fThreshold = 4.0f;
  reference.m_fPostfilter = 0.3f;
  reference.m_nFirst = 0;
  reference.m_nLast = 0;
  reference.m_nMaxAlarm = 60;
  EXPECT_EQ(expected, Encoded(reference));

  const CClickParams off = MakeDeClickItemParams({-1.0f, -1.0f, -1.0f, 0, 50});
  EXPECT_EQ(off.m_fSmoothing, 0.0f);
  EXPECT_EQ(off.m_bSmoothingOff, 1);
  EXPECT_EQ(off.m_fThreshold, 0.0f);
  EXPECT_EQ(off.m_bNoDetection, 1);
  EXPECT_EQ(off.m_fPostfilter, 0.0f);
  EXPECT_EQ(off.m_bPostfilterOff, 1);
  EXPECT_EQ(off.m_nFirst, 0);
  EXPECT_EQ(off.m_nLast, 0);
}
