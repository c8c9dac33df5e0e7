#pragma once
// CCueSheetRecorder: recorders of the standard multimedia command set. Write parameters live
// in mode page 0x05 (changed read-modify-write), the disc goes as a cue sheet with SEND CUE
// SHEET (0x5D), sectors with WRITE(10) at the next write address, the next writable address
// comes from READ TRACK INFORMATION, sessions close with CLOSE TRACK/SESSION and rewritable
// discs are erased with BLANK. Leaves: CCDD3600Drive (12), CMP6200SDrive (16, which describes
// the disc with the session commands of SessionTable.h instead), CCDR200Drive (24) and
// CCDR400Drive (25; revision "1.0a" makes a data disc's first pre-gap itself).

#include <functional>

#include "burnlet/cddevice/CdRecorder.h"
#include "burnlet/cddevice/SessionTable.h"

inline constexpr int kCueSheetEntries = 1000;

// Builds the cue sheet of a layout (MCN, lead-in, ISRCs and index points, lead-out; binary
// fields) into sheet (kCueSheetEntries x 8 bytes); answers its length in bytes, or -101 for a
// write type outside 0..3, a sheet that would not fit, or points naming more tracks than the
// layout holds. drivePreGap: the drive makes track 1's pre-gap of a data disc itself.
int BuildCueSheet(const WRITELAYOUT& layout, bool drivePreGap, std::uint8_t* sheet);

class CCueSheetRecorder : public CCdRecorder {
 public:
  using CCdRecorder::CCdRecorder;
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int BeginAudioRead(int lba, std::uint16_t blockSize) override;
  // 2,368-byte sectors: the Q fields after the audio come binary and become BCD.
  void FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;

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
  void PrepareSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;

  // The page's write type from the library's (0 -> 1 track at once, 1 -> 2 session at once,
  // 2 and 3 -> 0 packet, 4 -> 3 raw) and the packet size; another write type throws -101.
  int SetWriteType(std::uint8_t writeType, std::uint32_t packetSize);

 protected:
  // MODE SENSE of page 0x05, the edit, MODE SELECT of the page behind a zero header. A reply
  // that is not page 0x05 of a sensible length is refused (-101) before anything is sent.
  int EditWriteParameters(const std::function<void(std::uint8_t* page)>& edit);
};

class CCDD3600Drive : public CCueSheetRecorder {
 public:
  explicit CCDD3600Drive(const DEVICEDESC& d) : CCueSheetRecorder(d, 2352, 3, 3, 41, 0, 1, 43) {}
};
class CCDR200Drive : public CCueSheetRecorder {
 public:
  explicit CCDR200Drive(const DEVICEDESC& d) : CCueSheetRecorder(d, 2352, 3, 3, 43, 0, 1, 31) {}
};
class CCDR400Drive : public CCueSheetRecorder {
 public:
  explicit CCDR400Drive(const DEVICEDESC& d) : CCueSheetRecorder(d, 2352, 3, 3, 43, 0, 2, 31) {}
};
class CMP6200SDrive : public CCueSheetRecorder {
 public:
  explicit CMP6200SDrive(const DEVICEDESC& d) : CCueSheetRecorder(d, 2352, 3, 3, 41, 0, 1, 43) {}
  int BeginDisc(WRITEJOB* job) override;
  int EndDisc(bool reportProgress) override;
  void PrepareSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;
  const SESSIONSTATE& Session() const { return session_; }

 private:
  SESSIONSTATE session_;
};
