/*
 * Checks how a progress fraction becomes a whole percent, and that a callback built on a progress
 * dialog passes each report on and hands back the dialog's abort answer.
 */
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plat;

TEST(ProgressCallback, FractionsBecomeTruncatedClampedPercentages) {
  struct Case {
    double fraction;
    int percent;
  } cases[] = {{0.0, 0}, {0.129, 12}, {0.5, 50}, {0.999, 99}, {1.0, 100}, {1.7, 100}, {-0.2, 0}, {NAN, 0}};
  // Percents are truncated, not rounded: 0.129 gives 12 and 0.999 gives 99. Values above 1 clamp
  // to 100; negatives and NaN give 0.
  for (const Case& c : cases) EXPECT_EQ(FractionToPercent(c.fraction), c.percent) << c.fraction;
}

TEST(ProgressCallback, ReportsToTheDialogAndPassesItsAbortOn) {
  RecordingUserServices rec;
  rec.AbortProgressAfter(3);
  auto progress = UserServices().CreateProgress("");
  ProgressCallback report = ProgressCallbackFor(*progress);
  EXPECT_EQ(report(0.25), 0);
  EXPECT_EQ(report(0.5), 0);
  EXPECT_NE(report(0.75), 0);
  EXPECT_EQ(rec.Progresses()[0].percents, (std::vector<int>{25, 50, 75}));
}
