// The range engines of the simple edits on generated soundfiles and detection files:
// Reverse (twice is the identity, stops put the range back), Mute, the Scale arithmetic,
// the peak search and the Maximize factor, and Compare's wrapping difference.

#include "toolbox/SimpleEdits.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "storage/DetFile.h"
#include "storage/WaveFile.h"
#include "tests/toolbox/Signals.h"

using testing_support::Bytes;
using testing_support::TempDir;

namespace {

// Writes the samples as a 16-bit file at 44100 Hz, so every test here uses one rate for 16-bit
// data.
std::string Write16(const TempDir& dir, const std::string& name, int channels, const std::vector<std::int16_t>& v) {
  return toolbox_test::WriteWav(dir, name, 44100, channels, v);
}

// Stores the given bytes as the 8-bit data exactly as they are, at 11025 Hz, without the v/256+128
// conversion that WriteWav applies.
std::string Write8(const TempDir& dir, const std::string& name, const Bytes& bytes, int channels = 1) {
  const std::string path = dir.File(name);
  testing_support::WriteFileBytes(
      path, testing_support::WavBuilder().Format(channels, 8, 11025).Data(bytes).Build());
  return path;
}

// Takes the data as everything after the first 44 bytes, which holds only while the file has the
// plain header with no chunk ahead of the data.
Bytes Data8(const std::string& path) {
  const Bytes all = testing_support::ReadFileBytes(path);
  return Bytes(all.begin() + 44, all.end());
}

// Samples 1, 2, 3 and so on, so neighbouring samples always differ and a sample moved to the wrong
// place shows.
std::vector<std::int16_t> Ramp(int n) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), std::int16_t{1});
  return v;
}

TEST(ReverseSampleRangeTest, TwiceGivesTheSamplesBackAndKeepsStereoFramesTogether) {
  TempDir dir;
  struct Case {
    int frames, channels, first, last;
  };
  // An odd count of 9 frames leaves the middle frame where it is, and an even count of 10 swaps
  // every frame. The stereo case starts at frame 3, so the frames before the range must stay put.
  // The two longer cases cover ranges of tens of thousands of frames.
  for (const Case c : {Case{9, 1, 0, 8}, Case{10, 1, 0, 9}, Case{30001, 2, 3, 29000}, Case{40000, 1, 5, 30004}}) {
    const auto original = Ramp(c.frames * c.channels);
    const std::string path = Write16(dir, "r.wav", c.channels, original);
    CWaveFile file;
    ASSERT_TRUE(file.Open(path, OF_READWRITE));
    ASSERT_EQ(ReverseSampleRange(c.first, c.last, &file, nullptr), 0);
    file.Close();
    const auto once = toolbox_test::ReadWav(path);
    // After one reversal, frame first+k holds the original frame last-k in every channel. For
    // example, with first 3 and last 29000, frame 3 gets frame 29000, and both of its samples
    // travel together.
    for (int k = 0; k <= c.last - c.first; ++k) {
      for (int ch = 0; ch < c.channels; ++ch) {
        ASSERT_EQ(once[(c.first + k) * c.channels + ch], original[(c.last - k) * c.channels + ch])
            << c.frames << " frame " << k;
      }
    }
    // Only sample 0 is checked outside the range. It must be untouched when the range starts
    // later.
    if (c.first > 0) {
      EXPECT_EQ(once[0], original[0]);
    }
    ASSERT_TRUE(file.Open(path, OF_READWRITE));
    // A second reversal of the same range must give back the whole file, including every sample
    // outside the range.
    ASSERT_EQ(ReverseSampleRange(c.first, c.last, &file, nullptr), 0);
    file.Close();
    EXPECT_EQ(toolbox_test::ReadWav(path), original);
  }
}

// A detection file has one flag byte per position. Reversing 10..49009 sends the flag at 10 to
// 49009, and the flag at 49000 to 10+49009-49000 = 19.
TEST(ReverseSampleRangeTest, DetectionFlagsMoveWithTheirSamples) {
  TempDir dir;
  const std::string path = dir.File("r.det");
  CDetFile det;
  ASSERT_TRUE(det.Open(path, OF_CREATE | OF_READWRITE));
  Bytes flags(50000, 0);
  flags[10] = 1;
  flags[49000] = 4;
  ASSERT_EQ(det.Write(flags.data(), static_cast<std::int32_t>(flags.size())), 50000);
  ASSERT_EQ(ReverseSampleRange(10, 49009, &det, nullptr), 0);
  Bytes back(flags.size());
  det.Seek(0, 0);
  ASSERT_EQ(det.Read(back.data(), 50000), 50000);
  EXPECT_EQ(back[49009], 1);
  EXPECT_EQ(back[10 + 49009 - 49000], 4);
  EXPECT_EQ(back[10], 0);
}

