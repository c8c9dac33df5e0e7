/*
 * Checks ReadDiscLayout of CGenericCdDrive against an emulated drive at 0:1:0: track starts and
 * lengths, the lead-out row, data modes, control flags, catalogue numbers and ISRCs, and the
 * refusal of damaged TOC replies. Read makes a new drive object for each read. Toc crafts raw
 * replies that the emulated drive returns in place of its own TOC. The last test checks the MSF,
 * LBA and BCD helpers on their own.
 */
#include <cstring>

#include "CdTestSupport.h"
#include "burnlet/cddevice/GenericCdDrive.h"

namespace {

using namespace cdtest;

class DiscLayoutTest : public CdWorld {
 protected:
  EmulatedCdDrive& Put(EmulatedDisc disc) { return AddDrive({0, 1, 0}, Config("CD-ROM GENERIC"), std::move(disc)); }
  // As the tests show, modes asks for each data track's mode and codes asks for the MCN and the
  // ISRCs.
  DISCLAYOUT Read(bool modes = false, bool codes = false) {
    auto d = Make<CGenericCdDrive>({0, 1, 0});
    DISCLAYOUT layout;
    d->ReadDiscLayout(&layout, modes, codes);
    return layout;
  }
  // A TOC reply of descriptors (control nibble, track number, LBA).
  static Bytes Toc(std::initializer_list<std::tuple<int, int, int>> rows, int lengthField = -1) {
    // The header's bytes 0 and 1 hold the length field and byte 2 the first track number, 1; byte
    // 3 stays 0.
    Bytes t(4, 0);
    for (auto [control, number, lba] : rows) {
      // Each 8-byte descriptor holds 0x10 plus the control nibble in byte 1, the track number in
      // byte 2 and a big-endian LBA in bytes 4 to 7.
      const Bytes d = {0, std::uint8_t(0x10 | control), std::uint8_t(number), 0, std::uint8_t(lba >> 24),
                       std::uint8_t(lba >> 16), std::uint8_t(lba >> 8), std::uint8_t(lba)};
      t.insert(t.end(), d.begin(), d.end());
    }
    // lengthField lets a test write a wrong length. The default counts every byte after the field
    // itself: two rows give 4 + 16 = 20 bytes and a length of 18.
    const int len = lengthField >= 0 ? lengthField : int(t.size()) - 2;
    t[0] = std::uint8_t(len >> 8);
    t[1] = std::uint8_t(len);
    t[2] = 1;
    return t;
  }
};

// Lengths come from the next start (35000 - 20000 = 15000). The lead-out sits at
// tracks[trackCount] with number 0xAA, index 1 and length 0.
TEST_F(DiscLayoutTest, TwoAudioTracks) {
  Put(EmulatedDisc::Audio({20000, 15000}));
  const DISCLAYOUT l = Read();
  EXPECT_EQ(l.firstTrack, 1);
  EXPECT_EQ(l.trackCount, 2);
  EXPECT_EQ(l.leadOut, 35000);
  EXPECT_EQ(l.tracks[0].start, 0);
  EXPECT_EQ(l.tracks[0].length, 20000);
  EXPECT_EQ(l.tracks[1].start, 20000);
  EXPECT_EQ(l.tracks[1].length, 15000);
  EXPECT_EQ(l.tracks[1].number, 2);
  EXPECT_EQ(l.tracks[1].index, 1);
  EXPECT_EQ(l.tracks[2].start, 35000);
  EXPECT_EQ(l.tracks[2].number, 0xAA);
  EXPECT_EQ(l.tracks[2].index, 1);
  EXPECT_EQ(l.tracks[2].length, 0);
  EXPECT_EQ(l.flags, 0);
}

TEST_F(DiscLayoutTest, MixedModeDataTrackAndItsMode) {
  EmulatedDisc disc = EmulatedDisc::Audio({3000, 4000});
  disc.tracks[0].data = true;
  disc.tracks[0].mode = 1;
  Put(disc);
  // Without modes a data track has kind 1; with modes it has kind 3 and its dataMode filled in,
  // while the audio track keeps kind 0.
  EXPECT_EQ(Read().tracks[0].kind, 1);
  const DISCLAYOUT l = Read(true);
  EXPECT_EQ(l.tracks[0].kind, 3);
  EXPECT_EQ(l.tracks[0].dataMode, 1);
  EXPECT_EQ(l.tracks[1].kind, 0);
}

TEST_F(DiscLayoutTest, DataModeOutsideZeroToTwoIsABugcheck) {
  EmulatedDisc disc = EmulatedDisc::Audio({3000, 4000});
  disc.tracks[0].data = true;
  disc.tracks[0].mode = 7;
  Put(disc);
  // Mode 7 makes the read throw -101.
  ExpectThrows([&] { Read(true); }, -101);
}

TEST_F(DiscLayoutTest, ControlNibblesBecomeFlags) {
  // Each pair maps a control nibble to the flags expected; 0x6 giving 0x03 shows that the bits map
  // one by one (0x4 to 0x01, 0x2 to 0x02).
  const std::pair<int, int> cases[] = {{0x4, 0x01}, {0x2, 0x02}, {0x1, 0x08}, {0x8, 0x04}, {0x0, 0x00}, {0x6, 0x03}};
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({100}));
  for (auto [nibble, flags] : cases) {
    drive.Faults().rawToc = Toc({{nibble, 1, 0}, {0, 0xAA, 100}});
    EXPECT_EQ(Read().tracks[0].control, flags) << nibble;
  }
}

