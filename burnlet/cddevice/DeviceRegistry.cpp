/*
 * Finds and keeps the drives on the SCSI buses. ScanScsiBus empties the registry, then sends
 * INQUIRY to every adapter, target and LUN through a temporary device. Each answer goes to
 * CreateDeviceFromInquiry, which trims the 16-byte product id, matches it exactly against the
 * recorder, reader and changer tables, and builds one object through the creation function of the
 * row's class code. The objects sit in a fixed array that FindDevice and RegisteredDevice read and
 * DeleteAllDevices frees. Creation functions can be swapped per class code, and a cleared entry
 * makes a known model count as unknown.
 */
#include "burnlet/cddevice/DeviceRegistry.h"

#include <cstring>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/CduReader.h"
#include "burnlet/cddevice/CrReader.h"
#include "burnlet/cddevice/CueSheetRecorder.h"
#include "burnlet/cddevice/DiscTransporter.h"
#include "burnlet/cddevice/DriveReader.h"
#include "burnlet/cddevice/DrmReader.h"
#include "burnlet/cddevice/FormatDiscRecorder.h"
#include "burnlet/cddevice/GenericCdDrive.h"
#include "burnlet/cddevice/PxReader.h"
#include "burnlet/cddevice/SubcodeRecorder.h"
#include "burnlet/cddevice/WriteDaoRecorder.h"
#include "burnlet/cddevice/WriteSessionRecorder.h"
#include "burnlet/cddevice/WriteStartRecorder.h"
#include "burnlet/cddevice/WriteTocRecorder.h"
#include "burnlet/cddevice/XmReader.h"

// Each row maps a trimmed product id to a class code that indexes g_creators, and several ids may
// share one class. The empty-named row ends the table for FindModel and must stay last.
const MODELENTRY g_recorderModels[] = {
    {"XR-W2001", 2}, {"RCD-1000", 2}, {"RCD5020", 2},
    {"XR-W2010", 3}, {"RCD5040", 3},
    {"R2626", 4},
    {"KHSW/OB-01", 5},
    {"CD-R   CW-7501", 7}, {"CD-R   LK-MW602", 7}, {"CDR4210", 7}, {"CDR4240", 7},
    {"CDD521/10", 8}, {"CDD521/02", 8}, {"RF4100", 8}, {"RF4102", 8},
    {"CDD522/10", 9}, {"PCD225", 9}, {"PLAYWRITE 2002", 9},
    {"CDD2000", 10}, {"CDD2000/00", 10}, {"CDD2000/09", 10}, {"CDR4220", 10}, {"C4324/C4325", 10},
    {"CDR100IPW", 10}, {"CD-R CR-2401TS", 10}, {"CRD-R24S", 10}, {"CD-WO EW-50", 10}, {"CDR-432", 10},
    {"CD-R2000", 10}, {"CDR-240", 10},
    {"CDD2600", 11}, {"CDD2600/01", 11}, {"CD-Writer 6020", 11}, {"CD-R CR-2601TS", 11}, {"CDR-632P", 11},
    {"CDD3600", 12}, {"CDD3600/01", 12},
    {"CD-WO DW-S114X", 13}, {"CD-WO DR-R504X", 13},
    {"RO1060C", 14},
    {"RO-1420C", 15}, {"CR-1420C", 15}, {"CD-R   PX-R24CS", 15},
    {"MP6200S", 16},
    {"CDW-900E", 17},
    {"CD-R   CDU920S", 18}, {"CDS615E", 18}, {"CD-R1002", 18}, {"CD-R 650", 18},
    {"CD-R   CDU924S", 19}, {"CD-R   CDU940S", 19}, {"CDS620E", 19}, {"CD-R2001", 19}, {"CD-R2004", 19},
    {"CD-R   CDU926S", 20}, {"CDS630E", 20}, {"CD-R2006", 20},
    {"CD-R50S-000", 21}, {"RCD 4X4", 21},
    {"CDR100", 22},
    {"CDR102", 23},
    {"CDR200c", 24}, {"CDR200t", 24},
    {"CDR400c", 25}, {"CDR400t", 25}, {"CD-R4006", 25},
    {"", 0},
};

