#pragma once
// CCdRecorder: the abstract CD recorder. It is a CCdDrive (so it reads like any drive) with
// twelve write slots that every recorder family fills, the write layout that describes a disc
// to be written, the job handed to BeginDisc, and the write operations all families share:
// the default sector preparation, the write with retries and the writing of generated blank
// sectors (lead-in, lead-out, gaps), plus the write-speed codes and the write-time estimate.
//
// The library never decides when to write. A write driver calls, in this order:
// SetWriteParameters, BeginDisc once; per track SetWriteMode, BeginTrack, the track's sectors
// through WriteWithRetry in disc order, EndTrack; then EndDisc, and CloseSession or WriteToc
// as the family needs. Results follow the library's convention (CdErrors.h); operations asked
// to throw report failures as MSGVEC. Waits go through SleepMs (tests replace its clock).

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "burnlet/cddevice/CdDrive.h"

// One index point of a write layout: absolute disc time in binary (75 frames a second, LBA =
// minute * 4500 + second * 75 + frame - 150). Track 0xAA is the lead-out.
struct INDEXPOINT {
  std::uint8_t reserved = 0;
  std::uint8_t track = 0;
  std::uint8_t index = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t frame = 0;
};

inline constexpr int kMaxIndexPoints = 1000;
inline constexpr std::uint8_t kLeadOutTrack = 0xAA;

// A disc to be written: its layout (track count, MCN, lead-out; per track start, length,
// number, block size, write type, control flags, ISRC), then its index points in disc order
// (per track index 0 when there is a pre-gap, index 1, further indexes; last the lead-out).
// The track records are consumed in the order new track numbers appear among the points.
struct WRITELAYOUT {
  DISCLAYOUT disc;
  INDEXPOINT points[kMaxIndexPoints];
  std::uint16_t pointCount = 0;
};

// The argument of BeginDisc.
inline constexpr std::uint8_t kJobReportProgress = 0x04;
inline constexpr std::uint8_t kJobMultisession = 0x08;
struct WRITEJOB {
  WRITELAYOUT* layout = nullptr;
  std::uint8_t driverData[7] = {};  // the write driver's own; the library does not read it
  std::uint8_t flags = 0;
};

// Track write types and the block sizes a track may have.
inline constexpr std::uint8_t kWriteAudio = 0;
inline constexpr std::uint8_t kWriteMode1 = 1;
inline constexpr std::uint8_t kWriteXa = 2;
inline constexpr std::uint8_t kWriteCdi = 3;
// Control flags of a TRACKLAYOUT as the write side reads them.
inline constexpr std::uint8_t kControlCopyPermitted = 0x02;
inline constexpr std::uint8_t kControlFourChannel = 0x04;
inline constexpr std::uint8_t kControlPreEmphasis = 0x08;

// Progress events of the write side (NotifyProgress): blank sectors of an area begin (area,
// count), a run of them was written (area, n; an answer of 0 aborts), they are done (area);
// a disc begins and its table is sent; the disc is flushed and its end is waited for.
inline constexpr std::uint16_t kEventBlankBegin = 20;
inline constexpr std::uint16_t kEventBlankWritten = 21;
inline constexpr std::uint16_t kEventBlankEnd = 22;
inline constexpr std::uint16_t kEventDiscBegin = 31;
inline constexpr std::uint16_t kEventDiscTableSent = 32;
inline constexpr std::uint16_t kEventDiscFlush = 33;
inline constexpr std::uint16_t kEventDiscEnd = 34;

// Areas of WriteBlankSectors.
inline constexpr std::uint8_t kAreaPreGap = 0;
inline constexpr std::uint8_t kAreaGap = 1;
inline constexpr std::uint8_t kAreaLeadIn = 2;
inline constexpr std::uint8_t kAreaLeadOut = 3;

// Library codes the write side uses.
inline constexpr int kErrBadParameter = -101;
inline constexpr int kErrIllegalRequest = -28;
inline constexpr int kErrBusy = -31;
inline constexpr int kErrDeviceAborted = -32;

// The write slots that answer an int, for asking which of them a family has.
enum class WriteSlot {
  kCloseSession,
  kWriteToc,
  kBlank,
  kGetNextWritableAddress,
  kBeginTrack,
  kSetWriteMode,
  kSetWriteParameters,
  kBeginDisc,
  kWriteSectors,
  kEndDisc,
  kEndTrack
};

class CCdRecorder : public CCdDrive {
 public:
  CCdRecorder(const DEVICEDESC& desc, std::uint16_t rawReadBlockLength, std::uint8_t maxReadSpeedIndex,
              std::uint8_t maxAudioSpeedIndex, std::uint16_t capabilities, std::uint8_t lowestSpeedCode,
              std::uint8_t highestSpeedCode, std::uint16_t recorderFlags);

