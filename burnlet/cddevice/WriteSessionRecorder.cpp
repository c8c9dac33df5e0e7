/*
 * Two recorder families that write track by track. CWriteTrackRecorder prepares each track through
 * mode page 0x22 and sends its sectors with a vendor 0xE6 command that carries only a count, so
 * write addresses play no part. CWriteSessionRecorder sets up the session in BeginDisc, writes the
 * generated lead-in, writes data with WRITE(10) from nextWriteAddress_ reset to -150, and writes
 * the lead-out and flushes in EndDisc; session_ carries the write types and lengths from BeginDisc
 * to EndDisc. Audio and raw sectors pass through TransformSector in place, and the branch and leaf
 * classes differ in how they set read speed, write parameters, loading and data fixing.
 */
#include "burnlet/cddevice/WriteSessionRecorder.h"

#include <algorithm>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/SectorCoding.h"

namespace {

// Mode bits of the session families' SET TRACK (0xE6 byte 6); -1 for a bad write type.
int TrackModeBits(const TRACKLAYOUT& track) {
  // Audio always carries 0x04 and adds 1 with pre-emphasis, giving 4 or 5; kWriteMode1 gives 1,
  // and kWriteXa and kWriteCdi give 2.
  switch (track.writeType) {
    case kWriteAudio: return ((track.control & kControlPreEmphasis) ? 1 : 0) | 0x04;
    case kWriteMode1: return 1;
    case kWriteXa: case kWriteCdi: return 2;
    default: return -1;
  }
}

// Read speed values by index; every use clamps the index to 2.
constexpr std::uint8_t kSpeedValues[3] = {1, 2, 4};

}  // namespace

// ---- CWriteTrackRecorder -------------------------------------------------------------------

int CWriteTrackRecorder::CloseSession(std::uint8_t writeType, bool openNext) {
  // The type is range-checked before it chooses byte 3: kWriteXa gives 2, kWriteCdi 1, and the
  // rest 0. Byte 2 is 0x02, or 0x03 when the next session stays open.
  if (writeType > kWriteCdi) return kErrBadParameter;
  std::uint8_t cdb[10] = {0xE9, LunBits()};
  cdb[2] = static_cast<std::uint8_t>(0x02 + (openNext ? 1 : 0));
  cdb[3] = writeType == kWriteXa ? 2 : writeType == kWriteCdi ? 1 : 0;
  return Command(cdb, 10, plat::kScsiLongTimeoutMs);
}

int CWriteTrackRecorder::WriteToc() { return SynchronizeCache(); }
int CWriteTrackRecorder::Blank(bool) { return kErrIllegalRequest; }

// Nothing is asked of the drive, because WriteSectors sends no address; the answer is always 0
// with success.
int CWriteTrackRecorder::GetNextWritableAddress(std::uint8_t, int* address) {
  *address = 0;
  return 1;
}

// The type byte is 0x70 for audio, 0x10 for kWriteMode1 and 0 for kWriteXa and kWriteCdi. The
// flags take 0x02 for pre-emphasis and 0x04 for copy permitted, and bytes 5 and 12 have the same
// fixed values for every track.
int CWriteTrackRecorder::BeginTrack(TRACKLAYOUT* track) {
  if (track->writeType > kWriteCdi) return kErrBadParameter;
  const std::uint8_t type = track->writeType == kWriteAudio ? 0x70 : track->writeType == kWriteMode1 ? 0x10 : 0x00;
  const std::uint8_t flags = static_cast<std::uint8_t>(((track->control & kControlPreEmphasis) ? 0x02 : 0) |
                                                       ((track->control & kControlCopyPermitted) ? 0x04 : 0));
  return SelectPage(20, 0x22, {{2, type}, {4, flags}, {5, 0x11}, {12, 2}});
}

int CWriteTrackRecorder::SetWriteMode(std::uint8_t, std::uint16_t) { return 1; }

// Write type and speed are not used; only test write is set, as 0x20 in byte 2 of page 0x31.
int CWriteTrackRecorder::SetWriteParameters(std::uint8_t, std::uint8_t, bool testWrite) {
  return SelectPage(10, 0x31, {{2, static_cast<std::uint8_t>(testWrite ? 0x20 : 0)}});
}

int CWriteTrackRecorder::BeginDisc(WRITEJOB*) { return kErrIllegalRequest; }

// The address is ignored. Bytes 6..8 take the 16-bit sector count, the transfer is blockSize *
// count bytes, and a failure goes through Checked with true.
int CWriteTrackRecorder::WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int) {
  std::uint8_t cdb[10] = {0xE6, LunBits()};
  cdlib::PutBe24(cdb + 6, count);
  return Checked("WRITE TRACK", CommandOut(cdb, 10, buffer, static_cast<std::uint32_t>(blockSize) * count), true);
}

int CWriteTrackRecorder::EndDisc(bool) { return kErrIllegalRequest; }
int CWriteTrackRecorder::EndTrack() { return 1; }

// ---- CWriteSessionRecorder -----------------------------------------------------------------