// Reader class codes run from 26 to 50, in the same order as the creation and name tables.
const MODELENTRY g_readerModels[] = {
    {"CD-ROM CR-503", 26}, {"CD-ROM CR-504", 26}, {"CDRM00103", 26}, {"CDRM00203", 26},
    {"CD-ROM CR-505", 27},
    {"CD-ROM CR-506", 28}, {"CD-ROM CR-508", 28},
    {"CD-ROM DRIVE:500", 29},
    {"CD-ROM DRIVE:222", 30}, {"CD-ROM DRIVE:501", 30}, {"MBR-7.4", 30},
    {"CD-ROM DRIVE:502", 31}, {"CD-ROM DRIVE:461", 31},
    {"CD-ROM DRIVE:462", 32},
    {"CD-ROM DRIVE:463", 33},
    {"CD-ROM DRM-602X", 34}, {"CD-ROM DRM-604X", 34}, {"CD-ROM DRM-624X", 34}, {"CD-ROM DRM-1804X", 34},
    {"CD-ROM DR-D504X", 34}, {"CD-ROM DR-124X", 34}, {"CD-ROM DR-U124X", 34}, {"CD-ROM DR-UA124X", 34},
    {"CD-ROM DR-U10X", 35},
    {"CD-ROM DR-U12X", 36},
    {"CD-ROM PX-4XCE", 37}, {"CD-ROM PX-4XCH", 37}, {"CD-ROM PX-4XCS", 37},
    {"CD-ROM PX-6XCS", 38},
    {"CD-ROM PX-8XCS", 39},
    {"CD-ROM PX-12CS", 40}, {"CD-ROM PX-12TS", 40}, {"CD-ROM PX-20TS", 40},
    {"CD-ROM CDU-561", 41}, {"CD-ROM CDU-8003", 41}, {"CD-ROM CDU-8003A", 41}, {"CD-ROM CDU-8012", 41},
    {"CD-ROM CDU-55S", 41},
    {"CD-ROM CDU-76S", 42},
    {"CD-ROM CDU-415", 43},
    {"CD-ROM CD-56S", 44},
    {"CD-ROM CD-516S", 45},
    {"CD-ROM XM-3401TA", 46}, {"CD-ROM XM-3401TE", 46}, {"CD-ROM XM-4100TA", 46}, {"CD-ROM XM-4101TA", 46},
    {"CDRM00201", 46},
    {"CD-ROM XM-5901TA", 47}, {"CD-ROM XM-5901TD", 47}, {"CD-ROM XM-3501TA", 47}, {"CD-ROM XM-3601TA", 47},
    {"CD-ROM XM-5201TA", 47}, {"CD-ROM XM-5301TA", 47}, {"CD-ROM XM-5401TA", 47},
    {"CD-ROM XM-3701TA", 48}, {"CD-ROM XM-5601TA", 48},
    {"CD-ROM XM-5701TA", 49},
    {"CD-ROM XM-3801TA", 50}, {"CD-ROM XM-5801TA", 50},
    {"", 0},
};

// Class 6 has no creation function: CreateDeviceFromInquiry builds its object directly.
const MODELENTRY g_changerModels[] = {
    {"DISC TRANSPORTER", 6},
    {"", 0},
};

