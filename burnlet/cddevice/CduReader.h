#pragma once
// CCduReader: drives that read audio with 0xD8 and take their speed in page 0x31 as the speed
// factor minus one (0xFF above 8x). CCDU561Drive keeps the base speed.

#include "burnlet/cddevice/CdDrive.h"

class CCduReader : public CCdDrive {
 public:
  using CCdDrive::CCdDrive;
  int SetReadSpeed(std::uint8_t speedIndex) override;
};

class CCDU561Drive : public CCduReader {
 public:
  explicit CCDU561Drive(const DEVICEDESC& d) : CCduReader(d, 2352, 1, 1, 0x27) {}
  int SetReadSpeed(std::uint8_t speedIndex) override { return CCdDrive::SetReadSpeed(speedIndex); }
};
class CCDU76SDrive : public CCduReader {
 public:
  explicit CCDU76SDrive(const DEVICEDESC& d) : CCduReader(d, 2352, 2, 2, 0x27) {}
};
class CCDU415Drive : public CCduReader {
 public:
  explicit CCDU415Drive(const DEVICEDESC& d) : CCduReader(d, 2352, 6, 4, 0x27) {}
};
