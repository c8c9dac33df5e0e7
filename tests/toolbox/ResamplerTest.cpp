/*
 * Tests the resampler and its parts. ResampleFile and CResampler convert one WAV file to another
 * rate, using a low-pass filter of the given order, where order 0 means no filtering.
 * CZeroPhaseLowPass filters in blocks, holding samples back between calls. CResampleKernel's
 * fixed-ratio upsamplers write into a buffer of limited capacity. Convert writes the source, runs
 * ResampleFile with a Progress callback that can ask for a stop, and reads back the samples and,
 * optionally, the header. The checks cover frame counts for each kind of ratio, channel
 * independence, rejection above the new Nyquist frequency, timing of output frames, stops, read
 * and write errors, header fields and the refused same-file case.
 */
#include "toolbox/Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/UserServices.h"
#include "tests/toolbox/Signals.h"
#include "toolbox/ZeroPhaseLowPass.h"

using testing_support::TempDir;
using toolbox_test::Db;
using toolbox_test::ReadWav;
using toolbox_test::Rms;
using toolbox_test::Sine;
using toolbox_test::WriteWav;

namespace {

// Uses a fixed seed, so repeated calls give the same noise.
std::vector<std::int16_t> Noise(int samples, int amplitude = 6000) {
  return toolbox_test::Noise(samples, amplitude, 987654321u);
}

int g_calls = 0;
int g_stopAt = 0;
int Progress(double) {
  // From call g_stopAt on the callback answers 1; with g_stopAt at 0 it never does.
  return ++g_calls >= g_stopAt && g_stopAt > 0 ? 1 : 0;
}

class ResamplerTest : public ::testing::Test {
 protected:
  ResamplerTest() {
    // The globals are shared by every test in this file, so each test starts from zero.
    g_calls = 0;
    g_stopAt = 0;
  }
  // Converts `in` at rate `from` into `to` with ResampleFile; answers the result.
  int Convert(const std::vector<std::int16_t>& in, int channels, int from, int to, int order,
              std::vector<std::int16_t>* out, WAVEFILEHEADER* header = nullptr, int bits = 16) {
    const std::string src = WriteWav(dir, "source.wav", from, channels, in, bits);
    CWaveFile source, destination;
    EXPECT_TRUE(source.Open(src, OF_READ));
    EXPECT_TRUE(destination.Open(dir.File("out.wav"), OF_CREATE | OF_READWRITE));
    const int result = ResampleFile(&source, &destination, to, order, Progress);
    destination.Close();
    *out = ReadWav(dir.File("out.wav"), header);
    return result;
  }
  TempDir dir;
  plat::RecordingUserServices user;
};

TEST_F(ResamplerTest, TheKernelFollowsTheRatesAndEveryKernelEmitsTheExpectedFrames) {
  const int frames = 50000;
  const auto in = Noise(frames);
  std::vector<std::int16_t> out;

  // At equal rates the output equals the input exactly, even with filter order 8.
  ASSERT_EQ(Convert(in, 1, 44100, 44100, 8, &out), 0);  // decimation by 1 copies
  EXPECT_EQ(out, in);

  // Without filtering, doubling keeps each source frame as every second output frame, and the
  // output is exactly twice as long.
  ASSERT_EQ(Convert(in, 1, 22050, 44100, 0, &out), 0);  // doubling keeps every sample
  ASSERT_EQ(out.size(), 2u * frames);
  for (int j = 0; j < frames; ++j) ASSERT_EQ(out[2 * j], in[j]) << j;

  ASSERT_EQ(Convert(in, 1, 11025, 44100, 0, &out), 0);  // quadrupling
  ASSERT_EQ(out.size(), 4u * frames);
  for (int j = 0; j < frames; ++j) ASSERT_EQ(out[4 * j], in[j]) << j;
  // With filtering the output is still exactly four times as long, so held-back samples all come
  // out by the end.
  ASSERT_EQ(Convert(in, 1, 11025, 44100, 8, &out), 0);  // filtered: every sample still once
  EXPECT_EQ(out.size(), 4u * frames);

  // 50000 frames become 25000.
  ASSERT_EQ(Convert(in, 1, 44100, 22050, 8, &out), 0);  // filtered, then decimated by 2
  EXPECT_EQ(out.size(), frames / 2u);

  for (int b : {2, 3, 4}) {  // decimation keeps source frames 0, b, 2b, ...
    // Without filtering, whole-number decimation keeps every b-th frame. The count is truncated,
    // so 50000 / 3 gives 16666.
    ASSERT_EQ(Convert(in, 1, 16000 * b, 16000, 0, &out), 0);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(frames / b)) << b;
    for (std::size_t j = 0; j < out.size(); ++j) ASSERT_EQ(out[j], in[b * j]) << b << " frame " << j;
  }

