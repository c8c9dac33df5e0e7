#pragma once
// The bus scan, the model tables, the factory by class code and the process-wide device
// registry. A scan sends INQUIRY to every address, recognises a drive by the exact product id
// it reports and registers one object of the model's class; FindDevice picks one by category
// and address; DeleteAllDevices ends their lives. The registry owns its devices; it holds at
// most kMaxDevices (a scan finding more keeps the first ones). User-interface thread only.

#include <cstdint>

#include "burnlet/cddevice/ScsiDevice.h"

inline constexpr int kMaxDevices = 104;
inline constexpr int kClassCodeCount = 51;  // 0..50

// Category masks for FindDevice.
inline constexpr std::uint16_t kMaskPlain = 1u << kCategoryPlain;
inline constexpr std::uint16_t kMaskRecorder = 1u << kCategoryRecorder;
inline constexpr std::uint16_t kMaskReader = 1u << kCategoryReader;
inline constexpr std::uint16_t kMaskChanger = 1u << kCategoryChanger;

// One model row: the product id as reported (NUL-padded) and its class code. A table ends
// at a row whose name is empty.
struct MODELENTRY {
  char productId[17];
  std::uint8_t classCode;
};
extern const MODELENTRY g_recorderModels[];
extern const MODELENTRY g_readerModels[];
extern const MODELENTRY g_changerModels[];

// Makes the device object of one class code from the scan's descriptor.
using DeviceCreator = CScsiDevice* (*)(const DEVICEDESC* desc);
// The creation function of a class code (null for 0 and 6, which the scan makes itself, and
// for any code a test has cleared). A recognised id whose class has no creation function is
// treated as an unknown id.
DeviceCreator GetDeviceCreator(std::uint8_t classCode);
// Replaces a creation function (tests do); answers the previous one.
DeviceCreator SetDeviceCreator(std::uint8_t classCode, DeviceCreator creator);
// The class name of a code ("CXM3401Drive"), or "" above 50.
const char* DeviceClassName(std::uint8_t classCode);

void ScanScsiBus(bool allLuns);
// INQUIRY (104 bytes) at one address through a temporary device. The bytes of the 36-byte
// standard data that the device did not send are blanks. On failure: with throwOnError -104
// "INQUIRY"; else the 18 sense bytes go to senseOut when given.
int InquireDevice(std::uint8_t adapter, std::uint8_t target, std::uint8_t lun, std::uint8_t* inquiry,
                  std::uint8_t* senseOut, bool throwOnError);
void CreateDeviceFromInquiry(std::uint8_t adapter, std::uint8_t target, std::uint8_t lun, const std::uint8_t* inquiry);
const MODELENTRY* FindModel(const MODELENTRY* table, const char* productId);
// The first registered device of a category in the mask and, unless adapter is 0xFF, at
// that address.
CScsiDevice* FindDevice(std::uint16_t categoryMask, std::uint8_t adapter, std::uint8_t target, std::uint8_t lun);
void DeleteAllDevices();
int RegisteredDeviceCount();
CScsiDevice* RegisteredDevice(int index);