TEST(ReverseSampleRangeTest, AStopPutsTheRangeBack) {
  TempDir dir;
  const auto original = Ramp(100000);
  const std::string path = Write16(dir, "r.wav", 1, original);
  CWaveFile file;
  ASSERT_TRUE(file.Open(path, OF_READWRITE));
  int calls = 0;
  // The callback returns 1 on its second call. ReverseSampleRange then returns that 1, and the
  // file must read back exactly as the original, so the part already reversed is undone.
  EXPECT_EQ(ReverseSampleRange(0, 99999, &file, [&](double) { return ++calls == 2 ? 1 : 0; }), 1);
  file.Close();
  EXPECT_EQ(toolbox_test::ReadWav(path), original);
}

TEST(ReverseFileTest, AppendsTheFramesLastFirst) {
  TempDir dir;
  const auto original = Ramp(2 * 20000);
  const std::string in = Write16(dir, "in.wav", 2, original);
  CWaveFile source;
  CWaveFile dest;
  ASSERT_TRUE(source.Open(in, OF_READ));
  WAVEFILEHEADER h;
  source.GetHeader(&h);
  ASSERT_TRUE(dest.Open(dir.File("out.wav"), OF_CREATE | OF_READWRITE));
  // The destination takes the source's header before any frames are written.
  dest.SetHeader(h);
  ASSERT_EQ(ReverseFile(&source, &dest, [](double) { return 0; }), 0);
  dest.Close();
  const auto out = toolbox_test::ReadWav(dir.File("out.wav"));
  ASSERT_EQ(out.size(), original.size());
  // The first output frame is the last source frame (two samples, since the file is stereo), and
  // the last frame starts with the source's first sample.
  EXPECT_EQ(out[0], original[original.size() - 2]);
  EXPECT_EQ(out[1], original[original.size() - 1]);
  EXPECT_EQ(out[out.size() - 2], original[0]);
}

TEST(MuteRangeTest, OneSampleAndEightBitSilence) {
  TempDir dir;
  const std::string p16 = Write16(dir, "m.wav", 1, {5, 6, 7, 8});
  CWaveFile f;
  ASSERT_TRUE(f.Open(p16, OF_READWRITE));
  // The range is inclusive: 2..2 silences only frame 2. In the 8-bit stereo file, frame 1 is bytes
  // 2 and 3, which become 128, the unsigned midpoint.
  ASSERT_EQ(MuteRange(2, 2, &f, nullptr), 0);
  f.Close();
  EXPECT_EQ(toolbox_test::ReadWav(p16), (std::vector<std::int16_t>{5, 6, 0, 8}));
  const std::string p8 = Write8(dir, "m8.wav", {10, 20, 30, 40, 50, 60}, 2);
  ASSERT_TRUE(f.Open(p8, OF_READWRITE));
  ASSERT_EQ(MuteRange(1, 1, &f, nullptr), 0);
  f.Close();
  EXPECT_EQ(Data8(p8), (Bytes{10, 20, 128, 128, 50, 60}));
}