int CWriteSessionRecorder::ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  // Drives reading with READ CD-DA use the base class read. The rest use READ(10) at the
  // 2,352-byte block size that BeginAudioRead set.
  if (ReadsAudioWithCdda()) return CCdDrive::ReadAudioSectors(buffer, blockSize, count, lba);
  return Read10(buffer, blockSize, count, lba, 0);
}

int CWriteSessionRecorder::ReadDataSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  return Read10(buffer, blockSize, count, lba, 0);
}

// The sector type is ignored; only the block length goes into the block descriptor.
int CWriteSessionRecorder::SetBlockMode(std::uint8_t, std::uint16_t blockLength) {
  return SetBlockDescriptor(0, blockLength, 0);
}

int CWriteSessionRecorder::BeginAudioRead(int, std::uint16_t) {
  // Without READ CD-DA the descriptor is switched to 2,352 bytes here and back to 2,048 by
  // EndAudioRead. If the two are not paired, the drive keeps the raw size.
  return ReadsAudioWithCdda() ? 1 : SetBlockDescriptor(0, 2352, 0);
}

int CWriteSessionRecorder::EndAudioRead() { return ReadsAudioWithCdda() ? 1 : SetBlockDescriptor(0, 2048, 0); }

void CWriteSessionRecorder::FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  if (blockSize != kRawSectorBytes) ThrowMsgVec(kErrBadParameter);
  auto* p = static_cast<std::uint8_t*>(buffer);
  // Each 2,352-byte sector is swapped in place (first flag only); a count of 0 does nothing.
  for (std::uint16_t i = 0; i < count; ++i) TransformSector(p + static_cast<std::size_t>(i) * kRawSectorBytes, true, false, false);
}

// Fixation gets the write type and openNext unchanged.
int CWriteSessionRecorder::CloseSession(std::uint8_t writeType, bool openNext) {
  return FixateSession(writeType, openNext);
}

int CWriteSessionRecorder::WriteToc() { return SynchronizeCache(); }
// Each track ends with a cache flush, as writing the TOC does.
int CWriteSessionRecorder::EndTrack() { return SynchronizeCache(); }
int CWriteSessionRecorder::Blank(bool) { return kErrIllegalRequest; }

int CWriteSessionRecorder::GetNextWritableAddress(std::uint8_t, int* address) {
  return ReadNextWritableAddress(address);
}

// The track number goes to byte 5 and the mode bits to byte 6; an unknown write type fails before
// anything is sent.
int CWriteSessionRecorder::BeginTrack(TRACKLAYOUT* track) {
  const int mode = TrackModeBits(*track);
  if (mode < 0) return kErrBadParameter;
  std::uint8_t cdb[10] = {0xE6, LunBits()};
  cdb[5] = track->number;
  cdb[6] = static_cast<std::uint8_t>(mode);
  return Command(cdb, 10);
}

int CWriteSessionRecorder::SetWriteMode(std::uint8_t, std::uint16_t) { return 1; }

// The order matters. The first and last write types are stored in session_ first, because EndDisc
// uses the last one for the lead-out. Then the session lengths are read, the MCN page sent, the
// raw block length set and the session table sent. Only then is the lead-in written as blank
// sectors from -150.
int CWriteSessionRecorder::BeginDisc(WRITEJOB* job) {
  const WRITELAYOUT& layout = *job->layout;
  const DISCLAYOUT& disc = layout.disc;
  if (disc.trackCount == 0) return kErrBadParameter;
  session_.firstWriteType = disc.tracks[0].writeType;
  session_.lastWriteType = disc.tracks[disc.trackCount - 1].writeType;
  // The last type is checked because it indexes kLastCodes.
  if (session_.lastWriteType > kWriteCdi) return kErrBadParameter;
  ReadSessionLengths(*this, session_);
  const int mcn = SendMcnPage(*this, disc);
  if (mcn != 1) return mcn;
  SetBlockLength(1, kRawSectorBytes, true);
  static const std::uint8_t kLastCodes[4] = {0, 1, 2, 2};
  // Class 15 always sends 0; otherwise types 0..3 map to 0, 1, 2, 2.
  const std::uint8_t lastCode = ClassCode() == 15 ? 0 : kLastCodes[session_.lastWriteType];
  const int sent = SendSessionTable(*this, layout, session_.firstWriteType, lastCode, (job->flags & kJobMultisession) != 0);
  if (sent != 1) return sent;
  nextWriteAddress_ = -150;
  WriteBlankSectors(kAreaLeadIn, session_.firstWriteType, kRawSectorBytes, session_.leadInLength,
                    (job->flags & kJobReportProgress) != 0);
  // The address is reset again after the lead-in, so program-area writes also start at -150.
  nextWriteAddress_ = -150;
  return 1;
}

int CWriteSessionRecorder::WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) {
  return Write10(buffer, blockSize, count, address, 0);
}

