#pragma once
// EmulatedCdRecorder: a CD recorder on the emulated bus, in the manner of one recorder family.
// It reads like its family (so Read track works on it) and writes like it, keeping the disc it
// burns: every program-area sector by address as the drive stores it (descrambled, in its own
// byte order), the tracks, control nibbles, catalogue number and ISRCs the disc description
// gave, and whether the session was left open. A test write keeps nothing. Commands it does
// not know as a recorder (INQUIRY, TEST UNIT READY, READ TOC, READ SUB-CHANNEL, READ CD-DA,
// START STOP UNIT) go to an inner EmulatedCdDrive that holds the recorded disc.
//
// Families:
//   kSession     0xEE READ_SESSION, 0xED WRITE SESSION (session table), page 0x22 (MCN),
//                page 0x23 (speed, test write), 0xE6 SET TRACK, WRITE(10) written in order
//                (host-made lead-in and lead-out), 0xE2 next address, 0xE9 fixation;
//                audio exchanged byte-swapped, READ(10) at 2352 for audio
//   kRawSession  as kSession; 2,352-byte data reads come scrambled; 0xE7 load and eject
//   kFormatDisc  as kRawSession, described by 0xEF FORMAT DISC and started by 0xF0 WRITE DISC,
//                without host lead-in or lead-out
//   kCueSheet    page 0x05 (write type, test write, multisession), SEND CUE SHEET (0x5D), READ
//                TRACK INFORMATION (0x52), WRITE(10) at the next writable address, CLOSE
//                TRACK/SESSION (0x5B), BLANK (0xA1: entire disc or TOC and PMA, either way
//                empty afterwards); the drive scrambles data and makes lead-in and lead-out
//   kDiscAtOnce  WRITE DAO (0xE6 table), track query 0xE9, SET TRACK 0xE2, page 0x23 (test
//                write), close 0xE3, audio by the 12-byte 0xD4
//   kWriteToc    WRITE TOC (0xEA), WRITE TRACK (0xE6 without a track) to start, SET TRACK (0xE6
//                with one), page 0x31 (test write), 0xE2 next address, fixation 0xE9; busy
//                writes and a busy end for scripted counts
//   kWriteStart  WRITE START (0xE0 table; class 17's MCN and ISRC entries), 0xE1 writes without
//                an address, pages 0x20-0x23 and 0x31 (0x23 carries the next writable address),
//                SET TRACK 0xF5, 0xE2, 0xF0, fixation 0xF1 (answered with key 6, 0xD4, as these
//                drives do) and every fourth write answered with key 6, 0x80; CDW-900E closes
//                the disc itself after the last sector of its table, and reads through 0xE3
//                (position) and 0xE4 (sequential reads, data scrambled)
//   kMp6200      the cue-sheet drive that takes session commands: READ_SESSION, WRITE SESSION,
//                host-written lead-in and lead-out, page 0x05, READ TRACK INFORMATION, CLOSE
//                TRACK/SESSION, BLANK
//   kWriteTrack  track at once: page 0x22 (14 bytes) opens the next track, its byte 12 the
//                pre-gap in seconds the drive counts from the track's first sector; WRITE
//                TRACK (0xE6, count in bytes 6-8) records without an address at the drive's
//                own position; page 0x31 (4 bytes, 0x20 in byte 2: test write); fixation 0xE9
//                (byte 2 bit 0: next session open) ends the last track and closes the disc
//   kSubcode     the host describes the Q subchannel: 0xB3 marks a region, 0xC2 SET SUBCODE
//                gives a region its Q setting (4 bytes) or the lead-in's Q list (3 + 5 per
//                entry: the disc is described), 0xE4 clears both, 0xEC OPC, 0xE1 PMA;
//                block descriptors with densities 4, 1, 0x82; pages 0x21 (test write), 0x22
//                and 0x31; WRITE(10) at the next address, byte 9 0x80 on every write but the
//                one that ends the disc; close 0xE3; class 21 ("CD-R50S-000") answers 0xE6
//                with the next writable address less 150. A disc description is refused
//                unless the pause flag is set on exactly the index-0 regions and the last
//                region before the lead-out
// Sense data comes in the format Faults().senseFormat names (fixed unless a test says).
// Faults().illegalOpcodes refuses the recorder's own commands as well as the inner drive's.
// WriteFaults().failWithoutSense makes the next sector write time out without sense;
// WriteFaults().shortWriteBytes makes sector writes answer good with fewer bytes taken.
// Families other than the session ones take data sectors scrambled and audio as it is.
// Written from the drives' behaviour; shares no code with the CD library.

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/EmulatedCdDrive.h"

