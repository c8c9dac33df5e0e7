/*
 * Tests how CSetupRecord lays out and reads back the setup record. CaptureSetup copies settings
 * into a record, Encode writes kSize bytes in little-endian order, and Decode reads them, checking
 * the version and the length that version stores. ApplySetup then copies the record into settings.
 * It gates each field by the version that introduced it, skips values the settings cannot take,
 * checks the stored folder on disk and leaves the window counts and active path to their own
 * reader. Image builds an expected byte image by hand so that every offset is pinned.
 */
#include "storage/SetupRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

#include "platform/UserServices.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::TempDir;

namespace {

// A record image built by hand: every field put at its offset, little-endian.
class Image {
 public:
  // Starts all zero, so a text written without a terminator still ends at the next zero byte.
  explicit Image(std::size_t size = CSetupRecord::kSize) : bytes_(size, 0) {}
  // A negative value keeps its two's-complement low bytes, so -1 writes FF FF.
  Image& I16(std::size_t at, int v) { return Put(at, static_cast<std::uint32_t>(v), 2); }
  Image& I32(std::size_t at, std::int64_t v) { return Put(at, static_cast<std::uint32_t>(v), 4); }
  Image& F32(std::size_t at, float v) { return Put(at, std::bit_cast<std::uint32_t>(v), 4); }
  Image& Text(std::size_t at, const std::string& s) {
    std::copy(s.begin(), s.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    return *this;
  }
  Bytes& bytes() { return bytes_; }

 private:
  // Writes the low byte first: I16(8, 0x8003) puts 0x03 at 8 and 0x80 at 9.
  Image& Put(std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  Bytes bytes_;
};

// Encode fills exactly kSize bytes, which become the image that Image results are compared with.
Bytes Encoded(const CSetupRecord& record) {
  std::uint8_t out[CSetupRecord::kSize];
  record.Encode(out);
  return Bytes(out, out + CSetupRecord::kSize);
}

// Joins click-block bytes 52 and 53 into one little-endian 16-bit value; with Distinct, byte 52 is
// 50 and byte 53 is 0, giving 50.
std::int16_t MaxAlarm(const SetupSettings& s) {
  return static_cast<std::int16_t>(s.clickParams[52] | (s.clickParams[53] << 8));
}

// Settings that differ from the defaults in every field.
SetupSettings Distinct(const std::string& folder) {
  SetupSettings s;
  s.waveWindowCount = 2;
  s.binaryWindowCount = 1;
  s.syncSet = 0x8003;
  s.automaticStrip = 0;
  s.confirmReopen = 1;
  s.ctrlSelectsBlocks = 0;
  s.fullPathNames = 0;
  s.declickOutputMode = 2;
  s.ignoreFindBitsSettings = 0;
  s.autosave = 0;
  s.workWave = "/snd/take1.wav";
  s.workDet = "/snd/take1.det";
  s.clickParams[0] = 1;
  s.clickParams[52] = 50;
  s.clickParams[255] = 0xAB;
  s.undoBufferSize = 12345;
  s.screenSaver = 0;
  s.activeWindowPath = "/snd/take1.wav";
  s.groupName = "/grp/session.sqb";
  s.groupNamed = true;
  // Taking the folder from the caller lets a test pass one that exists, because ApplySetup only
  // takes folders found on disk.
  s.currentDirectory = folder;
  s.waveOutDevice = -1;
  s.waveInDevice = 3;
  s.playBuffersPerSecond = 20;
  s.recordBuffersPerSecond = 10;
  s.fakeVuDisplay = 1;
  for (int i = 0; i < 27; ++i) s.equalizerGains[static_cast<std::size_t>(i)] = i - 13;
  s.localPlayTime = 2.5f;
  s.localProcessingTime = 7.5f;
  s.turboPlotting = 1;
  s.timeScaleSeconds = 0;
  s.fastFormatConversion = 0;
  s.timeSync = 1;
  s.playAndShow = 1;
  s.colours = {1, 2, 3, 4, 5, 6, 7, 0x00FFFFFF};
  s.findPatternSettings = {4, 3, 2, 1};
  s.responseDelay = 250;
  return s;
}

// A failed Decode is reported through EXPECT_TRUE, yet the record is still returned so the test
// can go on.
CSetupRecord Decoded(const Bytes& bytes) {
  CSetupRecord record;
  EXPECT_TRUE(record.Decode(bytes.data(), bytes.size()));
  return record;
}

}  // namespace

TEST(SetupRecord, CaptureWritesEveryFieldAtItsOffset) {
  CSetupRecord record;
  CaptureSetup(Distinct("/snd"), record);

  Image x;
  // Capture stores the current version, 32, at offset 0.
  x.I16(0, 32).I16(2, 0).I16(4, 2).I16(6, 1).I16(8, 0x8003).I16(10, 0).I16(12, 1).I16(14, 0).I16(16, 0);
  x.I16(18, 2).I16(20, 0).I16(22, 0).Text(24, "/snd/take1.wav").Text(280, "/snd/take1.det");
  x.bytes()[536] = 1;
  x.bytes()[536 + 52] = 50;
  x.bytes()[536 + 255] = 0xAB;
  x.I32(792, 12345).I16(796, 0).Text(798, "/snd/take1.wav").Text(1054, "/grp/session.sqb");
  // Offset 1,570, where the device fields start, is the full length of a version-16 record.
  x.I16(1312, 0).Text(1314, "/snd");
  // The first device pair, -1 and 3, sits here; the same values appear again at 1,780 and 1,784,
  // and the tests below show that versions 17 to 31 read this pair while version 32 reads the
  // later one.
  x.I16(1570, -1).I16(1572, 3).I16(1574, 20).I16(1576, 10).I16(1578, 1);
  for (int i = 0; i < 27; ++i) x.I16(1580 + 2 * static_cast<std::size_t>(i), i - 13);
  // The two floats sit at 1,640 and 1,646, leaving bytes 1,644 and 1,645 at zero.
  x.F32(1640, 2.5f).F32(1646, 7.5f).I16(1650, 1).I16(1652, 0).I16(1654, 0).I32(1656, 1).I32(1660, 1);
  for (std::size_t i = 0; i < 7; ++i) x.I32(1664 + 4 * i, static_cast<std::int64_t>(i) + 1);
  x.I32(1664 + 28, 0x00FFFFFF);
  // Offsets 1,760 to 1,772 hold the four find-pattern values, 1,776 the response delay of 250,
  // then the second device pair.
  x.I32(1760, 4).I32(1764, 3).I32(1768, 2).I32(1772, 1).I32(1776, 250).I32(1780, -1).I32(1784, 3);
  EXPECT_EQ(Encoded(record), x.bytes());
}

TEST(SetupRecord, DefaultsRoundTripAndAnUnnamedGroupStoresNoName) {
  const SetupSettings defaults;
  CSetupRecord record;
  CaptureSetup(defaults, record);
  const Bytes bytes = Encoded(record);
  EXPECT_EQ(bytes[1054], 0);  // "NoName.sqb" of an unnamed group is not stored

  SetupSettings applied;
  applied.groupName = "other.sqb";
  applied.groupNamed = true;
  // The target starts with a named group, so the test shows an empty stored name resetting it to
  // "NoName.sqb" and unnamed.
  ApplySetup(Decoded(bytes), applied);
  EXPECT_EQ(applied.groupName, "NoName.sqb");
  EXPECT_FALSE(applied.groupNamed);
  EXPECT_EQ(applied, defaults);
}

TEST(SetupRecord, CapturedSettingsComeBackWhole) {
  TempDir dir;
  const SetupSettings source = Distinct(dir.Path());
  CSetupRecord record;
  CaptureSetup(source, record);
  SetupSettings applied;
  ApplySetup(Decoded(Encoded(record)), applied);
  // The window counts belong to the group reader; ApplySetup leaves them.
  SetupSettings expected = source;
  expected.waveWindowCount = 0;
  expected.binaryWindowCount = 0;
  // The record still carries the active path and the window counts, as the next lines check.
  expected.activeWindowPath.clear();
  EXPECT_EQ(applied, expected);
  EXPECT_EQ(record.activeWindowPath, source.activeWindowPath);
  EXPECT_EQ(record.waveWindowCount, 2);
  EXPECT_EQ(record.binaryWindowCount, 1);
}

TEST(SetupRecord, FieldsApplyFromTheVersionThatIntroducedThem) {
  TempDir dir;
  CSetupRecord source;
  CaptureSetup(Distinct(dir.Path()), source);
  // Tell the two device fields apart.
  source.oldWaveOutDevice = 5;
  source.oldWaveInDevice = 6;
  source.waveOutDevice = 7;
  source.waveInDevice = 8;

  const SetupSettings d;
  struct Gate {
    const char* field;
    int from;
    std::function<bool(const SetupSettings&)> applied;
  };
  const Gate gates[] = {
      {"sync set", 1, [](const SetupSettings& s) { return s.syncSet == 0x8003; }},
      {"working names", 1,
       [](const SetupSettings& s) {
         return s.workWave == "/snd/take1.wav" && s.workDet == "/snd/take1.det";
       }},
      {"click block", 1, [](const SetupSettings& s) { return s.clickParams[255] == 0xAB; }},
      {"undo size", 1, [](const SetupSettings& s) { return s.undoBufferSize == 12345; }},
      {"group", 1, [](const SetupSettings& s) { return s.groupNamed && s.groupName == "/grp/session.sqb"; }},
      {"folder", 1, [&](const SetupSettings& s) { return s.currentDirectory == dir.Path(); }},
      {"buffers", 17,
       [](const SetupSettings& s) { return s.playBuffersPerSecond == 20 && s.recordBuffersPerSecond == 10; }},
      {"fake vu", 17, [](const SetupSettings& s) { return s.fakeVuDisplay == 1; }},
      {"equalizer", 17,
       [](const SetupSettings& s) { return s.equalizerGains[0] == -13 && s.equalizerGains[26] == 13; }},
      {"play time", 18, [](const SetupSettings& s) { return s.localPlayTime == 2.5f; }},
      {"processing time", 20, [](const SetupSettings& s) { return s.localProcessingTime == 7.5f; }},
      {"turbo plotting", 21, [](const SetupSettings& s) { return s.turboPlotting == 1; }},
      {"time scale", 23, [](const SetupSettings& s) { return s.timeScaleSeconds == 0; }},
      {"fast conversion", 24, [](const SetupSettings& s) { return s.fastFormatConversion == 0; }},
      {"time sync", 25, [](const SetupSettings& s) { return s.timeSync == 1; }},
      {"play and show", 26, [](const SetupSettings& s) { return s.playAndShow == 1; }},
      {"colours", 28, [](const SetupSettings& s) { return s.colours[7] == 0x00FFFFFF; }},
      {"find pattern", 29, [](const SetupSettings& s) { return s.findPatternSettings[0] == 4; }},
      {"response delay", 30, [](const SetupSettings& s) { return s.responseDelay == 250; }},
  };
  // Each pass encodes the same record under one version, cuts it to the length that version
  // stores, decodes it and applies it over the defaults.
  for (int version = 1; version <= 32; ++version) {
    SCOPED_TRACE(version);
    plat::RecordingUserServices user;
    source.version = static_cast<std::int16_t>(version);
    Bytes bytes = Encoded(source);
    // The length is 1,570 at version 16 and 3,618 from version 17, so the later fields are simply
    // absent from the shorter records.
    bytes.resize(CSetupRecord::StoredSize(version));
    SetupSettings s = d;
    ApplySetup(Decoded(bytes), s);

    // At version 20, for example, the processing time (from 20) is applied but turbo plotting
    // (from 21) is not.
    for (const Gate& gate : gates) EXPECT_EQ(gate.applied(s), version >= gate.from) << gate.field;
    // Versions 17 to 31 take the first device pair (5 and 6) and version 32 the second (7 and 8);
    // below 17 the devices keep their default 0.
    const int out = version >= 32 ? 7 : version >= 17 ? 5 : 0;
    const int in = version >= 32 ? 8 : version >= 17 ? 6 : 0;
    EXPECT_EQ(s.waveOutDevice, out);
    EXPECT_EQ(s.waveInDevice, in);
    // Up to version 30 the value is forced to 60 whatever is stored; from 31 the stored 50 is
    // kept.
    EXPECT_EQ(MaxAlarm(s), version <= 30 ? 60 : 50);
    // Versions below 16 raise one message but are still applied.
    EXPECT_EQ(user.Messages().size(), version < 16 ? 1u : 0u);
  }
}

TEST(SetupRecord, AnOldVersionIsReportedAndAppliedAllTheSame) {
  CSetupRecord record;
  CaptureSetup(Distinct("/"), record);
  record.version = 15;
  plat::RecordingUserServices user;
  SetupSettings s;
  // The warning is an OK box with a stop icon, and the record is applied anyway, undo size
  // included.
  ApplySetup(record, s);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Incorrect setup/group file. Please delete it!");
  EXPECT_EQ(user.Messages()[0].style, plat::MB_OK | plat::MB_ICONSTOP);
  EXPECT_EQ(s.undoBufferSize, 12345);
}

TEST(SetupRecord, KeepWorkingNamesLeavesTheNames) {
  CSetupRecord record;
  CaptureSetup(Distinct("/"), record);
  // With this flag set the target's own names survive, here the defaults.
  record.keepWorkingNames = 1;
  SetupSettings s;
  ApplySetup(record, s);
  EXPECT_EQ(s.workWave, "RADOV.WAV");
  EXPECT_EQ(s.workDet, "RADOV.DET");
  EXPECT_EQ(s.undoBufferSize, 12345);
}

TEST(SetupRecord, AStoredFolderIsUsedOnlyWhenItExists) {
  TempDir dir;
  SetupSettings s;
  s.currentDirectory = "/current";
  CSetupRecord record;
  CaptureSetup(SetupSettings{}, record);

  // A folder that does not exist is ignored and the current folder stays.
  record.currentDirectory = dir.Path() + "/gone";
  ApplySetup(record, s);
  EXPECT_EQ(s.currentDirectory, "/current");

  // A path naming a plain file is ignored too.
  record.currentDirectory = dir.File("plain");
  testing_support::WriteFileBytes(record.currentDirectory, Bytes{1});
  ApplySetup(record, s);
  EXPECT_EQ(s.currentDirectory, "/current");

  std::string backslashed = dir.Path();
  // Backslashes are turned into slashes before the check, so this path is found and applied in
  // forward-slash form.
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  record.currentDirectory = backslashed;
  ApplySetup(record, s);
  EXPECT_EQ(s.currentDirectory, dir.Path());
}

TEST(SetupRecord, ValuesTheSettingsCannotTakeAreNotApplied) {
  struct Case {
    const char* name;
    std::function<void(CSetupRecord&)> damage;
  };
  // Each case spoils one value in an otherwise default record; the setting it feeds must keep its
  // default.
  const Case cases[] = {
      {"negative undo size", [](CSetupRecord& r) { r.undoBufferSize = -1; }},
      {"no play buffers", [](CSetupRecord& r) { r.playBuffersPerSecond = 0; }},
      {"negative record buffers", [](CSetupRecord& r) { r.recordBuffersPerSecond = -4; }},
      {"zero play time", [](CSetupRecord& r) { r.localPlayTime = 0.0f; }},
      {"nan processing time",
       [](CSetupRecord& r) { r.localProcessingTime = std::numeric_limits<float>::quiet_NaN(); }},
      {"infinite play time",
       [](CSetupRecord& r) { r.localPlayTime = std::numeric_limits<float>::infinity(); }},
      {"negative response delay", [](CSetupRecord& r) { r.responseDelay = -400; }},
      {"device below the default", [](CSetupRecord& r) { r.waveOutDevice = -2; }},
      {"old device below the default",
       [](CSetupRecord& r) {
         // Version 20 falls in the range that reads the first device pair, so this damage reaches
         // ApplySetup.
         r.version = 20;
         r.oldWaveInDevice = -7;
       }},
      {"output mode 3", [](CSetupRecord& r) { r.declickOutputMode = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSetupRecord record;
    CaptureSetup(SetupSettings{}, record);
    c.damage(record);
    SetupSettings s;
    ApplySetup(Decoded(Encoded(record)), s);
    SetupSettings expected;
    // Only the version-20 case falls under the rule that sets click byte 52 to 60 up to version
    // 30.
    if (record.version <= 30) expected.clickParams[52] = 60;
    EXPECT_EQ(s, expected);
  }

  // Gains are kept as stored, outside -15..15 too (the equalizer clamps where it uses
  // them); no set is dropped for one value.
  CSetupRecord record;
  CaptureSetup(SetupSettings{}, record);
  record.equalizerGains[0] = 3;
  record.equalizerGains[12] = -16;
  record.equalizerGains[20] = 4;
  SetupSettings s;
  ApplySetup(record, s);
  EXPECT_EQ(s.equalizerGains[0], 3);
  EXPECT_EQ(s.equalizerGains[12], -16);
  EXPECT_EQ(s.equalizerGains[20], 4);
  // The get and set helpers copy all 27 gains out and back unchanged, with no clamping.
  std::int16_t gains[27];
  GetEqualizerGains(s, gains);
  EXPECT_EQ(gains[12], -16);
  gains[26] = -1;
  SetEqualizerGains(s, gains);
  EXPECT_EQ(s.equalizerGains[26], -1);
}

TEST(SetupRecord, TextsAreBoundToTheirFields) {
  SetupSettings s;
  s.workWave = std::string(300, 'w');
  // A 256-character folder fills its field, so its last byte, 1,569, must still be a zero
  // terminator.
  s.currentDirectory = std::string(256, 'c');
  CSetupRecord record;
  CaptureSetup(s, record);
  const Bytes bytes = Encoded(record);
  // The 256-byte working-name field holds at most 255 characters, with byte 279 left as the
  // terminator.
  EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 279), std::string(255, 'w'));
  EXPECT_EQ(bytes[279], 0);
  EXPECT_EQ(bytes[1569], 0);

  // A stored field filled to its end ends there.
  Image x;
  // The 256 'a' characters run right up to offset 280, where "next" starts.
  x.I16(0, 32).Text(24, std::string(256, 'a')).Text(280, "next");
  const CSetupRecord decoded = Decoded(x.bytes());
  EXPECT_EQ(decoded.workWave, std::string(256, 'a'));
  EXPECT_EQ(decoded.workDet, "next");
}

TEST(SetupRecord, DecodeRefusesDamagedRecords) {
  struct Case {
    const char* name;
    int version;
    std::size_t size;
    bool ok;
  };
  // Decode accepts versions 1 to 32 whose length is at least the stored size for that version;
  // extra bytes are allowed.
  const Case cases[] = {
      {"current", 32, 3618, true},
      {"longer than the record", 32, 4000, true},
      {"version 16 of old length", 16, 1570, true},
      {"version 17 of full length", 17, 3618, true},
      {"current cut short", 32, 3617, false},
      {"version 17 of old length", 17, 1570, false},
      {"version 16 cut short", 16, 1569, false},
      {"version 0", 0, 3618, false},
      {"negative version", -5, 3618, false},
      {"unknown later version", 33, 3618, false},
      {"one byte", 32, 1, false},
      {"no bytes", 32, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At least two bytes, so the version always fits, while the length passed to Decode can still
    // be 0 or 1.
    Image x(std::max<std::size_t>(c.size, 2));
    x.I16(0, c.version);
    // Byte 10 carries automaticStrip; a record that decodes takes 7, and a refused one keeps the
    // preset 99.
    if (c.size > 10) x.I16(10, 7);
    CSetupRecord record;
    record.automaticStrip = 99;
    EXPECT_EQ(record.Decode(x.bytes().data(), c.size), c.ok);
    EXPECT_EQ(record.automaticStrip, c.ok ? 7 : 99);
  }
}

TEST(SetupRecord, AVersion16RecordReadsNothingPastItsLength) {
  CSetupRecord source;
  CaptureSetup(Distinct("/"), source);
  source.version = 16;
  Bytes bytes = Encoded(source);  // the later fields are set in the image...
  CSetupRecord decoded;
  ASSERT_TRUE(decoded.Decode(bytes.data(), bytes.size()));
  // A fresh record's 0 stays because only 1,570 bytes are read, although the image holds 250 for
  // the response delay.
  EXPECT_EQ(decoded.playBuffersPerSecond, 0);  // ...but a version-16 record ends before them
  EXPECT_EQ(decoded.responseDelay, 0);
  EXPECT_EQ(decoded.undoBufferSize, 12345);
}

TEST(SetupRecord, PeekVersionReadsTheFirstField) {
  const std::uint8_t bytes[] = {0x20, 0x00, 0xFF};
  // 0x20 0x00 is 32 read little-endian; with only one byte there is no version and 0 comes back.
  EXPECT_EQ(CSetupRecord::PeekVersion(bytes, 3), 32);
  EXPECT_EQ(CSetupRecord::PeekVersion(bytes, 1), 0);
  EXPECT_EQ(CSetupRecord::StoredSize(16), 1570u);
  EXPECT_EQ(CSetupRecord::StoredSize(17), 3618u);
}