  struct Cubic {
    int from, to, order;
  };
  for (const Cubic& c : {Cubic{44100, 32000, 8}, Cubic{44100, 48000, 8}, Cubic{25000, 24000, 8},
                         Cubic{8000, 44100, 4}, Cubic{44100, 8000, 6}}) {
    ASSERT_EQ(Convert(in, 1, c.from, c.to, c.order, &out), 0);
    const double exact = static_cast<double>(frames) * c.to / c.from;
    // The expected count is the exact count rounded up. For example, 44100 to 32000 gives 50000 *
    // 32000 / 44100 = 36281.18, so 36282 frames, and 44100 to 8000 gives 9070.29, so 9071.
    EXPECT_EQ(out.size(), static_cast<std::size_t>(std::ceil(exact))) << c.from << " -> " << c.to;
  }
}

TEST_F(ResamplerTest, StereoChannelsAreConvertedApartFromEachOther) {
  const int frames = 40000;
  const auto left = Noise(frames);
  std::vector<std::int16_t> stereo(2 * frames, 0);
  // The left channel carries noise and the right is silent. The left output must equal the mono
  // conversion exactly, and the right must stay all zeros.
  for (int i = 0; i < frames; ++i) stereo[2 * i] = left[i];
  for (auto [from, to] : {std::pair{44100, 22050}, std::pair{22050, 44100}, std::pair{44100, 32000}}) {
    std::vector<std::int16_t> mono, both;
    ASSERT_EQ(Convert(left, 1, from, to, 8, &mono), 0);
    ASSERT_EQ(Convert(stereo, 2, from, to, 8, &both), 0);
    ASSERT_EQ(both.size(), 2 * mono.size());
    for (std::size_t j = 0; j < mono.size(); ++j) {
      ASSERT_EQ(both[2 * j], mono[j]) << from << " -> " << to << " frame " << j;
      ASSERT_EQ(both[2 * j + 1], 0) << from << " -> " << to << " frame " << j;
    }
  }
}

TEST_F(ResamplerTest, ATonePastTheNewNyquistFrequencyIsFilteredOutAndThePassbandKept) {
  const auto high = Sine(88200, 15000, 44100, 16000);
  const auto low = Sine(88200, 1000, 44100, 16000);
  std::vector<std::int16_t> out;
  // The new Nyquist frequency is 11025 Hz. Without filtering, the 15 kHz tone folds to 22050 -
  // 15000 = 7050 Hz and loses less than 1 dB.
  ASSERT_EQ(Convert(high, 1, 44100, 22050, 0, &out), 0);
  EXPECT_GT(Db(Rms(out, 1000, 43000) / Rms(high, 1000, 87000)), -1.0);  // unfiltered: aliased at 7050 Hz
  ASSERT_EQ(Convert(high, 1, 44100, 22050, 8, &out), 0);
  // With order 8 the tone is at least 70 dB down, while the 1 kHz tone stays within 0.05 dB. The
  // RMS windows leave out the ends of each file.
  EXPECT_LT(Db(Rms(out, 1000, 43000) / Rms(high, 1000, 87000)), -70.0);
  ASSERT_EQ(Convert(low, 1, 44100, 22050, 8, &out), 0);
  EXPECT_NEAR(Db(Rms(out, 1000, 43000) / Rms(low, 1000, 87000)), 0.0, 0.05);
}

