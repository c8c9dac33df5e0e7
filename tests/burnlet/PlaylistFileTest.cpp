// The playlist file byte for byte: the documented example, an empty list, the class
// reference of later entries, the string-length escapes, entries without a gap; round trips
// of generated playlists; and the refusals of damaged or foreign files (nothing changes, one
// message).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "burnlet/BurnletDoc.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "tests/burnlet/BurnletTestFiles.h"

namespace {

using testing_support::Bytes;
using testing_support::FieldBytes;
using testing_support::TempDir;

// Encodes a string the way the expected bytes need it: a length, then the characters with no
// terminator. Below 255 the length is one byte. From 255 to 0xFFFD it is 0xFF and a 16-bit
// little-endian length, so 300 gives FF 2C 01.
Bytes Str(const std::string& s) {
  Bytes b;
  if (s.size() < 255) {
    b.push_back(static_cast<std::uint8_t>(s.size()));
  } else if (s.size() < 0xFFFE) {
    b = {0xFF, static_cast<std::uint8_t>(s.size() & 0xFF), static_cast<std::uint8_t>(s.size() >> 8)};
  } else {
    // From 0xFFFE up, FF FF FF marks a 32-bit little-endian length, so 0xFFFE becomes FF FF FF FE
    // FF 00 00.
    b = {0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(s.size() >> (8 * i)));
  }
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// Builds the bytes before the first entry: the tag FF FF, the 16-bit schema number 4, the 16-bit
// name length 13 and the 13 characters, 19 bytes in all.
Bytes ClassHeader() {
  Bytes b = {0xFF, 0xFF, 0x04, 0x00, 0x0D, 0x00};
  for (char c : std::string("CWaveFileInfo")) b.push_back(static_cast<std::uint8_t>(c));
  return b;
}

// Builds one entry's fields after its tag. Path and title are encoded as Str encodes them.
// Seconds, bytes and the flag are 32-bit integers. The gap is appended verbatim, so a case can
// pass an empty Bytes as a file with a flag of 0 or below does.
Bytes Fields(const std::string& path, const std::string& title, int seconds, int bytes, int gapFlag,
             const Bytes& gap) {
  FieldBytes f;
  f.Raw(Str(path)).Raw(Str(title)).I32(seconds).I32(bytes).I32(gapFlag).Raw(gap);
  return f.bytes();
}

// These are the little-endian bytes of the double 2.0, the gap an entry holds when nothing sets
// it.
const Bytes kGap2 = {0, 0, 0, 0, 0, 0, 0, 0x40};

class PlaylistFileTest : public testing::Test {
 protected:
  burnlet_test::BurnletMode mode;
  Bytes Save(const CBurnletDoc& doc) { return doc.Serialize(); }
  // Records every message the document reports; the tests read them with Messages() and reset them
  // with Clear() between cases.
  plat::RecordingUserServices ui;
};

TEST_F(PlaylistFileTest, TheDocumentedExampleIs73Bytes) {
  CBurnletDoc doc;
  doc.SetDirectory("c:c:\\music");
  // Only path, title, 3 and 529244 are given, yet the expected bytes carry flag 1 and gap 2.0:
  // those are what a new entry holds.
  doc.AppendEntry(CWaveFileInfo("c:\\music\\a.wav", "a.wav", 3, 529244));
  Bytes expected = Str("c:c:\\music");
  expected.insert(expected.end(), {0x01, 0x00});
  const Bytes head = ClassHeader();
  expected.insert(expected.end(), head.begin(), head.end());
  const Bytes fields = Fields("c:\\music\\a.wav", "a.wav", 3, 529244, 1, kGap2);
  expected.insert(expected.end(), fields.begin(), fields.end());
  // The 73 bytes are 11 for the 10-character directory, 2 for the count and 19 for the class
  // header. The entry adds 41: 15 for the path, 6 for the title, 12 for three integers and 8 for
  // the gap.
  ASSERT_EQ(expected.size(), 73u);
  EXPECT_EQ(Save(doc), expected);
  // The field bytes as the file layout spells them.
  const Bytes tail(expected.end() - 20, expected.end());
  // 529244 is 0x0008135C, so it reads 5C 13 08 00; the flag 1 follows, then 2.0 with its only
  // nonzero byte last.
  EXPECT_EQ(tail, (Bytes{3, 0, 0, 0, 0x5C, 0x13, 0x08, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}));
}

TEST_F(PlaylistFileTest, AnEmptyListIsTheDirectoryAndACountOfZero) {
  CBurnletDoc doc;
  doc.SetDirectory("/home/user/music");
  Bytes expected = Str("/home/user/music");
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(Save(doc), expected);
}

TEST_F(PlaylistFileTest, LaterEntriesReferToTheClassBy8001) {
  CBurnletDoc doc;
  doc.SetDirectory("d");
  doc.AppendEntry(CWaveFileInfo("/a.wav", "a.wav", 1, 100));
  CWaveFileInfo second("/b.wav", "b.wav", 2, 200);
  second.gap = 0.5;
  doc.AppendEntry(second);
  Bytes expected = Str("d");
  expected.insert(expected.end(), {2, 0});
  // The second entry opens with 01 80, the 16-bit tag 0x8001, instead of a second class header;
  // its gap 0.5 is 0x3FE0000000000000.
  for (const Bytes& part : {ClassHeader(), Fields("/a.wav", "a.wav", 1, 100, 1, kGap2), Bytes{0x01, 0x80},
                            Fields("/b.wav", "b.wav", 2, 200, 1, Bytes{0, 0, 0, 0, 0, 0, 0xE0, 0x3F})})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(Save(doc), expected);
}

// Each case sits on one side of a length escape. With an empty list the file is the prefix, the
// characters and two count bytes, and reading it back checks that the reader takes the same
// escapes.
TEST_F(PlaylistFileTest, StringLengthsUseTheirEscapes) {
  struct Case {
    std::size_t length;
    Bytes prefix;
  };
  for (const Case& c : {Case{254, {0xFE}}, Case{255, {0xFF, 0xFF, 0x00}}, Case{0xFFFD, {0xFF, 0xFD, 0xFF}},
                        Case{0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}}}) {
    CBurnletDoc doc;
    doc.SetDirectory(std::string(c.length, 'x'));
    const Bytes bytes = Save(doc);
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length + 2) << c.length;
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix)
        << c.length;
    CBurnletDoc back;
    ASSERT_TRUE(back.Deserialize(bytes.data(), bytes.size(), "p.bpl"));
    EXPECT_EQ(back.GetDirectory().size(), c.length);
  }
}