namespace {

// One instantiation per drive class fills g_creators. The object is heap-allocated and then owned
// by the registry, which frees it in DeleteAllDevices.
template <class T>
CScsiDevice* Create(const DEVICEDESC* desc) {
  return new T(*desc);
}

// Indexed by class code, so entry n must build the class named kClassNames[n]. Initialisers
// shorter than kClassCodeCount would leave the trailing entries null. Codes 0 and 6 stay null, and
// SetDeviceCreator never fills them.
DeviceCreator g_creators[kClassCodeCount] = {
    nullptr,                  // 0: made directly
    Create<CGenericCdDrive>,  // 1
    Create<CXRW2001Drive>, Create<CXRW2010Drive>, Create<CR2626Drive>, Create<CKHSWDrive>,  // 2-5
    nullptr,                                                                                 // 6: made directly
    Create<CCW7501Drive>, Create<CCDD521Drive>, Create<CCDD522Drive>, Create<CCDD2000Drive>,  // 7-10
    Create<CCDD2600Drive>, Create<CCDD3600Drive>, Create<CDWS114XDrive>, Create<CRO1060CDrive>,  // 11-14
    Create<CRO1420CDrive>, Create<CMP6200SDrive>, Create<CCDW900EDrive>, Create<CCDU920SDrive>,  // 15-18
    Create<CCDU924SDrive>, Create<CCDU926SDrive>, Create<CCDR50SDrive>, Create<CCDR100Drive>,    // 19-22
    Create<CCDR102Drive>, Create<CCDR200Drive>, Create<CCDR400Drive>,                            // 23-25
    Create<CCR503Drive>, Create<CCR505Drive>, Create<CCR506Drive>,
    Create<CDRIVE500Drive>, Create<CDRIVE222Drive>, Create<CDRIVE502Drive>, Create<CDRIVE462Drive>,
    Create<CDRIVE463Drive>,
    Create<CDRM602XDrive>, Create<CDRU10XDrive>, Create<CDRU12XDrive>,
    Create<CPX4XCEDrive>, Create<CPX6XCSDrive>, Create<CPX8XCSDrive>, Create<CPX12CSDrive>,
    Create<CCDU561Drive>, Create<CCDU76SDrive>, Create<CCDU415Drive>,
    Create<CCD56SDrive>, Create<CCD516SDrive>,
    Create<CXM3401Drive>, Create<CXM5901Drive>, Create<CXM3701Drive>, Create<CXM5701Drive>, Create<CXM3801Drive>,
};

// Parallel to g_creators, with the same index and order; keep both in step when adding a class.
const char* const kClassNames[kClassCodeCount] = {
    "CScsiDevice", "CGenericCdDrive", "CXRW2001Drive", "CXRW2010Drive", "CR2626Drive", "CKHSWDrive",
    "CDiscTransporter", "CCW7501Drive", "CCDD521Drive", "CCDD522Drive", "CCDD2000Drive", "CCDD2600Drive",
    "CCDD3600Drive", "CDWS114XDrive", "CRO1060CDrive", "CRO1420CDrive", "CMP6200SDrive", "CCDW900EDrive",
    "CCDU920SDrive", "CCDU924SDrive", "CCDU926SDrive", "CCDR50SDrive", "CCDR100Drive", "CCDR102Drive",
    "CCDR200Drive", "CCDR400Drive", "CCR503Drive", "CCR505Drive", "CCR506Drive", "CDRIVE500Drive",
    "CDRIVE222Drive", "CDRIVE502Drive", "CDRIVE462Drive", "CDRIVE463Drive", "CDRM602XDrive", "CDRU10XDrive",
    "CDRU12XDrive", "CPX4XCEDrive", "CPX6XCSDrive", "CPX8XCSDrive", "CPX12CSDrive", "CCDU561Drive",
    "CCDU76SDrive", "CCDU415Drive", "CCD56SDrive", "CCD516SDrive", "CXM3401Drive", "CXM5901Drive",
    "CXM3701Drive", "CXM5701Drive", "CXM3801Drive",
};

// Filled from index 0 without gaps; only entries below g_deviceCount are live.
CScsiDevice* g_devices[kMaxDevices] = {};
int g_deviceCount = 0;

}  // namespace

