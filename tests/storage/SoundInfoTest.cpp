/*
 * Checks that CSoundInfo reads and writes its info-file layouts byte for byte, refuses damaged
 * files without touching the loaded record, and derives format, length, dates and texts from a
 * soundfile. Layout3 and SharedFields spell a file out field by field with FieldBytes, and
 * Layout3Record builds the CSoundInfo those bytes should load into. SameRecord compares two
 * records through Encode rather than member by member. Tests that expect no complaint create a
 * RecordingUserServices first and check at the end that it received no messages.
 */
#include "storage/SoundInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "storage/FilterRecords.h"
#include "storage/ToolRecords.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::FieldBytes;
using testing_support::FileSize;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WavBuilder;
using testing_support::WriteFileBytes;

namespace {

// Offsets 144 to 1581 of every layout, as the golden files below fill them.
FieldBytes& SharedFields(FieldBytes& b) {
  // These first 18 bytes put the sound card text at offset 162, the range that
  // TextsWithoutTheirZeroAreCutToTheirField fills.
  b.I16(1).I16(1).I32(44100).I16(16).I32(441000).I32(1000);  // root, stereo, rate, bits, frames, 10 s
  b.Text("Card", 32).Text("Radio", 32).Text("Songs", 64).Zeros(64);
  b.I32(970305).I32(14301500);              // recording date and time
  b.Text("/snd/SONG__00.WAV", 144).I16(0);  // source file, source is derived
  b.I32(970306).I32(9000000);               // processing date and time
  b.I16(0x44).F32(1.5f).F32(0.25f).F32(3.0f).I16(1).I32(17).F32(0.5f).Zeros(12);  // DeClick statistics
  // The first layout closes here at byte 1582 (144 + 1438), which is kFirstLayoutSize; the middle
  // flag is the one Layout3Record sets as firstLayoutSmoothingOff.
  b.Text("Notes", 1024).I16(0).I16(1).I16(0);  // comments, first-layout off flags
  return b;
}

// A layout-3 file: the fixed part and, after it, entries of (code, first block byte).
Bytes Layout3(std::vector<std::pair<int, int>> entries) {
  FieldBytes b;
  b.Text("VERSION 2.0", 144);
  SharedFields(b);
  // From 1582 come a 16-bit zero, the layout version at 1584 (the byte the older-layout test
  // overwrites) and the 256-byte path at 1586..1841.
  b.I16(0).I16(3).Text("/snd/SONG__01.WAV", 256);
  // Producing code 5 sits at 1842, followed by its 2048-byte block up to 3891, which starts with
  // the frequency, attenuation and linear-phase values that Layout3Record gives
  // CLowPassRecord::Set.
  b.I16(5).Raw(FieldBytes().F32(1000.0f).Zeros(4).I16(40).Zeros(2).I16(1).Zeros(2048 - 14).bytes());
  // The local operation count is at 3892, then 32 one-byte slots from 3893 (here 16 and 10), a
  // zero byte, the 32-bit history count at 3926, and padding that ends the fixed part at 5680
  // bytes.
  b.U8(2).U8(16).U8(10).Zeros(30).U8(0).I32(static_cast<std::int64_t>(entries.size())).Zeros(1750);
  // Each entry is 2 + 1 + 2047 = 2050 bytes, kEntrySize: the code, the first byte of its block,
  // and a zero rest.
  for (const auto& [code, first] : entries) b.I16(code).U8(first).Zeros(2047);
  return b.bytes();
}

// The record Layout3 describes.
CSoundInfo Layout3Record() {
  // Mirrors Layout3 field for field but leaves the history empty, so tests clear a loaded history
  // before comparing against it.
  CSoundInfo info;
  info.rootFlag = 1;
  info.stereoFlag = 1;
  info.sampleRate = 44100;
  info.bitsPerSample = 16;
  info.lengthFrames = 441000;
  info.playingTime = 1000;
  info.soundCard = "Card";
  info.recordingSource = "Radio";
  info.contents = "Songs";
  info.recordingDate = 970305;
  info.recordingTime = 14301500;
  info.sourceFile = "/snd/SONG__00.WAV";
  info.sourceIsRoot = 0;
  info.processingDate = 970306;
  info.processingTime = 9000000;
  // The DeClick statistics are held as raw bytes, so the same field sequence SharedFields writes
  // is encoded and copied in.
  const Bytes stats =
      FieldBytes().I16(0x44).F32(1.5f).F32(0.25f).F32(3.0f).I16(1).I32(17).F32(0.5f).Zeros(12).bytes();
  std::copy(stats.begin(), stats.end(), info.firstLayoutStatistics.begin());
  info.comments = "Notes";
  info.firstLayoutSmoothingOff = 1;
  info.layoutVersion = 3;
  info.path = "/snd/SONG__01.WAV";
  CLowPassRecord lowPass;
  lowPass.Set({.frequency = 1000.0f, .attenuation = 40, .linearPhase = 1});
  // Code 5 with the low-pass block matches the producing-operation bytes Layout3 writes at 1842.
  info.SetProducingOperation(5, lowPass);
  info.localOperations = {16, 10};
  return info;
}

// Comparing encoded bytes covers every stored field, raw blocks included, without naming each
// member.
bool SameRecord(const CSoundInfo& a, const CSoundInfo& b) {
  return a.Encode() == b.Encode();
}

void Write(const std::string& path, const Bytes& bytes) {
  WriteFileBytes(path, bytes);
}

}  // namespace

