#pragma once
// CCrReader: drives that read audio with the 12-byte vendor command 0xD4, set a data block
// length through their page 0x01 reply and take the speed factor in page 0x20.

#include "burnlet/cddevice/CdDrive.h"

class CCrReader : public CCdDrive {
 public:
  using CCdDrive::CCdDrive;
  int ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) override;
  int SetReadSpeed(std::uint8_t speedIndex) override;
};

class CCR503Drive : public CCrReader {
 public:
  explicit CCR503Drive(const DEVICEDESC& d) : CCrReader(d, 2352, 2, 2, 0x21) {}
};
class CCR505Drive : public CCrReader {
 public:
  explicit CCR505Drive(const DEVICEDESC& d) : CCrReader(d, 2352, 3, 3, 0x21) {}
};
class CCR506Drive : public CCrReader {
 public:
  explicit CCR506Drive(const DEVICEDESC& d) : CCrReader(d, 2352, 4, 4, 0x21) {}
};
