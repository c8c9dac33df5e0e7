// Stereo click runs: the pair of channel engines must give what two mono runs give, channel
// by channel, with the right channel's detection bits in their own places.

#include <gtest/gtest.h>

#include <set>

#include "ClickTestSupport.h"
#include "platform/UserServices.h"
#include "restore/DeClickEngine.h"
#include "restore/DeClickStereoEngine.h"
#include "restore/ReTouchEngine.h"
#include "restore/ReTouchStereoEngine.h"
#include "tests/support/TestFiles.h"

using namespace click_test;

namespace {

constexpr int kFrames = 50000;

// The right channel's bits of a stereo detection byte as a mono byte, and back.
std::uint8_t RightToMono(std::uint8_t b) {
  return static_cast<std::uint8_t>(((b & 8) ? 2 : 0) | ((b & 16) ? 4 : 0) | ((b & 128) ? 64 : 0));
}
std::uint8_t MonoToRight(std::uint8_t b) {
  return static_cast<std::uint8_t>(((b & 2) ? 8 : 0) | ((b & 4) ? 16 : 0) | ((b & 64) ? 128 : 0));
}

class ClickStereoTest : public ::testing::Test {
 protected:
  ClickStereoTest() {
    auto left = ArProcess({1.6, -1.2, 0.5, -0.15}, 150.0, kFrames, 31);
    auto right = Music(kFrames, 32, 30.0);
    // Clicks around the half-block boundaries (output index 8192 and its multiples), so that
    // bursts spill into the next block.
    for (int c : {900, 8185, 8190, 8193, 16380, 16384, 24570, 33000})
      left[static_cast<std::size_t>(c)] += 4000.0;
    AddClicks(right, {{3000, 3, 5000}, {8188, 6, 4000}, {16379, 2, 5000}, {30000, 12, 3000}});
    left_ = ToSamples(left);
    right_ = ToSamples(right);
    WriteWave(dir_.File("st.wav"), 2, Interleave(left_, right_));
    WriteWave(dir_.File("l.wav"), 1, left_);
    WriteWave(dir_.File("r.wav"), 1, right_);
  }

  std::string F(const char* name) const { return dir_.File(name); }

  // The pair over the stereo file ("st") and a mono engine of the same kind over each
  // channel's file ("l", "r"), each into "<name>-res.wav" with "<name>.det".
  template <class Pair, class Mono>
  void RunPairAndMonos(const CClickParams& p, CClickRunStats* pairStats = nullptr,
                       CClickRunStats* rightStats = nullptr) {
    Pair stereo;
    ASSERT_EQ(stereo.Run(&p, pairStats, F("st.wav").c_str(), F("st-res.wav").c_str(), F("st.det").c_str()),
              kClickDone);
    Mono left, right;
    ASSERT_EQ(left.Run(&p, nullptr, F("l.wav").c_str(), F("l-res.wav").c_str(), F("l.det").c_str()),
              kClickDone);
    ASSERT_EQ(right.Run(&p, rightStats, F("r.wav").c_str(), F("r-res.wav").c_str(), F("r.det").c_str()),
              kClickDone);
  }

  testing_support::TempDir dir_;
  plat::RecordingUserServices ui_;
  std::vector<std::int16_t> left_, right_;
};

}  // namespace

