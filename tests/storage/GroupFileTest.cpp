/*
 * Checks how group (.sqb) files are written, read back and refused. Helpers build the expected
 * bytes by hand: a setup record cut to its version's size, window-state records with fields at
 * fixed offsets, and marker lists. These bytes are compared with what CGroupFile::Encode writes
 * and fed to Decode and Read. A RecordingReader logs the order in which OpenWindows applies the
 * setup and opens windows. RecordingUserServices collects the messages a refused or partly read
 * file produces.
 */
#include "storage/GroupFile.h"

#include <gtest/gtest.h>

#include "platform/ByteCodec.h"
#include "platform/UserServices.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Defaults describe a current-layout wave record. Binary swaps in its own size and kind 66, the
// kind the damage test plants to make a wave place hold a binary record.
struct StateFields {
  std::string path;
  bool minimised = false;
  bool maximised = false;
  int revision = 32;
  std::int32_t markerCount = 0;
  bool currentLayout = true;
  std::size_t length = GroupWindowRecord::kWaveSize;
  int kind = 87;
};

// A window-state record with the fields the group reader looks at.
Bytes State(const StateFields& s) {
  // The record is zero-filled, so the path ends at its first zero. Byte 0 holds the record's own
  // length and byte 2 its kind. The path starts at 4 and the minimised flag sits at 300.
  Bytes b(s.length, 0);
  le::PutI16(&b[0], static_cast<std::int16_t>(s.length));
  le::PutI16(&b[2], static_cast<std::int16_t>(s.kind));
  std::copy(s.path.begin(), s.path.end(), b.begin() + 4);
  le::PutI16(&b[300], s.minimised ? 1 : 0);
  // Only the current layout has the "VERSION 2.0" mark, revision and maximised flag. Old-layout
  // records (700 or 486 bytes) leave these bytes zero.
  if (s.currentLayout) {
    const std::string mark = "VERSION 2.0";
    std::copy(mark.begin(), mark.end(), b.begin() + 336);
    le::PutI16(&b[480], static_cast<std::int16_t>(s.revision));
    le::PutI16(&b[482], s.maximised ? 1 : 0);
    // The marker count exists only in records of at least 2764 bytes. Binary records are 7110
    // bytes, so they carry it too, left at 0.
    if (b.size() >= 2764) le::PutI32(&b[2760], s.markerCount);
  }
  return b;
}

GroupWindowRecord Wave(StateFields s, std::vector<std::int32_t> markers = {}) {
  // The count is taken from the markers so that it always matches the list that Encode writes
  // after the record.
  s.markerCount = static_cast<std::int32_t>(markers.size());
  return {true, State(s), std::move(markers)};
}

GroupWindowRecord Binary(StateFields s) {
  s.length = GroupWindowRecord::kBinarySize;
  s.kind = 66;
  return {false, State(s), {}};
}

Bytes SetupBytes(int version, int waves, int binaries) {
  CSetupRecord setup;
  setup.groupName = "mine.sqb";
  setup.waveWindowCount = static_cast<std::int16_t>(waves);
  setup.binaryWindowCount = static_cast<std::int16_t>(binaries);
  std::uint8_t bytes[CSetupRecord::kSize];
  setup.Encode(bytes);
  // The version is written over the first field after encoding, and the bytes are cut to
  // StoredSize(version). Version 16 therefore gets the short setup record older files had.
  le::PutI16(bytes, static_cast<std::int16_t>(version));
  return Bytes(bytes, bytes + CSetupRecord::StoredSize(version));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each position becomes 4 little-endian bytes, so {10, -1, 20} makes the 12 bytes that follow a
// wave record.
Bytes Markers(std::initializer_list<std::int32_t> positions) {
  Bytes out;
  for (const std::int32_t p : positions) {
    std::uint8_t field[4];
    le::PutI32(field, p);
    out.insert(out.end(), field, field + 4);
  }
  return out;
}

// Records the calls of the group reader in order.
class RecordingReader : public IGroupReader {
 public:
  void ApplySetup(const CSetupRecord& setup) override { calls.push_back("apply " + setup.groupName); }
  bool OpenWindow(const GroupWindowRecord& record) override {
    calls.push_back("open " + record.Path());
    // Only the path "fails" makes OpenWindow report failure. The call log shows the reader is
    // still asked for the later windows.
    return record.Path() != "fails";
  }
  std::vector<std::string> calls;
};

CGroupFile SampleGroup() {
  CGroupFile group;
  group.setup.groupName = "mine.sqb";
  // One wave window with three markers and one minimised binary window. Several tests reuse this
  // group to compute offsets.
  group.windows = {Wave({.path = "a.wav"}, {10, -1, 20}), Binary({.path = "a.det", .minimised = true})};
  return group;
}

}  // namespace

