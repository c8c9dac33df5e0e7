#pragma once
// CDriveReader: drives that read audio with the 10-byte vendor command 0xD4 and set a data
// block length by editing their own page 0x01 reply (with 3 read retries).

#include "burnlet/cddevice/CdDrive.h"

// Reads the drive's block descriptor and page 0x01, sets the block length (and, when
// retries >= 0, the retry count) and sends them back. A reply that is not a 20-byte list with
// an 8-byte descriptor and page 0x01 of at least 6 bytes is refused (-101) before any edit.
int SetBlockLengthThroughPage1(CScsiDevice& device, std::uint16_t blockLength, int retries);

class CDriveReader : public CCdDrive {
 public:
  using CCdDrive::CCdDrive;
  int ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) override;
};

class CDRIVE500Drive : public CDriveReader {
 public:
  explicit CDRIVE500Drive(const DEVICEDESC& d) : CDriveReader(d, 2340, 1, 0, 0x31) {}
};
class CDRIVE222Drive : public CDriveReader {
 public:
  explicit CDRIVE222Drive(const DEVICEDESC& d) : CDriveReader(d, 2340, 2, 0, 0x31) {}
};
class CDRIVE502Drive : public CDriveReader {
 public:
  explicit CDRIVE502Drive(const DEVICEDESC& d) : CDriveReader(d, 2340, 3, 0, 0x31) {}
};
class CDRIVE462Drive : public CDriveReader {
 public:
  explicit CDRIVE462Drive(const DEVICEDESC& d) : CDriveReader(d, 2340, 4, 0, 0x31) {}
};
class CDRIVE463Drive : public CDriveReader {
 public:
  explicit CDRIVE463Drive(const DEVICEDESC& d) : CDriveReader(d, 2340, 8, 0, 0x31) {}
};
