// Find Pattern: the versions of a pattern, planted copies found in noise in both
// directions and across chunk borders, the accuracy choices, stereo, the cursor rules and
// the messages.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/PatternSearch.h"
#include "platform/UserServices.h"
#include "tests/analysis/FakeAnalysisWindow.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A broadband pattern: a decaying burst of noise.
std::vector<std::int16_t> Burst(int n, unsigned seed, double amplitude = 12000) {
  std::mt19937 random(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<std::int16_t> p(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) p[i] = static_cast<std::int16_t>(std::lround(amplitude * g(random) * std::exp(-2.0 * i / n)));
  return p;
}

// A burst whose spectrum ends at about a quarter of the sampling rate, as most recorded
// sound does: stretching it by interpolation keeps its level.
std::vector<std::int16_t> SmoothBurst(int n, unsigned seed) {
  const auto white = Burst(n + 4, seed, 20000);
  std::vector<std::int16_t> p(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i] = static_cast<std::int16_t>((white[i] + 4 * white[i + 1] + 6 * white[i + 2] + 4 * white[i + 3] + white[i + 4]) / 8);
  }
  return p;
}

// Noise of the pattern's level / 10 (20 dB SNR) with the pattern (times gain, stretched by
// stretch) added at each offset.
std::vector<std::int16_t> Plant(std::size_t length, const std::vector<std::int16_t>& pattern,
                                const std::vector<std::int64_t>& offsets, double gain = 1.0, double stretch = 1.0,
                                unsigned seed = 99) {
  double power = 0;
  for (auto v : pattern) power += static_cast<double>(v) * v;
  const double rms = std::sqrt(power / pattern.size());
  std::mt19937 random(seed);
  std::normal_distribution<double> g(0.0, rms / 10);
  std::vector<double> x(length);
  for (auto& v : x) v = g(random);
  const int n = static_cast<int>(pattern.size());
  const int m = static_cast<int>(std::lround(n * stretch));
  for (std::int64_t at : offsets) {
    for (int i = 0; i < m; ++i) {
      const double pos = static_cast<double>(i) * (n - 1) / (m - 1);
      const int k = std::min(static_cast<int>(pos), n - 2);
      x[at + i] += gain * (pattern[k] * (k + 1 - pos) + pattern[k + 1] * (pos - k));
    }
  }
  std::vector<std::int16_t> out(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::int16_t>(std::clamp(std::lround(x[i]), -32768L, 32767L));
  return out;
}

FindPatternParams Params(const std::vector<std::int16_t>& pattern, int direction, int shape = 3, int scale = 3,
                         int length = 3) {
  FindPatternParams p;
  p.direction = direction;
  p.shape = shape;
  p.scale = scale;
  p.length = length;
  p.samples = pattern.data();
  p.n = static_cast<int>(pattern.size());
  return p;
}

class PatternSearchTest : public ::testing::Test {
 protected:
  plat::RecordingUserServices services_;
  bool NotFoundShown() const {
    for (const auto& m : services_.Messages()) {
      if (m.text == "Pattern not found!") return true;
    }
    return false;
  }
};

TEST_F(PatternSearchTest, VersionsStretchAndCompressByTheStep) {
  CRealFft fft(1024, nullptr);
  CPatternDetector detector(&fft);
  const auto p50 = Burst(50, 1);
  ASSERT_TRUE(detector.Setup(1, 3, 3, 1, p50.data(), 50));
  EXPECT_EQ(detector.VersionLengths(), std::vector<int>({50}));
  ASSERT_TRUE(detector.Setup(1, 3, 3, 5, p50.data(), 50));
  EXPECT_EQ(detector.VersionLengths(), std::vector<int>({50, 52, 48, 54, 46, 56, 44, 58, 42}));
  const auto p450 = Burst(450, 2);
  ASSERT_TRUE(detector.Setup(1, 3, 3, 3, p450.data(), 450));
  EXPECT_EQ(detector.Step(), 3);
  EXPECT_EQ(detector.VersionLengths(), std::vector<int>({450, 456, 444, 462, 438}));
  std::vector<std::int16_t> flat(100, 300);
  EXPECT_FALSE(detector.Setup(1, 3, 3, 3, flat.data(), 100));
}

TEST_F(PatternSearchTest, PlantedCopiesAreFoundOneSampleBeforeTheirStartInBothDirections) {
  const auto pattern = Burst(300, 4);
  // One copy straddles the border of the first forward chunk (10,000 samples from 0).
  const std::vector<std::int64_t> offsets = {3000, 9850, 26000};
  FakeAnalysisWindow window(Plant(40000, pattern, offsets), 1, 44100);
  for (std::int64_t expected : offsets) {
    ASSERT_EQ(FindPatternInWindow(window, Params(pattern, 1)), expected - 1);
    EXPECT_EQ(window.cursor, expected - 1);
    EXPECT_EQ(window.selectionLo, expected - 1);
    EXPECT_EQ(window.selectionHi, expected - 1 + 300);
  }
  // Onward from the last one: nothing more.
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1)), -1);
  EXPECT_TRUE(NotFoundShown());
  services_.Clear();
  // Backward from the end: the same copies, last first, across the backward chunk borders.
  window.cursor = 39999;
  window.SelectBlock(-1, -1);
  window.selectionLo = window.selectionHi = -1;
  for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
    ASSERT_EQ(FindPatternInWindow(window, Params(pattern, 2)), *it - 1);
  }
  EXPECT_TRUE(services_.Messages().empty());
}