  // The write slots, in slot order.
  virtual int CloseSession(std::uint8_t writeType, bool openNext) = 0;
  virtual int WriteToc() = 0;
  virtual int Blank(bool entireDisc) = 0;
  virtual int GetNextWritableAddress(std::uint8_t track, int* address) = 0;
  virtual int BeginTrack(TRACKLAYOUT* track) = 0;
  virtual int SetWriteMode(std::uint8_t writeType, std::uint16_t blockLength) = 0;
  virtual int SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) = 0;
  virtual int BeginDisc(WRITEJOB* job) = 0;
  virtual int WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) = 0;
  virtual int EndDisc(bool reportProgress) = 0;
  virtual int EndTrack() = 0;
  // Sectors of silence the drive itself counts as every track's pre-gap (index 0) from the
  // start of the track, or 0 when the host may choose each gap. The write driver then gives
  // every track that gap.
  virtual int FixedPreGapSectors() const { return 0; }
  // True when a successful BeginDisc has described every track, so BeginTrack (which would
  // start a track of its own) must not follow; the tracks' sectors then go in one run.
  virtual bool BeginDiscDescribesTracks() const { return false; }
  // False for a slot the family does not have: the slot answers -28 and sends nothing. -28
  // is also what a drive's ILLEGAL REQUEST maps to, so a caller asks this instead of reading
  // the answer, skips the slots the family lacks and takes any answer but 1 as a failure.
  virtual bool HasWriteSlot(WriteSlot) const { return true; }
  // Default: 2,352-byte raw data sectors (sync and a plausible header) are scrambled; any
  // other buffer, audio above all, is left as it is.
  virtual void PrepareSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count);

  // PrepareSectors once, then up to 5 tries of WriteSectors with 100 ms after each failure.
  // Success moves the next write address on by count. After five failures: thrown -104
  // "WRITE" with the last result and status, or that result returned.
  int WriteWithRetry(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address, bool throwOnError);
  // Writes count generated sectors of an area at the next write address, in runs of one
  // 65,000-byte buffer. Sector mode 0 gives zeros; with 2,352-byte blocks mode 1 gives mode-1
  // sectors and 2 or more mode-2 form-2 sectors, headers at their addresses (lead-in minutes
  // + 0xA0). Failures, an area above 3 or a block size that is not one of 2048, 2324, 2336,
  // 2352, 2448 (-101), and a refusal of event 21 (code 2) are thrown.
  void WriteBlankSectors(std::uint8_t area, std::uint8_t sectorMode, std::uint16_t blockSize, std::uint32_t count,
                         bool reportProgress);

  int NextWriteAddress() const { return nextWriteAddress_; }
  void SetNextWriteAddress(int lba) { nextWriteAddress_ = lba; }
  int TrackEndAddress() const { return trackEndAddress_; }
  std::uint8_t LowestSpeedCode() const { return lowestSpeedCode_; }
  std::uint8_t HighestSpeedCode() const { return highestSpeedCode_; }
  std::uint16_t RecorderFlags() const { return recorderFlags_; }
  // Read only by the MP6200S; the write driver decides when they are set.
  void SetSequentialWrite(bool on) { sequentialWrite_ = on ? 1 : 0; }
  void SetSessionClosed(bool on) { sessionClosed_ = on ? 1 : 0; }

 protected:
  // Command helpers: a CDB without data, with data out, with data in (every byte must come).
  int Command(const std::uint8_t* cdb, std::uint8_t cdbLength, int timeoutMs = plat::kScsiTimeoutMs);
  int CommandOut(const std::uint8_t* cdb, std::uint8_t cdbLength, const void* data, std::uint32_t length,
                 int timeoutMs = plat::kScsiTimeoutMs);
  int CommandIn(const std::uint8_t* cdb, std::uint8_t cdbLength, void* data, std::uint32_t length);
  // MODE SELECT(6) with page format of a list: a zero 4-byte header, the page code, the page
  // length (listLength - 6) and the page bytes given as (page byte, value).
  int SelectPage(std::uint8_t listLength, std::uint8_t page,
                 std::initializer_list<std::pair<int, std::uint8_t>> pageBytes, bool throwOnError = false);
  // Vendor FIXATION (0xE9) of the session families: byte 8 holds the write type's fixation
  // code (0, 1, 3, 4 for audio, mode 1, XA, CD-I) plus 0x08 to keep the disc open for another
  // session. -101 for another write type.
  int FixateSession(std::uint8_t writeType, bool openNext);
  // Vendor READ TRACK INFORMATION (0xE2) of the track in progress: the next writable address
  // from bytes 1-4 of its 6-byte reply.
  int ReadNextWritableAddress(int* address);
  // The sense key and additional sense code that the last request's reply brought, read in
  // the format they came in; -1 when it brought no sense data, so that a failure without
  // sense (a time-out, a lost device) never reads as key 0.
  int LastSenseKey() const { return LastSense().valid ? LastSense().key : -1; }
  int LastSenseCode() const { return LastSense().valid ? LastSense().code : -1; }

  int nextWriteAddress_ = 0;
  int trackEndAddress_ = 0;
  std::uint8_t sequentialWrite_ = 0;
  std::uint8_t sessionClosed_ = 0;

 private:
  std::uint8_t lowestSpeedCode_;
  std::uint8_t highestSpeedCode_;
  std::uint16_t recorderFlags_;
};

