#pragma once
// CCdDrive: the abstract CD drive; every reader and recorder class derives from it. It adds
// to CScsiDevice the model constants, fifteen virtual operations that a model family may
// override (the slots below, in order), checked wrappers round four of them, the reading of
// the table of contents into a DISCLAYOUT with its catalogue number and ISRCs, and the audio
// and data reads with the jitter-corrected extraction (CdDriveExtract.cpp). Owned by the
// device registry; used on the user-interface thread only.

#include <cstdint>
#include <initializer_list>

#include "burnlet/cddevice/ScsiDevice.h"

// One track of a disc layout.
struct TRACKLAYOUT {
  std::int32_t start = 0;          // LBA of index 1
  std::int32_t length = 0;         // [sectors] to the next track or the lead-out
  std::int32_t counts[5] = {};     // sector counts of the write side; 0 as read
  std::uint16_t blockSize = 0;     // [bytes] for writing; 0 as read
  std::uint8_t index = 0;          // 1 as read
  std::uint8_t number = 0;         // 1..99, 0xAA for the lead-out
  std::uint8_t writeType = 0;
  std::uint8_t kind = 0;           // 0 audio; 1 data; 2, 3, 4 data of mode 0, 1, 2
  std::uint8_t dataMode = 0;       // raw byte 15 of the first sector, when read
  std::uint8_t reserved1[5] = {};
  std::uint8_t control = 0;        // bit 0 data, 1 copy permitted, 2 four channels, 3 pre-emphasis, 4 ISRC valid
  std::uint8_t reserved2[3] = {};
  char isrc[12] = {};              // not terminated
};

struct DISCLAYOUT {
  std::uint8_t firstTrack = 0;
  std::uint8_t trackCount = 0;     // the lead-out is not counted
  std::uint8_t flags = 0;          // bit 0: the catalogue number is valid
  std::int32_t leadOut = 0;        // LBA
  char mcn[14] = {};               // 13 digits and a NUL
  TRACKLAYOUT tracks[100];
};

// Track kinds, control bits and capability bits.
inline constexpr std::uint8_t kTrackAudio = 0;
inline constexpr std::uint8_t kTrackData = 1;
inline constexpr std::uint8_t kControlData = 0x01;
inline constexpr std::uint8_t kControlIsrcValid = 0x10;
inline constexpr std::uint16_t kCapJitterCorrection = 0x10;

// What long operations report to a client's progress function.
struct PROGRESSMSG {
  std::uint16_t event = 0;
  std::uint16_t argCount = 0;
  std::int32_t args[8] = {};
};
using ProgressFunction = int (*)(PROGRESSMSG* message);
// Installs the library's progress function (null: none; every notification then answers 1).
void SetProgressFunction(ProgressFunction function);
// Answers 1 without a function, else the function's answer to the event with these values.
int NotifyProgress(std::uint16_t event, std::initializer_list<std::int32_t> args = {});

// Receives each delivered run of audio sectors, in LBA order. May throw.
using AudioDataFunction = int (*)(void* user, std::uint8_t* data, std::uint16_t blockSize, std::uint16_t sectors);

class CCdDrive : public CScsiDevice {
 public:
  CCdDrive(const DEVICEDESC& desc, std::uint16_t rawReadBlockLength, std::uint8_t maxReadSpeedIndex,
           std::uint8_t maxAudioSpeedIndex, std::uint16_t capabilities);

  // The slots a family may override.
  virtual int VendorSetup();
  virtual int VendorReset();
  virtual int Eject();
  virtual int Load();
  virtual int ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba);
  virtual int ReadDataSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba);
  virtual int SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength);
  virtual int SetReadSpeed(std::uint8_t speedIndex);
  virtual int BeginAudioRead(int lba, std::uint16_t blockSize);
  virtual int SetBlockModeAt(int lba, std::uint8_t sectorType, std::uint16_t blockLength);
  virtual int EndAudioRead();
  virtual int RestoreDataMode();
  virtual void FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count);
  virtual void FixDataBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count);

  // Checked wrappers.
  int SetBlockLength(std::uint8_t sectorType, std::uint16_t blockLength, bool throwOnError);
  int SetSpeed(std::uint8_t speedIndex, bool throwOnError);
  int StartAudioRead(int lba, std::uint16_t blockSize, bool throwOnError);
  int StopAudioRead(bool throwOnError);

  // Disc layout and codes.
  int ReadRawSector(std::uint8_t* buffer, int lba, bool setMode);  // 2,352 bytes
  // Fills the layout; failures are thrown (-104, -101, -116 for a TOC that makes no sense).
  void ReadDiscLayout(DISCLAYOUT* layout, bool readModes, bool readCodes);
  bool ReadMcn(char* mcn, bool throwOnError);                     // 13 characters
  bool ReadIsrc(std::uint8_t track, char* isrc, bool throwOnError);  // 12 characters

  // Reads with the family's post-processing and, with retry, the progress function's
  // decision to try again (CdDriveExtract.cpp).
  int ReadAudio(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, bool retry, bool throwOnError);
  int ReadData(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, bool retry, bool throwOnError);
  // Delivers count audio sectors from startLba to the callback; failures are thrown.
  // jitterMode 0: as capability bit 4 says, 1 off, 2 on (never with 2448-byte blocks).
  void ExtractAudio(std::uint16_t blockSize, int startLba, int count, std::uint8_t jitterMode,
                    AudioDataFunction callback, void* user, bool byteSwap, bool notify);

  std::uint16_t RawReadBlockLength() const { return rawReadBlockLength_; }
  std::uint8_t MaxReadSpeedIndex() const { return maxReadSpeedIndex_; }
  std::uint8_t MaxAudioSpeedIndex() const { return maxAudioSpeedIndex_; }
  std::uint16_t Capabilities() const { return capabilities_; }

 private:
  // A read through the audio or data slot, its post-processing, retries and failure report.
  int ReadSectors(bool audio, void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, bool retry,
                  bool throwOnError);

  std::uint16_t rawReadBlockLength_;  // [bytes] 2352, 2340 (no sync) or 2048
  std::uint8_t maxReadSpeedIndex_;
  std::uint8_t maxAudioSpeedIndex_;
  std::uint16_t capabilities_;
};

// Conversions.
int MsfToLba(std::uint8_t minute, std::uint8_t second, std::uint8_t frame);
void LbaToMsf(int lba, std::uint8_t msf[3]);
int MsfDistance(const std::uint8_t* a, const std::uint8_t* b);
std::uint8_t ToBcd(std::uint8_t value);  // above 99 throws -101

// Sector helpers of the extraction.
void SwapBytes16(void* data, std::uint32_t byteCount);
bool SectorsEqual(const std::uint32_t* a, const std::uint32_t* b);
bool IsZeroSector(const std::uint32_t* sector);
// The place in data (sectors of 2,352 bytes) where the 2,352 reference bytes occur, stepping
// by 4 bytes, nearest to nominalOffset [bytes] (the lower one of two as near); the last
// whole sector's place is no candidate. Null when there is none.
const std::uint8_t* FindReferenceSector(const std::uint32_t* reference, const std::uint8_t* data,
                                        std::uint16_t sectors, std::uint32_t nominalOffset = 4704);