// A default record saves layout 3, a default recording date and time, a source-is-root flag of 1,
// an empty path and a zero history count, exactly kFixedSize bytes.
TEST(SoundInfo, ANewRecordSavesTheFixedPartWithLayout3AndNoHistory) {
  TempDir dir;
  CSoundInfo info;
  ASSERT_TRUE(info.Save(dir.File("A.INF")));
  const Bytes bytes = ReadFileBytes(dir.File("A.INF"));
  FieldBytes expected;
  expected.Text("VERSION 2.0", 144).I16(0).I16(0).I32(0).I16(0).I32(0).I32(0);
  expected.Zeros(32 + 32 + 64 + 64).I32(941020).I32(12202310).Zeros(144).I16(1).I32(0).I32(0).Zeros(36);
  expected.Zeros(1024).Zeros(8).I16(3).Zeros(256).I16(0).Zeros(2048).U8(0).Zeros(33).I32(0).Zeros(1750);
  EXPECT_EQ(bytes, expected.bytes());
  EXPECT_EQ(bytes.size(), CSoundInfo::kFixedSize);
}

TEST(SoundInfo, Layout3ReadsAndWritesGoldenBytesWithItsHistory) {
  TempDir dir;
  // Two entries make 5680 + 2 × 2050 = 9780 bytes; the second entry's block starts with 7.
  const Bytes golden = Layout3({{13, 0}, {5, 7}});
  ASSERT_EQ(golden.size(), 5680u + 2 * 2050u);
  Write(dir.File("S.INF"), golden);
  plat::RecordingUserServices user;
  CSoundInfo info;
  ASSERT_TRUE(info.Load(dir.File("S.INF")));
  ASSERT_EQ(info.history.size(), 2u);
  EXPECT_EQ(info.history[1].code, 5);
  EXPECT_EQ(info.history[1].block[0], 7);
  // Layout3Record has no history, so the loaded entries are dropped before the comparison.
  info.history.clear();
  EXPECT_TRUE(SameRecord(info, Layout3Record()));

  // A fresh load followed by a save must reproduce the file exactly, history entries included.
  CSoundInfo again;
  ASSERT_TRUE(again.Load(dir.File("S.INF")));
  ASSERT_TRUE(again.Save(dir.File("T.INF")));
  EXPECT_EQ(ReadFileBytes(dir.File("T.INF")), golden);
  EXPECT_TRUE(user.Messages().empty());
}

