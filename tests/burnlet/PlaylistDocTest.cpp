// The playlist's operations: adding soundfiles (times, sizes, the 1-second minimum, files
// that are not soundfiles or whose header has no rate), the check after loading (one message
// per entry dropped, saying why, every entry examined), the playlist lines, totals and swaps.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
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

// Each test starts with no recorded messages and its own temporary folder; tests that loop clear
// ui between inputs so each input's messages are counted alone.
class PlaylistDocTest : public testing::Test {
 protected:
  burnlet_test::BurnletMode mode;
  plat::RecordingUserServices ui;
  TempDir dir;
};

// 44100 x 125 + 100 frames at 44100 Hz is 125.002 s, kept as 125; its bytes are the 44-byte header
// plus 4 bytes per stereo 16-bit frame. 3200 frames at 8000 Hz is 0.4 s, raised to the 1-second
// minimum, so the total is 126.
TEST_F(PlaylistDocTest, AddFileTakesTimeAndSizeWithAOneSecondMinimum) {
  CBurnletDoc doc;
  const std::string longer = WriteWav(dir, "Long.wav", 2, 16, 44100, 44100 * 125 + 100);
  const std::string shorter = WriteWav(dir, "short.wav", 1, 8, 8000, 3200);  // 0.4 s
  // AddFile returns the index the new entry takes: 0 for the first, 1 for the second.
  EXPECT_EQ(doc.AddFile(longer, "long.wav"), 0);
  EXPECT_EQ(doc.AddFile(shorter, ""), 1);
  EXPECT_EQ(doc.GetEntry(0).seconds, 125);
  EXPECT_EQ(doc.GetEntry(0).bytes, 44 + (44100 * 125 + 100) * 4);
  EXPECT_EQ(doc.GetEntry(1).seconds, 1);
  EXPECT_EQ(doc.GetTitle(1), shorter);  // no title: the path
  // A newly added entry starts with a gap of 2.0 and gapFlag 1.
  EXPECT_EQ(doc.GetEntry(1).gap, 2.0);
  EXPECT_EQ(doc.GetEntry(1).gapFlag, 1);
  EXPECT_EQ(doc.GetTotalSeconds(), 126);
  EXPECT_EQ(doc.GetTotalBytes(), doc.GetEntry(0).bytes + doc.GetEntry(1).bytes);
  EXPECT_TRUE(ui.Messages().empty());
}

// AddFile still returns 0 when it refuses a file, so refusal shows only in the one message per
// file and the count staying 0.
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
  // Each reason is matched as a substring of the message, and the other program's name must not
  // appear anywhere in it.
  for (const auto& [name, reason] : {std::pair{"deep.wav", "24-bit samples: Burnlet reads 8- and 16-bit PCM"},
                                     std::pair{"surround.wav", "6 channels: Burnlet reads mono and stereo"}}) {
    ui.Clear();
    EXPECT_EQ(doc.AddFile(dir.File(name), name), 0);
    ASSERT_EQ(ui.Messages().size(), 1u) << name;
    EXPECT_NE(ui.Messages()[0].text.find(reason), std::string::npos) << ui.Messages()[0].text;
    EXPECT_EQ(ui.Messages()[0].text.find("Sonrest"), std::string::npos) << ui.Messages()[0].text;
  }
}

// gone1 and gone2 sit side by side, so once gone1 is dropped gone2 moves into the same index; a
// loop that stepped on after each removal would skip it and leave it in the list.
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
  // The kept entry's seconds and bytes are worked out again from the file (99 becomes 2 and 44 +
  // 16000 x 2), while its title, gap and gapFlag come through unchanged.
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