TEST(GroupFile, WritesSetupThenWaveRecordsWithMarkersThenBinaryRecords) {
  CGroupFile group;
  group.setup.groupName = "mine.sqb";
  // Out of order on purpose: the binary record still goes after the wave records.
  group.windows = {Binary({.path = "a.det", .minimised = true}), Wave({.path = "a.wav"}, {10, -1, 20})};
  const Bytes expected =
      Concat({SetupBytes(32, 1, 1), State({.path = "a.wav", .markerCount = 3}), Markers({10, -1, 20}),
              State({.path = "a.det", .minimised = true, .length = 7110, .kind = 66})});
  EXPECT_EQ(group.Encode(), expected);
  // 3618 is the version-32 setup record, 4796 the wave record, 12 the three markers and 7110 the
  // binary record.
  EXPECT_EQ(expected.size(), 3618u + 4796u + 12u + 7110u);
}

TEST(GroupFile, WhatIsWrittenReadsBack) {
  TempDir dir;
  const CGroupFile group = SampleGroup();
  ASSERT_TRUE(group.Write(dir.File("g.sqb")));
  // The recorder exists before Read, so any message Read raises would be counted.
  plat::RecordingUserServices user;
  CGroupFile back;
  ASSERT_TRUE(back.Read(dir.File("g.sqb")));
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(back.setup.groupName, "mine.sqb");
  ASSERT_EQ(back.windows.size(), 2u);
  EXPECT_EQ(back.windows[0].state, group.windows[0].state);
  EXPECT_EQ(back.windows[0].markers, group.windows[0].markers);
  EXPECT_FALSE(back.windows[1].wave);
  EXPECT_EQ(back.Encode(), group.Encode());
}

TEST(GroupFile, OpensMinimisedWindowsFirstThenTheOthers) {
  CGroupFile group;
  group.setup.groupName = "g";
  group.windows = {Wave({.path = "w1"}), Wave({.path = "w2", .minimised = true}), Wave({.path = "fails"}),
                   Binary({.path = "b1", .minimised = true}), Binary({.path = "b2", .maximised = true})};
  RecordingReader reader;
  EXPECT_TRUE(group.OpenWindows(reader));
  // Minimised windows open first, waves before binaries, then the rest in the same order. The
  // failed "fails" open does not stop the rest.
  EXPECT_EQ(reader.calls,
            (std::vector<std::string>{"apply g", "open w2", "open b1", "open w1", "open fails", "open b2"}));

  // Dropping the maximised b2 turns the answer to false, although "fails" failed in both runs.
  group.windows.pop_back();
  RecordingReader again;
  EXPECT_FALSE(group.OpenWindows(again));
}