TEST_F(ResamplerTest, OutputFrameJLiesAtSourcePositionJOverRho) {
  // A 1 kHz sine resampled must be the same sine sampled at the new rate: its phase,
  // fitted over the middle of the file, is the ideal one to within 0.01 output frame.
  const double f = 1000, a = 16000;
  const auto in = Sine(88200, f, 44100, a);
  for (int order : {0, 8}) {
    for (int to : {22050, 14700, 11025, 48000}) {
      std::vector<std::int16_t> out;
      ASSERT_EQ(Convert(in, 1, 44100, to, order, &out), 0);
      const std::size_t from = out.size() / 10, end = out.size() * 9 / 10;
      double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
      // A least-squares fit of the output to sine and cosine at the ideal phase of output frame j.
      // The 2x2 normal equations are solved by determinants.
      for (std::size_t j = from; j < end; ++j) {
        const double ph = 2 * toolbox_test::kPi * f * static_cast<double>(j) / to;
        ss += std::sin(ph) * std::sin(ph);
        cc += std::cos(ph) * std::cos(ph);
        sc += std::sin(ph) * std::cos(ph);
        ys += out[j] * std::sin(ph);
        yc += out[j] * std::cos(ph);
      }
      const double det = ss * cc - sc * sc;
      const double sinPart = (ys * cc - yc * sc) / det, cosPart = (yc * ss - ys * sc) / det;
      // out[j] = A sin(ph + phi): a lead phi is phi / (2 pi f) seconds, phi x to / (2 pi f) frames.
      const double lead = std::atan2(cosPart, sinPart) * to / (2 * toolbox_test::kPi * f);
      EXPECT_NEAR(lead, 0.0, 0.01) << "44100 -> " << to << " order " << order;
      // The fitted amplitude must be within 1% of the source's. Both checks must hold with order 0
      // and order 8, so the filter adds no delay.
      EXPECT_NEAR(std::hypot(sinPart, cosPart), a, a * 0.01) << "44100 -> " << to << " order " << order;
    }
  }
}

TEST_F(ResamplerTest, AStopEndsTheRunAfterTheBlockInHand) {
  const auto in = Noise(100000);
  g_stopAt = 1;
  std::vector<std::int16_t> out;
  // The stop comes at the first callback. The run ends with the block it is working on, so the
  // output holds at least one frame but no more than kCapacity.
  EXPECT_EQ(Convert(in, 1, 44100, 22050, 8, &out), kResampleStopped);
  EXPECT_GT(out.size(), 0u);
  EXPECT_LE(out.size(), static_cast<std::size_t>(CResampler::kCapacity));

  // Without a callback the run has a progress dialog of its own.
  const std::string src = WriteWav(dir, "source.wav", 44100, 1, in);
  CWaveFile source, destination;
  ASSERT_TRUE(source.Open(src, OF_READ));
  ASSERT_TRUE(destination.Open(dir.File("o.wav"), OF_CREATE | OF_READWRITE));
  // With no callback the run uses the user services' progress dialog. That dialog is set to abort
  // after two updates, and it must be closed afterwards.
  user.AbortProgressAfter(2);
  CResampler resampler(&source, &destination, 32000, 8);
  // Converts frames 0 to 100000.
  resampler.SetRange(0, 100000);
  EXPECT_EQ(resampler.Run(nullptr), kResampleStopped);
  ASSERT_EQ(user.Progresses().size(), 1u);
  EXPECT_EQ(user.Progresses()[0].title, "RUBO -- Processing");
  EXPECT_EQ(user.Progresses()[0].percents.size(), 2u);
  EXPECT_TRUE(user.Progresses()[0].closed);
}

TEST_F(ResamplerTest, ShortReadsAndShortWritesHaveTheirOwnResults) {
  const auto in = Noise(30000);
  const std::string src = WriteWav(dir, "source.wav", 44100, 1, in);
  CWaveFile source, destination;
  ASSERT_TRUE(source.Open(src, OF_READ));
  ASSERT_TRUE(destination.Open(dir.File("o.wav"), OF_CREATE | OF_READWRITE));
  CResampler beyond(&source, &destination, 22050, 8);
  // The 30000-frame source ends before the range does, so reading fails with its own result.
  beyond.SetRange(0, 40000);  // past the end of the source
  EXPECT_EQ(beyond.Run(Progress), kResampleReadError);

  ASSERT_TRUE(destination.Recreate());
  CResampler full(&source, &destination, 48000, 8);
  full.SetRange(0, 30000);
  int result;
  {
    // 30000 frames at 48000 Hz need about 32654 output frames, or 65308 bytes, which is well over
    // the 20000-byte limit.
    testing_support::FileSizeLimit limit(20000);
    result = full.Run(Progress);
  }
  EXPECT_EQ(result, kResampleWriteError);
}

