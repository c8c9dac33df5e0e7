#pragma once
// Two recorder families that write track by track through vendor commands.
//
// CWriteTrackRecorder: cannot describe a whole disc (BeginDisc and EndDisc answer -28); each
// track is prepared through page 0x22 and its data sent with WRITE TRACK (0xE6) without an
// address. Each track starts with a two-second pre-gap the host writes as silence (see
// FixedPreGapSectors). Leaf: CRO1060CDrive (class 14).
//
// CWriteSessionRecorder: begins a session with READ_SESSION and WRITE SESSION (SessionTable.h),
// writes the lead-in and lead-out itself as generated blank sectors, exchanges audio
// byte-swapped (big-endian on the bus) and writes with WRITE(10). Its branches supply loading,
// data reads, read speed and write parameters: CSessionRecorder (classes 10, 11, 13, 15) and
// CRawSessionRecorder (classes 5, 8, 9: their drives also return data sectors scrambled).

#include "burnlet/cddevice/CdRecorder.h"
#include "burnlet/cddevice/SessionTable.h"

class CWriteTrackRecorder : public CCdRecorder {
 public:
  using CCdRecorder::CCdRecorder;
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
  // The track page asks for a two-second pre-gap: the drive takes the first 150 sectors
  // written after it as the track's index 0.
  int FixedPreGapSectors() const override { return 150; }
  // No disc description and no erasing: BeginDisc, EndDisc and Blank answer -28.
  bool HasWriteSlot(WriteSlot slot) const override {
    return slot != WriteSlot::kBeginDisc && slot != WriteSlot::kEndDisc && slot != WriteSlot::kBlank;
  }
};

class CRO1060CDrive : public CWriteTrackRecorder {
 public:
  explicit CRO1060CDrive(const DEVICEDESC& d) : CWriteTrackRecorder(d, 2048, 1, 1, 33, 1, 1, 1) {}
};

class CWriteSessionRecorder : public CCdRecorder {
 public:
  using CCdRecorder::CCdRecorder;
  int ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int ReadDataSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) override;
  int BeginAudioRead(int lba, std::uint16_t blockSize) override;
  int EndAudioRead() override;
  // Audio comes big-endian: every 16-bit word is swapped. Blocks other than 2,352 bytes
  // throw -101.
  void FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;

  int CloseSession(std::uint8_t writeType, bool openNext) override;
  int WriteToc() override;
  int Blank(bool entireDisc) override;
  int GetNextWritableAddress(std::uint8_t track, int* address) override;
  int BeginTrack(TRACKLAYOUT* track) override;
  int SetWriteMode(std::uint8_t writeType, std::uint16_t blockLength) override;
  int BeginDisc(WRITEJOB* job) override;
  int WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) override;
  int EndDisc(bool reportProgress) override;
  int EndTrack() override;
  // 2,352-byte blocks are byte-swapped; raw data sectors are also scrambled.
  void PrepareSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;
  bool HasWriteSlot(WriteSlot slot) const override { return slot != WriteSlot::kBlank; }

  const SESSIONSTATE& Session() const { return session_; }

 protected:
  // Whether audio is read with READ CD-DA in the drive's own mode (RO1420C, DWS114X).
  virtual bool ReadsAudioWithCdda() const { return false; }

  SESSIONSTATE session_;
};

class CSessionRecorder : public CWriteSessionRecorder {
 public:
  using CWriteSessionRecorder::CWriteSessionRecorder;
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) override;
};

class CRawSessionRecorder : public CWriteSessionRecorder {
 public:
  using CWriteSessionRecorder::CWriteSessionRecorder;
  int Eject() override;
  int Load() override;
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) override;
  // 2,352-byte data sectors arrive scrambled and are descrambled.
  void FixDataBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;
};

class CCDD2000Drive : public CSessionRecorder {
 public:
  explicit CCDD2000Drive(const DEVICEDESC& d) : CSessionRecorder(d, 2340, 2, 2, 1, 0, 1, 27) {}
};
class CCDD2600Drive : public CSessionRecorder {
 public:
  explicit CCDD2600Drive(const DEVICEDESC& d) : CSessionRecorder(d, 2340, 3, 3, 1, 0, 1, 27) {}
};
class CDWS114XDrive : public CSessionRecorder {
 public:
  explicit CDWS114XDrive(const DEVICEDESC& d) : CSessionRecorder(d, 2340, 2, 1, 33, 0, 1, 25) {}
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) override;

 protected:
  bool ReadsAudioWithCdda() const override { return true; }
};
class CRO1420CDrive : public CSessionRecorder {
 public:
  explicit CRO1420CDrive(const DEVICEDESC& d) : CSessionRecorder(d, 2340, 2, 1, 33, 0, 1, 11) {}
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) override;

 protected:
  bool ReadsAudioWithCdda() const override { return true; }
};
class CCDD521Drive : public CRawSessionRecorder {
 public:
  explicit CCDD521Drive(const DEVICEDESC& d) : CRawSessionRecorder(d, 2352, 1, 1, 0, 0, 1, 1) {}
};
class CCDD522Drive : public CRawSessionRecorder {
 public:
  explicit CCDD522Drive(const DEVICEDESC& d) : CRawSessionRecorder(d, 2352, 1, 1, 1, 0, 1, 27) {}
};
