// The fade engine: gains at known frames on both curves, the level factor, plans of short
// and empty files, byte-exact 8-bit output, and the length the fade dialogs keep in two units.

#include "toolbox/Fade.h"
#include "toolbox/FadeLength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/FileApi.h"
#include "storage/WaveFile.h"
#include "tests/toolbox/Signals.h"

using testing_support::Bytes;
using testing_support::TempDir;

namespace {

// Writes a mono 44100 Hz file of one constant value and plans a fade of samples frames. It then
// runs the fade in place, with the same CWaveFile as source and output from plan.first, and
// returns the file's samples.
std::vector<std::int16_t> FadeFile(const TempDir& dir, int direction, bool linear, int level, int frames,
                                   int samples, std::int16_t value = 10000) {
  const std::string path = toolbox_test::WriteWav(dir, "f.wav", 44100, 1, std::vector<std::int16_t>(frames, value));
  CWaveFile f;
  EXPECT_TRUE(f.Open(path, OF_READWRITE));
  const FadePlan plan = PlanFade(direction, f.GetLengthFrames(), samples, 0);
  EXPECT_EQ(RunFade(&f, plan, direction, linear, FadeLevelFactor(level), &f, plan.first, nullptr), 0);
  f.Close();
  return toolbox_test::ReadWav(path);
}

// FadeLevelFactor(-96) is about 1.585e-5. A linear 1000-frame fade in moves in 200 steps of 5
// frames, step q having gain a + (1 - a) q / 200. So frames 0 to 4 get a, frames 995 to 999 get
// step 199, and frame 1000 on is untouched.
TEST(FadeTest, LinearFadeInGainsAtKnownFrames) {
  TempDir dir;
  const float a = FadeLevelFactor(-96);
  EXPECT_NEAR(a, 1.585e-5, 1e-7);
  const auto out = FadeFile(dir, kFadeIn, true, -96, 3000, 1000);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], static_cast<std::int16_t>(a * 10000.0f));
  const float g = a + (1 - a) * 199.0f / 200.0f;
  for (int i = 995; i < 1000; ++i) EXPECT_EQ(out[i], static_cast<std::int16_t>(g * 10000.0f));
  EXPECT_EQ(out[1000], 10000);
  EXPECT_EQ(out[2999], 10000);
}

// A 1000-frame fade out in a 3000-frame file starts at frame 2000. Its first step keeps gain 1 and
// its last gives exactly a; a step past the last (500 of 200) also gives a.
TEST(FadeTest, LogarithmicFadeOutEndsExactlyAtTheLevel) {
  TempDir dir;
  const auto out = FadeFile(dir, kFadeOut, false, -20, 3000, 1000);
  const float a = FadeLevelFactor(-20);
  EXPECT_EQ(out[1999], 10000);
  for (int i = 2000; i < 2005; ++i) EXPECT_EQ(out[i], 10000) << i;  // step 0 keeps gain 1
  for (int i = 2995; i < 3000; ++i) EXPECT_EQ(out[i], static_cast<std::int16_t>(a * 10000.0f));
  EXPECT_FLOAT_EQ(FadeGain(kFadeOut, false, a, 500, 200), a);
}

// Files of 1 to 12 frames under a 1000-frame fade keep every sample between 0 and its value, and
// the faded end is always lowered.
TEST(FadeTest, ShortFilesGetFiniteGains) {
  TempDir dir;
  for (int frames = 1; frames <= 12; ++frames) {
    for (int direction : {kFadeIn, kFadeOut}) {
      for (bool linear : {true, false}) {
        const auto out = FadeFile(dir, direction, linear, -6, frames, 1000);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(frames));
        for (std::int16_t s : out) ASSERT_TRUE(s >= 0 && s <= 10000) << frames;
        // Something is faded: the first frame of a fade in, the last of a fade out.
        EXPECT_LT(direction == kFadeIn ? out.front() : out.back(), 10000) << frames << " " << linear;
      }
    }
  }
  // The logarithmic gain stays finite even for fades of 0 or 1 steps.
  for (std::int64_t L : {0, 1}) {
    for (std::int64_t q : {0, 1, 2}) {
      EXPECT_TRUE(std::isfinite(FadeGain(kFadeIn, false, 0.5f, q, L)));
      EXPECT_TRUE(std::isfinite(FadeGain(kFadeOut, false, 0.5f, q, L)));
    }
  }
  // An empty file plans nothing.
  EXPECT_EQ(PlanFade(kFadeIn, 0, 1000, 0).count, 0);
}

