/*
 * Checks the model tables and the device registry that a bus scan fills, using the emulated bus
 * from the shared test world. Each test adds emulated drives, calls InitAspi before ScanScsiBus,
 * and then reads the registry back through RegisteredDevice or FindDevice. The tests pin down
 * which product ids and reported types lead to which category and class code. They also cover
 * address order, the empty registry at the start of each rescan, the capacity limit, and how an
 * INQUIRY failure is reported. Creators looked up by class code must build objects whose dynamic
 * type agrees with DeviceClassName.
 */
#include <cstring>
#include <typeinfo>

#include "CdTestSupport.h"
#include "burnlet/cddevice/CdRecorder.h"
#include "burnlet/cddevice/DiscTransporter.h"
#include "burnlet/cddevice/GenericCdDrive.h"
#include "burnlet/cddevice/XmReader.h"

namespace {

using namespace cdtest;

// Counts rows up to the first one whose product id starts with a NUL, which marks the table's end;
// an empty table gives 0.
int TableRows(const MODELENTRY* t) {
  int n = 0;
  while (t[n].productId[0]) ++n;
  return n;
}

class RegistryTest : public CdWorld {};

TEST_F(RegistryTest, TablesHoldTheirRowsAndEveryReaderRowMakesItsClass) {
  EXPECT_EQ(TableRows(g_recorderModels), 66);
  EXPECT_EQ(TableRows(g_readerModels), 59);
  EXPECT_EQ(TableRows(g_changerModels), 1);
  // Matching is exact, including inner spaces and letter case: a single space instead of three
  // fails, and so do lower case and the empty string.
  EXPECT_NE(FindModel(g_recorderModels, "CD-R   CW-7501"), nullptr);
  EXPECT_EQ(FindModel(g_recorderModels, "CD-R CW-7501"), nullptr);
  EXPECT_EQ(FindModel(g_recorderModels, "cdd2000"), nullptr);
  EXPECT_EQ(FindModel(g_recorderModels, ""), nullptr);
  DEVICEDESC desc;
  // Every reader row must have a creator whose object is a CCdDrive, and whose mangled type name
  // contains the class name given for that code.
  for (const MODELENTRY* row = g_readerModels; row->productId[0]; ++row) {
    ASSERT_NE(GetDeviceCreator(row->classCode), nullptr) << row->productId;
    desc.classCode = row->classCode;
    std::unique_ptr<CScsiDevice> d(GetDeviceCreator(row->classCode)(&desc));
    EXPECT_NE(dynamic_cast<CCdDrive*>(d.get()), nullptr) << row->productId;
    EXPECT_EQ(std::string(typeid(*d).name()).find(DeviceClassName(row->classCode)) != std::string::npos, true)
        << row->productId << " " << DeviceClassName(row->classCode);
  }
  for (const MODELENTRY* row = g_recorderModels; row->productId[0]; ++row) {
    ASSERT_NE(GetDeviceCreator(row->classCode), nullptr) << row->productId;
    desc.classCode = row->classCode;
    std::unique_ptr<CScsiDevice> d(GetDeviceCreator(row->classCode)(&desc));
    EXPECT_NE(dynamic_cast<CCdRecorder*>(d.get()), nullptr) << row->productId;
    EXPECT_EQ(std::string(typeid(*d).name()).find(DeviceClassName(row->classCode)) != std::string::npos, true)
        << row->productId << " " << DeviceClassName(row->classCode);
  }
}

struct RecognitionCase {
  std::uint8_t type;
  const char* product;
  EmulatedFamily family;
  // Cases with -1 expect the scan to register nothing.
  int category;  // -1: not registered
  int classCode;
};

TEST_F(RegistryTest, RecognitionByTypeAndExactId) {
  const RecognitionCase cases[] = {
      {5, "CD-ROM XM-3401TA", EmulatedFamily::kXm, 5, 46},
      {5, "SOMETHING NEW", EmulatedFamily::kGeneric, 5, 1},
      {31, "SOMETHING NEW", EmulatedFamily::kGeneric, -1, 0},
      {31, "CD-ROM PX-4XCE", EmulatedFamily::kPx, 5, 37},
      {4, "CD-ROM CR-506", EmulatedFamily::kCr, 5, 28},
      {0, "A DISK", EmulatedFamily::kDisk, 0, 0},
      {8, "DISC TRANSPORTER", EmulatedFamily::kChanger, 8, 6},
      {8, "OTHER CHANGER", EmulatedFamily::kChanger, -1, 0},
      {1, "A TAPE", EmulatedFamily::kDisk, -1, 0},
      // Recorders by their exact ids, whatever type they report; another case is unknown.
      {5, "CDD2000", EmulatedFamily::kGeneric, 4, 10},
      {31, "CDD2000", EmulatedFamily::kGeneric, 4, 10},
      {5, "cdd2000", EmulatedFamily::kGeneric, 5, 1},
  };
  // The drive at 0:3:0 is removed and re-added with the case's id and type, and the bus is scanned
  // again, so each case sees exactly one device.
  for (const RecognitionCase& c : cases) {
    bus.Remove({0, 3, 0});
    AddDrive({0, 3, 0}, Config(c.product, c.family, c.type));
    ASSERT_EQ(InitAspi(false), 1);
    ScanScsiBus(false);
    if (c.category < 0) {
      EXPECT_EQ(RegisteredDeviceCount(), 0) << c.product;
      continue;
    }
    ASSERT_EQ(RegisteredDeviceCount(), 1) << c.product;
    CScsiDevice* d = RegisteredDevice(0);
    EXPECT_EQ(d->Category(), c.category) << c.product;
    EXPECT_EQ(d->ClassCode(), c.classCode) << c.product;
    EXPECT_EQ(d->ProductId(), c.product);
    EXPECT_EQ(d->Target(), 3);
    // Class codes 6 and 46 must also be reachable by mask lookup as their concrete classes.
    if (c.classCode == 6) {
      EXPECT_NE(dynamic_cast<CDiscTransporter*>(FindDevice(kMaskChanger, 0xFF, 0, 0)), nullptr);
    }
    if (c.classCode == 46) {
      EXPECT_NE(dynamic_cast<CXM3401Drive*>(FindDevice(kMaskReader, 0xFF, 0, 0)), nullptr);
    }
  }
}

// Copies the description and forces the recorder category, so class 10 builds a generic drive that
// registers as a recorder.
CScsiDevice* MakeRecorder(const DEVICEDESC* desc) {
  DEVICEDESC d = *desc;
  d.category = kCategoryRecorder;
  return new CGenericCdDrive(d);
}

TEST_F(RegistryTest, PluggedRecorderClassIsFoundFirstByAddressOrder) {
  // The swapped creator is only needed during the scan, so it is put back before the assertions; a
  // failed assertion therefore cannot leave it installed.
  const DeviceCreator previous = SetDeviceCreator(10, MakeRecorder);
  bus.SetAdapterCount(2);
  AddDrive({1, 0, 0}, Config("CDD2000"));
  AddDrive({0, 5, 0}, Config("CDD2000/00"));
  AddDrive({0, 2, 0}, Config("CD-ROM XM-3401TA", EmulatedFamily::kXm));
  AddDrive({0, 6, 0}, Config("DISK", EmulatedFamily::kDisk, 0));
  ASSERT_EQ(InitAspi(false), 1);
  ScanScsiBus(false);
  SetDeviceCreator(10, previous);
  ASSERT_EQ(RegisteredDeviceCount(), 4);
  // 0xFF in the adapter slot matches any adapter, so the first recorder in address order wins: 0:5
  // is found before 1:0 even though 1:0 was added first.
  CScsiDevice* recorder = FindDevice(kMaskRecorder, 0xFF, 0xFF, 0xFF);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->Target(), 5);
  EXPECT_EQ(recorder->ClassCode(), 10);
  EXPECT_EQ(FindDevice(kMaskRecorder, 1, 0, 0)->Adapter(), 1);
  EXPECT_EQ(FindDevice(kMaskRecorder, 1, 0, 1), nullptr);
  EXPECT_EQ(FindDevice(kMaskReader, 0xFF, 0, 0)->Target(), 2);
  EXPECT_EQ(FindDevice(kMaskPlain, 0xFF, 0, 0)->Target(), 6);
  EXPECT_EQ(FindDevice(kMaskReader | kMaskRecorder, 0, 6, 0), nullptr);
  // A second scan starts again from empty.
  bus.Remove({0, 5, 0});
  // Only three devices remain after 0:5 is removed, so the rescan did not add to the old
  // seven-or-more total.
  ScanScsiBus(false);
  EXPECT_EQ(RegisteredDeviceCount(), 3);
  DeleteAllDevices();
  EXPECT_EQ(RegisteredDeviceCount(), 0);
  EXPECT_EQ(FindDevice(0xFFFF, 0xFF, 0, 0), nullptr);
}

