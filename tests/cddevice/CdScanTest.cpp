/*
 * Checks ScanAndList, which scans the bus and prints one row per answering device with the class
 * chosen for it, then disc lines under readers, and leaves the device registry empty afterwards.
 * CdScanTest takes its emulated bus and recorded sleeps from CdWorld. The last test builds its bus
 * from the SONREST_SCSI environment variable instead.
 */
#include "CdTestSupport.h"
#include "burnlet/cddevice/CdScan.h"

#include <cstdlib>

namespace {

using namespace cdtest;

class CdScanTest : public CdWorld {};

// Type 31 is listed as not used, type 0 as a plain CScsiDevice, and type 5 as a reader class
// picked by drive family. Lengths are shown in minutes and seconds at 75 sectors a second (4500 /
// 75 = 1:00). The lead-out is 18113 + 4500 = 22613.
TEST_F(CdScanTest, ListsEveryAnsweringDeviceWithItsClassAndLayout) {
  EmulatedDisc disc = EmulatedDisc::Audio({18113, 4500});
  disc.mcn = "1234567890123";
  disc.tracks[1].isrc = "ABCDE1234567";
  AddDrive({0, 1, 0}, Config("CD-ROM XM-3401TA", EmulatedFamily::kXm), disc);
  AddDrive({0, 3, 0}, Config("A DISK", EmulatedFamily::kDisk, 0));
  AddDrive({0, 5, 0}, Config("ODD THING", EmulatedFamily::kGeneric, 31));
  // With no medium, the layout read fails, and its record is printed on one line with the CRLF
  // turned into a space.
  AddDrive({0, 6, 0}, Config("CD-ROM EMPTY")).Faults().mediumAbsent = true;
  const CdScanReport r = ScanAndList(true);
  EXPECT_EQ(r.devices, 4);
  const std::string expected =
      "node                 address   type vendor   product          rev  class\n"
      "emulated/0:1:0       0:1:0     5    EMULATED CD-ROM XM-3401TA 1.00 CXM3401Drive (reader)\n"
      "    track  1  audio       start      0  length  18113   4:02\n"
      "    track  2  audio       start  18113  length   4500   1:00  ISRC ABCDE1234567\n"
      "    lead-out at 22613  MCN 1234567890123\n"
      "emulated/0:3:0       0:3:0     0    EMULATED A DISK           1.00 CScsiDevice (plain device)\n"
      "emulated/0:5:0       0:5:0     31   EMULATED ODD THING        1.00 (not used)\n"
      "emulated/0:6:0       0:6:0     5    EMULATED CD-ROM EMPTY     1.00 CGenericCdDrive (reader)\n"
      "    no disc layout: 'TEST UNIT READY' command failed on device 0:6:0. Device is not ready.\n";
  EXPECT_EQ(r.text, expected);
  // Devices found by the scan are deleted once the report is made.
  EXPECT_EQ(RegisteredDeviceCount(), 0);
}

TEST_F(CdScanTest, SaysPlainlyWhenNothingAnswersOrTheTransportCannotStart) {
  // A diagnostic set on the bus is printed after the line saying that no device answered.
  bus.SetDiagnostic("No permission to open /dev/sg0. Add your user to the group that owns the node.");
  CdScanReport r = ScanAndList(false);
  EXPECT_EQ(r.devices, 0);
  EXPECT_EQ(r.text,
            "No SCSI device answered on 1 adapter(s).\n"
            "No permission to open /dev/sg0. Add your user to the group that owns the node.\n");
  bus.SetOpenFails(true);
  r = ScanAndList(false);
  // rfind at position 0 checks that the report starts with the transport line.
  EXPECT_EQ(r.text.rfind("The SCSI transport cannot start.\n", 0), 0u);
}

}  // namespace

namespace {

// Without the variable no bus is made; with "emulated" the bus holds two drives, one of them an XM
// reader whose disc has its lead-out at 4125.
TEST(EmulatedEnvironment, SonrestScsiEmulatedGivesABusWithTwoDrives) {
  ::unsetenv("SONREST_SCSI");
  EXPECT_EQ(plat::EmulatedBusFromEnvironment(), nullptr);
  ::setenv("SONREST_SCSI", "emulated", 1);
  std::unique_ptr<plat::EmulatedScsiBus> bus = plat::EmulatedBusFromEnvironment();
  ::unsetenv("SONREST_SCSI");
  ASSERT_NE(bus, nullptr);
  plat::InstallScsiTransport(bus.get());
  // This test has no CdWorld, so it stubs sleeps itself and then clears the stub and the transport
  // again for later tests.
  SetSleepFunction([](int) {});
  const CdScanReport r = ScanAndList(true);
  SetSleepFunction(nullptr);
  plat::InstallScsiTransport(nullptr);
  EXPECT_EQ(r.devices, 2);
  EXPECT_NE(r.text.find("CXM3401Drive (reader)"), std::string::npos);
  EXPECT_NE(r.text.find("lead-out at 4125"), std::string::npos);
}

}  // namespace
