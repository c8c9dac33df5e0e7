#include "restore/ClickFileRun.h"

#include <gtest/gtest.h>

#include "ClickTestSupport.h"
#include "platform/UserServices.h"
#include "tests/support/TestFiles.h"

using namespace click_test;

// The Filter Builder's DeClick item: the engine follows the source's channels, the old
// detection file of the item is replaced, progress goes to the callback and no box is shown.
TEST(ClickFileRunTest, DeClicksMonoAndStereoFilesIntoAFreshDetectionFile) {
  testing_support::TempDir dir;
  plat::RecordingUserServices ui;
  auto x = Music(30000, 41);
  AddClicks(x, {{7000, 2, 6000}});
  const auto mono = ToSamples(x);
  WriteWave(dir.File("m.wav"), 1, mono);
  WriteWave(dir.File("s.wav"), 2, Interleave(mono, mono));
  for (const char* source : {"m.wav", "s.wav"}) {
    SCOPED_TRACE(source);
    testing_support::WriteFileBytes(dir.File("item.det"),
                                    testing_support::Pattern(500));  // not a detection file
    int calls = 0;
    const ClickFileRun run =
        RunDeClickFile(MakeDeClickItemParams({0.05f, 3.5f, 0.2f, 0, 50}), dir.File(source),
                       dir.File("out.wav"), dir.File("item.det"), [&](double) {
                         ++calls;
                         return 0;
                       });
    EXPECT_EQ(run.result, kClickDone);
    EXPECT_EQ(run.stereo, std::string(source) == "s.wav");
    EXPECT_GE(run.stats.m_nInterventions, 1);
    EXPECT_GT(calls, 10);
    EXPECT_EQ(ReadWave(dir.File("out.wav")).frames, 30000);
    const auto det = ReadDet(dir.File("item.det"));
    ASSERT_EQ(det.size(), 30000u);
    EXPECT_NE(det[7000], 0);
  }
  EXPECT_TRUE(ui.Messages().empty());
}