TEST_F(ResamplerTest, ResampleFileWritesTheNewRateIntoTheHeaderAndRefusesTheSourceAsDestination) {
  std::vector<std::int16_t> out;
  WAVEFILEHEADER h;
  // 2000 samples make 1000 stereo 8-bit frames, which double to 2000 frames at 44100 Hz. That
  // gives 44100 * 2 * 1 = 88200 bytes per second and 2000 * 2 = 4000 data bytes.
  ASSERT_EQ(Convert(Noise(2000, 20000), 2, 22050, 44100, 8, &out, &h, 8), 0);  // 1,000 stereo frames
  EXPECT_EQ(h.sampleRate, 44100u);
  EXPECT_EQ(h.bitsPerSample, 8);
  EXPECT_EQ(h.bytesPerSecond, 88200u);
  EXPECT_EQ(h.dataSize, 2000u * 2);
  EXPECT_EQ(out.size(), 2000u * 2);

  const std::string src = WriteWav(dir, "same.wav", 44100, 1, Noise(1000));
  const auto before = testing_support::ReadFileBytes(src);
  CWaveFile source, destination;
  ASSERT_TRUE(source.Open(src, OF_READ));
  // The destination is the source file itself. ResampleFile refuses it with one message and a
  // write-error result, and the source bytes must be unchanged.
  ASSERT_TRUE(destination.Open(src, OF_READWRITE));
  EXPECT_EQ(ResampleFile(&source, &destination, 22050, 8, nullptr), kResampleWriteError);
  ASSERT_EQ(user.Messages().size(), 1u);
  destination.Close();
  EXPECT_EQ(testing_support::ReadFileBytes(src), before);
}

TEST(ZeroPhaseLowPassTest, WithheldSamplesComeOutOnceAndShortCallsWithholdOnlyWhatTheyHave) {
  const auto in = Noise(1090, 12000);
  CZeroPhaseLowPass whole;
  whole.Design(0.5, 8);
  std::vector<std::int16_t> expected(in.size());
  // Reference: all 1090 samples in a single final call.
  ASSERT_EQ(whole.Filter(in.data(), 1, 1090, expected.data(), 1, true), 1090);

  CZeroPhaseLowPass f;
  f.Design(0.5, 8);
  struct Call {
    int count;
    bool final;
    int emitted;
  };
  std::vector<std::int16_t> out(in.size() + 100, 0);
  int taken = 0, given = 0;
  // With order 8 at cut-off 0.5, up to 100 samples are held back. The first two calls (80 samples)
  // emit nothing. The 1000-sample call brings the total to 1080 and emits 980. The 7-sample call
  // emits 7. The final 3-sample call emits its 3 plus the 100 held back.
  for (const Call& c : {Call{50, false, 0}, Call{30, false, 0}, Call{1000, false, 980}, Call{7, false, 7},
                        Call{3, true, 103}}) {
    const int n = f.Filter(in.data() + taken, 1, c.count, out.data() + given, 1, c.final);
    EXPECT_EQ(n, c.emitted);
    taken += c.count;
    given += n;
  }
  ASSERT_EQ(given, 1090);
  // The block-wise output must match the reference to within 1 at every sample.
  for (int i = 0; i < 1090; ++i) ASSERT_NEAR(out[i], expected[i], 1) << i;

  // A call after the final one gives out only its own samples.
  EXPECT_EQ(f.Filter(in.data(), 1, 5, out.data(), 1, true), 5);
}

