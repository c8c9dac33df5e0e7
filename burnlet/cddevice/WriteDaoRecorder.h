#pragma once
// CWriteDaoRecorder: sends the whole disc as a disc-at-once table with WRITE DAO (0xE6) and
// writes with WRITE(10). Leaf: CCW7501Drive (class 7). Reads audio with a 12-byte 0xD4.

#include "burnlet/cddevice/CdRecorder.h"

inline constexpr int kDiscAtOnceEntries = 1000;

// The disc-at-once table of a layout (BCD fields); answers its length in bytes or -101 (a
// write type outside 0..3, too many entries, too many tracks named).
int BuildDiscAtOnceTable(const WRITELAYOUT& layout, std::uint8_t* table);

class CWriteDaoRecorder : public CCdRecorder {
 public:
  using CCdRecorder::CCdRecorder;
  int ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) override;
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int BeginAudioRead(int lba, std::uint16_t blockSize) override;

  int CloseSession(std::uint8_t writeType, bool openNext) override;
  int WriteToc() override;
  int Blank(bool entireDisc) override;
  int GetNextWritableAddress(std::uint8_t track, int* address) override;
  // Renumbers the track record from the drive's answer, then SET TRACK; 1 whatever SET
  // TRACK answered.
  int BeginTrack(TRACKLAYOUT* track) override;
  int SetWriteMode(std::uint8_t writeType, std::uint16_t blockLength) override;
  int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) override;
  int BeginDisc(WRITEJOB* job) override;
  int WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) override;
  int EndDisc(bool reportProgress) override;
  int EndTrack() override;
  bool HasWriteSlot(WriteSlot slot) const override { return slot != WriteSlot::kBlank; }

 private:
  int TrackQuery(std::uint8_t* reply);  // 12 bytes
};

class CCW7501Drive : public CWriteDaoRecorder {
 public:
  explicit CCW7501Drive(const DEVICEDESC& d) : CWriteDaoRecorder(d, 2352, 2, 2, 33, 0, 1, 7) {}
};
