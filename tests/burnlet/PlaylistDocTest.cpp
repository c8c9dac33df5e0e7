// The playlist's operations: adding soundfiles (times, sizes, the 1-second minimum, files
// that are not soundfiles or whose header has no rate), the check after loading (one message
// per missing file, every entry examined), the playlist lines, totals and swaps.

#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>

#include "burnlet/BurnletDoc.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "tests/burnlet/BurnletTestFiles.h"

namespace {

using burnlet_test::Bytes;
using burnlet_test::WriteWav;
using testing_support::TempDir;

class PlaylistDocTest : public testing::Test {
 protected:
  burnlet_test::BurnletMode mode;
  plat::RecordingUserServices ui;
  TempDir dir;
};

TEST_F(PlaylistDocTest, AddFileTakesTimeAndSizeWithAOneSecondMinimum) {
  CBurnletDoc doc;
  const std::string longer = WriteWav(dir, "Long.wav", 2, 16, 44100, 44100 * 125 + 100);
  const std::string shorter = WriteWav(dir, "short.wav", 1, 8, 8000, 3200);  // 0.4 s
  EXPECT_EQ(doc.AddFile(longer, "long.wav"), 0);
  EXPECT_EQ(doc.AddFile(shorter, ""), 1);
  EXPECT_EQ(doc.GetEntry(0).seconds, 125);
  EXPECT_EQ(doc.GetEntry(0).bytes, 44 + (44100 * 125 + 100) * 4);
  EXPECT_EQ(doc.GetEntry(1).seconds, 1);
  EXPECT_EQ(doc.GetTitle(1), shorter);  // no title: the path
  EXPECT_EQ(doc.GetEntry(1).gap, 2.0);
  EXPECT_EQ(doc.GetEntry(1).gapFlag, 1);
  EXPECT_EQ(doc.GetTotalSeconds(), 126);
  EXPECT_EQ(doc.GetTotalBytes(), doc.GetEntry(0).bytes + doc.GetEntry(1).bytes);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(PlaylistDocTest, FilesThatAreNotPlayableSoundfilesAreNotAdded) {
  CBurnletDoc doc;
  testing_support::WriteFileBytes(dir.File("text.wav"), {'h', 'e', 'l', 'l', 'o'});
  testing_support::WriteFileBytes(
      dir.File("norate.wav"),
      testing_support::WavBuilder().RawFormat(1, 1, 0, 2, 16).Data(burnlet_test::MakePcm(100, 1, 16)).Build());
  for (const char* name : {"text.wav", "norate.wav", "missing.wav"}) {
    ui.Clear();
    EXPECT_EQ(doc.AddFile(dir.File(name), name), 0) << name;
    EXPECT_EQ(ui.Messages().size(), 1u) << name;
  }
  EXPECT_EQ(doc.GetCount(), 0);
}

// A format Burnlet cannot read is refused in Burnlet's own words, not the other program's.
TEST_F(PlaylistDocTest, HeaderRefusalsNameBurnlet) {
  CBurnletDoc doc;
  testing_support::WriteFileBytes(dir.File("deep.wav"),
                                  testing_support::WavBuilder().Format(2, 24, 44100).Data(Bytes(600, 0)).Build());
  testing_support::WriteFileBytes(dir.File("surround.wav"),
                                  testing_support::WavBuilder().Format(6, 16, 44100).Data(Bytes(1200, 0)).Build());
  for (const auto& [name, reason] : {std::pair{"deep.wav", "24-bit samples: Burnlet reads 8- and 16-bit PCM"},
                                     std::pair{"surround.wav", "6 channels: Burnlet reads mono and stereo"}}) {
    ui.Clear();
    EXPECT_EQ(doc.AddFile(dir.File(name), name), 0);
    ASSERT_EQ(ui.Messages().size(), 1u) << name;
    EXPECT_NE(ui.Messages()[0].text.find(reason), std::string::npos) << ui.Messages()[0].text;
    EXPECT_EQ(ui.Messages()[0].text.find("Sonrest"), std::string::npos) << ui.Messages()[0].text;
  }
}

TEST_F(PlaylistDocTest, ValidateDropsEachMissingFileWithItsOwnMessage) {
  CBurnletDoc doc;
  const std::string a = WriteWav(dir, "a.wav", 1, 16, 8000, 8000 * 2);
  doc.AppendEntry(CWaveFileInfo(dir.File("gone1.wav"), "gone one", 9, 9));
  doc.AppendEntry(CWaveFileInfo(dir.File("gone2.wav"), "gone two", 9, 9));  // right after: same index
  CWaveFileInfo kept(a, "kept title", 99, 99);
  kept.gap = 7.5;
  kept.gapFlag = 3;
  doc.AppendEntry(kept);
  doc.AppendEntry(CWaveFileInfo(dir.File("gone3.wav"), "gone three", 9, 9));
  doc.ValidateEntries();
  ASSERT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(doc.GetTitle(0), "kept title");
  EXPECT_EQ(doc.GetEntry(0).seconds, 2);
  EXPECT_EQ(doc.GetEntry(0).bytes, 44 + 8000 * 2 * 2);
  EXPECT_EQ(doc.GetEntry(0).gap, 7.5);
  EXPECT_EQ(doc.GetEntry(0).gapFlag, 3);
  ASSERT_EQ(ui.Messages().size(), 3u);
  EXPECT_EQ(ui.Messages()[0].text,
            "Cannot find file gone one (" + dir.File("gone1.wav") + ").\n File will be removed from the list.");
  EXPECT_NE(ui.Messages()[1].text.find("gone two"), std::string::npos);
  EXPECT_NE(ui.Messages()[2].text.find("gone three"), std::string::npos);
}

TEST_F(PlaylistDocTest, AMessageOfAVeryLongPathIsCut) {
  CBurnletDoc doc;
  doc.AppendEntry(CWaveFileInfo("/" + std::string(600, 'p'), std::string(600, 't'), 1, 1));
  doc.ValidateEntries();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text.size(), 255u);
  EXPECT_EQ(doc.GetCount(), 0);
}

TEST_F(PlaylistDocTest, PlaylistLines) {
  CBurnletDoc doc;
  doc.AppendEntry(CWaveFileInfo("/a", "a.wav", 3, 1));
  doc.AppendEntry(CWaveFileInfo("/b", "twelve chars", 605, 1));
  doc.AppendEntry(CWaveFileInfo("/c", std::string(300, 'x'), 6000, 1));
  EXPECT_EQ(doc.FormatEntry(0), " 1. a.wav             0.03");
  EXPECT_EQ(doc.FormatEntry(1), " 2. twelve chars     10.05");
  const std::string cut = doc.FormatEntry(2);
  EXPECT_EQ(cut.size(), 127u);
  EXPECT_EQ(cut.substr(0, 4), " 3. ");
  EXPECT_EQ(cut.substr(cut.size() - 10), "    100.00");
}

TEST_F(PlaylistDocTest, TotalsOfLargeListsDoNotWrap) {
  CBurnletDoc doc;
  for (int i = 0; i < 3; ++i) doc.AppendEntry(CWaveFileInfo("/f", "f", 2000000000, 4000000000LL));
  EXPECT_EQ(doc.GetTotalBytes(), 12000000000LL);
  EXPECT_EQ(doc.GetTotalSeconds(), 6000000000LL);
}

TEST_F(PlaylistDocTest, SwapMovesTitleTimesAndGapTogether) {
  CBurnletDoc doc;
  CWaveFileInfo a("/a", "first", 1, 10);
  a.gap = 4.5;
  doc.AppendEntry(a);
  doc.AppendEntry(CWaveFileInfo("/b", "second", 2, 20));
  doc.SwapEntries(0, 1);
  EXPECT_EQ(doc.GetTitle(0), "second");
  EXPECT_EQ(doc.GetPath(1), "/a");
  EXPECT_EQ(doc.GetEntry(1).gap, 4.5);
  EXPECT_EQ(doc.GetEntry(0).gap, 2.0);
  EXPECT_EQ(doc.GetEntry(1).seconds, 1);
  doc.SetTitle(1, "renamed");
  EXPECT_EQ(doc.GetTitle(1), "renamed");
  EXPECT_EQ(doc.GetPath(1), "/a");
}

TEST_F(PlaylistDocTest, NewDocumentRecordsTheCurrentDirectoryAsItIs) {
  CBurnletDoc doc;
  doc.AppendEntry(CWaveFileInfo("/a", "a", 1, 1));
  int updates = 0;
  doc.onUpdate = [&](int hint) { updates += hint == 0; };
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetCount(), 0);
  EXPECT_EQ(doc.GetDirectory(), here);
  EXPECT_EQ(updates, 1);
  doc.SetDirectory("/Music/Mixed Case");
  EXPECT_EQ(doc.GetDirectory(), "/Music/Mixed Case");
}

}  // namespace