// Recorder flags.
inline constexpr std::uint16_t kRecorderMcnIsrcInTable = 0x08;
inline constexpr std::uint16_t kRecorderMultisession = 0x10;

// Speed factor X of a write-speed code (0 1X, 1 2X, 2 4X, 3 6X); 150 KB/s per X.
int SpeedFactorOfCode(std::uint8_t code);
// Minutes to write a disc of blocks sectors at a code: the playing time at X-fold speed plus
// an allowance of 19,999 sectors and a minute, rounded down.
std::uint16_t WriteTimeEstimateMinutes(std::uint32_t blocks, std::uint8_t code);

// Session format of a write type (0x00 audio and mode 1, 0x20 XA, 0x10 CD-I); -1 for others.
int SessionFormatOf(std::uint8_t writeType);
// True when a buffer's first 2,352 bytes are a raw data sector: the sync, a mode of 0 to 2 and
// a BCD address (the minute may carry the lead-in's 0xA0).
bool IsRawDataSector(const void* sector);
// The LBA of an index point.
int PointLba(const INDEXPOINT& point);

// The index points of a layout up to and including the lead-out point (or the last point),
// each with the track record it belongs to. Answers -101 for a layout whose point count is
// out of range or whose points name more tracks than it holds; else the visitor's first
// non-1 answer, or 1.
struct POINTVISIT {
  const INDEXPOINT* point = nullptr;
  const TRACKLAYOUT* track = nullptr;  // the track's record (the last track's for the lead-out)
  int trackIndex = 0;                  // in the layout
  bool newTrack = false;               // the first point of its track
  bool leadOut = false;
  const INDEXPOINT* next = nullptr;    // the following point, or null
};
template <class Visitor>
int VisitIndexPoints(const WRITELAYOUT& layout, Visitor&& visit);
// Checks what VisitIndexPoints checks, without visiting.
int CheckWriteLayout(const WRITELAYOUT& layout);

// Table building helpers: a buffer of fixed 8-byte entries that refuses to grow past its end.
class CEntryTable {
 public:
  CEntryTable(std::uint8_t* buffer, int maxEntries) : buffer_(buffer), maxEntries_(maxEntries) {}
  // The next zeroed entry, or null when the table is full.
  std::uint8_t* Add();
  // The disc's catalogue number (13 characters) as two entries headed 0x02, the first 7
  // and the last 6 characters from byte 1. False when the table has no room for both.
  bool AddCatalogNumber(const char* mcn);
  // A track's ISRC (12 characters) as two entries headed head with track in byte 1, the
  // first and the last 6 characters from byte 2. False when the table has no room for both.
  bool AddIsrc(std::uint8_t head, std::uint8_t track, const char* isrc);
  int Count() const { return count_; }
  int Bytes() const { return count_ * 8; }
  bool Overflowed() const { return overflowed_; }

 private:
  std::uint8_t* buffer_;
  int maxEntries_;
  int count_ = 0;
  bool overflowed_ = false;
};

template <class Visitor>
int VisitIndexPoints(const WRITELAYOUT& layout, Visitor&& visit) {
  if (CheckWriteLayout(layout) != 1) return kErrBadParameter;
  int trackIndex = -1;
  int previousTrack = -1;
  for (int i = 0; i < layout.pointCount; ++i) {
    const INDEXPOINT& p = layout.points[i];
    POINTVISIT v;
    v.point = &p;
    v.leadOut = p.track == kLeadOutTrack;
    v.newTrack = !v.leadOut && p.track != previousTrack;
    if (v.newTrack) ++trackIndex;
    previousTrack = p.track;
    v.trackIndex = trackIndex < 0 ? 0 : trackIndex;
    v.track = &layout.disc.tracks[v.trackIndex];
    v.next = i + 1 < layout.pointCount ? &layout.points[i + 1] : nullptr;
    const int r = visit(v);
    if (r != 1) return r;
    if (v.leadOut) break;
  }
  return 1;
}