TEST(SoundInfo, HistoryEntriesAreSavedAfterTheFixedPart) {
  TempDir dir;
  CSoundInfo info;
  CFadeInRecord fade;
  // AddHistoryEntry returns the new entry's index, starting at 0.
  EXPECT_EQ(info.AddHistoryEntry(10, fade), 0);
  EXPECT_EQ(info.AddHistoryEntry(12, *CreateProcessRecord(12)), 1);
  ASSERT_TRUE(info.Save(dir.File("H.INF")));
  EXPECT_EQ(FileSize(dir.File("H.INF")), 5680 + 2 * 2050);
  CSoundInfo back;
  ASSERT_TRUE(back.Load(dir.File("H.INF")));
  EXPECT_EQ(back.history, info.history);
  // The reloaded record reports layout 3, the layout Save wrote for this new record.
  EXPECT_EQ(back.layoutVersion, 3);
}

TEST(SoundInfo, OlderLayoutsHaveNoHistoryAndLayout1NoLocalOperations) {
  TempDir dir;
  plat::RecordingUserServices user;
  for (const int layout : {1, 2}) {
    Bytes bytes = Layout3({});
    // Byte 1584 is the layout version field written by Layout3.
    bytes[1584] = static_cast<std::uint8_t>(layout);
    bytes[3926] = 5;  // a history count these layouts do not have
    Write(dir.File("L.INF"), bytes);
    CSoundInfo info;
    // A stale entry that a successful load must discard.
    info.history.push_back({});  // freed by the load
    ASSERT_TRUE(info.Load(dir.File("L.INF"))) << layout;
    EXPECT_EQ(info.layoutVersion, layout);
    EXPECT_TRUE(info.history.empty());
    // Layout 2 still reads the two local operations stored from 3892; layout 1 reads none.
    EXPECT_EQ(info.localOperations.size(), layout == 1 ? 0u : 2u);
  }
  EXPECT_TRUE(user.Messages().empty());
}

TEST(SoundInfo, TheFirstLayoutMovesItsPathAndKeepsWhatItDoesNotStore) {
  TempDir dir;
  FieldBytes b;
  // The first layout has no header text: its first 144 bytes hold the soundfile path.
  b.Text("C:\\SND\\SONG__00.WAV", 144);
  SharedFields(b);
  // A file of exactly kFirstLayoutSize bytes is read as the first layout.
  ASSERT_EQ(b.size(), CSoundInfo::kFirstLayoutSize);
  Write(dir.File("F.INF"), b.bytes());

  CSoundInfo info;
  // Fields the first layout lacks are preset to show that the load keeps them while still clearing
  // the history.
  info.layoutVersion = 3;
  info.producingCode = 7;
  info.localOperations = {4};
  info.history.push_back({});
  ASSERT_TRUE(info.Load(dir.File("F.INF")));
  // The load supplies the header itself, since the file's first field held the path.
  EXPECT_EQ(info.header, "VERSION 2.0");
  EXPECT_EQ(info.path, "C:\\SND\\SONG__00.WAV");
  EXPECT_EQ(info.comments, "Notes");
  EXPECT_EQ(info.recordingDate, 970305);
  EXPECT_EQ(info.firstLayoutSmoothingOff, 1);
  EXPECT_EQ(info.layoutVersion, 3);
  EXPECT_EQ(info.producingCode, 7);
  EXPECT_EQ(info.localOperations, std::vector<std::uint8_t>{4});
  EXPECT_TRUE(info.history.empty());
}

