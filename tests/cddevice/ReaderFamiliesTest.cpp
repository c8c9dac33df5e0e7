/*
 * Checks the reader class of each drive family against an emulated drive: that every family
 * extracts the same audio bytes, which read opcode and MODE SELECT pages each sends, how
 * subchannel Q data is converted, and that malformed replies are refused. Each test puts one drive
 * at bus address {0,1,0}, replacing whatever was there, and builds the reader with target 1 to
 * match. The emulated drive logs every command with its CDB and data-out, and the tests check that
 * log. Collect is the extraction callback: it appends each delivered run of blocks to a byte
 * vector.
 */
#include <cstring>

#include "CdTestSupport.h"
#include "burnlet/cddevice/CduReader.h"
#include "burnlet/cddevice/CrReader.h"
#include "burnlet/cddevice/DriveReader.h"
#include "burnlet/cddevice/DrmReader.h"
#include "burnlet/cddevice/GenericCdDrive.h"
#include "burnlet/cddevice/PxReader.h"
#include "burnlet/cddevice/XmReader.h"

namespace {

using namespace cdtest;

class FamilyTest : public CdWorld {
 protected:
  // Removes any earlier device at {0,1,0} first, so one test can create several drives in turn.
  // Returns a pointer to the emulated drive together with a reader of class T for it.
  template <class T>
  std::pair<EmulatedCdDrive*, std::unique_ptr<T>> Drive(EmulatedFamily family, EmulatedDisc disc = EmulatedDisc::Audio({3000})) {
    bus.Remove({0, 1, 0});
    EmulatedCdDrive& d = AddDrive({0, 1, 0}, Config("X", family), std::move(disc));
    return {&d, Make<T>({0, 1, 0})};
  }
  // Appends bs*n bytes for each call and returns 1 every time.
  static int Collect(void* user, std::uint8_t* d, std::uint16_t bs, std::uint16_t n) {
    auto* out = static_cast<Bytes*>(user);
    out->insert(out->end(), d, d + static_cast<std::size_t>(bs) * n);
    return 1;
  }
  // The speed code that the last MODE SELECT carried in its vendor page.
  static std::pair<int, int> SpeedPage(const EmulatedCdDrive& d) {
    // 0x15 is MODE SELECT(6). Returns {-1,-1} when none was sent. Otherwise the list must be 8
    // bytes, a 4-byte header followed by the page, with the page-format bit (0x10) set in CDB byte
    // 1. The result is the page code from byte 4 and the speed code from byte 6.
    const auto sel = d.LogOf(0x15);
    if (sel.empty()) return {-1, -1};
    const Bytes& list = sel.back().dataOut;
    EXPECT_EQ(list.size(), 8u);
    EXPECT_EQ(sel.back().cdb[1] & 0x10, 0x10);
    return {list[4], list[6]};
  }
};

TEST_F(FamilyTest, EveryFamilyExtractsTheImage) {
  struct Case {
    EmulatedFamily family;
    std::function<std::unique_ptr<CCdDrive>(const DEVICEDESC&)> make;
    std::uint8_t readOpcode;
  };
  const Case cases[] = {
      {EmulatedFamily::kGeneric, [](const DEVICEDESC& d) { return std::make_unique<CGenericCdDrive>(d); }, 0xD8},
      {EmulatedFamily::kXm, [](const DEVICEDESC& d) { return std::make_unique<CXM5701Drive>(d); }, 0x28},
      {EmulatedFamily::kPx, [](const DEVICEDESC& d) { return std::make_unique<CPX12CSDrive>(d); }, 0xD8},
      {EmulatedFamily::kCdu, [](const DEVICEDESC& d) { return std::make_unique<CCDU415Drive>(d); }, 0xD8},
      {EmulatedFamily::kDrm, [](const DEVICEDESC& d) { return std::make_unique<CDRU12XDrive>(d); }, 0xD8},
      {EmulatedFamily::kDrive, [](const DEVICEDESC& d) { return std::make_unique<CDRIVE463Drive>(d); }, 0xD4},
      {EmulatedFamily::kCr, [](const DEVICEDESC& d) { return std::make_unique<CCR506Drive>(d); }, 0xD4},
  };
  // Each family reads sectors 100 to 299 with position drift of up to 300 frames injected. The
  // bytes must still equal the image, and the family's read opcode must appear in the log: 0xD8,
  // 0x28 (READ(10)) or 0xD4.
  for (const Case& c : cases) {
    bus.Remove({0, 1, 0});
    EmulatedCdDrive& e = AddDrive({0, 1, 0}, Config("X", c.family), EmulatedDisc::Audio({3000}));
    e.Faults().driftMaxFrames = 300;
    ASSERT_EQ(InitAspi(false), 1);
    DEVICEDESC desc;
    desc.target = 1;
    auto d = c.make(desc);
    Bytes out;
    d->ExtractAudio(2352, 100, 200, 2, Collect, &out, false, false);
    EXPECT_TRUE(out == ImageBytes(e.Disc(), 100, 200)) << int(c.family);
    EXPECT_FALSE(e.LogOf(c.readOpcode).empty()) << int(c.family);
  }
}

// The MODE SELECT before the read sets density 0x82 with block length 0x0930 (2352). The one after
// it sets 0x83 with 0x0800 (2048).
TEST_F(FamilyTest, XmSwitchesDensityAroundAnExtraction) {
  auto [e, d] = Drive<CXM3401Drive>(EmulatedFamily::kXm);
  Bytes out;
  d->ExtractAudio(2352, 0, 10, 0, Collect, &out, false, false);
  const auto sel = e->LogOf(0x15);
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_EQ(sel[0].dataOut, (Bytes{0, 0, 0, 8, 0x82, 0, 0, 0, 0, 0, 0x09, 0x30}));
  EXPECT_EQ(sel[1].dataOut, (Bytes{0, 0, 0, 8, 0x83, 0, 0, 0, 0, 0, 0x08, 0x00}));
  EXPECT_EQ(e->Log()[1].cdb[0], 0x28);  // audio by READ(10) between them
  // Mode 1 maps to density 0x00 and mode 2 to 0x81. Mode 3 is refused with -101, and the unchanged
  // log size shows nothing was sent.
  EXPECT_EQ(d->SetBlockMode(1, 2352), 1);
  EXPECT_EQ(e->LogOf(0x15).back().dataOut[4], 0x00);
  EXPECT_EQ(d->SetBlockMode(2, 2340), 1);
  EXPECT_EQ(e->LogOf(0x15).back().dataOut[4], 0x81);
  const std::size_t before = e->Log().size();
  EXPECT_EQ(d->SetBlockMode(3, 2048), -101);
  EXPECT_EQ(e->Log().size(), before);
}

// Shows the repacking with numbers. The first two input bytes join as nibbles (0x01, 0x01 → 0x11).
// Bytes 2 to 6 move up by one place, a zero is inserted, and the last three follow. The rest of
// the 16 bytes after the 2352 audio bytes stay zero.
TEST_F(FamilyTest, XmRepacksItsQOrder) {
  std::vector<std::uint8_t> block(2368, 0);
  const std::uint8_t in[10] = {0x01, 0x01, 0x05, 0x01, 0x00, 0x02, 0x10, 0x03, 0x04, 0x05};
  std::memcpy(block.data() + 2352, in, 10);
  RepackXmQ(block.data(), 2368, 1);
  const Bytes expected = {0x11, 0x05, 0x01, 0x00, 0x02, 0x10, 0x00, 0x03, 0x04, 0x05, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(block.begin() + 2352, block.end()), expected);
  // Read from the emulated drive: its own order in, the standard Q out (track 1, index 1).
  auto [e, d] = Drive<CXM3401Drive>(EmulatedFamily::kXm);
  // Reads two 2368-byte blocks from LBA 10 with Q data. The first block's Q must come back in
  // standard order: control/ADR 0x01, track 1, index 1.
  ASSERT_EQ(d->SetBlockMode(0, 2368), 1);
  std::vector<std::uint8_t> two(2 * 2368);
  ASSERT_EQ(d->ReadAudio(two.data(), 2368, 2, 10, false, true), 1);
  EXPECT_EQ(two[2352], 0x01);
  EXPECT_EQ(two[2353], 0x01);
  EXPECT_EQ(two[2354], 0x01);
  EXPECT_EQ(two[2352 + 9], 0x10);  // absolute frame of LBA 10: 00:02:10 -> 0x10 in BCD
}

// Twelve tracks of 100 sectors put LBA 1150 in track 12 (1100 to 1199). The drive's binary 12
// becomes BCD 0x12. Setting the track byte to 100, which two BCD digits cannot hold, makes the
// conversion throw -101.
TEST_F(FamilyTest, DrmTurnsBinaryTrackAndIndexIntoBcd) {
  auto [e, d] = Drive<CDRU12XDrive>(EmulatedFamily::kDrm, EmulatedDisc::Audio({100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}));
  std::vector<std::uint8_t> block(2368);
  ASSERT_EQ(d->ReadAudio(block.data(), 2368, 1, 1150, false, true), 1);  // track 12
  EXPECT_EQ(block[2353], 0x12);
  EXPECT_EQ(block[2354], 0x01);
  block[2353] = 100;
  ExpectThrows([&] { d->FixAudioBuffer(block.data(), 2368, 1); }, -101);
}

// Each case calls SetSpeed with an index and expects the page and speed code of the last MODE
// SELECT. The mapping is not linear: CDU index 3 sends 5, CR index 2 sends 4 and 9 sends 8, DRM
// index 2 sends 3. Rows with page -1 send no MODE SELECT, yet SetSpeed still returns 1.
TEST_F(FamilyTest, SpeedCodesPerFamily) {
  struct Case {
    EmulatedFamily family;
    std::function<std::unique_ptr<CCdDrive>(const DEVICEDESC&)> make;
    std::uint8_t index;
    int page, code;  // page -1: no command
  };
  auto px12 = [](const DEVICEDESC& d) -> std::unique_ptr<CCdDrive> { return std::make_unique<CPX12CSDrive>(d); };
  auto cdu415 = [](const DEVICEDESC& d) -> std::unique_ptr<CCdDrive> { return std::make_unique<CCDU415Drive>(d); };
  auto cr506 = [](const DEVICEDESC& d) -> std::unique_ptr<CCdDrive> { return std::make_unique<CCR506Drive>(d); };
  auto dru12 = [](const DEVICEDESC& d) -> std::unique_ptr<CCdDrive> { return std::make_unique<CDRU12XDrive>(d); };
  auto cd56 = [](const DEVICEDESC& d) -> std::unique_ptr<CCdDrive> { return std::make_unique<CCD56SDrive>(d); };
  auto cdu561 = [](const DEVICEDESC& d) -> std::unique_ptr<CCdDrive> { return std::make_unique<CCDU561Drive>(d); };
  auto generic = [](const DEVICEDESC& d) -> std::unique_ptr<CCdDrive> { return std::make_unique<CGenericCdDrive>(d); };
  const Case cases[] = {
      {EmulatedFamily::kCdu, cdu415, 10, 0x31, 0xFF}, {EmulatedFamily::kCdu, cdu415, 3, 0x31, 5},
      {EmulatedFamily::kCdu, cdu415, 0xFF, 0x31, 0xFF}, {EmulatedFamily::kCdu, cdu415, 1, 0x31, 1},
      {EmulatedFamily::kCr, cr506, 2, 0x20, 4},         {EmulatedFamily::kCr, cr506, 9, 0x20, 8},
      {EmulatedFamily::kCr, cr506, 0, 0x20, 1},
      {EmulatedFamily::kPx, px12, 0xFF, 0x31, 0xFF},    {EmulatedFamily::kPx, px12, 7, 0x31, 6},
      {EmulatedFamily::kPx, px12, 2, 0x31, 2},
      {EmulatedFamily::kDrm, dru12, 5, 0x31, 0xFF},     {EmulatedFamily::kDrm, dru12, 2, 0x31, 3},
      {EmulatedFamily::kDrm, dru12, 0, 0x31, 0},        {EmulatedFamily::kDrm, dru12, 1, 0x31, 1},
      {EmulatedFamily::kPx, cd56, 2, -1, -1},           {EmulatedFamily::kCdu, cdu561, 1, -1, -1},
      {EmulatedFamily::kGeneric, generic, 3, -1, -1},
  };
  for (const Case& c : cases) {
    bus.Remove({0, 1, 0});
    EmulatedCdDrive& e = AddDrive({0, 1, 0}, Config("X", c.family));
    ASSERT_EQ(InitAspi(false), 1);
    DEVICEDESC desc;
    desc.target = 1;
    auto d = c.make(desc);
    EXPECT_EQ(d->SetSpeed(c.index, true), 1);
    EXPECT_EQ(SpeedPage(e), (std::pair<int, int>{c.page, c.code})) << int(c.family) << " index " << int(c.index);
    // Skips the page -1 rows; when a page was sent, the emulated drive must have recorded the same
    // speed code.
    if (c.page > 0) {
      EXPECT_EQ(e.SpeedCode(), c.code);
    }
  }
}

// VendorSetup sets recovery flags 0x26 and retry count 3. VendorReset returns the flags to 0.
TEST_F(FamilyTest, PxVendorSetupSetsErrorRecovery) {
  auto [e, d] = Drive<CPX4XCEDrive>(EmulatedFamily::kPx);
  EXPECT_EQ(d->VendorSetup(), 1);
  EXPECT_EQ(e->RecoveryFlags(), 0x26);
  EXPECT_EQ(e->RetryCount(), 3);
  EXPECT_EQ(d->VendorReset(), 1);
  EXPECT_EQ(e->RecoveryFlags(), 0);
}

// A 2448-byte block is refused with -101 before any command is sent. A 2352-byte read of 2 sectors
// at LBA 1000 gives a 10-byte D4 CDB, with 0x03E8 big-endian in bytes 4 and 5 and the count in
// byte 8. CR503 uses a 12-byte CDB with the count in byte 9, and it refuses 2368.
TEST_F(FamilyTest, VendorD4ReadsOnlyWholeAudioSectors) {
  auto [e, d] = Drive<CDRIVE222Drive>(EmulatedFamily::kDrive);
  std::vector<std::uint8_t> b(4 * 2448);
  EXPECT_EQ(d->ReadAudioSectors(b.data(), 2448, 1, 0), -101);
  EXPECT_TRUE(e->Log().empty());
  EXPECT_EQ(d->ReadAudioSectors(b.data(), 2352, 2, 1000), 1);
  EXPECT_EQ(e->Log().back().cdb, (Bytes{0xD4, 0, 0, 0, 0x03, 0xE8, 0, 0, 2, 0}));
  auto [c, cr] = Drive<CCR503Drive>(EmulatedFamily::kCr);
  EXPECT_EQ(cr->ReadAudioSectors(b.data(), 2352, 2, 1000), 1);
  EXPECT_EQ(c->Log().back().cdb, (Bytes{0xD4, 0, 0, 0, 0x03, 0xE8, 0, 0, 0, 2, 0, 0}));
  EXPECT_EQ(cr->ReadAudioSectors(b.data(), 2368, 1, 0), -101);
}

// The single track is marked data. Mode 0 with 2352 sends nothing, while mode 1 with 2340 sets the
// block length and retry count 3. In the raw sector, byte 1 belongs to the sync pattern and byte
// 15 is the sector mode, 1.
TEST_F(FamilyTest, DriveAndCrEditTheirPageOneReply) {
  EmulatedDisc disc = EmulatedDisc::Audio({3000});
  disc.tracks[0].data = true;
  auto [e, d] = Drive<CDRIVE502Drive>(EmulatedFamily::kDrive, disc);
  EXPECT_EQ(d->SetBlockMode(0, 2352), 1);
  EXPECT_TRUE(e->Log().empty());
  EXPECT_EQ(d->SetBlockMode(1, 2340), 1);
  EXPECT_EQ(e->BlockLength(), 2340u);
  EXPECT_EQ(e->RetryCount(), 3);
  std::uint8_t raw[2352];
  EXPECT_EQ(d->ReadRawSector(raw, 0, true), 1);
  EXPECT_EQ(raw[15], 1);
  EXPECT_EQ(raw[1], 0xFF);

  auto [c, cr] = Drive<CCR505Drive>(EmulatedFamily::kCr, disc);
  EXPECT_EQ(cr->SetBlockMode(1, 2352), 1);
  EXPECT_EQ(c->BlockLength(), 2352u);
  EXPECT_EQ(c->RetryCount(), 0);  // left as read
  // Replies that are not the expected list are refused before anything is sent back.
  const Bytes bad[] = {
      Bytes{19, 0, 0, 8, 0, 0, 0, 0, 0, 0, 8, 0, 0x02, 6, 0, 0, 0, 0, 0, 0},  // another page
      Bytes{19, 0, 0, 0, 0x01, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // no block descriptor
      Bytes{11, 0, 0, 8, 0, 0, 0, 0, 0, 0, 8, 0},                             // too short
  };
  // Clears the log before each attempt, so the empty MODE SELECT check covers only that attempt. A
  // reply with the wrong page, no block descriptor or too few bytes is refused with -101.
  for (const Bytes& reply : bad) {
    c->Faults().rawModeSense = reply;
    c->ClearLog();
    EXPECT_EQ(cr->SetBlockMode(1, 2048), -101);
    EXPECT_TRUE(c->LogOf(0x15).empty());
  }
}

// Fixed per-model values: raw block length, the highest read or audio speed index, and capability
// bits.
TEST_F(FamilyTest, LeafConstantsFollowTheirModels) {
  DEVICEDESC d;
  EXPECT_EQ(CGenericCdDrive(d).RawReadBlockLength(), 2340);
  EXPECT_EQ(CXM3801Drive(d).MaxReadSpeedIndex(), 7);
  EXPECT_EQ(CXM3801Drive(d).Capabilities() & kCapJitterCorrection, kCapJitterCorrection);
  EXPECT_EQ(CDRIVE463Drive(d).MaxReadSpeedIndex(), 8);
  EXPECT_EQ(CPX12CSDrive(d).MaxAudioSpeedIndex(), 4);
  EXPECT_EQ(CPX6XCSDrive(d).Capabilities(), 0x2B);
  EXPECT_EQ(CCR506Drive(d).MaxReadSpeedIndex(), 4);
  EXPECT_EQ(CDRM602XDrive(d).RawReadBlockLength(), 2340);
  EXPECT_EQ(CCD516SDrive(d).MaxReadSpeedIndex(), 8);
  EXPECT_EQ(CCDU561Drive(d).Capabilities(), 0x27);
}

}  // namespace