TEST_F(PlaylistFileTest, GeneratedPlaylistsReadBackAsWritten) {
  TempDir dir;
  // The seed is fixed, so every run draws the same five playlists of 0 to 39 entries.
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    CBurnletDoc doc;
    doc.SetDirectory(dir.Path());
    const int n = static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i) {
      const std::string path = burnlet_test::WriteWav(dir, "f" + std::to_string(round) + "_" + std::to_string(i) + ".wav",
                                                      1 + i % 2, i % 3 ? 16 : 8, 8000, 8000 * (1 + i % 4));
      // Titles reach 299 characters, so some cross into the 16-bit length form.
      doc.AddFile(path, std::string(static_cast<std::size_t>(random() % 300), static_cast<char>('a' + i % 26)));
      // Gaps run from 0.0 to 30.0 in tenths.
      doc.GetEntry(doc.GetCount() - 1).gap = (random() % 301) / 10.0;
    }
    const Bytes bytes = Save(doc);
    CBurnletDoc back;
    ASSERT_TRUE(back.Deserialize(bytes.data(), bytes.size(), "p.bpl"));
    ASSERT_EQ(back.GetCount(), n);
    // Comparing a second save with the first covers every field at once.
    EXPECT_EQ(back.Serialize(), bytes);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(PlaylistFileTest, AnEntryWithGapFlagZeroHasNoGapBytesAndKeepsTheDefault) {
  TempDir dir;
  const std::string a = burnlet_test::WriteWav(dir, "a.wav", 1, 16, 8000, 8000);
  const std::string b = burnlet_test::WriteWav(dir, "b.wav", 1, 16, 8000, 8000);
  Bytes file = Str("d");
  file.insert(file.end(), {2, 0});
  // Entry a has flag 0 and no gap bytes. The reader must go from its flag straight to the 01 80 of
  // entry b, or everything after it is misread.
  for (const Bytes& part : {ClassHeader(), Fields(a, "a", 1, 0, 0, {}), Bytes{0x01, 0x80},
                            Fields(b, "b", 1, 0, 1, Bytes{0, 0, 0, 0, 0, 0, 0x14, 0x40})})
    file.insert(file.end(), part.begin(), part.end());
  CBurnletDoc doc;
  ASSERT_TRUE(doc.Deserialize(file.data(), file.size(), "p.bpl"));
  ASSERT_EQ(doc.GetCount(), 2);
  // A flag of 0 is kept as read, and the gap stays 2.0 because no bytes supplied it.
  EXPECT_EQ(doc.GetEntry(0).gapFlag, 0);
  EXPECT_EQ(doc.GetEntry(0).gap, 2.0);
  EXPECT_EQ(doc.GetEntry(1).gap, 5.0);
}

