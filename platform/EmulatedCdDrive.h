#pragma once
// EmulatedCdDrive: a CD drive (or a disk, or a disc changer) on the emulated bus. It answers
// INQUIRY, TEST UNIT READY, START STOP UNIT, READ TOC (format 0), READ SUB-CHANNEL (formats 2
// and 3), MODE SELECT(6) and MODE SENSE(6) with a block descriptor and page 0x01, READ(10) of
// data at 2048, 2340 and 2352 bytes, and its family's way of reading audio and setting speed:
//   generic, PX, CDU, DRM: 0xD8 at 2352, 2368 (Q; binary track and index on DRM), 2448, 96;
//                          PX, CDU and DRM take their speed in page 0x31
//   XM:    audio by READ(10) only in density 0x82 (2352, or 2368 with Q in its own order)
//   DRIVE: 10-byte 0xD4 at 2352          CR: 12-byte 0xD4 at 2352, speed in page 0x20
// Faults come on demand (EmulatedFaults). Every command is logged with its data.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/EmulatedScsiBus.h"

namespace plat {

// Makes the 2,352 bytes of the sector at an LBA (raw: sync and header included for data).
using EmulatedSectorFn = std::function<void(int lba, std::uint8_t* out)>;

struct EmulatedTrack {
  int start = 0;             // LBA of index 1
  bool data = false;         // a data track (control bit 2)
  std::uint8_t control = 0;  // the control nibble; the data bit is added for data tracks
  std::uint8_t mode = 1;     // data mode written in the sector headers
  std::string isrc;          // 12 characters, or empty
};

struct EmulatedDisc {
  std::vector<EmulatedTrack> tracks;  // tracks 1..n in order
  int leadOut = 0;                    // LBA
  std::string mcn;                    // 13 digits, or empty
  EmulatedSectorFn sector;            // audio and raw data content; null: EmulatedNoiseSector
  EmulatedSectorFn recorded;          // when set, every sector in the tracks as recorded (a burned disc)

  // Audio tracks of the given lengths [sectors] from LBA 0 with the given content.
  static EmulatedDisc Audio(const std::vector<int>& lengths, EmulatedSectorFn sector = nullptr);
  // The track (0-based) holding an LBA, or -1 outside the tracks.
  int TrackAt(int lba) const;
  // The 2,352 bytes of a sector as the disc holds them (data sectors raw, zeros outside).
  void Sector(int lba, std::uint8_t* out) const;
};

// Pseudo-random stereo audio, different in every sector and frame (never silent).
void EmulatedNoiseSector(int lba, std::uint8_t* out);
// A sine tone of the given frequency [Hz] at 44,100 frames per second, both channels.
EmulatedSectorFn EmulatedToneSectors(double frequency, double amplitude = 12000.0);

enum class EmulatedFamily { kGeneric, kPx, kCdu, kDrm, kXm, kDrive, kCr, kChanger, kDisk };
enum class EmulatedSenseFormat { kFixed, kDescriptor, kTooShort };

// A check-condition reply with sense data in a format; endOfMedium sets the fixed format's
// bit or adds a stream commands descriptor carrying it.
ScsiReply EmulatedSenseReply(EmulatedSenseFormat format, std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0,
                             bool endOfMedium = false);

struct EmulatedFaults {
  int readErrorLba = -1;   // sector reads covering this LBA fail with a medium error
  int readErrors = 0;      // that many times; -1: always
  int driftMaxFrames = 0;  // audio reads that overlap the previous one start up to this many frames off
  std::uint32_t driftSeed = 1;
  std::vector<int> driftFrames;  // explicit offsets [frames] of the overlapping reads, in order (cycled)
  int unitAttentions = 0;        // the next commands (but INQUIRY) answer unit attention
  int notReady = 0;              // the next TEST UNIT READYs answer not ready
  bool mediumAbsent = false;
  bool noAnswer = false;         // every request times out
  int shortTransferBytes = 0;    // sector reads move this many bytes less
  std::set<std::uint8_t> illegalOpcodes;  // answered with sense key 5
  int illegalSenseKey = 5;       // the key those answer with
  EmulatedSenseFormat senseFormat = EmulatedSenseFormat::kFixed;
  std::vector<std::uint8_t> rawToc;        // replaces the READ TOC reply when not empty
  std::vector<std::uint8_t> rawModeSense;  // replaces the MODE SENSE reply when not empty
};

struct EmulatedDriveConfig {
  EmulatedFamily family = EmulatedFamily::kGeneric;
  std::uint8_t type = 5;       // peripheral device type
  std::uint8_t qualifier = 0;  // peripheral qualifier
  std::string vendor = "EMULATED";
  std::string product = "CD-ROM GENERIC";
  std::string revision = "1.00";
  int inquiryLength = 36;      // bytes the INQUIRY reply holds at most (short ids below 36)
  bool answersAllLuns = false; // other LUNs answer INQUIRY with qualifier 3
};

class EmulatedCdDrive : public EmulatedScsiDevice {
 public:
  struct Command {
    std::vector<std::uint8_t> cdb;
    ScsiDirection direction = ScsiDirection::kNone;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> dataOut;  // what was sent
    std::uint8_t status = 0;            // what was answered
  };

