// The player's meter arithmetic: meter indexes of peaks, the clip lamps of full-scale 8- and
// 16-bit data, the first frame left out, and the channels kept apart.

#include <gtest/gtest.h>

#include "burnlet/PeakMeter.h"
#include "tests/burnlet/BurnletTestFiles.h"

namespace {

TEST(PeakMeterTest, IndexesOfPeaks) {
  struct Case {
    int level;
    int index;
  };
  // 20 log10((level + 1) / 33000): 0 -> -90.4 dB, 32000 -> -0.27 dB.
  for (const Case& c : {Case{0, 0}, Case{3, 1}, Case{40, 2}, Case{100, 2}, Case{400, 4}, Case{1100, 5},
                        Case{3400, 6}, Case{6000, 7}, Case{10000, 8}, Case{16000, 9}, Case{20000, 10},
                        Case{32000, 11}, Case{32767, 11}}) {
    EXPECT_EQ(MeterIndex(c.level), c.index) << c.level;
  }
  EXPECT_EQ(MeterPicture(11), 9);
  EXPECT_EQ(MeterPicture(-1), 0);
}

TEST(PeakMeterTest, FullScale8BitStereoLightsBothLamps) {
  const auto pcm = burnlet_test::MakePcm(64, 2, 8, true);
  const PeakReading r = MeasurePeaks(pcm.data(), 64, 2, 8);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(r.level[c], 127 * 256);
    EXPECT_TRUE(r.clip[c]);
    EXPECT_EQ(r.index[c], 11);
  }
}

TEST(PeakMeterTest, TheFirstFrameIsNotExaminedAndChannelsStayApart) {
  // 16-bit stereo: a full-scale first frame, then left quiet and right at -6 dB.
  std::vector<std::uint8_t> pcm;
  auto put = [&](int v) {
    pcm.push_back(static_cast<std::uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  put(32767);
  put(-32768);
  for (int i = 0; i < 10; ++i) {
    put(10);
    put(i == 5 ? -16000 : 0);
  }
  const PeakReading r = MeasurePeaks(pcm.data(), 11, 2, 16);
  EXPECT_EQ(r.level[0], 10);
  EXPECT_EQ(r.level[1], 15999);  // |minimum + 1|
  EXPECT_FALSE(r.clip[0]);
  EXPECT_FALSE(r.clip[1]);
  EXPECT_EQ(r.index[1], 9);
  const PeakReading mono = MeasurePeaks(pcm.data(), 1, 1, 16);
  EXPECT_EQ(mono.level[0], 1);  // nothing examined: |0 + 1|
}

}  // namespace
