// Mono, Stereo and CD format conversions on real soundfiles and detection files.

#include <gtest/gtest.h>

#include <vector>

#include "platform/UserServices.h"
#include "storage/DetFile.h"
#include "tests/toolbox/Signals.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/Resampler.h"

using testing_support::TempDir;
using toolbox_test::ReadWav;
using toolbox_test::Sine;
using toolbox_test::WriteWav;

namespace {

// Each test converts files in its own TempDir; Run writes the source, runs the converter into a
// fresh destination and hands back the destination's samples and header.
class ChannelConvertTest : public ::testing::Test {
 protected:
  // Runs convert(source, destination) on a file of the samples; answers the output.
  template <typename F>
  std::vector<std::int16_t> Run(int rate, int channels, const std::vector<std::int16_t>& in, F convert,
                                WAVEFILEHEADER* header, int bits = 16, int* result = nullptr) {
    // The names are fixed, so each call in a loop replaces the files of the case before it.
    const std::string src = WriteWav(dir, "in.wav", rate, channels, in, bits);
    CWaveFile source, destination;
    EXPECT_TRUE(source.Open(src, OF_READ));
    EXPECT_TRUE(destination.Open(dir.File("out.wav"), OF_CREATE | OF_READWRITE));
    const int r = convert(&source, &destination);
    if (result) *result = r;
    // Closed before reading so that ReadWav, which opens the file by its path, sees everything the
    // converter wrote.
    destination.Close();
    return ReadWav(dir.File("out.wav"), header);
  }
  TempDir dir;
  plat::RecordingUserServices user;
};

TEST_F(ChannelConvertTest, StereoSpreadsEachPhase) {
  // The input holds both extremes, since the negation of -32768 does not fit in 16 bits and has to
  // come out as 32767.
  const std::vector<std::int16_t> in = {1000, -32768, 32767, 0};
  struct Case {
    int phase;
    std::vector<std::int16_t> out;
  } cases[] = {
      {kPhaseNone, {1000, 1000, -32768, -32768, 32767, 32767, 0, 0}},
      {kPhaseLeft, {-1000, 1000, 32767, -32768, -32767, 32767, 0, 0}},
      {kPhaseRight, {1000, -1000, -32768, 32767, 32767, -32767, 0, 0}},
  };
  // A mono source becomes one sample per channel: kPhaseLeft negates the left copy and kPhaseRight
  // the right one, so 1000 gives -1000, 1000 or 1000, -1000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    WAVEFILEHEADER h;
    // -9 is neither 0 nor 1, so the check on result holds only once Run has stored the converter's
    // answer.
    int result = -9;
    const auto out = Run(
        22050, 1, in, [&](CWaveFile* s, CWaveFile* d) { return MakeStereo(s, d, c.phase, -1, -1, nullptr); }, &h,
        16, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, c.out);
    // Header fields follow the new layout: 2 channels of 2 bytes make blockAlign 4 and
    // bytesPerSecond 22050 × 4 = 88200.
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.blockAlign, 4);
    EXPECT_EQ(h.bytesPerSecond, 22050u * 4);
  }
  // A range of frames 1..2; a stereo source is copied as it is.
  WAVEFILEHEADER h;
  // Range bounds count frames from 0 and include both ends: frames 1 and 2 are -32768 and 32767,
  // each doubled.
  auto out = Run(8000, 1, in, [](CWaveFile* s, CWaveFile* d) { return MakeStereo(s, d, 0, 1, 2, nullptr); }, &h);
  EXPECT_EQ(out, (std::vector<std::int16_t>{-32768, -32768, 32767, 32767}));
  out = Run(8000, 2, in, [](CWaveFile* s, CWaveFile* d) { return MakeStereo(s, d, 1, -1, -1, nullptr); }, &h);
  EXPECT_EQ(out, in);
}

// Balance 0 takes the left sample, 100 the right and 50 the mean of both after any inversion; the
// mean of 32767 and 32767 stays 32767 without overflow, and inverting -32768 clips to 32767.
TEST_F(ChannelConvertTest, MonoMixesByBalanceAndInversion) {
  struct Case {
    int balance;
    bool invL, invR;
    std::vector<std::int16_t> in, out;
  } cases[] = {
      {0, false, false, {100, 900, -5, 7}, {100, -5}},
      {100, false, false, {100, 900, -5, 7}, {900, 7}},
      {50, false, false, {101, 0, -101, 0}, {50, -50}},  // truncated toward zero
      {50, true, true, {1000, 1000}, {-1000}},
      {50, false, false, {32767, 32767}, {32767}},
      {50, true, false, {32767, 32767}, {0}},
      {0, true, false, {-32768, 0}, {32767}},  // clipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance);
    WAVEFILEHEADER h;
    const auto out = Run(
        44100, 2, c.in,
        [&](CWaveFile* s, CWaveFile* d) { return MakeMono(s, d, c.balance, c.invL, c.invR, -1, -1, nullptr); }, &h);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.blockAlign, 2);
  }
}