TEST(SoundInfo, DamagedFilesAreRefusedAndChangeNothing) {
  TempDir dir;
  const std::string path = dir.File("D.INF");
  Bytes tooManyLocals = Layout3({});
  // The local operation count at 3892 is set beyond the 32 slots.
  tooManyLocals[3892] = 33;
  Bytes countPastEnd = Layout3({{1, 0}});
  // The file claims 2 entries where only one follows the fixed part.
  countPastEnd[3926] = 2;
  Bytes negativeCount = Layout3({});
  // All four bytes of the history count set to 0xFF read as -1.
  for (int i = 0; i < 4; ++i) negativeCount[3926 + static_cast<std::size_t>(i)] = 0xFF;
  Bytes cutEntry = Layout3({{1, 0}});
  // One byte short of a full entry, so the 2049 extra bytes hold no complete entry.
  cutEntry.resize(cutEntry.size() - 1);
  Bytes shortFixed = Layout3({});
  // Longer than the first layout but shorter than kFixedSize, so it fails the layout-3 size check.
  shortFixed.resize(5000);
  const Bytes shortFirst(1581, 'A');
  // Sizes as the error texts print them.
  const std::string one = std::to_string(CSoundInfo::kFixedSize + CSoundInfo::kEntrySize);
  const std::string fixed = std::to_string(CSoundInfo::kFixedSize);
  const struct {
    Bytes bytes;
    std::string reason;
  } cases[] = {
      {tooManyLocals, "it counts 33 local operations, at most 32 fit"},
      {countPastEnd, "its history counts 2 entries, but its " + one + " bytes hold at most 1"},
      {negativeCount, "its history counts -1 entries, but its " + fixed + " bytes hold at most 0"},
      {cutEntry, "its history counts 1 entries, but its " + fixed + " bytes hold at most 0"},
      {shortFixed, "it holds 5000 bytes, where an info file needs at least " + fixed},
      {shortFirst, "it holds 1581 bytes, where an info file needs at least 1582"},
      {Bytes{}, "it holds 0 bytes, where an info file needs at least 1582"},
  };
  plat::RecordingUserServices user;
  for (const auto& c : cases) {
    // Each case must yield exactly one message, so earlier ones are cleared.
    user.Clear();
    Write(path, c.bytes);
    CSoundInfo info;
    // A marker that must survive the failed load, showing the record is left unchanged.
    info.comments = "kept";
    EXPECT_FALSE(info.Load(path)) << c.bytes.size();
    EXPECT_EQ(info.comments, "kept");
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, "Error occured while reading the file " + path + ".\n" + c.reason);
  }
}

TEST(SoundInfo, TextsWithoutTheirZeroAreCutToTheirField) {
  TempDir dir;
  Bytes bytes = Layout3({});
  // Bytes 162..193 are the 32-byte sound card field.
  std::fill(bytes.begin() + 162, bytes.begin() + 194, 'x');    // sound card, no zero
  // Bytes 1586..1841 are the 256-byte path field.
  std::fill(bytes.begin() + 1586, bytes.begin() + 1842, 'p');  // path, no zero
  Write(dir.File("T.INF"), bytes);
  CSoundInfo info;
  ASSERT_TRUE(info.Load(dir.File("T.INF")));
  // A text without a terminator keeps all but the last byte of its field: 31 of 32, 255 of 256.
  EXPECT_EQ(info.soundCard, std::string(31, 'x'));
  // The next field, starting at 194, is unaffected by the overlong text before it.
  EXPECT_EQ(info.recordingSource, "Radio");
  EXPECT_EQ(info.path, std::string(255, 'p'));
}

TEST(SoundInfo, AShortWriteKeepsTheOldFileAndSaysWhichFileAndWhy) {
  TempDir dir;
  const std::string path = dir.File("W.INF");
  CSoundInfo info;
  ASSERT_TRUE(info.Save(path));
  CFadeInRecord fade;
  // Four entries grow the file to 5680 + 4 × 2050 = 13880 bytes, more than the 8000 passed to the
  // full-disk helper, so the save must fail and leave the first file in place.
  for (int i = 0; i < 4; ++i) info.AddHistoryEntry(10, fade);
  testing_support::ExpectFullDiskKeepsOldFile(path, 8000, [&] { return info.Save(path); });
}