TEST_F(PlaylistFileTest, NullElementsAreSkippedAndWildGapsBecomeTwo) {
  TempDir dir;
  const std::string a = burnlet_test::WriteWav(dir, "a.wav", 1, 16, 8000, 8000);
  Bytes file = Str("d");
  // The null tag 00 00 counts toward the three elements but loads nothing.
  file.insert(file.end(), {3, 0, 0, 0});  // three elements, the first null
  for (const Bytes& part : {ClassHeader(), Fields(a, "a", 1, 0, 1, Bytes{0, 0, 0, 0, 0, 0, 0x3F, 0x40}),
                            Bytes{0x01, 0x80}, Fields(a, "a2", 1, 0, 1, Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x7F})})
    file.insert(file.end(), part.begin(), part.end());  // gaps 31.0 and NaN
  CBurnletDoc doc;
  ASSERT_TRUE(doc.Deserialize(file.data(), file.size(), "p.bpl"));
  ASSERT_EQ(doc.GetCount(), 2);
  // Both 31.0 and NaN are replaced by 2.0, while 5.0 here and values up to 30.0 in the generated
  // lists are kept.
  EXPECT_EQ(doc.GetEntry(0).gap, 2.0);
  EXPECT_EQ(doc.GetEntry(1).gap, 2.0);
  // The user learns that the list lost an element.
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "p.bpl: 1 of its 3 entries were empty and were left out of the playlist.");
}

// The gap bytes are always written; a reader takes them only after a positive flag. An
// entry read with a flag of 0 or below must not make the next save unreadable.
TEST_F(PlaylistFileTest, EntriesReadWithoutAGapSaveAndReopenWhole) {
  TempDir dir;
  const std::string a = burnlet_test::WriteWav(dir, "a.wav", 1, 16, 8000, 8000);
  const std::string b = burnlet_test::WriteWav(dir, "b.wav", 1, 16, 8000, 16000);
  const std::string c = burnlet_test::WriteWav(dir, "c.wav", 1, 16, 8000, 24000);
  const Bytes kGap5 = {0, 0, 0, 0, 0, 0, 0x14, 0x40};
  // With flag 1, entries a and c carry a 5.0 gap. With 0 or -1 they carry no gap bytes at all.
  for (const int flag : {1, 0, -1}) {
    Bytes file = Str("d");
    file.insert(file.end(), {3, 0});
    const Bytes firstGap = flag > 0 ? kGap5 : Bytes{};
    for (const Bytes& part : {ClassHeader(), Fields(a, "a", 1, 0, flag, firstGap), Bytes{0x01, 0x80},
                              Fields(b, "b", 2, 0, 1, kGap5), Bytes{0x01, 0x80}, Fields(c, "c", 3, 0, flag, firstGap)})
      file.insert(file.end(), part.begin(), part.end());
    const std::string list = dir.File("flag" + std::to_string(flag) + ".bpl");
    testing_support::WriteFileBytes(list, file);
    CBurnletDoc doc;
    // The document is opened from a file on disk, then saved back over the same file.
    ASSERT_TRUE(doc.OnOpenDocument(list)) << flag;
    ASSERT_EQ(doc.GetCount(), 3) << flag;
    ASSERT_TRUE(doc.OnSaveDocument(list)) << flag;
    CBurnletDoc back;
    ASSERT_TRUE(back.OnOpenDocument(list)) << flag;
    ASSERT_EQ(back.GetCount(), 3) << flag;
    // Entries read with a flag of 0 or below keep 2.0. Once saved, they carry flag 1 with that
    // gap, as the third entry shows.
    const double expected = flag > 0 ? 5.0 : 2.0;
    EXPECT_EQ(back.GetTitle(1), "b") << flag;
    EXPECT_EQ(back.GetEntry(0).gap, expected) << flag;
    EXPECT_EQ(back.GetEntry(1).gap, 5.0) << flag;
    EXPECT_EQ(back.GetEntry(2).gap, expected) << flag;
    EXPECT_EQ(back.GetEntry(2).gapFlag, 1) << flag;
    // The reopened list saves to the same bytes as the one first opened.
    EXPECT_EQ(back.Serialize(), doc.Serialize()) << flag;
  }
  EXPECT_TRUE(ui.Messages().empty());
}