// Inputs are multiples of 256 so that they come back unchanged through 8-bit storage; blockAlign
// is channels × 1 byte, so 2 for stereo and 1 for mono.
TEST_F(ChannelConvertTest, EightBitFilesStayEightBit) {
  WAVEFILEHEADER h;
  auto out = Run(
      11025, 1, {256, -512, 0, 512}, [](CWaveFile* s, CWaveFile* d) { return MakeStereo(s, d, 0, -1, -1, nullptr); }, &h, 8);
  EXPECT_EQ(h.bitsPerSample, 8);
  EXPECT_EQ(h.blockAlign, 2);
  EXPECT_EQ(out, (std::vector<std::int16_t>{256, 256, -512, -512, 0, 0, 512, 512}));
  out = Run(
      11025, 2, {256, 256, -512, -512},
      [](CWaveFile* s, CWaveFile* d) { return MakeMono(s, d, 50, false, false, -1, -1, nullptr); }, &h, 8);
  EXPECT_EQ(h.blockAlign, 1);
  EXPECT_EQ(out, (std::vector<std::int16_t>{256, -512}));
}

// The progress callback answers 1 on its second call; the converter returns that 1, and the 16384
// frames written by then remain, with dataSize 16384 × 4 bytes for stereo 16-bit.
TEST_F(ChannelConvertTest, AStopKeepsTheFramesWrittenWithAMatchingHeader) {
  const auto in = Sine(40000, 440, 44100, 8000);
  int calls = 0;
  WAVEFILEHEADER h;
  int result = -9;
  const auto out = Run(
      44100, 1, in,
      [&](CWaveFile* s, CWaveFile* d) {
        return MakeStereo(s, d, 0, -1, -1, [&](double) { return ++calls == 2 ? 1 : 0; });
      },
      &h, 16, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(out.size(), 16384u * 2);
  EXPECT_EQ(h.dataSize, 16384u * 4);
}

// Each input byte is one flag value; the expected tables show bits 0x04 and 0x01 passing through
// unchanged, while 0x02 and 0x08 are what the conversions rewrite.
TEST_F(ChannelConvertTest, DetectionFlagsFollowTheChannels) {
  const std::vector<std::uint8_t> flags = {0x00, 0x02, 0x08, 0x0A, 0x04, 0x06, 0x01};
  auto run = [&](auto convert) {
    CDetFile s, d;
    EXPECT_TRUE(s.Open(dir.File("in.det"), OF_CREATE | OF_READWRITE));
    EXPECT_EQ(s.Write(flags.data(), static_cast<std::int32_t>(flags.size())), static_cast<std::int32_t>(flags.size()));
    EXPECT_TRUE(d.Open(dir.File("out.det"), OF_CREATE | OF_READWRITE));
    EXPECT_EQ(convert(&s, &d), 0);
    std::vector<std::uint8_t> out(flags.size());
    // Writing leaves the position at the end, so the destination is rewound before its flags are
    // read back.
    d.Seek(0, 0);
    EXPECT_EQ(d.Read(out.data(), static_cast<std::int32_t>(out.size())), static_cast<std::int32_t>(out.size()));
    return out;
  };
  // Going to stereo, a set 0x02 adds 0x08 (0x02 becomes 0x0A, 0x06 becomes 0x0E), while a lone
  // 0x08 stays.
  EXPECT_EQ(run([](CDetFile* s, CDetFile* d) { return MakeStereoDetFile(s, d, nullptr); }),
            (std::vector<std::uint8_t>{0x00, 0x0A, 0x08, 0x0A, 0x04, 0x0E, 0x01}));
  // Mono with balance 0 keeps a lone 0x08 but drops it from 0x0A; balances 50 and 100 turn 0x08
  // into 0x02.
  EXPECT_EQ(run([](CDetFile* s, CDetFile* d) { return MakeMonoDetFile(s, d, 0, nullptr); }),
            (std::vector<std::uint8_t>{0x00, 0x02, 0x08, 0x02, 0x04, 0x06, 0x01}));
  EXPECT_EQ(run([](CDetFile* s, CDetFile* d) { return MakeMonoDetFile(s, d, 100, nullptr); }),
            (std::vector<std::uint8_t>{0x00, 0x02, 0x02, 0x02, 0x04, 0x06, 0x01}));
  EXPECT_EQ(run([](CDetFile* s, CDetFile* d) { return MakeMonoDetFile(s, d, 50, nullptr); }),
            (std::vector<std::uint8_t>{0x00, 0x02, 0x02, 0x02, 0x04, 0x06, 0x01}));
}

// Each case goes from one source layout to 44100 Hz 16-bit stereo; the callback answers 0, so no
// run is stopped.
TEST_F(ChannelConvertTest, CdFormatFromEverySourceKind) {
  auto cd = [](int phase) {
    return [phase](CWaveFile* s, CWaveFile* d) {
      return ConvertToCDFormat(s, d, kCdQualityVeryGood, phase, -1, -1, [](double) { return 0; });
    };
  };
  WAVEFILEHEADER h;
  int result = -9;
  // Mono 22050 Hz: doubled frames, stereo, the left channel the negated right one.
  const auto mono = Sine(22050, 1000, 22050, 20000);
  auto out = Run(22050, 1, mono, cd(kPhaseLeft), &h, 16, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(h.sampleRate, 44100u);
  EXPECT_EQ(h.channels, 2);
  EXPECT_EQ(h.bitsPerSample, 16);
  EXPECT_EQ(h.bytesPerSecond, 176400u);
  // 22050 frames at 22050 Hz are one second, so about 44100 frames must come out, within 2.
  ASSERT_NEAR(static_cast<double>(out.size()) / 2, 44100, 2);
  // Each even index is a left sample and must be the negation of the right sample beside it.
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) ASSERT_EQ(out[i], NegateSample(out[i + 1])) << i;
  // The RMS check makes sure the resampled signal keeps its level, not only its length.
  EXPECT_GT(toolbox_test::Rms(out, 1000, 40000, 2, 1), 13000);

  // Stereo 48000 Hz: resampled to 44100.
  out = Run(48000, 2, Sine(48000, 1000, 48000, 20000, 2), cd(0), &h, 16, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(h.sampleRate, 44100u);
  EXPECT_NEAR(static_cast<double>(out.size()) / 2, 44100, 2);

  // 8-bit mono 44100 Hz: through the resampler into 16-bit stereo, same frame count.
  const std::vector<std::int16_t> eight = {256, -512, 1024, 0, 0, 0, 0, 0, 0, 0};
  // Already at 44100 Hz, so the frame count stays 10: out[0] is frame 0's left sample and out[3]
  // frame 1's right one.
  out = Run(44100, 1, eight, cd(0), &h, 8, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(h.bitsPerSample, 16);
  EXPECT_EQ(h.channels, 2);
  ASSERT_EQ(out.size(), eight.size() * 2);
  EXPECT_EQ(out[0], 256);
  EXPECT_EQ(out[3], -512);

  // 16-bit mono 44100 Hz: spread only, every frame kept; the right channel inverted.
  out = Run(44100, 1, {5, -32768}, cd(kPhaseRight), &h, 16, &result);
  // The right copy is negated, with -32768 clipped to 32767.
  EXPECT_EQ(out, (std::vector<std::int16_t>{5, -5, -32768, 32767}));

  // Already CD format: copied; 8-bit stereo 44100 Hz is converted, not refused.
  out = Run(44100, 2, {1, 2, 3, 4}, cd(0), &h, 16, &result);
  EXPECT_EQ(out, (std::vector<std::int16_t>{1, 2, 3, 4}));
  out = Run(44100, 2, {256, 512, 0, 0, 0, 0, 0, 0}, cd(0), &h, 8, &result);
  EXPECT_EQ(h.bitsPerSample, 16);
  EXPECT_EQ(out[1], 512);
}

TEST_F(ChannelConvertTest, CdFormatOfTinyRangesNeitherDividesByZeroNorOverruns) {
  const auto mono = Sine(2000, 300, 48000, 20000);
  // Ranges from frame 0 to last cover 2, 3, 4 and 6 frames, and a last of 2000 lies beyond the
  // final frame 1999, all from a 48000 Hz source that has to be resampled.
  for (std::int64_t last : {1, 2, 3, 5, 2000}) {
    SCOPED_TRACE(last);
    WAVEFILEHEADER h;
    int result = -9;
    Run(
        48000, 1, mono,
        [&](CWaveFile* s, CWaveFile* d) { return ConvertToCDFormat(s, d, 8, 0, 0, last, [](double) { return 0; }); },
        &h, 16, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.channels, 2);
  }
  // A mono source at a low rate makes post-filtered blocks larger than a plain block.
  const auto low = Sine(60000, 300, 8000, 20000);
  WAVEFILEHEADER h;
  int result = -9;
  const auto out = Run(
      8000, 1, low,
      [&](CWaveFile* s, CWaveFile* d) { return ConvertToCDFormat(s, d, 8, 0, -1, -1, [](double) { return 0; }); }, &h,
      16, &result);
  EXPECT_EQ(result, 0);
  // 60000 frames at 8000 Hz last 7.5 s, which is 330750 frames at 44100 Hz; the result must land
  // within 8 frames of that.
  EXPECT_NEAR(static_cast<double>(out.size()) / 2, 60000 * 44100.0 / 8000, 8);
}

}  // namespace