TEST(SoundInfo, LocalOperationsHoldEachCodeOnceAndAtMost32) {
  CSoundInfo info;
  // A code already present is refused with false.
  EXPECT_TRUE(info.AddLocalOperation(5));
  EXPECT_FALSE(info.AddLocalOperation(5));
  // Distinct codes from 100 fill the list up to 32.
  for (int code = 100; info.localOperations.size() < 32; ++code) EXPECT_TRUE(info.AddLocalOperation(code));
  // A 33rd distinct code is refused and the list stays at 32.
  EXPECT_FALSE(info.AddLocalOperation(200));
  EXPECT_EQ(info.localOperations.size(), 32u);
}

TEST(SoundInfo, UpdateFromWaveTakesFormatLengthAndLongPlayingTimes) {
  TempDir dir;
  struct Case {
    std::uint32_t rate;
    std::int64_t frames;
    std::int32_t packed;
  };
  // 3,725.5 s at 44.1 kHz: frames x 100 is far beyond 32 bits. (A rate of 0 is refused
  // when the soundfile opens.)
  const Case cases[] = {{44100, 164294550, 1020550}, {8000, 12, 0}, {22050, 22050 * 61, 10100}};
  for (const Case& c : cases) {
    const std::string path = dir.File("R.WAV");
    // The data chunk is empty here; the truncate below sets the length to 44 header bytes plus 4
    // per frame, and UpdateFromWave must count frames from that length.
    Bytes bytes = WavBuilder().RawFormat(1, 2, c.rate, 4, 16).Data({}).Build();
    Write(path, bytes);
    // A sparse file: the length counts, the samples need not be written.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(44 + c.frames * 4)), 0);
    plat::RecordingUserServices user;
    CSoundInfo info;
    ASSERT_TRUE(info.UpdateFromWave(path)) << c.rate;
    EXPECT_EQ(info.path, path);
    EXPECT_EQ(info.stereoFlag, 1);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.sampleRate, static_cast<std::int32_t>(c.rate));
    EXPECT_EQ(info.lengthFrames, static_cast<std::uint32_t>(c.frames));
    EXPECT_EQ(info.playingTime, c.packed) << c.rate;
  }
}

TEST(SoundInfo, UpdateFromWaveDatesARootsRecordingAndADerivedFilesProcessing) {
  TempDir dir;
  const std::string path = dir.File("D.WAV");
  Write(path, WavBuilder().Format(1, 16, 8000).Data(Bytes(16, 0)).Build());
  CSoundInfo root;
  root.rootFlag = 1;
  // A root is stamped with a recording date and time in whole seconds (hundredths zero) and gets
  // no processing date.
  ASSERT_TRUE(root.UpdateFromWave(path));
  EXPECT_NE(root.recordingDate, 941020);
  EXPECT_EQ(root.recordingTime % 100, 0);
  EXPECT_EQ(root.processingDate, 0);
  CSoundInfo derived;
  // A record with rootFlag 0 is stamped as processed at the same moment, and its recording date
  // matches too.
  ASSERT_TRUE(derived.UpdateFromWave(path));
  EXPECT_EQ(derived.processingDate, root.recordingDate);
  EXPECT_EQ(derived.processingTime, root.recordingTime);
  EXPECT_EQ(derived.recordingDate, root.recordingDate);

  CSoundInfo missing;
  // File errors are silenced for the failed open; the path is still taken and the format stays at
  // zero.
  g_showFileErrors = 0;
  EXPECT_FALSE(missing.UpdateFromWave(dir.File("none.wav")));
  g_showFileErrors = 1;
  EXPECT_EQ(missing.path, dir.File("none.wav"));
  EXPECT_EQ(missing.sampleRate, 0);
}

TEST(SoundInfo, ParametersTextDescribesProducerHistoryAndLocalOperations) {
  // The producer's text comes first, then each history entry as its tool name and description
  // after a blank line, then the local operations by name.
  CSoundInfo info = Layout3Record();
  CFadeInRecord fade;
  info.AddHistoryEntry(10, fade);
  info.AddHistoryEntry(12, *CreateProcessRecord(12));
  std::string lowPass, fadeText;
  CLowPassRecord low;
  low.Set({.frequency = 1000.0f, .attenuation = 40, .linearPhase = 1});
  low.Describe(lowPass);
  fade.Describe(fadeText);
  // Code 12 contributes only its name, with no description after it.
  EXPECT_EQ(info.ParametersText(), lowPass + "\r\n\r\nFade In:\r\n" + fadeText + "\r\n\r\nDuplicate" +
                                       "\r\nLocal processing: Reverse, Fade In.");
  EXPECT_EQ(info.ToolName(), "LowPass Filter");
}