TEST_F(ClickStereoTest, StereoDeClickEqualsTwoMonoRuns) {
  CClickParams p;  // the stored defaults: smoothing, postfilter and threshold 3.5
  p.m_bSpeechMode = 1;
  CClickRunStats stereoStats, rightStats;
  RunPairAndMonos<CDeClickStereoEngine, CDeClickEngine>(p, &stereoStats, &rightStats);
  const Wave result = ReadWave(F("st-res.wav"));
  ASSERT_EQ(result.frames, kFrames);
  EXPECT_EQ(Channel(result.samples, 0), ReadWave(F("l-res.wav")).samples);
  EXPECT_EQ(Channel(result.samples, 1), ReadWave(F("r-res.wav")).samples);

  const auto det = ReadDet(F("st.det"));
  const auto detLeft = ReadDet(F("l.det"));
  const auto detRight = ReadDet(F("r.det"));
  ASSERT_EQ(det.size(), static_cast<std::size_t>(kFrames));
  std::vector<std::uint8_t> expected(det.size());
  for (std::size_t i = 0; i < det.size(); ++i)
    expected[i] = static_cast<std::uint8_t>(detLeft[i] | MonoToRight(detRight[i]));
  EXPECT_EQ(det, expected);
  EXPECT_TRUE(std::any_of(det.begin(), det.end(), [](std::uint8_t b) { return b & 8; }));
  EXPECT_EQ(stereoStats.m_nInterventions, rightStats.m_nInterventions);  // the right channel reports
  EXPECT_EQ(ui_.Progresses().size(), 3u);                                // one shared dialog for the pair
}

// ReTouch without a detection file detects and makes one; the right channel decides that
// from what existed when the run began, not from the file its partner has just created.
TEST_F(ClickStereoTest, StereoReTouchWithoutADetectionFileDetectsLikeTwoMonoRuns) {
  RunPairAndMonos<CReTouchStereoEngine, CReTouchEngine>(RepairParams());
  const Wave result = ReadWave(F("st-res.wav"));
  EXPECT_EQ(Channel(result.samples, 1), ReadWave(F("r-res.wav")).samples);
  const auto det = ReadDet(F("st.det"));
  const auto detRight = ReadDet(F("r.det"));
  ASSERT_EQ(det.size(), detRight.size());
  for (std::size_t i = 0; i < det.size(); ++i) ASSERT_EQ(det[i] & (8 | 128), MonoToRight(detRight[i])) << i;
  EXPECT_TRUE(std::any_of(det.begin(), det.end(), [](std::uint8_t b) { return b & 8; }));
}