// An entry under whose name something stands that is no soundfile Burnlet can use gets one
// message with the real reason and that the entry is removed; "Cannot find file" is said only
// when nothing stands under the name. The entries around it are kept.
TEST_F(PlaylistDocTest, ValidateSaysOnceWhyAnEntryThatIsThereCannotBeUsed) {
  // Each case puts one kind of thing under the middle entry's name; a null reason means the
  // message must use the "Cannot find file" wording.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // puts it under the entry's name
    const char* reason;                             // nullptr: nothing stands there
  };
  const Bytes wave = testing_support::WavBuilder().Format(2, 16, 8000).Data(burnlet_test::MakePcm(8000, 2, 16)).Build();
  Bytes noBytesPerSecond = wave;
  // In the canonical 44-byte WAV header, bytes 28 to 31 hold the byte rate, so zeroing them keeps
  // the sampling rate but leaves no bytes per second.
  std::fill(noBytesPerSecond.begin() + 28, noBytesPerSecond.begin() + 32, 0);
  const std::vector<Case> cases = {
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "it is a folder"},
      {"an empty file", [](const std::string& p) { testing_support::WriteFileBytes(p, {}); }, "not a RIFF WAVE file"},
      {"a text file", [](const std::string& p) { testing_support::WriteFileBytes(p, {'h', 'i', '\n'}); },
       "not a RIFF WAVE file"},
      {"a cut-off header", [&](const std::string& p) { testing_support::WriteFileBytes(p, Bytes(wave.begin(), wave.begin() + 30)); },
       "format chunk of 16 bytes: too short or cut off"},
      {"no bytes per second", [&](const std::string& p) { testing_support::WriteFileBytes(p, noBytesPerSecond); },
       "its header gives no sampling rate or no bytes per second"},
      {"a named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "it is not a regular file (a named pipe, a device or a socket)"},
      {"a missing file", [](const std::string&) {}, nullptr},
      {"a link to nothing", [&](const std::string& p) { std::filesystem::create_symlink(dir.File("nowhere.wav"), p); },
       nullptr},
      {"a loop of links", [](const std::string& p) { std::filesystem::create_symlink(p, p); }, nullptr},
  };
  const std::string before = WriteWav(dir, "before.wav", 1, 16, 8000, 8000 * 2);
  const std::string after = WriteWav(dir, "after.wav", 1, 16, 8000, 8000 * 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    const std::string path = dir.File("entry.wav");
    // Every case reuses the name entry.wav, so whatever the last case left there (a folder, a
    // pipe, a link) is removed before the next one is made.
    std::filesystem::remove_all(path);
    c.make(path);
    std::optional<testing_support::PipeWaitGuard> guard;
    // The guard is only set up for the pipe; Waited() must stay false, which means validation was
    // not left waiting on the pipe.
    if (std::string(c.name) == "a named pipe") guard.emplace(path);
    CBurnletDoc doc;
    doc.AppendEntry(CWaveFileInfo(before, "before", 9, 9));
    doc.AppendEntry(CWaveFileInfo(path, "the entry", 9, 9));
    doc.AppendEntry(CWaveFileInfo(after, "after", 9, 9));
    doc.ValidateEntries();
    if (guard) {
      EXPECT_FALSE(guard->Waited());
    }
    // Both neighbours survive in their order, and their seconds are taken from the files (2 and 3)
    // instead of the 9 they were given.
    ASSERT_EQ(doc.GetCount(), 2);
    EXPECT_EQ(doc.GetTitle(0), "before");
    EXPECT_EQ(doc.GetEntry(0).seconds, 2);
    EXPECT_EQ(doc.GetTitle(1), "after");
    EXPECT_EQ(doc.GetEntry(1).seconds, 3);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text,
              c.reason ? "Cannot use file the entry (" + path + "): " + c.reason + ".\n File will be removed from the list."
                       : "Cannot find file the entry (" + path + ").\n File will be removed from the list.");
    std::filesystem::remove_all(path);
  }
}

// The path is 601 characters and the title 600, so the message would be longer than 1200
// characters; it is cut to 255, and the entry is still dropped.
TEST_F(PlaylistDocTest, AMessageOfAVeryLongPathIsCut) {
  CBurnletDoc doc;
  doc.AppendEntry(CWaveFileInfo("/" + std::string(600, 'p'), std::string(600, 't'), 1, 1));
  doc.ValidateEntries();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text.size(), 255u);
  EXPECT_EQ(doc.GetCount(), 0);
}

// Times appear as minutes.seconds: 3 s gives 0.03, 605 s gives 10.05, 6000 s gives 100.00. The
// first two lines come out the same length, with the time aligned to the right.
TEST_F(PlaylistDocTest, PlaylistLines) {
  CBurnletDoc doc;
  doc.AppendEntry(CWaveFileInfo("/a", "a.wav", 3, 1));
  doc.AppendEntry(CWaveFileInfo("/b", "twelve chars", 605, 1));
  doc.AppendEntry(CWaveFileInfo("/c", std::string(300, 'x'), 6000, 1));
  EXPECT_EQ(doc.FormatEntry(0), " 1. a.wav             0.03");
  EXPECT_EQ(doc.FormatEntry(1), " 2. twelve chars     10.05");
  const std::string cut = doc.FormatEntry(2);
  // A 300-character title is cut so the whole line is 127 characters, and the number prefix and
  // the time still appear in full.
  EXPECT_EQ(cut.size(), 127u);
  EXPECT_EQ(cut.substr(0, 4), " 3. ");
  EXPECT_EQ(cut.substr(cut.size() - 10), "    100.00");
}

// Three entries of 2e9 seconds and 4e9 bytes give 6e9 and 1.2e10, both past 32 bits, so the totals
// must be added in 64 bits.
TEST_F(PlaylistDocTest, TotalsOfLargeListsDoNotWrap) {
  CBurnletDoc doc;
  for (int i = 0; i < 3; ++i) doc.AppendEntry(CWaveFileInfo("/f", "f", 2000000000, 4000000000LL));
  EXPECT_EQ(doc.GetTotalBytes(), 12000000000LL);
  EXPECT_EQ(doc.GetTotalSeconds(), 6000000000LL);
}

// The swap moves the gap along with the title, path and times: the first entry's 4.5 goes to index
// 1, and the second entry's default 2.0 goes to index 0.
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
  // SetTitle changes only the title; the path at that index stays "/a".
  doc.SetTitle(1, "renamed");
  EXPECT_EQ(doc.GetTitle(1), "renamed");
  EXPECT_EQ(doc.GetPath(1), "/a");
}

// OnNewDocument empties the list, takes the directory from getcwd exactly as returned, and sends
// exactly one update with hint 0. SetDirectory then stores its text unchanged, keeping mixed case
// and spaces.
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