TEST(ScaleSamplesTest, TruncatesAndClips) {
  struct Case16 {
    std::int16_t x;
    float factor;
    std::int16_t y;
  };
  // Results beyond the 16-bit range clip to 32767 or -32768. Products are truncated toward zero:
  // -3 x 0.5 = -1.5 gives -1, and 1.5 gives 1.
  for (const Case16 c : {Case16{20000, 2.0f, 32767}, Case16{-20000, 2.0f, -32768}, Case16{-3, 0.5f, -1},
                         Case16{3, 0.5f, 1}, Case16{-32768, 1.0f, -32768}})
    EXPECT_EQ(ScaleSample16(c.x, c.factor), c.y) << c.x << " x " << c.factor;
  // 8-bit samples scale around 128. Byte 200 is +72, which doubles to 144 and clips to 255. Byte 0
  // is -128, which halves to -64, giving byte 64. Byte 128 stays 128 whatever the factor.
  EXPECT_EQ(ScaleSample8(200, 2.0f), 255);
  EXPECT_EQ(ScaleSample8(0, 0.5f), 64);
  EXPECT_EQ(ScaleSample8(128, 7.0f), 128);
  // Only a positive, finite factor is accepted. Zero, negatives, infinity and NaN are refused.
  EXPECT_FALSE(IsValidScaleFactor(0.0f));
  EXPECT_FALSE(IsValidScaleFactor(-1.0f));
  EXPECT_FALSE(IsValidScaleFactor(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(IsValidScaleFactor(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(IsValidScaleFactor(0.5f));
}

TEST(ScaleSamplesTest, CoversTheLastFrameOfTheRange) {
  TempDir dir;
  std::vector<std::int16_t> v(30000, 100);
  const std::string path = Write16(dir, "s.wav", 1, v);
  CWaveFile f;
  ASSERT_TRUE(f.Open(path, OF_READWRITE));
  // Frames 1..29999 are scaled, including frame 29999, the last one. Frame 0 keeps 100.
  ASSERT_EQ(ScaleSamples(1, 29999, &f, 0.5f, nullptr), 0);
  f.Close();
  const auto out = toolbox_test::ReadWav(path);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 50);
  EXPECT_EQ(out[29999], 50);
}

TEST(FindPeakTest, MagnitudesOfBothFormats) {
  TempDir dir;
  CWaveFile f;
  ASSERT_TRUE(f.Open(Write16(dir, "p.wav", 2, {5, -300, 200, 7}), OF_READ));
  // The arguments are a first and last frame. Frames 0..1 cover both channels, so the peak is
  // |-300| = 300, while frame 1 alone gives 200.
  EXPECT_EQ(FindPeak(0, 1, &f, nullptr), 300);
  EXPECT_EQ(FindPeak(1, 1, &f, nullptr), 200);
  f.Close();
  ASSERT_TRUE(f.Open(Write16(dir, "q.wav", 1, {5, -32768, 200}), OF_READ));
  // A peak of -32768 is returned negative rather than as a magnitude, and MaximumGain still
  // reports a gain of 1 for it.
  EXPECT_EQ(FindPeak(0, 2, &f, nullptr), -32768);
  EXPECT_FLOAT_EQ(MaximumGain(FindPeak(0, 2, &f, nullptr), false), 1.0f);
  f.Close();
  ASSERT_TRUE(f.Open(Write8(dir, "p8.wav", {128, 0, 140}), OF_READ));
  // 8-bit magnitudes are measured from 128. Byte 0 is 128 away, and byte 140 alone is 12 away.
  EXPECT_EQ(FindPeak(0, 2, &f, nullptr), 128);
  EXPECT_EQ(FindPeak(2, 2, &f, nullptr), 12);
}

// Every peak reaches full scale exactly, never one below and never above.
TEST(MaximizeFactorTest, EveryPeakLandsOnFullScale) {
  // Every 16-bit peak from 1 to 32766 gets a factor that maps +p exactly onto 32767 and -p onto
  // -32767.
  for (int p = 1; p <= 32766; ++p) {
    const float factor = MaximizeFactor(p, false);
    ASSERT_EQ(ScaleSample16(static_cast<std::int16_t>(p), factor), 32767) << p;
    ASSERT_EQ(ScaleSample16(static_cast<std::int16_t>(-p), factor), -32767) << p;
  }
  for (int p = 1; p <= 128; ++p) {
    const float factor = MaximizeFactor(p, true);
    // Byte 128+p exists only up to p = 127, so the upper side is checked only there. The lower
    // side must land on byte 1 for every p up to 128.
    if (p <= 127) {
      ASSERT_EQ(ScaleSample8(static_cast<std::uint8_t>(128 + p), factor), 255) << p;
    }
    ASSERT_EQ(ScaleSample8(static_cast<std::uint8_t>(128 - p), factor), 1) << p;
  }
}

TEST(CompareFilesTest, DifferenceWrapsAndCoversTheShorterFile) {
  TempDir dir;
  plat::RecordingUserServices services;
  std::vector<std::int16_t> a(1000, 30000);
  std::vector<std::int16_t> b(800, -10000);
  CWaveFile fa;
  CWaveFile fb;
  CWaveFile out;
  ASSERT_TRUE(fa.Open(Write16(dir, "a.wav", 1, a), OF_READ));
  ASSERT_TRUE(fb.Open(Write16(dir, "b.wav", 1, b), OF_READ));
  WAVEFILEHEADER h;
  fa.GetHeader(&h);
  ASSERT_TRUE(out.Open(dir.File("d.wav"), OF_CREATE | OF_READWRITE));
  out.SetHeader(h);
  ASSERT_EQ(CompareFiles(&fa, &fb, &out, nullptr), 0);
  out.Close();
  const auto d = toolbox_test::ReadWav(dir.File("d.wav"));
  // The output is as long as the shorter input, 800 samples. The difference 30000 - (-10000) =
  // 40000 wraps to 40000 - 65536 = -25536 instead of clipping.
  ASSERT_EQ(d.size(), 800u);
  EXPECT_EQ(d[0], -25536);
  // A file against itself is silence, 8-bit included.
  const std::string p8 = Write8(dir, "s8.wav", {0, 77, 255, 3});
  CWaveFile x;
  CWaveFile y;
  ASSERT_TRUE(x.Open(p8, OF_READ));
  ASSERT_TRUE(y.Open(p8, OF_READ));
  x.GetHeader(&h);
  ASSERT_TRUE(out.Open(dir.File("d8.wav"), OF_CREATE | OF_READWRITE));
  out.SetHeader(h);
  ASSERT_EQ(CompareFiles(&x, &y, &out, nullptr), 0);
  out.Close();
  // Each 8-bit difference of a byte with itself is the midpoint 128.
  EXPECT_EQ(Data8(dir.File("d8.wav")), (Bytes{128, 128, 128, 128}));
  // Neither comparison may raise any user message.
  EXPECT_TRUE(services.Messages().empty());
}

}  // namespace