// The lead-out uses the type and length stored by BeginDisc, so BeginDisc must have run first.
int CWriteSessionRecorder::EndDisc(bool reportProgress) {
  WriteBlankSectors(kAreaLeadOut, session_.lastWriteType, kRawSectorBytes, session_.leadOutLength, reportProgress);
  SynchronizeCacheChecked(true);
  return 1;
}

void CWriteSessionRecorder::PrepareSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  if (blockSize != kRawSectorBytes || count == 0) return;
  // Whether to scramble is decided once from the buffer's first sector and applied to all count
  // sectors; only 2,352-byte batches are touched.
  const bool scramble = IsRawDataSector(buffer);
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::uint16_t i = 0; i < count; ++i)
    TransformSector(p + static_cast<std::size_t>(i) * kRawSectorBytes, true, false, scramble);
}

// ---- the branches and leaves ---------------------------------------------------------------

int CSessionRecorder::SetReadSpeed(std::uint8_t speedIndex) {
  // Index 0 or 1 is clamped to the maximum read index and maps to 1 or 2, and any higher index
  // writes 0. Class 10 puts the value in byte 2 of page 0x23; the others clear byte 2 and use byte
  // 4.
  const std::uint8_t value =
      speedIndex <= 1 ? kSpeedValues[std::min<int>(std::min<int>(speedIndex, MaxReadSpeedIndex()), 2)] : 0;
  if (ClassCode() == 10) return SelectPage(12, 0x23, {{2, value}});
  return SelectPage(12, 0x23, {{2, 0}, {4, value}});
}

int CSessionRecorder::SetWriteParameters(std::uint8_t, std::uint8_t speedIndex, bool testWrite) {
  // Byte 2 is 1 only for speed index 0; test write sets byte 3 to 1.
  return SelectPage(12, 0x23, {{2, static_cast<std::uint8_t>(speedIndex == 0 ? 1 : 0)},
                               {3, static_cast<std::uint8_t>(testWrite ? 1 : 0)}});
}

int CDWS114XDrive::SetReadSpeed(std::uint8_t speedIndex) {
  // Index 1 writes 2 and any other index writes 4.
  return SelectPage(12, 0x23, {{2, static_cast<std::uint8_t>(speedIndex == 1 ? 2 : 4)}});
}

int CDWS114XDrive::SetWriteParameters(std::uint8_t, std::uint8_t speedIndex, bool testWrite) {
  return SelectPage(12, 0x23, {{2, static_cast<std::uint8_t>(speedIndex == 1 ? 2 : 4)},
                               {3, static_cast<std::uint8_t>(testWrite ? 1 : 0)}});
}

int CRO1420CDrive::SetReadSpeed(std::uint8_t speedIndex) {
  // The index is clamped to the maximum read index and to 2, then put in the high nibble of byte
  // 3, so index 1 gives 0x20 when the maximum is at least 1.
  const std::uint8_t value = kSpeedValues[std::min<int>(std::min<int>(speedIndex, MaxReadSpeedIndex()), 2)];
  return SelectPage(8, 0x31, {{3, static_cast<std::uint8_t>(value << 4)}});
}

int CRO1420CDrive::SetWriteParameters(std::uint8_t, std::uint8_t speedIndex, bool testWrite) {
  // The clamp here uses HighestSpeedCode, and test write goes in the low bit: index 2 with test
  // write gives 0x41 when HighestSpeedCode is at least 2.
  const std::uint8_t value = kSpeedValues[std::min<int>(std::min<int>(speedIndex, HighestSpeedCode()), 2)];
  return SelectPage(8, 0x31, {{3, static_cast<std::uint8_t>((value << 4) + (testWrite ? 1 : 0))}});
}

// Eject and Load share command 0xE7; byte 8 set to 1 ejects and 0 loads.
int CRawSessionRecorder::Eject() {
  std::uint8_t cdb[10] = {0xE7, LunBits()};
  cdb[8] = 1;
  return Command(cdb, 10);
}

int CRawSessionRecorder::Load() {
  const std::uint8_t cdb[10] = {0xE7, LunBits()};
  return Command(cdb, 10);
}

int CRawSessionRecorder::SetReadSpeed(std::uint8_t speedIndex) {
  // Index 0 writes 1 and any other index writes 2.
  return SelectPage(12, 0x23, {{2, static_cast<std::uint8_t>(speedIndex == 0 ? 1 : 2)}});
}

int CRawSessionRecorder::SetWriteParameters(std::uint8_t, std::uint8_t speedIndex, bool testWrite) {
  return SelectPage(12, 0x23, {{2, static_cast<std::uint8_t>(speedIndex == 0 ? 1 : 2)},
                               {3, static_cast<std::uint8_t>(testWrite ? 1 : 0)}});
}

void CRawSessionRecorder::FixDataBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  // Only 2,352-byte blocks are descrambled, without swapping; other sizes are left as read.
  if (blockSize != kRawSectorBytes) return;
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::uint16_t i = 0; i < count; ++i) TransformSector(p + static_cast<std::size_t>(i) * kRawSectorBytes, false, false, true);
}