TEST(SoundInfo, ParametersTextOfTheFirstLayoutDescribesItsDeClickStatistics) {
  CSoundInfo info = Layout3Record();
  // Producing code 0 selects the first layout's DeClick statistics: 3.0 reads as the threshold,
  // 0.25 as the postfiltering factor, 17 as the interventions and 0.5 as the ratio, while
  // firstLayoutSmoothingOff gives Smoothing off.
  info.producingCode = 0;
  EXPECT_EQ(info.ParametersText(),
            "Processing mode:\xA0stereo, music\xA0"
            "and\xA0speech.\r\n"
            "Detection\xA0threshold:\xA0"
            "3.000, Smoothing\xA0off,\r\n"
            "Postfiltering\xA0"
            "factor:\xA0"
            "0.250,Retouch,\r\n"
            "Total\xA0number\xA0of\xA0interventions:\xA0"
            "17,\r\n"
            "Processing\xA0time/play\xA0time\xA0ratio:\xA0"
            "0.500.");
  EXPECT_EQ(info.ToolName(), "DeClick");
}

TEST(SoundInfo, PlayingTimeAndDatesReadAsTheDialogShowsThem) {
  // Packed hhmmsscc values: 1020550 is 1 h 2 min 5 s; zero hours and minutes are left out, and 50
  // hundredths still reads as 1 sec.
  const std::pair<std::int32_t, const char*> times[] = {
      {1020550, " 1 hrs   2 min   5 sec"}, {20500, " 2 min   5 sec"}, {500, " 5 sec"}, {50, "1 sec"}};
  CSoundInfo info;
  for (const auto& [packed, text] : times) {
    info.playingTime = packed;
    EXPECT_EQ(info.PlayingTimeText(), text);
  }
  // A new record's default recording date and time, shown as yy-mm-dd, hh:mm.
  EXPECT_EQ(info.RecordingDateText(), "94-10-20, 12:20");
  info.processingDate = 970306;
  info.processingTime = 9050000;
  // 9050000 packs 09:05:00.00; seconds are not shown.
  EXPECT_EQ(info.ProcessingDateText(), "97-03-06, 09:05");
}

TEST(SoundInfo, InfoFileNamesAndNodeNumbers) {
  TempDir dir;
  std::string out = "unchanged";
  // The extension is replaced by INF.
  EXPECT_TRUE(GetInfoFileName("/snd/B.WAV", out));
  EXPECT_EQ(out, "/snd/B.INF");
  // Without an extension the call fails and leaves out as it was; a dot in the folder name does
  // not count as one.
  EXPECT_FALSE(GetInfoFileName("/snd/NAME", out));
  EXPECT_FALSE(GetInfoFileName("/snd.d/NAME", out));
  EXPECT_EQ(out, "/snd/B.INF");
  // An info file in another case beside the soundfile is the one found.
  Write(dir.File("take.inf"), Bytes{1});
  EXPECT_TRUE(GetInfoFileName(dir.File("take.wav"), out));
  EXPECT_EQ(out, dir.File("take.inf"));

  // The node number is read from the two characters before the extension: 07 gives 7, while
  // non-digits give -1.
  EXPECT_EQ(GetNodeNumber("/snd/SONG0107.WAV"), 7);
  EXPECT_EQ(GetNodeNumber("C:\\SND\\SONG__42.WAV"), 42);
  EXPECT_EQ(GetNodeNumber("/snd/RESULT.WAV"), -1);
  // A name with nothing before the extension also gives -1.
  EXPECT_EQ(GetNodeNumber(".WAV"), -1);
}