  explicit EmulatedCdDrive(EmulatedDriveConfig config, EmulatedDisc disc = {});

  ScsiReply Handle(const ScsiRequest& request) override;
  bool AnswersAllLuns() const override { return config_.answersAllLuns; }

  EmulatedFaults& Faults() { return faults_; }
  EmulatedDisc& Disc() { return disc_; }
  const std::vector<Command>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // Commands of the log with this opcode.
  std::vector<Command> LogOf(std::uint8_t opcode) const;

  std::uint8_t Density() const { return density_; }
  std::uint32_t BlockLength() const { return blockLength_; }
  int SpeedCode() const { return speedCode_; }  // last code of page 0x31 / 0x20, -1 none
  int SetCdSpeedKbps() const { return setCdSpeed_; }
  std::uint8_t RecoveryFlags() const { return recoveryFlags_; }
  std::uint8_t RetryCount() const { return retryCount_; }
  bool Loaded() const { return !faults_.mediumAbsent; }
  int AudioReads() const { return audioReads_; }

 private:
  ScsiReply Dispatch(const ScsiRequest& request, std::uint8_t lun);
  ScsiReply Sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0) const;
  ScsiReply Good(std::uint32_t transferred) const;
  ScsiReply Inquiry(const ScsiRequest& r, bool otherLun);
  ScsiReply ReadToc(const ScsiRequest& r);
  ScsiReply ReadSubchannel(const ScsiRequest& r);
  ScsiReply ModeSelect(const ScsiRequest& r);
  ScsiReply ModeSense(const ScsiRequest& r);
  ScsiReply Read10(const ScsiRequest& r);
  ScsiReply ReadCdda(const ScsiRequest& r);
  ScsiReply ReadD4(const ScsiRequest& r);
  // Audio sectors with Q or subcode of the given layout, moving drift with every read.
  ScsiReply DeliverAudio(const ScsiRequest& r, int lba, std::uint32_t count, int blockSize, int subcode);
  ScsiReply DeliverData(const ScsiRequest& r, int lba, std::uint32_t count);
  bool ReadFails(int lba, std::uint32_t count);
  void QSubcode(int lba, std::uint8_t q[12]) const;
  int NextDriftFrames(int lba, std::uint32_t count);
  bool IsCdDrive() const;

  EmulatedDriveConfig config_;
  EmulatedDisc disc_;
  EmulatedFaults faults_;
  std::vector<Command> log_;
  std::uint8_t density_ = 0;
  std::uint32_t blockLength_ = 2048;
  std::uint8_t recoveryFlags_ = 0;
  std::uint8_t retryCount_ = 0;
  int speedCode_ = -1;
  int setCdSpeed_ = -1;
  int audioReads_ = 0;
  int driftReads_ = 0;  // overlapping reads so far
  int previousStart_ = -1, previousEnd_ = -1;
  std::uint32_t driftState_ = 0;
};

}  // namespace plat
