#pragma once
// CWriteStartRecorder: recorders that take the whole disc as one per-index table sent with
// WRITE START (0xE0) and then the sectors with the vendor write 0xE1, with vendor pages 0x20 to
// 0x23 and 0x31 for speed, test write, track mode and the next writable address. Leaves:
// CCDW900EDrive (17; reads through vendor commands of its own, writes disc at once only, and
// adds MCN and ISRC entries to the table), CCDU920SDrive (18), CCDU924SDrive (19),
// CCDU926SDrive (20).

#include "burnlet/cddevice/CdRecorder.h"

inline constexpr int kWriteStartEntries = 1000;

// Builds the write-start table (lead-in, index points, lead-out, and with withCodes the MCN
// and ISRC entries; BCD fields); answers its length in bytes or -101 (a write type outside
// 0..3, more entries than fit, or more tracks named than the layout holds).
int BuildWriteStartTable(const WRITELAYOUT& layout, bool withCodes, std::uint8_t* table);

class CWriteStartRecorder : public CCdRecorder {
 public:
  using CCdRecorder::CCdRecorder;
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int BeginAudioRead(int lba, std::uint16_t blockSize) override;

  int CloseSession(std::uint8_t writeType, bool openNext) override;
  int WriteToc() override;
  int Blank(bool entireDisc) override;
  int GetNextWritableAddress(std::uint8_t track, int* address) override;
  int BeginTrack(TRACKLAYOUT* track) override;
  int SetWriteMode(std::uint8_t writeType, std::uint16_t blockLength) override;
  int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) override;
  int BeginDisc(WRITEJOB* job) override;
  int WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) override;
  int EndDisc(bool reportProgress) override;
  int EndTrack() override;
  bool HasWriteSlot(WriteSlot slot) const override { return slot != WriteSlot::kBlank; }
  virtual int ResetWriteParameters();
};

class CCDW900EDrive : public CWriteStartRecorder {
 public:
  explicit CCDW900EDrive(const DEVICEDESC& d) : CWriteStartRecorder(d, 2352, 1, 1, 33, 0, 1, 14) {}
  int Eject() override;
  int Load() override;
  int ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int ReadDataSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) override;
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int BeginAudioRead(int lba, std::uint16_t blockSize) override;
  int SetBlockModeAt(int lba, std::uint8_t sectorType, std::uint16_t blockLength) override;
  int EndAudioRead() override;
  int RestoreDataMode() override;
  void FixDataBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;
  int CloseSession(std::uint8_t writeType, bool openNext) override;
  int WriteToc() override;
  int Blank(bool entireDisc) override;
  int GetNextWritableAddress(std::uint8_t track, int* address) override;
  int BeginTrack(TRACKLAYOUT* track) override;
  int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) override;
  int EndTrack() override;
  // Disc at once only, and it closes the disc itself after the last sector of its table:
  // no track of its own, no closing, no TOC, no erasing, no next writable address.
  bool HasWriteSlot(WriteSlot slot) const override {
    return slot != WriteSlot::kCloseSession && slot != WriteSlot::kWriteToc && slot != WriteSlot::kBlank &&
           slot != WriteSlot::kGetNextWritableAddress && slot != WriteSlot::kBeginTrack;
  }
  int ResetWriteParameters() override;

 private:
  int VendorE3(std::uint8_t mode, int lba, std::uint8_t last);
};
class CCDU920SDrive : public CWriteStartRecorder {
 public:
  explicit CCDU920SDrive(const DEVICEDESC& d) : CWriteStartRecorder(d, 2352, 1, 1, 39, 0, 1, 3) {}
};
class CCDU924SDrive : public CWriteStartRecorder {
 public:
  explicit CCDU924SDrive(const DEVICEDESC& d) : CWriteStartRecorder(d, 2352, 2, 2, 39, 0, 1, 3) {}
};
class CCDU926SDrive : public CWriteStartRecorder {
 public:
  explicit CCDU926SDrive(const DEVICEDESC& d) : CWriteStartRecorder(d, 2352, 3, 3, 39, 0, 1, 1) {}
};