// A playlist whose counts do not account for every byte is damaged: zeroed entries read as
// null elements, or a lowered count, would otherwise load a part of the list in silence.
TEST_F(PlaylistFileTest, BytesAfterTheLastEntryRefuseTheFile) {
  TempDir dir;
  CBurnletDoc five;
  five.SetDirectory("d");
  // The size is measured before the entry at index 1 is added, so it marks where that entry's 01
  // 80 tag begins.
  std::size_t secondAt = 0;  // where the second entry's tag starts
  for (int i = 0; i < 5; ++i) {
    if (i == 1) secondAt = five.Serialize().size();
    five.AppendEntry(CWaveFileInfo(burnlet_test::WriteWav(dir, "t" + std::to_string(i) + ".wav", 1, 16, 8000, 8000),
                                   "t" + std::to_string(i), 1, 0));
  }
  const Bytes good = five.Serialize();
  // Str("d") takes two bytes, so the 16-bit count starts at offset 2. A count of 3 leaves two
  // entries' bytes unclaimed.
  const std::size_t countAt = 2;  // after the one-character directory
  Bytes lowered = good;
  lowered[countAt] = 3;
  Bytes zeroed = good;
  // Everything after the first entry zeroed: four null tags, then zeros to the end.
  std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(secondAt), zeroed.end(), 0);
  // A single extra 00 after a valid fifth entry is enough to refuse the file.
  Bytes tail = good;
  tail.push_back(0);
  for (const auto& [what, bytes] : {std::pair{"a lowered count", lowered}, std::pair{"zeroed entries", zeroed},
                                    std::pair{"one byte more", tail}}) {
    CBurnletDoc doc;
    ui.Clear();
    // Each form is refused on a fresh document, which stays empty. Exactly one message is shown,
    // beginning with the file name.
    EXPECT_FALSE(doc.Deserialize(bytes.data(), bytes.size(), "/x/p.bpl")) << what;
    EXPECT_EQ(doc.GetCount(), 0) << what;
    ASSERT_EQ(ui.Messages().size(), 1u) << what;
    const std::string& text = ui.Messages()[0].text;
    EXPECT_EQ(text.rfind("/x/p.bpl cannot be read as a playlist: ", 0), 0u) << what << ": " << text;
    EXPECT_NE(text.find("follow its last entry"), std::string::npos) << what << ": " << text;
  }
  ui.Clear();
  CBurnletDoc doc;
  // The unaltered bytes load all five entries without a message, so each refusal comes from the
  // change alone.
  ASSERT_TRUE(doc.Deserialize(good.data(), good.size(), "/x/p.bpl"));
  EXPECT_EQ(doc.GetCount(), 5);
  EXPECT_TRUE(ui.Messages().empty());
}

