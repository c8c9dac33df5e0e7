// The sound-window state record: golden bytes of a wave and a binary record, the reading of
// old-layout and short records, and the clamping of restored positions.

#include "storage/SoundWndState.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

using testing_support::FieldBytes;

// The common part of a record as stored.
FieldBytes Common(int length, char kind, const std::string& path, const std::string& title) {
  // Builds the stored common part field by field: 4 + 144 + 144 bytes of length, kind and texts,
  // then the rectangle and position fields up to offset 336. At offset 336 comes the 144-byte
  // "VERSION 2.0" text, and at 480 the revision, here 32. Zeros then fill the part to 2528, where
  // the fields of each kind begin.
  FieldBytes b;
  b.I16(length).I16(kind).Text(path, 144).Text(title, 144);
  b.I16(10).I16(20).I16(410).I16(220);  // normal rectangle
  b.I16(0).I32(1000).I32(1500).I16(1).I32(1200).I32(1800).I32(10).I16(1);
  b.I32(0x7FFFFFFF).I32(-1).I16(0).Text("VERSION 2.0", 144).I16(32).I16(0);
  b.Zeros(2528 - 484);
  return b;
}

CSoundWndState Sample(char kind) {
  CSoundWndState s;
  s.kind = kind;
  s.path = "/data/a.wav";
  s.title = "a.wav (Source)";
  s.normalRect = {10, 20, 410, 220};
  s.displayStart = 1000;
  s.cursor = 1500;
  s.selectionShown = true;
  s.selectionLow = 1200;
  s.selectionHigh = 1800;
  s.resolution = 10;
  return s;
}

TEST(SoundWndStateTest, WaveRecordGoldenBytes) {
  CSoundWndState s = Sample('W');
  s.lastPlayCommand = 1001;
  s.span = 32768;
  s.bottom = -16384;
  s.top = 16384;
  s.source = true;
  s.stereo = true;
  s.shownChannel = 2;
  s.clickPositions[0] = 777;
  s.clickAmplitudes[31] = -5;
  s.markerCount = 3;
  FieldBytes b = Common(4796, 'W', s.path, s.title);
  // The wave fields start at 2528. The unset click positions encode as -1 and the unset amplitudes
  // as 0, which is why the loops below write 31 of each.
  b.I16(1001).I32(32768).I32(-16384).I32(16384).I16(1).I16(1).I16(0).I16(1).I16(2).I16(-1).I16(0);
  b.I32(777);
  for (int i = 1; i < 32; ++i) b.I32(-1);
  for (int i = 0; i < 31; ++i) b.I16(0);
  b.I16(-5).I32(-1).I32(-1).I32(0).I32(3).Zeros(4796 - 2764);
  // The record length, 4796, is the first field of the record and must equal the encoded size.
  const auto encoded = s.Encode();
  ASSERT_EQ(encoded.size(), 4796u);
  EXPECT_EQ(encoded, b.bytes());

  // Decoding the encoded bytes and encoding again must give the same bytes.
  CSoundWndState back;
  ASSERT_TRUE(back.Decode(encoded));
  EXPECT_EQ(back.Encode(), encoded);
  EXPECT_EQ(back.shownChannel, 2);
  EXPECT_EQ(back.markerCount, 3);
}

TEST(SoundWndStateTest, BinaryRecordGoldenBytes) {
  CSoundWndState s = Sample('B');
  s.visibleBits = 2;
  s.visibleMask = 6;
  s.activeMask = 2;
  FieldBytes b = Common(7110, 'B', s.path, s.title);
  // Binary records leave 2528 to 5056 zero and keep their three masks at 5056, which gives the
  // larger length of 7110.
  b.Zeros(5056 - 2528).I16(2).I16(6).I16(2).Zeros(7110 - 5062);
  EXPECT_EQ(s.Encode(), b.bytes());
}