namespace plat {

enum class EmulatedRecorderFamily { kSession, kRawSession, kFormatDisc, kCueSheet, kDiscAtOnce, kWriteToc, kWriteStart, kMp6200, kWriteTrack, kSubcode };

struct EmulatedRecorderFaults {
  int transientWriteErrors = 0;  // the next writes fail (medium error), then writing goes on
  int underrunAfterWrites = -1;  // after this many good writes every write fails (buffer underrun)
  bool writeProtected = false;   // writes and disc descriptions answer write protect
  int endOfMediumLba = INT_MAX;  // writes reaching this LBA fail with end of medium
  int busyWrites = 0;            // write-TOC: the next writes answer "busy" (sense key 9)
  int busyEnd = 0;               // write-TOC: the next unit-ready tests after the flush answer "aborted"
  bool failWithoutSense = false;  // the next sector write times out: no status, no sense (once)
  int shortWriteBytes = 0;  // sector writes answer good having taken this many bytes less, recording nothing
};

// Subcode family: a range of sectors the host marked (0xB3) and the Q setting it gave it
// (0xC2, 4 bytes: pause flag, control/ADR, track, index in BCD).
struct EmulatedRegion {
  int start = 0;
  int count = 0;
  bool pause = false;
  std::uint8_t controlAdr = 0;
  std::uint8_t track = 0;  // as sent: BCD, 0xAA
  std::uint8_t index = 0;  // BCD
};

// What the recorder has burned.
struct EmulatedBurn {
  std::map<int, std::vector<std::uint8_t>> sectors;  // program area, 2,352 bytes as stored
  std::vector<EmulatedTrack> tracks;
  int leadOut = 0;
  std::string mcn;
  int leadInWritten = 0;   // [sectors] host-written
  int leadOutWritten = 0;  // [sectors] host-written
  bool finished = false;   // flushed after the last sector
  bool sessionOpen = false;
  bool closed = false;     // fixated
};

class EmulatedCdRecorder : public EmulatedScsiDevice {
 public:
  EmulatedCdRecorder(EmulatedDriveConfig config, EmulatedRecorderFamily family, EmulatedDisc disc = {});

  ScsiReply Handle(const ScsiRequest& request) override;

  EmulatedRecorderFaults& WriteFaults() { return writeFaults_; }
  EmulatedFaults& Faults() { return inner_->Faults(); }  // medium absent, unit attention, ...
  const EmulatedBurn& Burn() const { return burn_; }
  // Subcode family: the regions marked since the last CLEAR SUBCODE.
  const std::vector<EmulatedRegion>& Regions() const { return regions_; }
  const std::vector<EmulatedCdDrive::Command>& Log() const { return log_; }
  std::vector<EmulatedCdDrive::Command> LogOf(std::uint8_t opcode) const;
  void ClearLog() { log_.clear(); }
  bool TestWrite() const { return testWrite_; }
  int WriteCommands() const { return writes_; }
  // Lead-in and lead-out lengths READ_SESSION reports [sectors].
  void SetSessionLengths(int leadIn, int leadOut) {
    leadInLength_ = leadIn;
    leadOutLength_ = leadOut;
  }
  // The disc as a reader sees it now (the burned one once finished).
  const EmulatedDisc& Disc() const { return inner_->Disc(); }

 private:
  ScsiReply Dispatch(const ScsiRequest& r);
  // In the format of Faults().senseFormat.
  ScsiReply Sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0, bool endOfMedium = false) const;
  static ScsiReply Good(std::uint32_t transferred);
  ScsiReply ModeSelect(const ScsiRequest& r);
  ScsiReply ModeSense(const ScsiRequest& r);
  ScsiReply Read10(const ScsiRequest& r);
  ScsiReply Write10(const ScsiRequest& r);
  ScsiReply WriteSession(const ScsiRequest& r);
  ScsiReply FormatDisc(const ScsiRequest& r);
  // A table of 8-byte entries (cue sheet, disc-at-once table, TOC), BCD or binary.
  ScsiReply DescribeByEntries(const ScsiRequest& r, std::uint32_t length, bool bcd, bool packedCodes = false);
  ScsiReply WriteStartFamily(const ScsiRequest& r);
  ScsiReply StoreSequential(const std::uint8_t* in, std::uint32_t count);
  ScsiReply WriteTrackFamily(const ScsiRequest& r);
  ScsiReply SubcodeFamily(const ScsiRequest& r);
  ScsiReply OpenTrack(const std::uint8_t* page);  // write-track: page 0x22
  bool Swaps() const;      // audio and data come byte-swapped
  bool Scrambled() const;  // data sectors come scrambled
  bool HostLeadInOut() const;
  ScsiReply Flush();
  void StartDisc(std::vector<EmulatedTrack> tracks, int leadOut);
  bool DataAt(int lba) const;
  void Publish();  // the burned disc becomes what readers see

  EmulatedDriveConfig config_;
  EmulatedRecorderFamily family_;
  std::unique_ptr<EmulatedCdDrive> inner_;
  EmulatedRecorderFaults writeFaults_;
  EmulatedBurn burn_;
  std::vector<EmulatedCdDrive::Command> log_;
  std::uint8_t density_ = 0;
  std::uint32_t blockLength_ = 2048;
  bool testWrite_ = false;
  std::string pendingMcn_;
  std::uint8_t page05_[52] = {0x05, 50};  // the write parameters page of the cue-sheet family
  int leadInLength_ = 40;
  int leadOutLength_ = 30;
  bool described_ = false;  // a disc description was accepted
  int pointer_ = 0;         // the next sector the drive records (lead-in below -150)
  int writes_ = 0;          // good write commands
  int readPos_ = 0;         // CDW-900E: the next sector its sequential reads deliver
  std::vector<EmulatedRegion> regions_;  // subcode: marked ranges with their Q settings
  std::vector<EmulatedTrack> writing_;  // write-track: the tracks opened since the last fixation
};

// One bus with an emulated recorder of a family at 0:2:0 holding a disc: helper for tests.
std::unique_ptr<EmulatedCdRecorder> MakeEmulatedRecorder(const std::string& product, EmulatedRecorderFamily family,
                                                         EmulatedDisc disc = {});

}  // namespace plat
