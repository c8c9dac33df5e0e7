#pragma once
// CWriteTocRecorder: sends the disc's table of contents with WRITE TOC (0xEA), starts with
// WRITE TRACK (0xE6) and writes with WRITE(10), retrying while the drive is busy. Leaves:
// CCDR100Drive (22), CCDR102Drive (23).

#include "burnlet/cddevice/CdRecorder.h"

inline constexpr int kWriteTocEntries = 1000;

// The TOC table of a layout (BCD fields; an index-0 entry before a track that starts at
// index 1); answers its length in bytes or -101.
int BuildWriteTocTable(const WRITELAYOUT& layout, std::uint8_t* table);

class CWriteTocRecorder : public CCdRecorder {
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
  // Without a table the drive would record nothing sensible: -101 and nothing further sent.
  int BeginDisc(WRITEJOB* job) override;
  // Retries a busy drive every 100 ms for at most kBusyRetryMs, then answers -31.
  int WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) override;
  // Flush, then waits (5 s pauses, at most 61) while the drive answers -32; a drive still busy
  // after that answers -32.
  int EndDisc(bool reportProgress) override;
  int EndTrack() override;
  bool HasWriteSlot(WriteSlot slot) const override { return slot != WriteSlot::kBlank; }

  static constexpr int kBusyRetryMs = 60'000;
};

class CCDR100Drive : public CWriteTocRecorder {
 public:
  explicit CCDR100Drive(const DEVICEDESC& d) : CWriteTocRecorder(d, 2352, 2, 1, 43, 0, 2, 15) {}
};
class CCDR102Drive : public CWriteTocRecorder {
 public:
  explicit CCDR102Drive(const DEVICEDESC& d) : CWriteTocRecorder(d, 2352, 2, 1, 43, 0, 1, 15) {}
};
