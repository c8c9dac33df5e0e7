#pragma once
// CDrmReader: drives that read audio with 0xD8, take fixed speed codes in page 0x31 and give
// the Q track number and index in binary, which FixAudioBuffer turns into BCD.

#include "burnlet/cddevice/CdDrive.h"

class CDrmReader : public CCdDrive {
 public:
  using CCdDrive::CCdDrive;
  int SetReadSpeed(std::uint8_t speedIndex) override;
  void FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;
};

class CDRM602XDrive : public CDrmReader {
 public:
  explicit CDRM602XDrive(const DEVICEDESC& d) : CDrmReader(d, 2340, 2, 2, 0x23) {}
};
class CDRU10XDrive : public CDrmReader {
 public:
  explicit CDRU10XDrive(const DEVICEDESC& d) : CDrmReader(d, 2352, 5, 5, 0x03) {}
};
class CDRU12XDrive : public CDrmReader {
 public:
  explicit CDRU12XDrive(const DEVICEDESC& d) : CDrmReader(d, 2352, 6, 6, 0x03) {}
};