TEST(GroupFile, OlderGroupsAreReadAtTheirOwnOffsets) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::int32_t> markers;
  };
  // A 700-byte record without the version mark stands for the old layout that a version-16 group
  // holds.
  const Bytes oldWave = State({.path = "old.wav", .currentLayout = false, .length = 700});
  const Case cases[] = {
      {"version 16: short setup record, old-layout record",
       Concat({SetupBytes(16, 1, 1), oldWave, State({.path = "b", .length = 486, .kind = 66})}),
       {}},
      {"version 27: no marker data",
       Concat({SetupBytes(27, 1, 1), State({.path = "w", .markerCount = 3}),
               State({.path = "b", .length = 7110, .kind = 66})}),
       {}},
      {"revision 26: its count is not a count",
       Concat({SetupBytes(28, 1, 1), State({.path = "w", .revision = 26, .markerCount = 3}),
               State({.path = "b", .length = 7110, .kind = 66})}),
       {}},
      {"version 28: marker data",
       Concat({SetupBytes(28, 1, 1), State({.path = "w", .markerCount = 2}), Markers({5, 6}),
               State({.path = "b", .length = 7110, .kind = 66})}),
       {5, 6}},
  };
  for (const Case& c : cases) {
    CGroupFile group;
    ASSERT_TRUE(group.Decode(c.bytes.data(), c.bytes.size())) << c.what;
    ASSERT_EQ(group.windows.size(), 2u);
    EXPECT_EQ(group.windows[0].markers, c.markers) << c.what;
    EXPECT_EQ(group.windows[1].Path(), "b") << c.what;
  }
}

TEST(GroupFile, DamagedGroupsAreRefusedWithAMessage) {
  const Bytes good = SampleGroup().Encode();
  // Wave records start right after a full-size setup record. The marker count sits 2760 bytes in.
  // The binary record follows the 4796-byte wave record and its 12 marker bytes.
  const std::size_t waveAt = CSetupRecord::kSize;
  const std::size_t countAt = waveAt + 2760;
  const std::size_t binaryAt = waveAt + 4796 + 12;
  // Copies the good image and overwrites bytes at the offset. For example, {0xDF, 0x01} sets a
  // 16-bit field to 479.
  const auto with = [&](std::size_t offset, std::initializer_list<std::uint8_t> patch) {
    Bytes b = good;
    std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    return b;
  };
  Bytes cut = good;
  // Stops the file 100 bytes into the binary record.
  cut.resize(binaryAt + 100);
  Bytes tooShort = good;
  tooShort.resize(1000);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The first four are damage in the settings record, the others in the window records.
  const Case cases[] = {
      {"setup record cut", tooShort},
      {"unknown version", with(0, {33, 0})},
      {"version 0", with(0, {0, 0})},
      {"negative window count", with(4, {0xFF, 0xFF})},
      {"more windows than the file holds", with(6, {3, 0})},
      {"record length 0", with(waveAt, {0, 0})},
      {"record length 2", with(waveAt, {2, 0})},
      {"record length 479", with(waveAt, {0xDF, 0x01})},
      {"record length 7111", with(waveAt, {0xC7, 0x1B})},
      {"negative record length", with(waveAt, {0x00, 0x80})},
      {"record past the end", cut},
      {"binary kind in a wave place", with(waveAt + 2, {66, 0})},
      {"negative marker count", with(countAt, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"marker count past the end", with(countAt, {0x00, 0x10, 0x00, 0x00})},
  };
  TempDir dir;
  const std::string path = dir.File("bad.sqb");
  plat::RecordingUserServices user;
  for (const Case& c : cases) {
    user.Clear();
    WriteFileBytes(path, c.bytes);
    CGroupFile group;
    // A refused Read must leave the object as it was. The name set here must survive, and no
    // windows may appear.
    group.setup.groupName = "kept";
    EXPECT_FALSE(group.Read(path)) << c.what;
    EXPECT_EQ(group.setup.groupName, "kept");
    EXPECT_TRUE(group.windows.empty());
    ASSERT_EQ(user.Messages().size(), 1u) << c.what;
    // The pointer difference gives the case's index. Indices 0 to 3 are the settings-record damage
    // and expect the settings text.
    const bool settings = &c - cases < 4;
    EXPECT_EQ(user.Messages()[0].text, "Incorrect setup/group file. Please delete it!\n" + path + ": " +
                                           (settings ? "its settings record is damaged or of an unknown version"
                                                     : "its window records are damaged or cut short"))
        << c.what;
  }
}

// A lowered binary-window count leaves that window's record after the counted ones: the
// counted windows are restored and the user is told which could not be.
TEST(GroupFile, WindowsAfterTheCountedOnesAreNamedAsNotRestored) {
  CGroupFile group = SampleGroup();
  // A second binary window, b.det, so a lowered count can leave a whole record uncounted.
  group.windows.push_back(Binary({.path = "b.det"}));
  const Bytes good = group.Encode();
  const std::size_t binaryCountAt = 6;
  Bytes oneLess = good;
  // The binary count drops from 2 to 1, so b.det's 7110 bytes lie after the counted windows. Its
  // path is named in the message.
  oneLess[binaryCountAt] = 1;
  Bytes none = good;
  // A count of 0 leaves both binary records, 2 × 7110 = 14220 bytes, uncounted. Only the wave
  // window is restored.
  none[binaryCountAt] = 0;
  Bytes junk = SampleGroup().Encode();
  // Three trailing bytes are too short to be a record. The message gives their size and names no
  // window.
  junk.insert(junk.end(), {1, 2, 3});
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t restored;
    std::string message;
  };
  TempDir dir;
  const std::string path = dir.File("g.sqb");
  const Case cases[] = {
      {"one binary window less", oneLess, 2,
       "The group file " + path + " holds 7110 bytes after the windows its counts name. These windows found there "
                                  "were not restored:\nb.det"},
      {"no binary window", none, 1,
       "The group file " + path + " holds 14220 bytes after the windows its counts name. These windows found "
                                  "there were not restored:\na.det\nb.det"},
      {"bytes that are no record", junk, 2,
       "The group file " + path + " holds 3 bytes after the windows its counts name; they were not read."},
  };
  plat::RecordingUserServices user;
  for (const Case& c : cases) {
    user.Clear();
    WriteFileBytes(path, c.bytes);
    CGroupFile back;
    ASSERT_TRUE(back.Read(path)) << c.what;
    EXPECT_EQ(back.windows.size(), c.restored) << c.what;
    ASSERT_EQ(user.Messages().size(), 1u) << c.what;
    EXPECT_EQ(user.Messages()[0].text, c.message) << c.what;
  }
  user.Clear();
  WriteFileBytes(path, good);
  CGroupFile back;
  ASSERT_TRUE(back.Read(path));
  EXPECT_EQ(back.windows.size(), 3u);
  // A file whose counts cover every record leaves nothing in leftOutWindows and raises no message.
  EXPECT_TRUE(back.leftOutWindows.empty());
  EXPECT_TRUE(user.Messages().empty());
}

