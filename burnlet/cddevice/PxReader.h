#pragma once
// CPxReader: drives that read audio with 0xD8, set their error recovery on vendor setup and
// their speed through page 0x31 with the speed index as code. CCD56SDrive keeps the base speed.

#include "burnlet/cddevice/CdDrive.h"

// MODE SELECT(6) with page format of one 2-byte vendor page carrying a speed code.
int SendSpeedPage(CScsiDevice& device, std::uint8_t pageCode, std::uint8_t speedCode);

class CPxReader : public CCdDrive {
 public:
  using CCdDrive::CCdDrive;
  int VendorSetup() override;
  int VendorReset() override;
  int SetReadSpeed(std::uint8_t speedIndex) override;
};

class CPX4XCEDrive : public CPxReader {
 public:
  explicit CPX4XCEDrive(const DEVICEDESC& d) : CPxReader(d, 2352, 2, 2, 0x0F) {}
};
class CPX6XCSDrive : public CPxReader {
 public:
  explicit CPX6XCSDrive(const DEVICEDESC& d) : CPxReader(d, 2352, 3, 3, 0x2B) {}
};
class CPX8XCSDrive : public CPxReader {
 public:
  explicit CPX8XCSDrive(const DEVICEDESC& d) : CPxReader(d, 2352, 4, 4, 0x0F) {}
};
class CPX12CSDrive : public CPxReader {
 public:
  explicit CPX12CSDrive(const DEVICEDESC& d) : CPxReader(d, 2352, 6, 4, 0x0F) {}
};
class CCD56SDrive : public CPxReader {
 public:
  explicit CCD56SDrive(const DEVICEDESC& d) : CPxReader(d, 2352, 3, 3, 0x0F) {}
  int SetReadSpeed(std::uint8_t speedIndex) override { return CCdDrive::SetReadSpeed(speedIndex); }
};
class CCD516SDrive : public CPxReader {
 public:
  explicit CCD516SDrive(const DEVICEDESC& d) : CPxReader(d, 2352, 8, 4, 0x0F) {}
};