TEST(ZeroPhaseLowPassTest, BlockSeamsDoNotShowEvenWhenTheFilterRingsLong) {
  // 44.1 -> 48 kHz filters at 0.92 of the Nyquist frequency, where the filter rings for
  // hundreds of samples: a 100-sample overlap would leave a step at every block seam.
  for (double cutoff : {0.5, 44100.0 / 48000.0, 1.0 / 1.06}) {
    // Three full blocks of 16384 samples and a fourth of 77, which is the final call.
    const auto in = Noise(3 * 16384 + 77, 16000);
    CZeroPhaseLowPass whole, blocks;
    whole.Design(cutoff, 8);
    blocks.Design(cutoff, 8);
    // The overlap is at least 100 at every cut-off tried.
    EXPECT_GE(blocks.Overlap(), 100);
    std::vector<std::int16_t> expected(in.size()), out(in.size() + 1000);
    whole.Filter(in.data(), 1, static_cast<int>(in.size()), expected.data(), 1, true);
    int given = 0;
    for (std::size_t at = 0; at < in.size(); at += 16384) {
      const int n = static_cast<int>(std::min<std::size_t>(16384, in.size() - at));
      given += blocks.Filter(in.data() + at, 1, n, out.data() + given, 1, at + n == in.size());
    }
    ASSERT_EQ(given, static_cast<int>(in.size()));
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1) << cutoff << " at " << i;
  }
}

TEST(ZeroPhaseLowPassTest, ForwardAndBackwardMakeTheSquaredButterworthWithoutDelay) {
  CZeroPhaseLowPass f;
  f.Design(0.5, 8);
  // Design takes the cut-off as a fraction of the Nyquist frequency, so 0.5 at 44100 Hz is 11025
  // Hz. Two passes of -3.01 dB there give -6.02 dB.
  const auto tone = Sine(8000, 11025, 44100, 10000);  // at the cut-off: -6.02 dB
  std::vector<std::int16_t> out(tone.size());
  f.Filter(tone.data(), 1, 8000, out.data(), 1, true);
  EXPECT_NEAR(Db(Rms(out, 2000, 6000) / Rms(tone, 2000, 6000)), -6.02, 0.05);
  std::vector<std::int16_t> pulse(2001, 0);
  pulse[1000] = 30000;
  // Reset clears what the tone run left behind. The pulse must then peak at its own frame 1000 and
  // fall off evenly on both sides, so the filter has no delay.
  f.Reset();
  f.Filter(pulse.data(), 1, 2001, out.data(), 1, true);
  EXPECT_EQ(std::max_element(out.begin(), out.begin() + 2001) - out.begin(), 1000);
  for (int k = 1; k < 200; ++k) ASSERT_NEAR(out[1000 + k], out[1000 - k], 1) << k;
}

TEST(ZeroPhaseLowPassTest, AnOrderAboveEightRunsAsOrderEightWithNoSectionLeftOut) {
  const auto in = Noise(3000, 12000);
  CZeroPhaseLowPass eight, fourteen;
  eight.Design(0.4, 8);
  fourteen.Design(0.4, 14);
  std::vector<std::int16_t> a(in.size()), b(in.size());
  eight.Filter(in.data(), 1, 3000, a.data(), 1, true);
  fourteen.Filter(in.data(), 1, 3000, b.data(), 1, true);
  // Order 14 gives output identical to order 8.
  EXPECT_EQ(a, b);
}

TEST(ResampleKernelTest, FixedRatioKernelsNeverWritePastTheCapacity) {
  const auto in = Noise(64);
  for (int capacity : {7, 10, 13}) {
    // Prefilled with 4321 so that any write past the capacity shows up.
    std::vector<std::int16_t> out(40, 4321);
    int consumed = 0, produced = 0;
    CResampleKernel four(11025, 44100, 0);
    // Upsample4 writes only whole groups of four. Capacities 7, 10 and 13 give 4, 8 and 12 output
    // samples from 1, 2 and 3 input samples.
    four.Upsample4(in.data(), 64, out.data(), capacity, &consumed, &produced);
    EXPECT_LE(produced, capacity);
    EXPECT_EQ(produced, capacity / 4 * 4);
    EXPECT_EQ(consumed, capacity / 4);
    EXPECT_TRUE(std::all_of(out.begin() + capacity, out.end(), [](std::int16_t s) { return s == 4321; }));

    std::fill(out.begin(), out.end(), 4321);
    CResampleKernel two(22050, 44100, 0);
    // Upsample2 likewise writes whole pairs only: 6, 10 and 12 samples.
    two.Upsample2(in.data(), 64, out.data(), capacity, &consumed, &produced);
    EXPECT_EQ(produced, capacity / 2 * 2);
    EXPECT_TRUE(std::all_of(out.begin() + capacity, out.end(), [](std::int16_t s) { return s == 4321; }));
  }
}

}  // namespace