TEST(FadeTest, PlansCoverTheFileWhenTheFadeIsLonger) {
  // A fade longer than the file covers all of it: first is 0, and count and fadeFrames shrink to
  // 500.
  const FadePlan in = PlanFade(kFadeIn, 500, 1000, 0);
  EXPECT_EQ(in.first, 0);
  EXPECT_EQ(in.count, 500);
  EXPECT_EQ(in.fadeFrames, 500);
  const FadePlan out = PlanFade(kFadeOut, 5000, 1000, 0);
  EXPECT_EQ(out.first, 4000);
  EXPECT_EQ(out.count, 1000);
  // The fourth argument adds frames past the fade: 1000 + 22050 gives 23050.
  const FadePlan audition = PlanFade(kFadeIn, 100000, 1000, 22050);
  EXPECT_EQ(audition.count, 23050);
  // At 44100 Hz the longest fade is 882000 samples, the same 20000 ms the length tests use as
  // kFadeMaxTimeMs.
  EXPECT_EQ(FadeMaxSamples(44100), 882000);
  EXPECT_EQ(FadeMinLevel(true), -48);
}

// Forty 8-bit mono bytes alternate 28 and 228, that is -100 and +100 around 128. A 20-frame linear
// fade runs in 4 steps of 5 frames; each byte becomes the gain times its signed value, truncated,
// plus 128. Data starts at byte 44, and bytes from 20 on are unchanged.
TEST(FadeTest, EightBitFadeIsByteExact) {
  TempDir dir;
  const std::string path = dir.File("f8.wav");
  Bytes data(40);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 2 ? 228 : 28);
  testing_support::WriteFileBytes(path, testing_support::WavBuilder().Format(1, 8, 11025).Data(data).Build());
  CWaveFile f;
  ASSERT_TRUE(f.Open(path, OF_READWRITE));
  const FadePlan plan = PlanFade(kFadeIn, f.GetLengthFrames(), 20, 0);
  const float a = FadeLevelFactor(-48);
  ASSERT_EQ(RunFade(&f, plan, kFadeIn, true, a, &f, 0, nullptr), 0);
  f.Close();
  const Bytes all = testing_support::ReadFileBytes(path);
  for (std::size_t i = 0; i < data.size(); ++i) {
    const int v = static_cast<int>(data[i]) - 128;
    const float g = FadeGain(kFadeIn, true, a, static_cast<std::int64_t>(i) / 5, 4);
    const int expected = i < 20 ? static_cast<int>(g * static_cast<float>(v)) + 128 : data[i];
    EXPECT_EQ(all[44 + i], expected) << i;
  }
}

}  // namespace

// A length typed in one unit sets the other at the file's rate; a value out of range takes
// the nearer end in both units and is reported, so the dialog never keeps a half-set pair.
TEST(FadeLengthTest, EachUnitSetsTheOtherAndOutOfRangeTakesTheNearerEnd) {
  // Each case starts from the pair (1234, 999) so the result visibly replaces both values. 500 ms
  // is 22050 samples at 44100 Hz and 4410 samples are 100 ms. 20001 ms and 882001 samples are
  // refused yet set to 20000 ms and 882000; negative values are set to 0.
  struct Case {
    bool inMs;
    long value;
    bool accepted;
    int timeMs, samples;
  };
  const Case cases[] = {
      {true, 500, true, 500, 22050},     {true, 0, true, 0, 0},
      {true, 20000, true, 20000, 882000}, {true, 20001, false, 20000, 882000},
      {true, -1, false, 0, 0},           {false, 4410, true, 100, 4410},
      {false, 882000, true, 20000, 882000}, {false, 882001, false, 20000, 882000},
      {false, -5, false, 0, 0},
  };
  for (const Case& c : cases) {
    CFadeLength length(44100, FadeMaxSamples(44100), kFadeMaxTimeMs);
    length.Set(1234, 999);
    EXPECT_EQ(c.inMs ? length.SetTimeMs(c.value) : length.SetSamples(c.value), c.accepted) << c.value;
    EXPECT_EQ(length.TimeMs(), c.timeMs) << c.value;
    EXPECT_EQ(length.Samples(), c.samples) << c.value;
  }
}

// The spins land on the neighbouring multiple of their step and stop at the ends.
TEST(FadeLengthTest, SpinsStepToMultiplesWithinTheRange) {
  CFadeLength length(8000, FadeMaxSamples(8000), kFadeMaxTimeMs);
  length.Set(1234, 1500);
  EXPECT_EQ(length.StepTimeMs(200, 1), 1400);
  EXPECT_EQ(length.StepTimeMs(200, -1), 1000);
  EXPECT_EQ(length.StepSamples(1000, 1), 2000);
  // Stepping 10000 samples down lands on 0, the lower end.
  EXPECT_EQ(length.StepSamples(10000, -1), 0);
  // At the top, steps up stop at kFadeMaxTimeMs and FadeMaxSamples(8000) instead of passing them.
  length.Set(19900, FadeMaxSamples(8000));
  EXPECT_EQ(length.StepTimeMs(1000, 1), kFadeMaxTimeMs);
  EXPECT_EQ(length.StepSamples(10000, 1), FadeMaxSamples(8000));
}