// An out-of-range code gives null instead of reading past the table.
DeviceCreator GetDeviceCreator(std::uint8_t classCode) {
  return classCode < kClassCodeCount ? g_creators[classCode] : nullptr;
}

DeviceCreator SetDeviceCreator(std::uint8_t classCode, DeviceCreator creator) {
  // Codes 0 and 6 are refused, because the scan builds those itself, and so is any code of 51 or
  // more; nothing changes then. Passing a null creator clears an entry, so the scan treats that
  // model as unrecognised.
  if (classCode >= kClassCodeCount || classCode == 0 || classCode == 6) return nullptr;
  DeviceCreator previous = g_creators[classCode];
  g_creators[classCode] = creator;
  return previous;
}

const char* DeviceClassName(std::uint8_t classCode) {
  return classCode < kClassCodeCount ? kClassNames[classCode] : "";
}

const MODELENTRY* FindModel(const MODELENTRY* table, const char* productId) {
  // Exact, case-sensitive comparison against the rows, which carry no trailing blanks, so the
  // caller must trim the id first; the first match wins.
  for (const MODELENTRY* row = table; row->productId[0] != '\0'; ++row)
    if (std::strcmp(row->productId, productId) == 0) return row;
  return nullptr;
}

int InquireDevice(std::uint8_t adapter, std::uint8_t target, std::uint8_t lun, std::uint8_t* inquiry,
                  std::uint8_t* senseOut, bool throwOnError) {
  DEVICEDESC desc;
  desc.adapter = adapter;
  desc.target = target;
  desc.lun = lun;
  // A device built from the address alone carries the command. It is never registered and ends on
  // return.
  CScsiDevice device(desc);
  // Zeroed first, so bytes beyond what the device sends are defined.
  std::memset(inquiry, 0, 104);
  const int result = device.Inquiry(inquiry);
  if (result == 1) {
    // Ids shorter than their fields read as blank-padded, never as stale or zero bytes.
    for (std::uint32_t i = std::max<std::uint32_t>(device.LastTransferred(), 8); i < 36; ++i) inquiry[i] = ' ';
    return 1;
  }
  // With throwOnError the call leaves here, so the sense bytes are copied only on the non-throwing
  // path.
  if (throwOnError) ThrowMsgVec(-104, {"INQUIRY", adapter, target, lun}, result);
  if (senseOut) std::memcpy(senseOut, device.SenseData(), 18);
  return result;
}

