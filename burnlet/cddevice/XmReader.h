#pragma once
// CXmReader: drives that read audio with the ordinary READ(10) once switched to the audio
// density 0x82, and deliver Q subcode in an order of their own. Leaves set the model constants.

#include "burnlet/cddevice/CdDrive.h"

class CXmReader : public CCdDrive {
 public:
  using CCdDrive::CCdDrive;
  int ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int ReadDataSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  // Density 0x82 for audio; 0x83 for 2,048-byte data, else 0x00; 0x81 for the third kind.
  int SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) override;
  int BeginAudioRead(int lba, std::uint16_t blockSize) override;
  int EndAudioRead() override;
  int RestoreDataMode() override;
  void FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;
};

// Rewrites the 16 Q bytes after each 2,352 audio bytes of 2,368-byte blocks from the XM order
// (control, ADR, track, index, relative and absolute times) into the standard Q order.
void RepackXmQ(std::uint8_t* buffer, std::uint16_t blockSize, std::uint16_t count);

class CXM3401Drive : public CXmReader {
 public:
  explicit CXM3401Drive(const DEVICEDESC& d) : CXmReader(d, 2352, 1, 0, 0x33) {}
};
class CXM5901Drive : public CXmReader {
 public:
  explicit CXM5901Drive(const DEVICEDESC& d) : CXmReader(d, 2352, 2, 0, 0x33) {}
};
class CXM3701Drive : public CXmReader {
 public:
  explicit CXM3701Drive(const DEVICEDESC& d) : CXmReader(d, 2352, 3, 0, 0x33) {}
};
class CXM5701Drive : public CXmReader {
 public:
  explicit CXM5701Drive(const DEVICEDESC& d) : CXmReader(d, 2340, 6, 0, 0x33) {}
};
class CXM3801Drive : public CXmReader {
 public:
  explicit CXM3801Drive(const DEVICEDESC& d) : CXmReader(d, 2340, 7, 0, 0x33) {}
};