// A damaged path may hold control bytes: the message shows them as \xNN, not raw.
TEST_F(PlaylistFileTest, AMissingFileWithControlBytesIsNamedEscaped) {
  CBurnletDoc doc;
  // The path holds 0x01 and a newline, and the title holds ESC. The file does not exist, so
  // ValidateEntries drops the entry and reports it.
  doc.AppendEntry(CWaveFileInfo(std::string("/gone/a\x01" "b\nc.wav"), std::string("t\x1B" "i"), 1, 0));
  doc.ValidateEntries();
  EXPECT_EQ(doc.GetCount(), 0);
  ASSERT_EQ(ui.Messages().size(), 1u);
  const std::string& text = ui.Messages()[0].text;
  // Control bytes show as \x and two uppercase hex digits, the newline as \x0A, with the title
  // first and the path in parentheses.
  EXPECT_NE(text.find("t\\x1Bi (/gone/a\\x01b\\x0Ac.wav)"), std::string::npos) << text;
  // The message may hold no byte below 0x20 other than a newline.
  EXPECT_EQ(std::count_if(text.begin(), text.end(), [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
            0)
      << text;
}

TEST_F(PlaylistFileTest, DamagedAndForeignFilesAreRefusedAndChangeNothing) {
  TempDir dir;
  const std::string a = burnlet_test::WriteWav(dir, "a.wav", 1, 16, 8000, 8000);
  // Wraps the given header or tag in an otherwise valid one-entry file, so each case changes only
  // that part.
  auto withEntry = [&](const Bytes& head) {
    Bytes file = Str("d");
    file.insert(file.end(), {1, 0});
    file.insert(file.end(), head.begin(), head.end());
    const Bytes f = Fields(a, "a", 1, 0, 1, kGap2);
    file.insert(file.end(), f.begin(), f.end());
    return file;
  };
  Bytes schema5 = ClassHeader();
  // Byte 2 is the low byte of the schema number, turning 4 into 5.
  schema5[2] = 5;
  Bytes otherName = ClassHeader();
  // The name starts at offset 6 and has 13 characters, so 6 + 12 is its last one: the class
  // becomes CWaveFileInfX.
  otherName[6 + 12] = 'X';
  Bytes hugeCount = Str("d");
  hugeCount.insert(hugeCount.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  // This is the 32-bit length form for 0x7FFFFFFF, with no characters after it.
  Bytes longString = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes good = withEntry(ClassHeader());
  struct Case {
    const char* what;
    Bytes bytes;
    bool schemaMessage;
  };
  // Only the two header cases expect the exact schema message; the others need only name the file.
  const std::vector<Case> cases = {
      {"schema 5", withEntry(schema5), true},
      {"another class", withEntry(otherName), true},
      {"a class reference before its class", withEntry({0x01, 0x80}), false},
      {"an unknown tag", withEntry({0x05, 0x00}), false},
      {"a short file", Bytes(good.begin(), good.end() - 3), false},
      {"a count the file cannot hold", hugeCount, false},
      {"a string longer than the file", longString, false},
      {"an empty file", {}, false},
  };
  // Each case starts from a loaded directory and entry, so the checks below prove a refusal leaves
  // both untouched.
  for (const Case& c : cases) {
    CBurnletDoc doc;
    doc.SetDirectory("kept");
    doc.AppendEntry(CWaveFileInfo(a, "kept", 1, 1));
    ui.Clear();
    EXPECT_FALSE(doc.Deserialize(c.bytes.data(), c.bytes.size(), "/x/p.bpl")) << c.what;
    EXPECT_EQ(doc.GetDirectory(), "kept") << c.what;
    ASSERT_EQ(doc.GetCount(), 1) << c.what;
    EXPECT_EQ(doc.GetTitle(0), "kept") << c.what;
    ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
    const std::string& text = ui.Messages()[0].text;
    EXPECT_EQ(text == "/x/p.bpl contains an incorrect schema.", c.schemaMessage) << c.what << ": " << text;
    EXPECT_NE(text.find("/x/p.bpl"), std::string::npos) << c.what;
  }
}

TEST_F(PlaylistFileTest, SaveAndOpenGoThroughTheDisk) {
  TempDir dir;
  const std::string a = burnlet_test::WriteWav(dir, "Track A.wav", 2, 16, 44100, 44100 * 3);
  CBurnletDoc doc;
  doc.onUpdate = [](int) {};
  doc.OnNewDocument();
  // A new document is titled NewList; the save renames it to the file's name.
  EXPECT_EQ(doc.GetTitle(), "NewList");
  doc.AddFile(a, "track a.wav");
  const std::string list = dir.File("list.bpl");
  ASSERT_TRUE(doc.OnSaveDocument(list));
  EXPECT_EQ(doc.GetTitle(), "list.bpl");
  CBurnletDoc back;
  ASSERT_TRUE(back.OnOpenDocument(list));
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetPath(0), a);  // the case of the name is kept
  EXPECT_EQ(back.GetEntry(0).seconds, 3);
  // The failed open keeps the loaded entry and reports the full path once.
  EXPECT_FALSE(back.OnOpenDocument(dir.File("missing.bpl")));
  EXPECT_EQ(back.GetCount(), 1);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Couldn't open a file " + dir.File("missing.bpl") + ".");
}

}  // namespace
