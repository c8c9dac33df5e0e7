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
// Written from the drives' behaviour; shares no code with the CD library.

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/EmulatedCdDrive.h"

namespace plat {

enum class EmulatedRecorderFamily { kSession, kRawSession, kFormatDisc };

struct EmulatedRecorderFaults {
  int transientWriteErrors = 0;  // the next writes fail (medium error), then writing goes on
  int underrunAfterWrites = -1;  // after this many good writes every write fails (buffer underrun)
  bool writeProtected = false;   // writes and disc descriptions answer write protect
  int endOfMediumLba = INT_MAX;  // writes reaching this LBA fail with end of medium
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
  ScsiReply Sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0) const;
  static ScsiReply Good(std::uint32_t transferred);
  ScsiReply ModeSelect(const ScsiRequest& r);
  ScsiReply ModeSense(const ScsiRequest& r);
  ScsiReply Read10(const ScsiRequest& r);
  ScsiReply Write10(const ScsiRequest& r);
  ScsiReply WriteSession(const ScsiRequest& r);
  ScsiReply FormatDisc(const ScsiRequest& r);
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
  int leadInLength_ = 40;
  int leadOutLength_ = 30;
  bool described_ = false;  // a disc description was accepted
  int pointer_ = 0;         // the next sector the drive records (lead-in below -150)
  int writes_ = 0;          // good write commands
};

// One bus with an emulated recorder of a family at 0:2:0 holding a disc: helper for tests.
std::unique_ptr<EmulatedCdRecorder> MakeEmulatedRecorder(const std::string& product, EmulatedRecorderFamily family,
                                                         EmulatedDisc disc = {});

}  // namespace plat
