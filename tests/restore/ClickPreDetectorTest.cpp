#include "restore/ClickPreDetector.h"

#include <gtest/gtest.h>

#include <vector>

#include "restore/LargeBlockFill.h"

namespace {

struct Pair {
  int distance;
  int sign;  // sign of the second group
};

// Five alarms at 100..104 and five at 100 + d .. 104 + d (opposite sign when asked), analysed at
// the end of the window whose newest sample has ring index 1023: five pairs at distance d.
bool FlaggedAt(const Pair& pair, int extraOpposite = 0) {
  CClickPreDetector pre;
  for (int i = 0; i < 5; ++i) pre.AddAlarm(100 + i, 1);
  for (int i = 0; i < 5; ++i) pre.AddAlarm(100 + pair.distance + i, pair.sign);
  for (int i = 0; i < extraOpposite; ++i) {
    pre.AddAlarm(700 + i, 1);
    pre.AddAlarm(700 + pair.distance + i, -1);
  }
  pre.AnalysePeriodicity(1023, 1023);
  return pre.Periodic(100) && pre.Periodic(100 + pair.distance);
}

}  // namespace

TEST(ClickPreDetectorTest, PairsOfEqualSignVoteOnlyAtPitchDistancesFrom50To300) {
  EXPECT_FALSE(FlaggedAt({49, 1}));
  EXPECT_TRUE(FlaggedAt({50, 1}));
  EXPECT_TRUE(FlaggedAt({300, 1}));
  EXPECT_FALSE(FlaggedAt({301, 1}));
  EXPECT_FALSE(FlaggedAt({120, -1}));  // opposite signs vote against the distance
}

TEST(ClickPreDetectorTest, APairOfOppositeSignCancelsAVote) {
  // Five equal-sign pairs at distance 90 make it periodic; one opposite pair at the same
  // distance takes a vote away and leaves four.
  EXPECT_TRUE(FlaggedAt({90, 1}, 0));
  EXPECT_FALSE(FlaggedAt({90, 1}, 1));
}

// The window's flags land in the ring aligned with the samples: window position q is the
// sample (1023 - q) before the newest one; the older half is OR-ed in by the next analysis.
TEST(ClickPreDetectorTest, FlagsFollowTheSamplesIntoTheRingAndTheOlderHalfAccumulates) {
  CClickPreDetector pre;
  for (int i = 0; i < 6; ++i) pre.AddAlarm(600 + 60 * i, 1);  // 600..900, distance 60
  pre.AnalysePeriodicity(1023, 1500);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(pre.Periodic(1500 - (1023 - (600 + 60 * i)))) << i;
  EXPECT_FALSE(pre.Periodic(1500 - (1023 - 630)));
  // Half a window later the same samples are the older half: without new alarms they keep
  // their flags, while the newer half is assigned afresh.
  pre.AnalysePeriodicity(511, 1500 + 512);
  EXPECT_TRUE(pre.Periodic(1500 - (1023 - 900)));
  EXPECT_FALSE(pre.Periodic(1500 + 512));
}

TEST(LargeBlockFillTest, BestLagIsTheDeepestDescendingLagAndZeroWhenNoneDescends) {
  std::vector<float> s(501);
  for (int l = 1; l <= 500; ++l)
    s[static_cast<std::size_t>(l)] = static_cast<float>(l);  // strictly increasing
  EXPECT_EQ(CLargeBlockFill::BestLag(s.data(), 500), 0);
  EXPECT_EQ(CLargeBlockFill::Shift(150, 0, false), -150);
  EXPECT_EQ(CLargeBlockFill::Shift(150, 0, true), 150);

  s[1] = 0.0f;  // lag 1 has no predecessor: never a candidate
  s[40] = 5.0f;
  s[80] = 5.0f;  // a tie keeps the smaller lag
  EXPECT_EQ(CLargeBlockFill::BestLag(s.data(), 500), 40);
  s[120] = 2.0f;
  EXPECT_EQ(CLargeBlockFill::BestLag(s.data(), 500), 120);
  // The shift is the smallest multiple of the lag beyond the span.
  EXPECT_EQ(CLargeBlockFill::Shift(150, 40, false), -160);
  EXPECT_EQ(CLargeBlockFill::Shift(160, 40, true), 200);
}