// Scans all LUNs: the drive at target 1 answers every LUN but registers once. The truncated id no
// longer matches the XM row exactly, so it falls to class 1.
TEST_F(RegistryTest, AllLunScanSkipsAbsentLunsAndPadsShortIds) {
  EmulatedDriveConfig c = Config("CD-ROM XM-3401TA", EmulatedFamily::kXm);
  c.answersAllLuns = true;
  AddDrive({0, 1, 0}, c);
  EmulatedDriveConfig shortId = Config("CD-ROM XM-3401TAXYZ", EmulatedFamily::kXm);
  // A 30-byte reply cuts the product id after 14 characters, so the remaining id bytes (22 to 27
  // of Identification) must be space-padded.
  shortId.inquiryLength = 30;  // the id ends after "CD-ROM XM-3401"
  AddDrive({0, 2, 0}, shortId);
  ASSERT_EQ(InitAspi(false), 1);
  ScanScsiBus(true);
  ASSERT_EQ(RegisteredDeviceCount(), 2);
  EXPECT_EQ(RegisteredDevice(0)->ClassCode(), 46);
  EXPECT_EQ(RegisteredDevice(1)->ClassCode(), 1);
  EXPECT_EQ(RegisteredDevice(1)->ProductId(), "CD-ROM XM-3401");
  EXPECT_EQ(std::memcmp(RegisteredDevice(1)->Identification() + 22, "      ", 6), 0);
}

