/*
 * Writes 40000-byte detection files with hand-made runs of marks and checks the flags that
 * ScanDetFile returns for a mono ReTouch engine and a stereo DeClick engine. Read from the
 * expectations, 1 marks an alarm run over 50, 2 a block over 1500, 4 two blocks too close, and 8
 * no measured block. Only the stereo scan counts the right-channel bits 8 and 16.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ClickTestSupport.h"
#include "platform/UserServices.h"
#include "restore/DeClickStereoEngine.h"
#include "restore/ReTouchEngine.h"
#include "tests/support/TestFiles.h"

using namespace click_test;

namespace {

// Bits are OR-ed over the half-open range, so overlapping runs combine.
struct Run {
  int from, to;  // [from, to)
  std::uint8_t bits;
};

std::vector<std::uint8_t> Bytes(int n, const std::vector<Run>& runs) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(n), 0);
  for (const Run& r : runs)
    for (int i = r.from; i < r.to; ++i) b[static_cast<std::size_t>(i)] |= r.bits;
  return b;
}

// first and last of -1 scan the whole file.
struct Case {
  const char* name;
  std::vector<Run> runs;
  int first, last;
  int mono;    // flags of the mono scan
  int stereo;  // flags of the stereo scan
};

}  // namespace

TEST(DetFileScanTest, FlagsOfHandMadeDetectionFiles) {
  const Case cases[] = {
      {"nothing marked", {}, -1, -1, 8, 8},
      {"alarm run of 50", {{2000, 2050, 2}}, -1, -1, 8, 8},
      {"alarm run of 51", {{2000, 2051, 2}}, -1, -1, 1 | 8, 1 | 8},
      {"right alarm run of 51", {{2000, 2051, 8}}, -1, -1, 8, 1 | 8},
      {"block of 1500", {{2000, 3500, 4}}, -1, -1, 0, 0},
      {"block of 1501", {{2000, 3501, 4}}, -1, -1, 2, 2},
      {"right block only", {{2000, 2100, 16}}, -1, -1, 8, 0},
      {"blocks too close", {{1000, 1100, 4}, {2690, 2700, 4}}, -1, -1, 4, 4},
      {"blocks far enough", {{1000, 1100, 4}, {2710, 2720, 4}}, -1, -1, 0, 0},
      {"block to the end is not measured", {{39000, 40000, 4}}, -1, -1, 8, 8},
      {"block before the range", {{5000, 5100, 4}}, 10000, 12000, 8, 8},
      {"block at the range", {{9999, 10100, 4}}, 10000, 12000, 0, 0},
      {"alarm run in the run-in", {{3500, 3600, 2}}, 10000, 12000, 1 | 8, 1 | 8},
      {"alarm run before the run-in", {{2000, 2100, 2}}, 10000, 12000, 8, 8},
  };
  // Records the progress dialogs the scans open, so their titles and percentages can be checked.
  testing_support::TempDir dir;
  plat::RecordingUserServices ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDet(dir.File("a.det"), Bytes(40000, c.runs));
    CReTouchEngine mono;
    EXPECT_EQ(mono.ScanDetFile(c.first, c.last, 50, dir.File("a.det").c_str()), c.mono);
    CDeClickStereoEngine stereo;
    EXPECT_EQ(stereo.ScanDetFile(c.first, c.last, 50, dir.File("a.det").c_str()), c.stereo);
  }
  // Long scans show their progress.
  ASSERT_FALSE(ui.Progresses().empty());
  EXPECT_EQ(ui.Progresses()[0].title, "Scanning file");
  EXPECT_EQ(ui.Progresses()[0].percents.back(), 100);

  CReTouchEngine mono;
  // A detection file that cannot be opened gives no flags at all.
  EXPECT_EQ(mono.ScanDetFile(-1, -1, 50, dir.File("missing.det").c_str()), 0);
}