TEST_F(PatternSearchTest, StretchedMatchesAcrossAChunkBorderKeepTheirScore) {
  // A copy stretched 3 % across the border at 10,000: only the longer versions match it,
  // and their scores land beyond the chunk's end before they are read.
  const auto pattern = SmoothBurst(200, 8);
  FakeAnalysisWindow window(Plant(30000, pattern, {9900}, 1.0, 1.03), 1, 44100);
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1, 3, 3, 5)), 9899 + 3);
}

TEST_F(PatternSearchTest, ScaleToleranceSeparatesAQuieterCopy) {
  const auto pattern = Burst(200, 5);
  const auto samples = Plant(20000, pattern, {7000}, 0.8);
  FakeAnalysisWindow window(samples, 1, 44100);
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1, 3, 1, 3)), -1);  // scale "Excellent"
  EXPECT_TRUE(NotFoundShown());
  window.cursor = 0;
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1, 3, 5, 3)), 6999);  // scale "Fair"
}

TEST_F(PatternSearchTest, LengthToleranceFindsAStretchedCopy) {
  const auto pattern = SmoothBurst(200, 6);
  FakeAnalysisWindow window(Plant(20000, pattern, {5000}, 1.0, 1.04), 1, 44100);
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1, 3, 3, 1)), -1);  // length "Excellent"
  window.cursor = 0;
  const std::int64_t hit = FindPatternInWindow(window, Params(pattern, 1, 3, 3, 5));  // length "Fair"
  EXPECT_NEAR(static_cast<double>(hit), 5000.0, 10.0);
}

TEST_F(PatternSearchTest, StereoTakesTheEarlierHitOfTheTwoChannels) {
  const auto pattern = Burst(250, 7);
  const auto right = Plant(60000, pattern, {40000}, 1.0, 1.0, 1);
  const auto left = Plant(60000, pattern, {41000}, 1.0, 1.0, 2);
  std::vector<std::int16_t> frames(2 * 60000);
  for (int i = 0; i < 60000; ++i) {
    frames[2 * i] = left[i];
    frames[2 * i + 1] = right[i];
  }
  FakeAnalysisWindow window(frames, 2, 44100);
  window.cursor = 35000;
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1)), 39999);
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1)), 40999);
}