TEST(SoundWndStateTest, OldLayoutRecordsAreConverted) {
  // Old common part: the fields up to 336, a 144-byte field without the marker.
  FieldBytes common;
  common.I16(700).I16('W').Text("/x/old.wav", 144).Text("old.wav", 144);
  common.I16(0).I16(0).I16(300).I16(200).I16(0).I32(5).I32(6).I16(0).I32(0).I32(0).I32(100).I16(1);
  // The 144 zero bytes take the place of the "VERSION 2.0" text, so the record decodes as revision
  // 1 and its wave fields follow straight on at 480.
  common.I32(0x7FFFFFFF).I32(-1).I16(0).Zeros(144);
  FieldBytes wave = common;
  wave.I16(1002).I32(65536).I32(-32768).I32(32767).I16(1).I16(0).I16(1).I16(0).I16(1).I16(0).I16(0);
  for (int i = 0; i < 32; ++i) wave.I32(i == 0 ? 42 : -1);
  for (int i = 0; i < 32; ++i) wave.I16(0);
  // The old wave fields stop after the amplitudes, so the frame range and marker count keep their
  // defaults, -1 and 0.
  CSoundWndState s;
  ASSERT_TRUE(s.Decode(wave.bytes()));
  EXPECT_EQ(s.kind, 'W');
  EXPECT_EQ(s.path, "/x/old.wav");
  EXPECT_EQ(s.revision, 1);
  EXPECT_EQ(s.resolution, 100);
  EXPECT_EQ(s.lastPlayCommand, 1002);
  EXPECT_TRUE(s.destination);
  EXPECT_EQ(s.shownChannel, 1);
  EXPECT_EQ(s.clickPositions[0], 42);
  EXPECT_EQ(s.frameStart, -1);
  EXPECT_EQ(s.markerCount, 0);

  FieldBytes binary;
  // The zeros fill from 148 to 480, so the masks of an old binary record also sit directly at 480.
  binary.I16(486).I16('B').Text("/x/old.det", 144).Zeros(480 - 148).I16(2).I16(6).I16(2);
  ASSERT_TRUE(s.Decode(binary.bytes()));
  EXPECT_EQ(s.kind, 'B');
  EXPECT_EQ(s.visibleMask, 6);
  EXPECT_EQ(s.activeMask, 2);
}

TEST(SoundWndStateTest, RevisionsGateFrameAndMarkerFields) {
  CSoundWndState s = Sample('W');
  s.frameStart = 10;
  s.frameEnd = 20;
  s.markerCount = 4;
  auto bytes = s.Encode();
  // Offset 480 holds the revision. At 26 the frame range is still read but the marker count is
  // not, and at 21 neither is read.
  bytes[480] = 26;  // revision 26: no numbered markers yet
  CSoundWndState back;
  ASSERT_TRUE(back.Decode(bytes));
  EXPECT_EQ(back.markerCount, 0);
  EXPECT_EQ(back.frameStart, 10);
  bytes[480] = 21;  // before the frame range
  ASSERT_TRUE(back.Decode(bytes));
  EXPECT_EQ(back.frameStart, -1);
}

TEST(SoundWndStateTest, DamagedRecordsAreRefusedOrClamped) {
  CSoundWndState s;
  // An empty record and a record too short for the common part are both refused.
  EXPECT_FALSE(s.Decode({}));
  EXPECT_FALSE(s.Decode(std::vector<std::uint8_t>(100, 0)));
  auto bytes = Sample('W').Encode();
  // Offset 2 holds the kind, and an unknown kind refuses the whole record.
  bytes[2] = 'X';
  EXPECT_FALSE(s.Decode(bytes));

  // A record written for a longer file: positions come back inside the file.
  CSoundWndState r = Sample('W');
  r.cursor = 9000;
  r.displayStart = -4;
  r.selectionLow = 400;
  r.selectionHigh = 9000;
  r.resolution = 0;
  r.shownChannel = 7;
  // With 500 frames, the cursor goes to the last frame, 499, and a negative start goes to 0. A
  // zero resolution becomes 1 and channel 7 falls back to 0. The selection keeps showing because
  // its low end, 400, lies inside the file, while its high end is cut to 499.
  r.ClampTo(500);
  EXPECT_EQ(r.cursor, 499);
  EXPECT_EQ(r.displayStart, 0);
  EXPECT_TRUE(r.selectionShown);
  EXPECT_EQ(r.selectionHigh, 499);
  EXPECT_EQ(r.resolution, 1);
  EXPECT_EQ(r.shownChannel, 0);
  r.selectionLow = 600;
  r.selectionHigh = 700;
  // A selection lying wholly past the last frame cannot be cut into range, so it is hidden.
  r.ClampTo(500);
  EXPECT_FALSE(r.selectionShown);
}

}  // namespace