// Repairing from a stereo detection file, also over a range whose channels rewind to
// different clear spots before their marked blocks, and over ranges that end at the file's
// end (its length, as a selection ending at the last frame gives, or its last frame): their
// results hold the whole range, repaired to its last frame.
TEST_F(ClickStereoTest, StereoReTouchEqualsTwoMonoRunsWholeFileAndOverARange) {
  std::vector<std::uint8_t> det(kFrames, 0);
  for (int i = 4000; i < 4003; ++i) det[static_cast<std::size_t>(i)] |= 2;
  for (int i = 8185; i < 8200; ++i) det[static_cast<std::size_t>(i)] |= 8;
  for (int i = 13980; i < 14030; ++i) det[static_cast<std::size_t>(i)] |= 4;   // left marked block
  for (int i = 26000; i < 26030; ++i) det[static_cast<std::size_t>(i)] |= 16;  // right marked block
  for (int i = 27000; i < 27020; ++i) det[static_cast<std::size_t>(i)] |= 4 | 16;
  for (int i = 30000; i < 30004; ++i) det[static_cast<std::size_t>(i)] |= 2 | 8;
  for (int i = 47000; i < 47030; ++i) det[static_cast<std::size_t>(i)] |= 4 | 16;  // near the end
  for (int i = 49500; i < 49504; ++i) det[static_cast<std::size_t>(i)] |= 2 | 8;   // in the last 2,051
  std::vector<std::uint8_t> detLeft(det.size()), detRight(det.size());
  for (std::size_t i = 0; i < det.size(); ++i) {
    detLeft[i] = static_cast<std::uint8_t>(det[i] & (2 | 4));
    detRight[i] = RightToMono(det[i]);
  }
  WriteDet(F("st.det"), det);
  WriteDet(F("l.det"), detLeft);
  WriteDet(F("r.det"), detRight);

  const struct {
    int first, last;  // -1: the whole file
    int frames;       // in the result
  } cases[] = {{-1, -1, kFrames}, {21000, 32000, 11001}, {45000, kFrames, 5000}, {45000, kFrames - 1, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    CClickParams p = RepairParams();
    p.m_nLargeBlocks = 0;
    if (c.first >= 0) {
      p.m_bRange = 1;
      p.m_nFirst = c.first;
      p.m_nLast = c.last;
    }
    RunPairAndMonos<CReTouchStereoEngine, CReTouchEngine>(p);
    const Wave result = ReadWave(F("st-res.wav"));
    ASSERT_EQ(result.frames, c.frames);
    const auto left = Channel(result.samples, 0);
    EXPECT_EQ(left, ReadWave(F("l-res.wav")).samples);
    EXPECT_EQ(Channel(result.samples, 1), ReadWave(F("r-res.wav")).samples);
    EXPECT_EQ(ReadDet(F("st.det")), det);
    if (c.last >= kFrames - 1) {
      const std::size_t from = 47000 - static_cast<std::size_t>(c.first);
      EXPECT_GT(
          MaxDiff(left, std::vector<std::int16_t>(left_.begin() + c.first, left_.end()), from, from + 30), 0);
      const std::size_t last = 49500 - static_cast<std::size_t>(c.first);
      EXPECT_GT(
          MaxDiff(left, std::vector<std::int16_t>(left_.begin() + c.first, left_.end()), last, last + 4), 0);
    }
  }
}

// One pair runs again as a fresh one would: ReTouch's Both runs the same engine twice.
TEST_F(ClickStereoTest, APairRunsAgainAsAFreshPairDoes) {
  std::vector<std::uint8_t> det(kFrames, 0);
  for (int i = 26000; i < 26030; ++i) det[static_cast<std::size_t>(i)] |= 4 | 16;
  WriteDet(F("st.det"), det);
  CClickParams p = RepairParams();
  p.m_bRange = 1;
  p.m_nFirst = 21000;
  p.m_nLast = 32000;
  const auto run = [&](CReTouchStereoEngine& pair, std::int16_t large, const char* result) {
    p.m_nLargeBlocks = large;
    EXPECT_EQ(pair.Run(&p, nullptr, F("st.wav").c_str(), F(result).c_str(), F("st.det").c_str()), kClickDone);
    return ReadWave(F(result)).samples;
  };
  CReTouchStereoEngine twice;
  const auto firstLeft = run(twice, 0, "a.wav");
  const auto againRight = run(twice, 1, "b.wav");
  CReTouchStereoEngine fresh;
  const auto freshRight = run(fresh, 1, "c.wav");
  EXPECT_EQ(firstLeft.size(), 2u * 11001u);
  EXPECT_EQ(againRight, freshRight);
}

// Stopped during the left channel's second turn: the files are closed at once, holding the
// half block the right channel wrote and nothing of the unfinished one.
TEST_F(ClickStereoTest, StoppingDuringTheLeftTurnDropsTheUnfinishedHalfBlock) {
  CDeClickStereoEngine stereo;
  int calls = 0;
  stereo.SetProgressCallback([&](double) { return ++calls >= 80 ? 1 : 0; });
  CClickParams p = DeClickParams();
  p.m_bNoDetection = 1;
  CClickRunStats stats;
  EXPECT_EQ(stereo.Run(&p, &stats, F("st.wav").c_str(), F("st-res.wav").c_str(), F("st.det").c_str()),
            kClickInterrupted);
  EXPECT_EQ(stats.m_bInterrupted, 1);
  EXPECT_EQ(ReadWave(F("st-res.wav")).frames, 8192);
  EXPECT_EQ(ReadDet(F("st.det")).size(), 8192u);
  EXPECT_TRUE(ui_.Messages().empty());  // no report with a callback
}

TEST_F(ClickStereoTest, AMonoSourceFailsTheStereoRun) {
  CDeClickStereoEngine stereo;
  const CClickParams p = DeClickParams();
  EXPECT_EQ(stereo.Run(&p, nullptr, F("l.wav").c_str(), F("x.wav").c_str(), F("x.det").c_str()),
            kClickFailed);
}