void CreateDeviceFromInquiry(std::uint8_t adapter, std::uint8_t target, std::uint8_t lun, const std::uint8_t* inquiry) {
  if ((inquiry[0] >> 5) == 3) return;  // qualifier 3: no device at this LUN
  // The product id is bytes 16..31. Trailing blanks, NULs and control bytes are cut from the end
  // up to the first printable character, so a field holding "ABC" followed by 13 blanks matches a
  // row "ABC". Inner blanks stay.
  char id[17];
  std::memcpy(id, inquiry + 16, 16);
  id[16] = '\0';
  for (int n = 16; n > 0; --n) {
    const auto c = static_cast<unsigned char>(id[n - 1]);
    if (c > 32 && c < 127) break;
    id[n - 1] = '\0';
  }
  // A model whose class is not built yet counts as unknown.
  auto known = [](const MODELENTRY* row) { return row && GetDeviceCreator(row->classCode) != nullptr; };
  std::uint8_t category, classCode;
  // The peripheral device type picks the path. Type 0 gets the plain class with no lookup. Types
  // 4, 5 and 31 try the recorder table, then the reader table. Type 8 tries only the changer
  // table. Any other type is not registered.
  const int type = inquiry[0] & 0x1F;
  if (type == 0) {
    category = kCategoryPlain;
    classCode = 0;
  } else if (type == 4 || type == 5 || type == 31) {
    if (const MODELENTRY* row = FindModel(g_recorderModels, id); known(row)) {
      category = kCategoryRecorder;
      classCode = row->classCode;
    } else if (const MODELENTRY* reader = FindModel(g_readerModels, id); known(reader)) {
      category = kCategoryReader;
      classCode = reader->classCode;
    } else if (type == 31) {
      return;
    } else {
      category = kCategoryReader;
      classCode = 1;
    }
  } else if (type == 8) {
    const MODELENTRY* row = FindModel(g_changerModels, id);
    if (!row) return;
    category = kCategoryChanger;
    classCode = row->classCode;
  } else {
    return;
  }
  // A full registry drops later devices without notice, so the first kMaxDevices found in scan
  // order are kept.
  if (g_deviceCount >= kMaxDevices) return;
  DEVICEDESC desc;
  desc.category = category;
  desc.classCode = classCode;
  desc.adapter = adapter;
  desc.target = target;
  desc.lun = lun;
  // Bytes 8..35 hold the vendor, product and revision fields as InquireDevice left them,
  // blank-padded.
  std::memcpy(desc.identification, inquiry + 8, 28);
  CScsiDevice* device;
  // Classes 0 and 6 are built here because they have no creation function. Every other code got
  // here through a table row whose creator was checked, or through the class 1 fallback.
  if (classCode == 0)
    device = new CScsiDevice(desc);
  else if (classCode == 6)
    device = new CDiscTransporter(desc);
  else
    device = GetDeviceCreator(classCode)(&desc);
  // The registry takes ownership of the new object.
  g_devices[g_deviceCount++] = device;
}

void ScanScsiBus(bool allLuns) {
  // The registry owns its devices: those of an earlier scan go before it starts again.
  DeleteAllDevices();
  const int adapters = HostAdapterCount();
  std::uint8_t inquiry[104];
  // Covers every adapter, targets 0..7, and LUN 0 only or LUNs 0..7. An address whose INQUIRY
  // fails is skipped without throwing. One buffer serves every address because
  // CreateDeviceFromInquiry copies what it keeps.
  for (int a = 0; a < adapters; ++a)
    for (int t = 0; t < 8; ++t)
      for (int l = 0; l < (allLuns ? 8 : 1); ++l) {
        const auto A = static_cast<std::uint8_t>(a), T = static_cast<std::uint8_t>(t), L = static_cast<std::uint8_t>(l);
        if (InquireDevice(A, T, L, inquiry, nullptr, false) == 1) CreateDeviceFromInquiry(A, T, L, inquiry);
      }
}

CScsiDevice* FindDevice(std::uint16_t categoryMask, std::uint8_t adapter, std::uint8_t target, std::uint8_t lun) {
  for (int i = 0; i < g_deviceCount; ++i) {
    CScsiDevice* d = g_devices[i];
    // The category is a bit position in the mask, and a category of 16 or more cannot be expressed
    // and never matches. For example, kMaskRecorder | kMaskReader accepts either kind.
    if (d->Category() >= 16 || !(categoryMask & (1u << d->Category()))) continue;
    // Adapter 0xFF is a wildcard that ignores target and LUN as well; otherwise all three must
    // match.
    if (adapter != 0xFF && (d->Adapter() != adapter || d->Target() != target || d->Lun() != lun)) continue;
    return d;
  }
  return nullptr;
}

void DeleteAllDevices() {
  // Freeing each object, nulling its slot and resetting the count returns the registry to empty.
  // Pointers handed out earlier by FindDevice or RegisteredDevice no longer refer to live objects.
  for (int i = 0; i < g_deviceCount; ++i) {
    delete g_devices[i];
    g_devices[i] = nullptr;
  }
  g_deviceCount = 0;
}

int RegisteredDeviceCount() { return g_deviceCount; }

// An index outside 0..count-1 gives null.
CScsiDevice* RegisteredDevice(int index) { return index >= 0 && index < g_deviceCount ? g_devices[index] : nullptr; }
