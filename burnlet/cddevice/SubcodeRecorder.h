#pragma once
// CSubcodeRecorder: recorders whose Q subchannel the host describes: every index region is
// marked with a sector range (0xB3) and a Q setting (SET SUBCODE, 0xC2), the lead-in's table
// of contents goes as a list of Q entries, the laser is calibrated with EXECUTE OPC (0xEC)
// and the program memory area written with WRITE PMA (0xE1). Sectors go with WRITE(10) at
// the next write address, flagged 0x80 except the write that ends the track. Leaves:
// CXRW2001Drive (2), CXRW2010Drive (3), CR2626Drive (4), CCDR50SDrive (21).

#include "burnlet/cddevice/CdRecorder.h"

inline constexpr int kLeadInQEntries = 102;

class CSubcodeRecorder : public CCdRecorder {
 public:
  using CCdRecorder::CCdRecorder;
  int ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) override;
  int SetReadSpeed(std::uint8_t speedIndex) override;
  int BeginAudioRead(int lba, std::uint16_t blockSize) override;
  void FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) override;

  int CloseSession(std::uint8_t writeType, bool openNext) override;
  int WriteToc() override;
  int Blank(bool entireDisc) override;
  int GetNextWritableAddress(std::uint8_t track, int* address) override;
  int BeginTrack(TRACKLAYOUT* track) override;
  // The density and block length for the following writes; the same pair again sends nothing.
  int SetWriteMode(std::uint8_t writeType, std::uint16_t blockLength) override;
  int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) override;
  int BeginDisc(WRITEJOB* job) override;
  // BeginDisc marks every region and sends the lead-in list; BeginTrack is the single-track
  // path (it writes the pre-gap's last 145 sectors itself and marks track 1).
  bool BeginDiscDescribesTracks() const override { return true; }
  int WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) override;
  int EndDisc(bool reportProgress) override;
  int EndTrack() override;
  bool HasWriteSlot(WriteSlot slot) const override { return slot != WriteSlot::kBlank; }

 private:
  // MODE SELECT of a list with the family's block descriptor (density 0, length 2048).
  int SelectPageWithDescriptor(std::uint8_t listLength, std::uint8_t page,
                               std::initializer_list<std::pair<int, std::uint8_t>> pageBytes, bool throwOnError);
  void SubcodePage(std::uint8_t value);  // page 0x22; thrown
  void VendorCommand(std::uint8_t opcode, std::uint8_t byte5, const char* name);  // 12-byte, thrown
  void SetSubcode(const std::uint8_t* list, std::uint16_t length);                // thrown
  int Region(int start, int count, std::uint8_t track, std::uint8_t index, std::uint8_t control, bool pause);
  int SendDiscSubcodes(const WRITELAYOUT& layout);

  // The write mode last sent (per object): density and block length; -1 when none.
  int cachedDensity_ = -1;
  int cachedLength_ = -1;
};

class CXRW2001Drive : public CSubcodeRecorder {
 public:
  explicit CXRW2001Drive(const DEVICEDESC& d) : CSubcodeRecorder(d, 2340, 1, 1, 43, 0, 1, 27) {}
};
class CXRW2010Drive : public CSubcodeRecorder {
 public:
  explicit CXRW2010Drive(const DEVICEDESC& d) : CSubcodeRecorder(d, 2340, 2, 1, 43, 0, 1, 27) {}
};
class CR2626Drive : public CSubcodeRecorder {
 public:
  explicit CR2626Drive(const DEVICEDESC& d) : CSubcodeRecorder(d, 2340, 3, 3, 43, 0, 1, 27) {}
};
class CCDR50SDrive : public CSubcodeRecorder {
 public:
  explicit CCDR50SDrive(const DEVICEDESC& d) : CSubcodeRecorder(d, 2352, 2, 2, 43, 0, 2, 27) {}
};