TEST(GroupFile, AFailedSaveKeepsTheOldGroupWholeAndSaysSo) {
  TempDir dir;
  const std::string path = dir.File("autogrp.sqb");
  CGroupFile group = SampleGroup();
  ASSERT_TRUE(group.Write(path));
  // The group grows after the first save. The second Write has a bigger file to replace, and that
  // replacement is the save that must fail.
  group.windows.push_back(Wave({.path = "more.wav"}));
  testing_support::ExpectFullDiskKeepsOldFile(path, 10000, [&] { return group.Write(path); });
}

TEST(GroupFile, RecordTextsEndWithinTheirField) {
  GroupWindowRecord record = Wave({.path = std::string(200, 'p')});
  // 200 characters were stored, but Path reads only 143 of them: the text ends within its field.
  EXPECT_EQ(record.Path(), std::string(143, 'p'));
}

TEST(GroupFile, OnlyGroupFileNamesAreAccepted) {
  plat::RecordingUserServices user;
  EXPECT_TRUE(CheckGroupFileName("/home/u/work.sqb"));
  // The extension check ignores case. A wrong extension gets one stop-style message and false.
  EXPECT_TRUE(CheckGroupFileName("/home/u/WORK.SQB"));
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_FALSE(CheckGroupFileName("/home/u/work.WAV"));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "The file must have the SQB extension.");
  EXPECT_EQ(user.Messages()[0].style, plat::MB_OK | plat::MB_ICONSTOP);
}