TEST_F(DiscLayoutTest, DamagedTocsAreRefused) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({100}));
  // Each reply must make the read throw -116.
  const Bytes cases[] = {
      Toc({{0, 1, 0}, {0, 2, 500}}),                      // no lead-out
      Toc({{0, 2, 0}, {0, 1, 500}, {0, 0xAA, 900}}),      // falling numbers
      Toc({{0, 1, 500}, {0, 2, 100}, {0, 0xAA, 900}}),    // falling starts
      Toc({{0, 1, 0}, {0, 0xAA, 0}}),                     // lead-out not after the track
      Toc({{0, 0, 0}, {0, 0xAA, 900}}),                   // track 0
      Toc({{0, 0xAA, 900}}),                              // no track
      Toc({{0, 1, 0}, {0, 0xAA, 900}}, 10),               // the length field ends before the lead-out
      Bytes{0, 2, 1, 1},                                  // a header only
      Toc({{0, 1, -1}, {0, 0xAA, 0x7FFFFFFF}}),           // a length beyond 32 bits
  };
  int row = 0;
  for (const Bytes& toc : cases) {
    drive.Faults().rawToc = toc;
    ExpectThrows([&] { Read(); }, -116);
    ++row;
  }
  // Stale bytes after a short reply are not read: a reply cut after the first descriptor.
  drive.Faults().rawToc = Toc({{0, 1, 0}, {0, 0xAA, 900}});
  // After the cut, the length field still claims 18 bytes while only 12 remain.
  drive.Faults().rawToc.resize(12);
  ExpectThrows([&] { Read(); }, -116);
}

TEST_F(DiscLayoutTest, NotReadyOrTocFailureAreCommandFailures) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({100}));
  drive.Faults().mediumAbsent = true;
  // With no medium the failure comes from TEST UNIT READY; making opcode 0x43 illegal moves it to
  // READ TOC, with inner code -28.
  MSGVEC r = ExpectThrows([&] { Read(); }, -104);
  // args[0] holds a pointer to the command name text.
  EXPECT_STREQ(reinterpret_cast<const char*>(r.args[0]), "TEST UNIT READY");
  drive.Faults().mediumAbsent = false;
  drive.Faults().illegalOpcodes = {0x43};
  r = ExpectThrows([&] { Read(); }, -104);
  EXPECT_STREQ(reinterpret_cast<const char*>(r.args[0]), "READ TOC");
  EXPECT_EQ(r.innerCode, -28);
}

TEST_F(DiscLayoutTest, CatalogueNumberAndIsrcs) {
  EmulatedDisc disc = EmulatedDisc::Audio({100, 100, 100, 100});
  disc.mcn = "0000000000000";
  disc.tracks[0].isrc = "ABCDE1234567";
  disc.tracks[1].isrc = "ABCDEF234567";  // a letter at the sixth place
  disc.tracks[2].isrc = "abcde1234567";  // lower case
  Put(disc);
  // flags 1 marks a catalogue number as found. Only the first ISRC, five letters then seven digits
  // in upper case, gets kControlIsrcValid; the fourth track has none.
  const DISCLAYOUT l = Read(false, true);
  EXPECT_EQ(l.flags, 1);
  EXPECT_STREQ(l.mcn, "0000000000000");
  EXPECT_EQ(std::string(l.tracks[0].isrc, 12), "ABCDE1234567");
  EXPECT_TRUE(l.tracks[0].control & kControlIsrcValid);
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(l.tracks[i].control & kControlIsrcValid) << i;
}

TEST_F(DiscLayoutTest, BadCatalogueNumberIsAbsent) {
  EmulatedDisc disc = EmulatedDisc::Audio({100});
  // A letter in the MCN leaves flags at 0 and mcn empty.
  disc.mcn = "00000A0000000";
  Put(disc);
  const DISCLAYOUT l = Read(false, true);
  EXPECT_EQ(l.flags, 0);
  EXPECT_STREQ(l.mcn, "");
}

TEST(CdConversions, MsfLbaAndBcd) {
  std::uint8_t msf[3];
  // LBA 0 is 00:02:00. (99 * 60 + 59) * 75 + 74 - 150 = 449849 for the last frame.
  LbaToMsf(0, msf);
  EXPECT_EQ(msf[0], 0);
  EXPECT_EQ(msf[1], 2);
  EXPECT_EQ(msf[2], 0);
  EXPECT_EQ(MsfToLba(0, 2, 0), 0);
  EXPECT_EQ(MsfToLba(99, 59, 74), 449849);
  LbaToMsf(449849, msf);
  EXPECT_EQ(MsfToLba(msf[0], msf[1], msf[2]), 449849);
  const std::uint8_t a[6] = {0, 0, 0, 0, 2, 0}, b[6] = {0, 0, 0, 1, 0, 0};
  // The second triples, 0:02:00 and 1:00:00, lie 58 seconds apart: 58 * 75 = 4350 frames.
  EXPECT_EQ(MsfDistance(a, b), 4350);
  EXPECT_EQ(ToBcd(59), 0x59);
  EXPECT_EQ(ToBcd(0), 0);
  try {
    // 100 does not fit two BCD digits, so the call throws -101.
    ToBcd(100);
    FAIL();
  } catch (const MSGVEC& r) {
    EXPECT_EQ(r.code, -101);
  }
}

}  // namespace