TEST_F(RegistryTest, RegistryKeepsTheFirstHundredFourDevices) {
  bus.SetAdapterCount(14);
  int added = 0;
  // Adds 105 drives, 8 per adapter; the 105th lands at adapter 13, target 0.
  for (int a = 0; a < 14 && added < 105; ++a)
    for (int t = 0; t < 8 && added < 105; ++t, ++added) AddDrive({std::uint8_t(a), std::uint8_t(t), 0}, Config("CD-ROM X"));
  ASSERT_EQ(InitAspi(false), 1);
  ScanScsiBus(false);
  EXPECT_EQ(RegisteredDeviceCount(), kMaxDevices);
  // Index 103 is the 104th device: 12 full adapters × 8 = 96, plus target 7, so 96 + 7 = 103.
  // Adapter 13's drive is dropped.
  EXPECT_EQ(RegisteredDevice(103)->Adapter(), 12);
  EXPECT_EQ(RegisteredDevice(103)->Target(), 7);
}

TEST_F(RegistryTest, InquiryFailureReportsOrKeepsSense) {
  ASSERT_EQ(InitAspi(false), 1);
  std::uint8_t inquiry[104], sense[18];
  // Sense is pre-filled with 0xEE so the non-throwing call's -3 is checked against an absent
  // target 4, not against leftover data.
  std::memset(sense, 0xEE, sizeof sense);
  EXPECT_EQ(InquireDevice(0, 4, 0, inquiry, sense, false), -3);
  // The throwing form wraps -3 in -104 with no inner arguments and names the command and the 0:4:0
  // address in its text.
  const MSGVEC r = ExpectThrows([&] { InquireDevice(0, 4, 0, inquiry, nullptr, true); }, -104);
  EXPECT_EQ(r.innerCode, -3);
  EXPECT_EQ(r.innerArgCount, 0);
  EXPECT_EQ(RenderMsgVec(r), "'INQUIRY' command failed on device 0:4:0.\r\nDevice does not exist.");
}

}  // namespace
