/*
 * Tests the noiseprint library: the fixed 1498-byte little-endian entry layout, cutting of texts,
 * loading of whole and damaged library files, and how Add, Rename, Remove, SelectEntry and Take
 * change the shared NoisePrintState and the numbered sample files beside the library. Expected
 * bytes are built field by field with FieldBytes through SampleEntry, ModelBytes, EntryBytes and
 * LibraryBytes, apart from Encode, and compared with what the library writes. The fixture writes a
 * stereo current sample as 0.nps in a temporary folder and records every user message. Messages()
 * drains the recorder, so each check sees only the messages raised since the previous call.
 */
#include "restore/NoisePrintLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/ByteCodec.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/NoisePrintInfo.h"
#include "tests/restore/NoiseTestSupport.h"

namespace {

using namespace noise_test;
using plat::RecordingUserServices;
using testing_support::Bytes;
using testing_support::FieldBytes;
using testing_support::FileSize;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// An entry with a distinct value in every field.
CNoisePrintEntry SampleEntry(const std::string& name, std::int32_t sample) {
  // Fields get distinct values, so a field written at the wrong offset shows up as a byte
  // mismatch. Only a[0] of the left models and a[19] of the right ones are set, which marks both
  // ends of the coefficient run.
  CNoisePrintEntry e;
  e.name = name;
  e.path = "/music/tape " + name + ".wav";
  e.first = 1000;
  e.last = 60000;
  e.mono = 0;
  for (int s = 0; s < 5; ++s) {
    auto& l = e.left[static_cast<std::size_t>(s)];
    auto& r = e.right[static_cast<std::size_t>(s)];
    l.valid = r.valid = 1;
    l.errorPower = 100.0f + static_cast<float>(s);
    r.errorPower = 200.0f + static_cast<float>(s);
    l.a[0] = -0.5f;
    r.a[19] = 0.25f;
  }
  e.sampleRate = 44100;
  e.bitsPerSample = 16;
  e.channels = 2;
  // hasSample follows sampleNumber: a positive number means the entry has a sample file, and 0 or
  // less means it has none.
  e.hasSample = sample > 0 ? 1 : 0;
  e.sampleNumber = sample;
  return e;
}

// One model takes 2 + 4 + 4 * 20 + 8 = 94 bytes: valid as int16, then errorPower, the 20
// coefficients and the two reserved values, all as float32.
void ModelBytes(FieldBytes& f, const CNoiseModel& m) {
  f.I16(m.valid).F32(m.errorPower);
  for (float a : m.a) f.F32(a);
  f.F32(m.reserved[0]).F32(m.reserved[1]);
}

// Layout of one entry: a leading int16 32, the name in 32 bytes and the path in 256, first and
// last, two zero bytes, and mono ending at 302. Five left then five right models follow, ending at
// 302 + 10 * 94 = 1242. Then come the rate at 1242, bits, channels, hasSample, sampleNumber at
// 1252, and 242 zero bytes that bring the entry to 1498.
Bytes EntryBytes(const CNoisePrintEntry& e) {
  FieldBytes f;
  f.I16(32).Text(e.name, 32).Text(e.path, 256).I32(e.first).I32(e.last).Zeros(2).I16(e.mono);
  for (const CNoiseModel& m : e.left) ModelBytes(f, m);
  for (const CNoiseModel& m : e.right) ModelBytes(f, m);
  f.I32(e.sampleRate).I16(e.bitsPerSample).I16(e.channels).I16(e.hasSample).I32(e.sampleNumber).Zeros(242);
  return f.bytes();
}

// A library file is an int16 count, the entries back to back and an int32 next sample number. The
// count is passed apart from the entries so that a damaged file can claim more entries than it
// holds. An empty library is 2 + 4 = 6 bytes.
Bytes LibraryBytes(const std::vector<Bytes>& entries, std::int64_t count, std::int32_t next) {
  FieldBytes f;
  f.I16(static_cast<int>(count));
  for (const Bytes& e : entries) f.Raw(e);
  f.I32(next);
  return f.bytes();
}

TEST(NoisePrintEntry, StoresEveryFieldAtItsOffset) {
  const CNoisePrintEntry e = SampleEntry("Hiss", 7);
  std::uint8_t bytes[CNoisePrintEntry::kSize];
  // Filling the buffer with 0xEE first shows that Encode writes every byte, padding included,
  // because any skipped byte would differ from the zero-padded golden copy.
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  e.Encode(bytes);
  const Bytes golden = EntryBytes(e);
  ASSERT_EQ(golden.size(), CNoisePrintEntry::kSize);
  EXPECT_EQ(Bytes(bytes, bytes + sizeof bytes), golden);
  // These spot-check the offsets worked out in EntryBytes. The right models start at 302 + 5 * 94
  // = 772, and the first one's errorPower follows its 2-byte valid flag, hence 772 + 2.
  EXPECT_EQ(le::GetI32(bytes + 1242), 44100);
  EXPECT_EQ(le::GetI32(bytes + 1252), 7);
  EXPECT_EQ(le::GetF32(bytes + 772 + 2), 200.0f);

  // Decoding and then encoding again must give the same bytes, so Decode reads back every field
  // that Encode writes.
  CNoisePrintEntry back;
  back.Decode(bytes);
  std::uint8_t again[CNoisePrintEntry::kSize];
  back.Encode(again);
  EXPECT_EQ(Bytes(again, again + sizeof again), golden);
}

TEST(NoisePrintEntry, TextsAreCutToTheirFieldsAtACharacterBoundary) {
  // A 32-byte field keeps at most 31 bytes and never splits a UTF-8 sequence. Bytes that do not
  // form UTF-8 are cut at the byte, and the text stops at an embedded zero byte.
  const std::string e9 = "\xC3\xA9";  // U+00E9 in UTF-8
  struct Case {
    const char* name;
    std::string text;
    std::size_t field;
    std::string cut;
  } cases[] = {
      {"short", "Hiss", 32, "Hiss"},
      {"31 characters fit", std::string(31, 'x'), 32, std::string(31, 'x')},
      {"32 do not", std::string(40, 'x'), 32, std::string(31, 'x')},
      {"a UTF-8 character across the end", std::string(30, 'x') + e9 + "yy", 32, std::string(30, 'x')},
      {"a UTF-8 character just fitting", std::string(29, 'x') + e9 + "yy", 32, std::string(29, 'x') + e9},
      {"8-bit text cut at its byte", std::string(30, 'x') + "\xE9\xE9\xE9", 32,
       std::string(30, 'x') + "\xE9"},
      {"ends at a zero byte", std::string("ab\0cd", 5), 32, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(CutText(c.text, c.field), c.cut) << c.name;
}

class NoisePrintLibraryTest : public ::testing::Test {
 protected:
  // The current noiseprint and its entry start as an anonymous stereo 16-bit 44100 Hz print with a
  // sample, and 0.nps holds 22050 stereo frames as that sample. Tests that need another start
  // reset state themselves.
  void SetUp() override {
    state.current = WhiteNoisePrint(400.0f, false);
    state.current.sourcePath = dir.File("source.wav");
    state.entry.name = "Anonymous";
    state.entry.sampleRate = 44100;
    state.entry.bitsPerSample = 16;
    state.entry.channels = 2;
    state.entry.hasSample = 1;
    WriteSound(dir.File("0.nps"),
               Interleave({signals::Noise(22050, 9, 100), signals::Noise(22050, 10, 100)}));
  }

  // Returns the texts recorded since the last call and clears the recorder, so each expectation
  // sees only the messages of the steps just before it.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& m : rec.Messages()) out.push_back(m.text);
    rec.Clear();
    return out;
  }

  TempDir dir;
  RecordingUserServices rec;
  NoisePrintState state;
};

TEST_F(NoisePrintLibraryTest, ANewLibraryIsEmptyAndSavesAsSixBytes) {
  // A missing library file loads as empty, with no message and next sample number 1. Save then
  // writes the file into the settings subfolder as count 0 and next 1, both little-endian.
  CNoisePrintLibrary library(state, dir.Path() + "/settings");
  EXPECT_TRUE(library.Load());
  EXPECT_EQ(library.GetCount(), 0);
  EXPECT_EQ(state.nextSampleNumber, 1);
  ASSERT_TRUE(library.Save());
  EXPECT_EQ(ReadFileBytes(dir.Path() + "/settings/sonrest.npl"), (Bytes{0, 0, 1, 0, 0, 0}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(NoisePrintLibraryTest, SavesAndLoadsItsEntriesByteForByte) {
  // Hiss has sample 3 and Hum none; the stored next number 5 is above 3, so Load keeps 5.
  const Bytes file =
      LibraryBytes({EntryBytes(SampleEntry("Hiss", 3)), EntryBytes(SampleEntry("Hum", 0))}, 2, 5);
  WriteFileBytes(dir.File("sonrest.npl"), file);
  CNoisePrintLibrary library(state, dir.Path());
  ASSERT_TRUE(library.Load());
  ASSERT_EQ(library.GetCount(), 2);
  EXPECT_EQ(library.GetEntry(1).name, "Hum");
  EXPECT_EQ(library.GetEntry(0).sampleNumber, 3);
  EXPECT_EQ(state.nextSampleNumber, 5);
  // Emptying the file before Save shows that the written bytes come from the loaded entries, not
  // from a copy left on disk.
  WriteFileBytes(dir.File("sonrest.npl"), {});
  ASSERT_TRUE(library.Save());
  EXPECT_EQ(ReadFileBytes(dir.File("sonrest.npl")), file);
  EXPECT_TRUE(Messages().empty());
}

// Damaged files: the complete entries (at most 30) are read, the user is warned, and the
// file is not written over until the library is changed.
TEST_F(NoisePrintLibraryTest, DamagedFilesLoadWhatTheyHoldAndStayUntilChanged) {
  // In the cases below, 31 entries keep only the first 30. A count of 3 with two entries and no
  // next number loads 2 and takes next as the highest sample, 9, plus 1. An extra byte loads the
  // one entry, a single byte loads nothing, and count 65535 loads the one entry present.
  const Bytes one = EntryBytes(SampleEntry("A", 0));
  std::vector<Bytes> many;
  for (int i = 0; i < 31; ++i) many.push_back(EntryBytes(SampleEntry("N" + std::to_string(i), i + 1)));
  Bytes truncated = LibraryBytes({one, EntryBytes(SampleEntry("B", 9))}, 3, 1);
  // Dropping the last four bytes removes the next sample number, which leaves count 3 over two
  // entries.
  truncated.resize(truncated.size() - 4);
  Bytes trailing = LibraryBytes({one}, 1, 4);
  trailing.push_back(0);
  struct Case {
    const char* name;
    Bytes bytes;
    int loaded;
    std::int32_t next;
  } cases[] = {{"31 entries", LibraryBytes(many, 31, 40), 30, 40},
               {"count beyond the entries, no number", truncated, 2, 10},
               {"a byte too many", trailing, 1, 4},
               {"one byte", Bytes{7}, 0, 1},
               {"count 65535", LibraryBytes({one}, 65535, 1), 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("sonrest.npl"), c.bytes);
    // Reset so that each case's expected next number comes only from its own file.
    state.nextSampleNumber = 1;
    CNoisePrintLibrary library(state, dir.Path());
    EXPECT_FALSE(library.Load());
    EXPECT_EQ(library.GetCount(), c.loaded);
    EXPECT_EQ(state.nextSampleNumber, c.next);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("is damaged"), std::string::npos);
    // Save on an unchanged damaged library succeeds but leaves the file exactly as it was found.
    EXPECT_TRUE(library.Save());
    EXPECT_EQ(ReadFileBytes(dir.File("sonrest.npl")), c.bytes);
  }
  // Changed, the library is written whole with what it holds.
  WriteFileBytes(dir.File("sonrest.npl"), LibraryBytes(many, 31, 40));
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();
  // Any change lifts that protection. After one of the 30 loaded entries is removed, the file is 2
  // + 29 * 1498 + 4 bytes, and the 31st entry is gone for good.
  library.Remove(29);
  ASSERT_TRUE(library.Save());
  EXPECT_EQ(FileSize(dir.File("sonrest.npl")), 2 + 29 * 1498 + 4);
}

// An entry that DeNoise could not use is left out at load with its reason, and the library
// counts as damaged, so that Close does not write the file again without it.
TEST_F(NoisePrintLibraryTest, UnusableEntriesAreLeftOutWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void(CNoisePrintEntry&)> damage;
    const char* reason;
  };
  // Each case damages the middle entry of three, and the message names it by its 1-based position,
  // noiseprint 2.
  const Case cases[] = {
      {"a model that is not a number", [](CNoisePrintEntry& e) { e.left[2].a[5] = std::nanf(""); },
       "an unusable noise model"},
      {"an infinite error power", [](CNoisePrintEntry& e) { e.right[4].errorPower = INFINITY; },
       "an unusable noise model"},
      {"a model not estimated", [](CNoisePrintEntry& e) { e.right[0].valid = 0; }, "an unusable noise model"},
      {"a negative error power", [](CNoisePrintEntry& e) { e.left[0].errorPower = -1.0f; }, "an unusable noise model"},
      {"rate 0", [](CNoisePrintEntry& e) { e.sampleRate = 0; }, "an impossible format (0 Hz, 16 bits, 2 channels)"},
      {"12 bits", [](CNoisePrintEntry& e) { e.bitsPerSample = 12; }, "an impossible format (44100 Hz, 12 bits, 2 channels)"},
      {"3 channels", [](CNoisePrintEntry& e) { e.channels = 3; }, "an impossible format (44100 Hz, 16 bits, 3 channels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNoisePrintEntry bad = SampleEntry("Bad", 12);
    c.damage(bad);
    const Bytes file =
        LibraryBytes({EntryBytes(SampleEntry("Hiss", 3)), EntryBytes(bad), EntryBytes(SampleEntry("Hum", 0))}, 3, 5);
    WriteFileBytes(dir.File("sonrest.npl"), file);
    CNoisePrintLibrary library(state, dir.Path());
    EXPECT_FALSE(library.Load());
    EXPECT_TRUE(library.IsDamaged());
    ASSERT_EQ(library.GetCount(), 2);
    EXPECT_EQ(library.GetEntry(0).name, "Hiss");
    EXPECT_EQ(library.GetEntry(1).name, "Hum");
    // 13 is the left-out entry's 12 plus one, which is above the file's stored 5.
    EXPECT_EQ(state.nextSampleNumber, 13);  // the left-out entry's sample file keeps its number
    EXPECT_EQ(Messages(), std::vector<std::string>{"The noiseprint library " + dir.File("sonrest.npl") +
                                                   " is damaged (noiseprint 2 has " + c.reason +
                                                   "): only 2 of its noiseprints could be read. The file is "
                                                   "kept as it is until you add, rename or remove a noiseprint."});
    // Save keeps the file byte for byte, the bad entry included.
    ASSERT_TRUE(library.Save());
    EXPECT_EQ(ReadFileBytes(dir.File("sonrest.npl")), file);
  }
}

// The reason of a damaged size says what the count needs.
TEST_F(NoisePrintLibraryTest, ADamagedSizeIsNamedInTheMessage) {
  // One entry needs 2 + 1498 + 4 = 1504 bytes; the extra zero byte makes 1505, and the message
  // names both numbers.
  Bytes file = LibraryBytes({EntryBytes(SampleEntry("A", 0))}, 1, 4);
  file.push_back(0);
  WriteFileBytes(dir.File("sonrest.npl"), file);
  CNoisePrintLibrary library(state, dir.Path());
  EXPECT_FALSE(library.Load());
  EXPECT_EQ(Messages(), std::vector<std::string>{"The noiseprint library " + dir.File("sonrest.npl") +
                                                 " is damaged (1505 bytes where its count of 1 needs 1504): only 1 "
                                                 "of its noiseprints could be read. The file is kept as it is "
                                                 "until you add, rename or remove a noiseprint."});
}

// Sample numbers name files beside the library: 0 is the current sample's own file and two
// entries never share one, so such numbers leave their entry without a sample.
TEST_F(NoisePrintLibraryTest, SampleNumbersThatCannotNameTheirOwnFileAreDropped) {
  // hasSample is set by hand because SampleEntry clears it for 0 and -4. Load clears it again for
  // those two, and for Again, whose 7 is already taken by Seven. The next number becomes 8 from
  // Seven's 7, though the file stores 2.
  CNoisePrintEntry zero = SampleEntry("Zero", 0);
  zero.hasSample = 1;
  CNoisePrintEntry negative = SampleEntry("Negative", -4);
  negative.hasSample = 1;
  WriteFileBytes(dir.File("sonrest.npl"),
                 LibraryBytes({EntryBytes(zero), EntryBytes(negative), EntryBytes(SampleEntry("Seven", 7)),
                               EntryBytes(SampleEntry("Again", 7))},
                              4, 2));
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();
  EXPECT_EQ(library.GetEntry(0).hasSample, 0);
  EXPECT_EQ(library.GetEntry(1).hasSample, 0);
  EXPECT_EQ(library.GetEntry(2).hasSample, 1);
  EXPECT_EQ(library.GetEntry(3).hasSample, 0);
  EXPECT_EQ(state.nextSampleNumber, 8);
  // Removing the two entries left without samples must queue no file deletion.
  library.Remove(0);
  library.Remove(0);
  EXPECT_TRUE(library.PendingSampleDeletions().empty());
}

TEST_F(NoisePrintLibraryTest, AddStoresTheCurrentNoisePrintWithItsSample) {
  // Add copies 0.nps to the file of the next number and selects the new entry under its name. The
  // current entry keeps sample number 0.
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();
  ASSERT_TRUE(library.CanAdd());
  ASSERT_TRUE(library.Add("Hiss"));
  ASSERT_EQ(library.GetCount(), 1);
  const CNoisePrintEntry& e = library.GetEntry(0);
  EXPECT_EQ(e.name, "Hiss");
  EXPECT_EQ(e.sampleNumber, 1);
  EXPECT_EQ(ReadFileBytes(dir.File("1.nps")), ReadFileBytes(dir.File("0.nps")));
  EXPECT_EQ(state.nextSampleNumber, 2);
  EXPECT_EQ(state.selectedIndex, 0);
  EXPECT_EQ(state.frameName, "Hiss");
  EXPECT_EQ(state.entry.sampleNumber, 0);
  EXPECT_TRUE(library.HasAuditionSample());

  // Names are compared ignoring case, both against stored names and against the reserved names
  // Anonymous and none.
  struct Case {
    const char* name;
    std::string message;
  } refused[] = {{"hISS", "The NoisePrint with this name already exists."},
                 {"ANONYMOUS", "Invalid name."},
                 {"None", "Invalid name."}};
  for (const Case& c : refused) {
    EXPECT_FALSE(library.Add(c.name)) << c.name;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.name;
  }
  EXPECT_EQ(library.GetCount(), 1);

  // Without a sample no file is made and the number stays.
  state.entry.hasSample = 0;
  // A 40-character name is stored cut to 31 bytes. A 35-character name of the same letter cuts to
  // the same name and is therefore refused.
  ASSERT_TRUE(library.Add(std::string(40, 'L')));
  EXPECT_EQ(library.GetEntry(1).name, std::string(31, 'L'));
  EXPECT_EQ(library.GetEntry(1).hasSample, 0);
  EXPECT_EQ(state.nextSampleNumber, 2);
  EXPECT_FALSE(library.Add(std::string(35, 'L')));  // the same name once cut

  // A library saved after these Adds must pass every check in Load, so Load returns true.
  ASSERT_TRUE(library.Save());
  CNoisePrintLibrary again(state, dir.Path());
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetCount(), 2);
}

// Whatever stands under the next sample number (the user's file, a link to a file or to
// nothing, a folder) is passed over and left as it was, both by Add and when the unsaved
// entry is dropped again.
TEST_F(NoisePrintLibraryTest, AddPassesOverAnythingUnderTheNextSampleNumber) {
  // Whatever kind of object is planted as 1.nps, Add skips to 2, and DropChanges deletes only the
  // 2.nps it made itself.
  for (const testing_support::Planted kind : testing_support::kEveryPlantedOrFolder) {
    SCOPED_TRACE(testing_support::PlantedText(kind));
    const testing_support::PlantedFiles planted(kind, dir.Path(), {"1.nps"});
    state.nextSampleNumber = 1;
    CNoisePrintLibrary library(state, dir.Path());
    library.Load();
    ASSERT_TRUE(library.Add("Hiss"));
    EXPECT_EQ(library.GetEntry(0).sampleNumber, 2);
    EXPECT_EQ(ReadFileBytes(dir.File("2.nps")), ReadFileBytes(dir.File("0.nps")));
    EXPECT_EQ(state.nextSampleNumber, 3);
    planted.ExpectUntouched();
    library.DropChanges();
    EXPECT_FALSE(std::filesystem::exists(dir.File("2.nps")));
    planted.ExpectUntouched();
    EXPECT_EQ(Messages(), std::vector<std::string>{});
  }
}

// The format of a stored noiseprint is the current entry's, which came from the soundfile
// when the noiseprint was taken; its source may have moved since.
TEST_F(NoisePrintLibraryTest, AddTakesTheFormatFromTheCurrentEntry) {
  // The source path and format are set to values that no file has, so the entry can only have
  // copied them from state.
  state.current.sourcePath = dir.File("moved away.wav");
  state.entry.sampleRate = 22050;
  state.entry.bitsPerSample = 8;
  state.entry.channels = 1;
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();
  ASSERT_TRUE(library.Add("Old tape"));
  EXPECT_EQ(library.GetEntry(0).sampleRate, 22050);
  EXPECT_EQ(library.GetEntry(0).bitsPerSample, 8);
  EXPECT_EQ(library.GetEntry(0).channels, 1);
  EXPECT_EQ(library.GetEntry(0).path, dir.File("moved away.wav"));
}

TEST_F(NoisePrintLibraryTest, ThirtyEntriesAreTheMost) {
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();
  state.entry.hasSample = 0;
  // hasSample 0 keeps the loop from making 30 sample files. After 30 entries CanAdd is false with
  // "Too many noiseprints.", and removing one entry makes room again.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(library.Add("N" + std::to_string(i)));
  EXPECT_FALSE(library.CanAdd());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Too many noiseprints."});
  EXPECT_FALSE(library.Add("One more"));
  library.Remove(3);
  EXPECT_TRUE(library.CanAdd());
  EXPECT_TRUE(library.Add("One more"));
}

TEST_F(NoisePrintLibraryTest, RenameKeepsTheNoisePrintAndShowsItAsAnonymous) {
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();
  library.Add("Hiss");
  library.Add("Hum");
  EXPECT_FALSE(library.Rename(1, "HUM"));  // its own name counts as stored
  EXPECT_EQ(Messages(), std::vector<std::string>{"The NoisePrint with this name already exists."});
  // A rename shows the selected print as Anonymous while keeping it selected at index 1, and
  // FindByName ignores case.
  ASSERT_TRUE(library.Rename(1, "Buzz"));
  EXPECT_EQ(library.GetEntry(1).name, "Buzz");
  EXPECT_EQ(state.frameName, "Anonymous");
  EXPECT_EQ(state.selectedIndex, 1);
  EXPECT_EQ(library.FindByName("buzz"), 1);
}

// Removing an entry deletes its sample file only when the library is saved: closing with
// Escape (the library dropped unsaved) leaves both the file and the library as they were.
TEST_F(NoisePrintLibraryTest, RemovedSamplesGoOnlyWithTheSave) {
  {
    // The first scope saves two entries whose samples are 1.nps and 2.nps.
    CNoisePrintLibrary library(state, dir.Path());
    library.Load();
    library.Add("Hiss");
    library.Add("Hum");
    ASSERT_TRUE(library.Save());
  }
  const Bytes saved = ReadFileBytes(dir.File("sonrest.npl"));
  ASSERT_GE(FileSize(dir.File("2.nps")), 0);
  {
    // The second scope removes an entry without saving, so leaving the scope must neither write
    // the library nor delete 2.nps.
    CNoisePrintLibrary library(state, dir.Path());
    library.Load();
    library.Remove(1);  // the last: nothing is selected afterwards
    EXPECT_EQ(state.frameName, "Anonymous");
    EXPECT_EQ(state.selectedIndex, -1);
    EXPECT_GE(FileSize(dir.File("2.nps")), 0);
  }
  EXPECT_EQ(ReadFileBytes(dir.File("sonrest.npl")), saved);
  EXPECT_GE(FileSize(dir.File("2.nps")), 0);
  {
    // The third scope removes both entries and saves. Only then are 1.nps and 2.nps deleted, and
    // the file shrinks to the 6-byte empty form.
    CNoisePrintLibrary library(state, dir.Path());
    library.Load();
    library.SelectEntry(1);
    library.Remove(0);  // its successor becomes current
    EXPECT_EQ(state.frameName, "Hum");
    EXPECT_EQ(state.selectedIndex, 0);
    library.Remove(0);  // the only one: the noiseprint is dropped
    EXPECT_EQ(state.current.present, 0);
    EXPECT_EQ(state.selectedIndex, -1);
    EXPECT_EQ(state.frameName, "none");
    EXPECT_FALSE(library.HasAuditionSample());
    ASSERT_TRUE(library.Save());
  }
  EXPECT_EQ(FileSize(dir.File("1.nps")), -1);
  EXPECT_EQ(FileSize(dir.File("2.nps")), -1);
  EXPECT_EQ(FileSize(dir.File("sonrest.npl")), 6);
}

// Remove makes the removed entry's successor current; without one (the last entry removed)
// no entry is selected and the noiseprint it left stays current as "Anonymous"; an emptied
// library drops the noiseprint.
TEST_F(NoisePrintLibraryTest, RemoveSelectsTheSuccessorOrNothing) {
  // selected is chosen before the removal. selectedAfter -1 means nothing is selected, and CanAdd
  // follows whether a noiseprint stays present.
  struct Case {
    const char* name;
    std::vector<std::string> names;
    int selected, removed;
    int count, selectedAfter, present;
    std::string frameName;
  } cases[] = {{"the first of three", {"A", "B", "C"}, 0, 0, 2, 0, 1, "B"},
               {"the middle one", {"A", "B", "C"}, 1, 1, 2, 1, 1, "C"},
               {"the last of three", {"A", "B", "C"}, 2, 2, 2, -1, 1, "Anonymous"},
               {"the last of two", {"A", "B"}, 1, 1, 1, -1, 1, "Anonymous"},
               {"the only one", {"A"}, 0, 0, 0, -1, 0, "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh state, and since no Load is called the library begins with no
    // entries.
    state = NoisePrintState();
    state.current = WhiteNoisePrint(400.0f, false);
    state.current.sourcePath = dir.File("source.wav");
    state.entry.channels = 2;
    CNoisePrintLibrary library(state, dir.Path());
    for (const std::string& name : c.names) ASSERT_TRUE(library.Add(name));
    library.SelectEntry(c.selected);
    library.Remove(c.removed);
    EXPECT_EQ(library.GetCount(), c.count);
    EXPECT_EQ(state.selectedIndex, c.selectedAfter);
    EXPECT_EQ(state.current.present, c.present);
    EXPECT_EQ(state.frameName, c.frameName);
    if (c.selectedAfter >= 0) {
      EXPECT_EQ(library.GetEntry(c.selectedAfter).name, c.frameName);
    }
    EXPECT_EQ(library.CanAdd(), c.present != 0);
  }
  EXPECT_TRUE(Messages().empty());
}

// Choosing an entry makes it the current noiseprint with its sample as sample file 0.
TEST_F(NoisePrintLibraryTest, SelectingAnEntryMakesItCurrent) {
  const CNoisePrintEntry stored = SampleEntry("Tape", 4);
  WriteFileBytes(dir.File("sonrest.npl"), LibraryBytes({EntryBytes(stored)}, 1, 5));
  // 4.nps holds a constant sound, unlike the noise in the fixture's 0.nps, so the later comparison
  // shows that 0.nps was overwritten with it.
  WriteSound(dir.File("4.nps"), Interleave({std::vector<double>(100, 5.0)}));
  state.current = CNoisePrint();
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();
  // Selecting -1 shows none.
  library.SelectEntry(-1);
  EXPECT_EQ(state.frameName, "none");
  library.SelectEntry(0);
  EXPECT_EQ(state.current.present, 1);
  EXPECT_EQ(state.current.sourcePath, stored.path);
  EXPECT_EQ(state.current.right[0].errorPower, 200.0f);
  EXPECT_EQ(state.entry.name, "Tape");
  EXPECT_EQ(state.entry.sampleNumber, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("0.nps")), ReadFileBytes(dir.File("4.nps")));
  EXPECT_TRUE(library.HasAuditionSample());
  // A sample file that has gone leaves the noiseprint without one.
  std::remove(dir.File("4.nps").c_str());
  library.SelectEntry(0);
  EXPECT_FALSE(library.HasAuditionSample());
  EXPECT_TRUE(Messages().empty());
}

// A sample copy the disk cannot take in full (a file-size limit stands in for a full disk)
// is said once, naming the noiseprint, the sample file and the cause; the noiseprint is
// chosen or stored without a sample, and no part of the copy is left.
TEST_F(NoisePrintLibraryTest, ASampleCopyTheDiskCannotTakeIsSaidOnceWithItsCause) {
  // The expected texts are built from string table entries. The text for Add names 1.nps, the one
  // for SelectEntry names 0.nps, and both carry the same cause.
  const std::string cause = plat::LoadString(5872);
  {
    CNoisePrintLibrary library(state, dir.Path());
    library.Load();
    state.nextSampleNumber = 1;
    {
      // The limit holds only inside this scope. The failed copy leaves no 1.nps, and number 1 is
      // not used up.
      testing_support::FileSizeLimit limit(60000);
      ASSERT_TRUE(library.Add("Hiss"));
    }
    EXPECT_EQ(Messages(),
              std::vector<std::string>{plat::FormatText(plat::LoadString(5886).c_str(), "Hiss",
                                                        dir.File("1.nps").c_str(), cause.c_str())});
    EXPECT_EQ(library.GetEntry(0).hasSample, 0);
    EXPECT_FALSE(library.HasAuditionSample());
    EXPECT_FALSE(std::filesystem::exists(dir.File("1.nps")));
    EXPECT_EQ(state.nextSampleNumber, 1);
  }
  const CNoisePrintEntry stored = SampleEntry("Tape", 4);
  WriteFileBytes(dir.File("sonrest.npl"), LibraryBytes({EntryBytes(stored)}, 1, 5));
  std::filesystem::copy_file(dir.File("0.nps"), dir.File("4.nps"));
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();
  {
    testing_support::FileSizeLimit limit(60000);
    // Here the copy to 0.nps is the one that fails, so the entry is chosen without an audition
    // sample.
    library.SelectEntry(0);
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{plat::FormatText(plat::LoadString(5885).c_str(), "Tape",
                                                                  dir.File("0.nps").c_str(), cause.c_str())});
  EXPECT_EQ(state.entry.name, "Tape");
  EXPECT_FALSE(library.HasAuditionSample());
}

TEST_F(NoisePrintLibraryTest, TakeMakesAnAnonymousNoisePrintWithASample) {
  // Take accepts the ends of the block in either order: 30000 and 2000 give first 2000 and last
  // 30000.
  const int n = 44100;
  const std::string stereo = dir.File("stereo.wav");
  WriteSound(stereo, Interleave({signals::Noise(n, 1, 500), signals::Noise(n, 2, 200)}));
  FileWindow window(stereo);
  state = NoisePrintState();
  CNoisePrintLibrary library(state, dir.Path());
  library.Load();

  ASSERT_TRUE(library.Take(&window, 30000, 2000, {}));
  EXPECT_EQ(state.current.present, 1);
  EXPECT_TRUE(state.current.AllModelsUsable());
  EXPECT_EQ(state.current.first, 2000);
  EXPECT_EQ(state.current.last, 30000);
  EXPECT_GT(state.current.left[2].errorPower, 3 * state.current.right[2].errorPower);
  EXPECT_EQ(state.entry.name, "Anonymous");
  EXPECT_EQ(state.frameName, "Anonymous");
  EXPECT_EQ(state.selectedIndex, -1);
  EXPECT_EQ(state.entry.sampleRate, 44100);
  EXPECT_EQ(state.entry.channels, 2);
  EXPECT_TRUE(library.HasAuditionSample());
  // The sample is 22050 frames of the block, starting at its frame 2000.
  EXPECT_EQ(ReadSound(dir.File("0.nps")).Frames(), 22050);
  EXPECT_EQ(ReadSound(dir.File("0.nps")).At(0, 1), ReadSound(stereo).At(2000, 1));

  // Long enough for a noiseprint, too short for a sample.
  ASSERT_TRUE(library.Take(&window, 1000, 6000, {}));
  EXPECT_FALSE(library.HasAuditionSample());

  // A mono file's right models are its left ones.
  const std::string mono = dir.File("mono.wav");
  WriteSound(mono, Interleave({signals::Noise(n, 3, 500)}));
  FileWindow monoWindow(mono);
  ASSERT_TRUE(library.Take(&monoWindow, 0, 10000, {}));
  EXPECT_EQ(state.current.mono, 1);
  EXPECT_EQ(state.current.right[4].a, state.current.left[4].a);
  EXPECT_TRUE(Messages().empty());

  // Silence gives no usable model: the noiseprint is dropped.
  const std::string quiet = dir.File("quiet.wav");
  WriteSound(quiet, Interleave({std::vector<double>(n, 0.0)}));
  FileWindow quietWindow(quiet);
  EXPECT_FALSE(library.Take(&quietWindow, 0, 10000, {}));
  EXPECT_EQ(state.current.present, 0);
  EXPECT_EQ(state.frameName, "none");
  EXPECT_EQ(state.entry.name, "none");
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("The block you selected is not appropriate", 0), 0u);
  EXPECT_FALSE(library.CanAdd());

  // A block of a single sample is refused as not marked.
  EXPECT_FALSE(library.Take(&window, 500, 500, {}));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Mark the block before processing !"});
}

TEST_F(NoisePrintLibraryTest, FactsAndCompatibilityFollowTheCurrentEntry) {
  NoisePrintState none;
  // With no print present, GetNoisePrintInfo shows none and leaves every text empty.
  const NoisePrintFacts blank = GetNoisePrintInfo(none);
  EXPECT_TRUE(blank.showNone);
  EXPECT_TRUE(blank.name.empty() && blank.rate.empty() && blank.bits.empty() && blank.channels.empty());

  NoisePrintFacts facts = GetNoisePrintInfo(state);
  EXPECT_FALSE(facts.showNone);
  EXPECT_EQ(facts.name, "Anonymous");
  EXPECT_EQ(facts.rate, "44100 Hz");
  EXPECT_EQ(facts.bits, "16 bits/sample");
  EXPECT_EQ(facts.channels, "stereo");
  state.entry.channels = 1;
  EXPECT_EQ(GetNoisePrintInfo(state).channels, "mono");

  struct Case {
    int bits;
    std::uint32_t rate;
    bool compatible;
  } cases[] = {{16, 44100, true}, {16, 48000, false}, {8, 44100, false}};
  // A file is compatible only when its rate and bits match the entry. An empty window, or no
  // window at all, is never compatible.
  for (const Case& c : cases) {
    const std::string path = dir.File("format.wav");
    WriteSound(path, Interleave({std::vector<double>(10, 0.0)}, c.bits, c.rate));
    FileWindow window(path);
    EXPECT_EQ(IsNoisePrintCompatible(state, &window), c.compatible) << c.bits << " " << c.rate;
  }
  EmptyWindow empty;
  EXPECT_FALSE(IsNoisePrintCompatible(state, &empty));
  EXPECT_FALSE(IsNoisePrintCompatible(state, nullptr));
}

TEST_F(NoisePrintLibraryTest, SampleFileZeroIsMadeWhenMissingAndDeletedAtTheEnd) {
  const std::string folder = dir.Path() + "/fresh";
  // The missing folder and its 0.nps are made, 0.nps as a 44-byte file. An existing 0.nps with 100
  // frames is kept as it is.
  ASSERT_TRUE(EnsureNoisePrintSampleFile(folder));
  EXPECT_EQ(FileSize(folder + "/0.nps"), 44);
  WriteSound(folder + "/0.nps", Interleave({std::vector<double>(100, 1.0)}));
  ASSERT_TRUE(EnsureNoisePrintSampleFile(folder));
  EXPECT_EQ(ReadSound(folder + "/0.nps").Frames(), 100);
  // DeleteNoisePrintSampleFile removes 0.nps, and FileSize then reports -1.
  DeleteNoisePrintSampleFile(folder);
  EXPECT_EQ(FileSize(folder + "/0.nps"), -1);
}

}  // namespace