TEST_F(PatternSearchTest, HitsCountOnlyBeyondTheCursorPlusTenAndTheBlockEndSkipsOnlyTheBlock) {
  const auto pattern = Burst(200, 9);
  FakeAnalysisWindow window(Plant(30000, pattern, {2000, 8000, 15000}), 1, 44100);
  // At the hit itself: the next one.
  window.cursor = 1999;
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1)), 7999);
  // Within ten samples before a hit it does not count either.
  window.cursor = 7995;
  window.selectionLo = window.selectionHi = -1;
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1)), 14999);
  // Started at the larger end of a marked block that holds no copy: no hit is passed over.
  window.SelectBlock(100, 500);
  window.cursor = 500;
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1)), 1999);
}

// The pattern taken from the block of one of three copies (the cursor at the block's larger
// end, as Get leaves it): forward the next copy is found, backward the one before, the
// block's own copy passed over in both directions.
TEST_F(PatternSearchTest, FromThePatternsOwnBlockTheNeighbouringCopiesAreFound) {
  const auto pattern = Burst(200, 10);
  const std::vector<std::int64_t> copies = {5000, 12000, 17500};
  FakeAnalysisWindow window(Plant(25000, pattern, copies), 1, 44100);
  const struct {
    std::size_t from;
    int direction;
    std::int64_t expected;
  } cases[] = {{0, 1, 11999}, {1, 1, 17499}, {1, 2, 4999}, {2, 2, 11999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "copy " << c.from << " direction " << c.direction);
    window.SelectBlock(copies[c.from], copies[c.from] + 199);
    window.cursor = copies[c.from] + 199;
    EXPECT_EQ(FindPatternInWindow(window, Params(pattern, c.direction)), c.expected);
  }
  EXPECT_TRUE(services_.Messages().empty());
}

TEST_F(PatternSearchTest, PatternsOutsideFiftyToFiveHundredAndFlatOnesSayWhyOnce) {
  FakeAnalysisWindow window(Plant(50000, Burst(100, 1), {}), 1, 44100);
  const auto shortPattern = Burst(49, 3);
  EXPECT_EQ(FindPatternInWindow(window, Params(shortPattern, 1)), -1);
  ASSERT_EQ(services_.Messages().size(), 1u);  // once, not once per chunk
  EXPECT_EQ(services_.Messages()[0].text, "Block too short.");
  services_.Clear();
  const auto longPattern = Burst(501, 3);
  EXPECT_EQ(FindPatternInWindow(window, Params(longPattern, 1)), -1);
  ASSERT_EQ(services_.Messages().size(), 1u);
  EXPECT_EQ(services_.Messages()[0].text, "Block too long.");
  services_.Clear();
  const std::vector<std::int16_t> flat(80, 0);
  EXPECT_EQ(FindPatternInWindow(window, Params(flat, 1)), -1);
  ASSERT_EQ(services_.Messages().size(), 1u);
  EXPECT_EQ(services_.Messages()[0].text, "select a nonzero reference pattern.");
}

TEST_F(PatternSearchTest, ProgressStaysInRangeBeyondEightMinutes) {
  // 9 minutes at 44.1 kHz: (f - start) x 100 passes 2^31 after about 8 minutes.
  std::vector<std::int16_t> silence(44100LL * 540, 0);
  FakeAnalysisWindow window(silence, 1, 44100);
  const auto pattern = Burst(60, 1);
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1, 3, 3, 1)), -1);
  ASSERT_EQ(services_.Progresses().size(), 1u);
  const std::vector<int>& percents = services_.Progresses()[0].percents;
  ASSERT_GT(percents.size(), 2000u);
  for (std::size_t i = 1; i + 1 < percents.size(); ++i) {
    ASSERT_GE(percents[i], percents[i - 1]);
    ASSERT_LE(percents[i], 100);
  }
  EXPECT_GE(percents[percents.size() - 2], 99);
}

TEST_F(PatternSearchTest, AnAbortEndsTheSearchWithoutAMessage) {
  const auto pattern = Burst(100, 3);
  FakeAnalysisWindow window(Plant(80000, pattern, {70000}), 1, 44100);
  services_.AbortProgressAfter(2);
  EXPECT_EQ(FindPatternInWindow(window, Params(pattern, 1)), -1);
  EXPECT_TRUE(services_.Messages().empty());
  EXPECT_EQ(window.cursor, 0);
}

}  // namespace
