/*
 * Checks the CDBs and data that CScsiDevice and CGenericCdDrive send, and how transport and sense
 * failures map to return codes or thrown message vectors. The fixture places one emulated drive at
 * 0:2:0 and builds the device on that address. LastCdb reads the drive's log, so each check must
 * follow the command it inspects. Fault switches on the drive change its answers between calls.
 * The sleep hook the world records is used to count retries.
 */
#include "CdTestSupport.h"
#include "burnlet/cddevice/GenericCdDrive.h"

namespace {

using namespace cdtest;

class ScsiDeviceTest : public CdWorld {
 protected:
  ScsiDeviceTest() : drive(AddDrive({0, 2, 0}, Config("CD-ROM GENERIC"), EmulatedDisc::Audio({20000, 15000}))) {
    device = Make<CGenericCdDrive>({0, 2, 0});
  }
  // Takes the last entry of the fixture drive's log, so it only sees commands sent to 0:2:0.
  Bytes LastCdb() const { return drive.Log().back().cdb; }
  EmulatedCdDrive& drive;
  std::unique_ptr<CGenericCdDrive> device;
};

TEST_F(ScsiDeviceTest, BuildersSendTheirCdbsByteForByte) {
  std::vector<std::uint8_t> buffer(63504);
  EXPECT_EQ(device->ReadCdda(buffer.data(), 2352, 27, 1000), 1);
  // LBA 1000 is 0x03E8 in bytes 4–5, and count 27 is 0x1B in byte 9; the transfer length is 27 ×
  // 2352 = 63504.
  EXPECT_EQ(LastCdb(), (Bytes{0xD8, 0, 0, 0, 0x03, 0xE8, 0, 0, 0, 0x1B, 0, 0}));
  EXPECT_EQ(drive.Log().back().length, 63504u);

  EXPECT_EQ(device->SetCdSpeed(3, 0xFF), 1);
  // Speed 3 arrives as 0x0426 in bytes 2–3, and the 0xFF argument fills bytes 4–5.
  EXPECT_EQ(LastCdb(), (Bytes{0xBB, 0, 0x04, 0x26, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));

  EXPECT_EQ(device->ReadToc(buffer.data(), 804, 0), 1);
  // The allocation length 804 is 0x0324 in bytes 7–8.
  EXPECT_EQ(LastCdb(), (Bytes{0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0x00}));

  device->StartStopUnit(false, true);
  EXPECT_EQ(LastCdb()[4], 2);
  device->StartStopUnit(true, true);
  EXPECT_EQ(LastCdb()[4], 3);

  EXPECT_EQ(device->SetBlockDescriptor(0, 2352, 0), 1);
  EXPECT_EQ(LastCdb(), (Bytes{0x15, 0, 0, 0, 12, 0}));
  // A 4-byte header, then an 8-byte descriptor whose last bytes hold 2352 (0x0930); the parameter
  // length in byte 4 is 12.
  EXPECT_EQ(drive.Log().back().dataOut, (Bytes{0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30}));

  EXPECT_EQ(device->SetErrorRecovery(0x26, 3), 1);
  EXPECT_EQ(LastCdb(), (Bytes{0x15, 0x10, 0, 0, 12, 0}));
  // A page 0x01 of length 6 carries the two arguments 0x26 and 3 in its first two bytes.
  EXPECT_EQ(drive.Log().back().dataOut, (Bytes{0, 0, 0, 0, 0x01, 6, 0x26, 3, 0, 0, 0, 0}));

  std::uint8_t sub[48];
  EXPECT_EQ(device->ReadSubchannel(sub, 3, 2, true, false), 1);
  // Byte 2 gets 0x40 from the first flag, byte 3 the format 3, byte 6 the track 2, and byte 8 the
  // 48-byte allocation.
  EXPECT_EQ(LastCdb(), (Bytes{0x42, 0, 0x40, 3, 0, 0, 2, 0, 48, 0}));
  EXPECT_EQ(device->Inquiry(buffer.data()), 1);
  EXPECT_EQ(LastCdb(), (Bytes{0x12, 0, 0, 0, 104, 0}));
}

TEST_F(ScsiDeviceTest, LunGoesIntoByteOneAndBadBlockSizesSendNothing) {
  EmulatedDriveConfig c = Config("CD-ROM GENERIC");
  c.answersAllLuns = true;
  EmulatedCdDrive& all = AddDrive({0, 3, 0}, c);
  DEVICEDESC d;
  d.target = 3;
  d.lun = 1;
  // A bare CScsiDevice at LUN 1 puts 1 << 5 = 0x20 into CDB byte 1; the all-LUN drive answers it
  // with 0x7F in byte 0.
  CScsiDevice lun1(d);
  std::uint8_t inquiry[104] = {};
  EXPECT_EQ(lun1.Inquiry(inquiry), 1);
  EXPECT_EQ(all.Log().back().cdb[1], 0x20);
  EXPECT_EQ(inquiry[0], 0x7F);
  std::vector<std::uint8_t> b(4000);
  const std::size_t before = drive.Log().size();
  // A 2340 block size is refused with -101 before anything is logged, while 2368 is sent and sets
  // CDB byte 10 to 1.
  EXPECT_EQ(device->ReadCdda(b.data(), 2340, 1, 0), -101);
  EXPECT_EQ(drive.Log().size(), before);
  EXPECT_EQ(device->ReadCdda(b.data(), 2368, 1, 5), 1);
  EXPECT_EQ(LastCdb()[10], 1);
}

TEST_F(ScsiDeviceTest, WaitUnitReadyTriesSixTimesHalfASecondApart) {
  // Two not-ready answers cost two 500 ms sleeps before success.
  drive.Faults().notReady = 2;
  EXPECT_EQ(device->WaitUnitReady(true), 1);
  EXPECT_EQ(sleeps, (std::vector<int>{500, 500}));
  sleeps.clear();
  drive.Faults().mediumAbsent = true;
  // An absent medium exhausts all six tries: six sleeps, then -25, and the checked form wraps that
  // in -104 with the sense bytes as inner args.
  EXPECT_EQ(device->WaitUnitReady(false), -25);
  EXPECT_EQ(sleeps, std::vector<int>(6, 500));
  const MSGVEC r = ExpectThrows([&] { device->WaitUnitReady(true); }, -104);
  EXPECT_EQ(r.innerCode, -25);
  EXPECT_EQ(RenderMsgVec(r), "'TEST UNIT READY' command failed on device 0:2:0.\r\nDevice is not ready.");
  EXPECT_EQ(r.innerArgs[0], 0x04);
  EXPECT_EQ(r.innerArgs[2], 0x02);
}

TEST_F(ScsiDeviceTest, FailuresOfTheTransportBecomeTheirCodes) {
  std::vector<std::uint8_t> b(2352);
  drive.Faults().noAnswer = true;
  EXPECT_EQ(device->TestUnitReady(), -10);
  drive.Faults().noAnswer = false;
  // A short transfer is reported as -17 rather than being returned as partial data.
  drive.Faults().shortTransferBytes = 4;
  EXPECT_EQ(device->ReadCdda(b.data(), 2352, 1, 0), -17);  // stale bytes are never data
  drive.Faults().shortTransferBytes = 0;
  drive.Faults().unitAttentions = 1;
  EXPECT_EQ(device->TestUnitReady(), -29);
  drive.Faults().illegalOpcodes = {0x1B};
  // With descriptor sense, byte 0 is 0x72; the illegal opcode maps to -28.
  drive.Faults().senseFormat = plat::EmulatedSenseFormat::kDescriptor;
  EXPECT_EQ(device->StartStopUnit(true, true), -28);
  EXPECT_EQ(device->SenseData()[0], 0x72);
  EXPECT_EQ(device->SenseData()[8], 0);  // nothing beyond what the drive wrote
  drive.Faults().illegalSenseKey = 7;  // write protect is no success
  drive.Faults().senseFormat = plat::EmulatedSenseFormat::kFixed;
  EXPECT_EQ(device->StartStopUnit(true, true), -35);
  // Sense too short to read gives -23 whatever the sense key.
  drive.Faults().senseFormat = plat::EmulatedSenseFormat::kTooShort;
  EXPECT_EQ(device->StartStopUnit(true, true), -23);
  DEVICEDESC nowhere;
  nowhere.target = 6;
  // Target 6 has no drive, so even TEST UNIT READY returns -3.
  EXPECT_EQ(CScsiDevice(nowhere).TestUnitReady(), -3);
}

// The real wait (no clock installed) keeps the windows alive through the installed wait
// pump, the one a program gates its input with, never the ungated user services' pump: a
// long wait pumps through it, a short one does not pump at all.
TEST_F(ScsiDeviceTest, TheRealWaitPumpsThroughTheInstalledWaitPump) {
  // Clearing the sleep hook makes SleepMs wait for real, so pumps are counted by the scope's
  // callback.
  SetSleepFunction(nullptr);
  int pumps = 0;
  CWaitPumpScope scope([&pumps] { ++pumps; });
  SleepMs(60);
  EXPECT_EQ(pumps, 0);
  SleepMs(150);
  EXPECT_GE(pumps, 1);
}

TEST_F(ScsiDeviceTest, InitAspiFailureThrowsMinusOne) {
  // A failed open gives 0 without throwing, and the throwing form raises -1; once opening works,
  // the adapter count the bus reports is visible.
  bus.SetOpenFails(true);
  EXPECT_EQ(InitAspi(false), 0);
  ExpectThrows([] { InitAspi(true); }, -1);
  bus.SetOpenFails(false);
  bus.SetAdapterCount(3);
  EXPECT_EQ(InitAspi(true), 1);
  EXPECT_EQ(HostAdapterCount(), 3);
}

TEST_F(ScsiDeviceTest, CheckedVariantsNameTheirOperation) {
  // All four opcodes are made illegal; the unchecked return is -28, while each throwing form wraps
  // it in -104 with its command name in args[0] and 2, matching the fixture's 0:2:0 address, in
  // args[2].
  drive.Faults().illegalOpcodes = {0x43, 0x42, 0x35, 0x15};
  std::uint8_t b[804];
  EXPECT_EQ(device->ReadTocChecked(b, 804, 0, false), -28);
  struct Case {
    std::function<void()> call;
    const char* name;
  };
  const Case cases[] = {
      {[&] { device->ReadTocChecked(b, 804, 0, true); }, "READ TOC"},
      {[&] { device->ReadSubchannelChecked(b, 2, 0, true, false, true); }, "READ SUBCHANNEL"},
      {[&] { device->SynchronizeCacheChecked(true); }, "SYNCHRONIZE CACHE"},
      {[&] { device->ModeSelectChecked(b, 12, false, true); }, "MODE SELECT"},
  };
  for (const Case& c : cases) {
    const MSGVEC r = ExpectThrows(c.call, -104);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.args[0]), c.name);
    EXPECT_EQ(r.args[2], 2);
  }
}

}  // namespace
