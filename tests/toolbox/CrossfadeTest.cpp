// The crossfade engine: the gains of both curves, the plan around the cursors, the output
// length and 8-bit silence.

#include "toolbox/Crossfade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/FileApi.h"
#include "storage/WaveFile.h"
#include "tests/toolbox/Signals.h"

using testing_support::Bytes;
using testing_support::TempDir;

namespace {

// Linear gains are 1 - k/H for input 1 and k/H for input 2; past H, both curves hold at 0 and 1.
TEST(CrossfadeTest, GainsOfBothCurves) {
  struct Case {
    std::int64_t k;
    bool linear;
    float gOut, gIn;
  };
  // On the logarithmic curve, input 2's gain is log10(k + 1) / log10(H): k = 100 of 200 gives
  // about 0.871, and k = 199 already reaches 1.
  const float half = static_cast<float>(std::log10(101.0) / std::log10(200.0));
  const float last = static_cast<float>(std::log10(200.0) / std::log10(200.0));
  for (const Case c : {Case{0, true, 1.0f, 0.0f}, Case{100, true, 0.5f, 0.5f}, Case{199, true, 1.0f / 200, 199.0f / 200},
                       Case{200, true, 0.0f, 1.0f}, Case{0, false, 1.0f, 0.0f}, Case{100, false, 1 - half, half},
                       Case{199, false, 1 - last, last}, Case{250, false, 0.0f, 1.0f}}) {
    float gOut;
    float gIn;
    CrossfadeGains(c.k, 200, c.linear, gOut, gIn);
    EXPECT_NEAR(gOut, c.gOut, 1e-6) << c.k << c.linear;
    EXPECT_NEAR(gIn, c.gIn, 1e-6) << c.k << c.linear;
  }
  // An H of 0 or 1 would put log10(0) or 0 into that denominator; the gains must still be finite
  // and add up to 1.
  for (std::int64_t H : {0, 1}) {
    for (bool linear : {true, false}) {
      float gOut;
      float gIn;
      CrossfadeGains(0, H, linear, gOut, gIn);
      EXPECT_TRUE(std::isfinite(gOut) && std::isfinite(gIn));
      EXPECT_FLOAT_EQ(gOut + gIn, 1.0f);
    }
  }
}

TEST(CrossfadeTest, PlanAroundTheCursors) {
  // N = 1001 is 500 frames on each side of the cursors plus one; OutputFrames() drops the N
  // overlapped frames from the sum of the two ranges.
  CrossfadePlan p = PlanCrossfade(5000, 10000, 5000, 10000, 1000, 44100, false);
  EXPECT_EQ(p.N, 1001);
  EXPECT_EQ(p.H, 200);
  EXPECT_EQ(p.OutputFrames(), (p.e1 - p.s1 + 1) - p.N + (p.e2 - p.s2 + 1));
  p = PlanCrossfade(5000, 10000, 5000, 10000, 5, 44100, false);
  EXPECT_EQ(p.N, 21);  // n <= 9 uses d = 10
  // With the first cursor at frame 0, nothing precedes it, so before is 0 and only the 500 frames
  // after it remain: N = 501.
  p = PlanCrossfade(0, 10000, 5000, 10000, 1000, 44100, false);
  EXPECT_EQ(p.before, 0);
  EXPECT_EQ(p.N, 501);
  // A second cursor on the last frame, 9999, leaves nothing after it.
  p = PlanCrossfade(5000, 10000, 9999, 10000, 1000, 44100, false);
  EXPECT_EQ(p.after, 0);
  EXPECT_EQ(CrossfadeMaxSamples(44100), 882000);
  EXPECT_EQ(CrossfadeMaxSamples(11025), 220000);
}

TEST(CrossfadeTest, OutputLengthAndJoin) {
  TempDir dir;
  const std::string p1 = toolbox_test::WriteWav(dir, "a.wav", 44100, 1, std::vector<std::int16_t>(6000, 1000));
  const std::string p2 = toolbox_test::WriteWav(dir, "b.wav", 44100, 1, std::vector<std::int16_t>(9000, -2000));
  CWaveFile a;
  CWaveFile b;
  CWaveFile out;
  ASSERT_TRUE(a.Open(p1, OF_READ));
  ASSERT_TRUE(b.Open(p2, OF_READ));
  WAVEFILEHEADER h;
  a.GetHeader(&h);
  ASSERT_TRUE(out.Open(dir.File("o.wav"), OF_CREATE | OF_READWRITE));
  out.SetHeader(h);
  const CrossfadePlan plan = PlanCrossfade(3000, 6000, 2000, 9000, 1000, 44100, false);
  ASSERT_EQ(RunCrossfade(&a, &b, &out, plan, true, nullptr), 0);
  out.Close();
  const auto v = toolbox_test::ReadWav(dir.File("o.wav"));
  ASSERT_EQ(static_cast<std::int64_t>(v.size()), plan.OutputFrames());
  // start is where the fade begins in the output: input 1's frames from s1 up to the N-frame fade
  // come first.
  const std::int64_t start = plan.e1 - plan.N + 1 - plan.s1;
  EXPECT_EQ(v[start - 1], 1000);
  EXPECT_EQ(v[start], 1000);                  // k = 0: input 1 alone
  EXPECT_EQ(v[start + plan.N - 1], -2000);    // the last frame takes input 2 alone
  // Linear gains of 0.5 each give 0.5 × 1000 + 0.5 × (-2000).
  EXPECT_EQ(v[start + 500], 500 - 1000);      // k = 100 of 200
  EXPECT_EQ(v.back(), -2000);
}

// Unsigned 8-bit silence is the byte 128; both curves must mix two silent inputs back to exactly
// 128, and the check takes the samples to start at byte 44.
TEST(CrossfadeTest, EightBitSilenceStaysSilent) {
  TempDir dir;
  const auto write = [&](const std::string& name, std::size_t n) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(path,
                                    testing_support::WavBuilder().Format(2, 8, 11025).Data(Bytes(n * 2, 128)).Build());
    return path;
  };
  CWaveFile a;
  CWaveFile b;
  CWaveFile out;
  ASSERT_TRUE(a.Open(write("a.wav", 3000), OF_READ));
  ASSERT_TRUE(b.Open(write("b.wav", 2000), OF_READ));
  WAVEFILEHEADER h;
  a.GetHeader(&h);
  ASSERT_TRUE(out.Open(dir.File("o.wav"), OF_CREATE | OF_READWRITE));
  out.SetHeader(h);
  for (bool linear : {true, false}) {
    // Rewinding lets the second curve write over the first one's frames, so the output keeps the
    // length of one run.
    out.SeekFrame(0, 0);
    const CrossfadePlan plan = PlanCrossfade(1500, 3000, 1000, 2000, 800, 11025, false);
    ASSERT_EQ(RunCrossfade(&a, &b, &out, plan, linear, nullptr), 0);
  }
  out.Close();
  const Bytes all = testing_support::ReadFileBytes(dir.File("o.wav"));
  for (std::size_t i = 44; i < all.size(); ++i) ASSERT_EQ(all[i], 128) << i;
}

}  // namespace
