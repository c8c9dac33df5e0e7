/*
 * Builds the write-start table and drives recorders that take a whole-disc description with a
 * vendor 0xE0 command and then receive sector data as plain byte counts. BeginDisc first clears a
 * byte of page 0x22, then builds the table (with catalog and ISRC entries only when the recorder
 * flags ask for them), sends it and restarts nextWriteAddress_ at -150. BeginTrack rewrites page
 * 0x23 for the track's mode before its own command, and WriteSectors and CloseSession treat
 * certain sense answers as success. The derived drive class reads through a position command
 * followed by byte-count reads. For its session and track steps it answers kErrIllegalRequest.
 */
#include "burnlet/cddevice/WriteStartRecorder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/SectorCoding.h"

namespace {

// Audio gives 0xC1 at 2,448-byte blocks and 0x01 otherwise. kWriteMode1 gives 0x11 at 2,048 and
// 0x14 otherwise. kWriteXa and kWriteCdi give 0x24 at 2,336 and 0x14 otherwise, and any other type
// gives -1.
int PointForm(const TRACKLAYOUT& t) {
  switch (t.writeType) {
    case kWriteAudio: return t.blockSize == 2448 ? 0xC1 : 0x01;
    case kWriteMode1: return t.blockSize == 2048 ? 0x11 : 0x14;
    case kWriteXa: case kWriteCdi: return t.blockSize == 2336 ? 0x24 : 0x14;
    default: return -1;
  }
}

// The lead-in and lead-out form by write type 0..3 is 0x00, 0x10, 0x20, 0x20.
int AreaForm(const TRACKLAYOUT& t) {
  static const int kForms[4] = {0x00, 0x10, 0x20, 0x20};
  return t.writeType <= kWriteCdi ? kForms[t.writeType] : -1;
}

void PutBcdTime(std::uint8_t* e, const INDEXPOINT& p) {
  e[5] = ToBcd(p.minute);
  e[6] = ToBcd(p.second);
  e[7] = ToBcd(p.frame);
}

// Keeps the low nibble of an ASCII digit, so '7' gives 7.
std::uint8_t Digit(char c) { return static_cast<std::uint8_t>((c - 0x30) & 0x0F); }

}  // namespace

// The table holds a lead-in entry, one entry per index point and the lead-out, then, with
// withCodes, a catalog entry and two entries for each track with a valid ISRC. The answer is the
// byte count or the first error, and on an error BeginDisc sends nothing.
int BuildWriteStartTable(const WRITELAYOUT& layout, bool withCodes, std::uint8_t* table) {
  const DISCLAYOUT& disc = layout.disc;
  if (disc.trackCount == 0) return kErrBadParameter;
  CEntryTable entries(table, kWriteStartEntries);
  const TRACKLAYOUT& first = disc.tracks[0];
  if (AreaForm(first) < 0) return kErrBadParameter;
  std::uint8_t* leadIn = entries.Add();
  leadIn[0] = static_cast<std::uint8_t>((ControlFlagsToQ(&first) << 4) | 1);
  leadIn[3] = static_cast<std::uint8_t>(AreaForm(first));
  // Byte 6 of the lead-in carries the first track's session format.
  leadIn[6] = static_cast<std::uint8_t>(SessionFormatOf(first.writeType));
  const int result = VisitIndexPoints(layout, [&](const POINTVISIT& v) {
    const TRACKLAYOUT& t = *v.track;
    if (PointForm(t) < 0) return kErrBadParameter;
    std::uint8_t* e = entries.Add();
    if (!e) return kErrBadParameter;
    e[0] = static_cast<std::uint8_t>((ControlFlagsToQ(&t) << 4) | 1);
    // The lead-out takes kLeadOutTrack, index 1 and the area form; other points take their BCD
    // track and index and the point form.
    if (v.leadOut) {
      e[1] = kLeadOutTrack;
      e[2] = 1;
      e[3] = static_cast<std::uint8_t>(AreaForm(t));
    } else {
      e[1] = ToBcd(v.point->track);
      e[2] = ToBcd(v.point->index);
      e[3] = static_cast<std::uint8_t>(PointForm(t));
    }
    PutBcdTime(e, *v.point);
    return 1;
  });
  if (result != 1) return result;
  if (withCodes) {
    if (disc.flags & 1) {
      std::uint8_t* e = entries.Add();
      if (!e) return kErrBadParameter;
      e[0] = 0x02;
      // The 13 digits are packed two per byte from byte 1, high nibble first: digits 0 and 1 fill
      // byte 1, and digit 12 takes the high nibble of byte 7.
      for (int i = 0; i < 13; ++i) e[1 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? Digit(disc.mcn[i]) << 4 : Digit(disc.mcn[i]));
    }
    // Each valid ISRC takes two entries with the BCD track number. The first gets characters 0..4
    // as they are in bytes 3..7. The second packs characters 5..11 as nibbles into bytes 4..7,
    // with the last one alone in the high nibble of byte 7.
    for (int k = 0; k < disc.trackCount; ++k) {
      const TRACKLAYOUT& t = disc.tracks[k];
      if (!(t.control & kControlIsrcValid)) continue;
      std::uint8_t* a = entries.Add();
      std::uint8_t* b = entries.Add();
      if (!a || !b) return kErrBadParameter;
      a[0] = b[0] = 0x03;
      a[1] = b[1] = ToBcd(t.number);
      std::memcpy(a + 3, t.isrc, 5);
      for (int i = 0; i < 3; ++i)
        b[4 + i] = static_cast<std::uint8_t>(((t.isrc[5 + 2 * i] & 0x0F) << 4) | (t.isrc[6 + 2 * i] & 0x0F));
      b[7] = static_cast<std::uint8_t>((t.isrc[11] & 0x0F) << 4);
    }
  }
  return entries.Bytes();
}

int CWriteStartRecorder::SetReadSpeed(std::uint8_t speedIndex) {
  static const std::uint8_t kValues[4] = {0x00, 0x01, 0x03, 0x00};
  // The index is clamped to the maximum read index and to 3, then mapped to 0, 1, 3, 0, so index 3
  // writes the same value as index 0.
  return SelectPage(8, 0x31, {{2, kValues[std::min<int>(std::min<int>(speedIndex, MaxReadSpeedIndex()), 3)]}});
}

int CWriteStartRecorder::BeginAudioRead(int, std::uint16_t) { return 1; }

int CWriteStartRecorder::CloseSession(std::uint8_t, bool openNext) {
  std::uint8_t cdb[10] = {0xF1, LunBits()};
  cdb[8] = openNext ? 1 : 0;
  const int result = Command(cdb, 10, plat::kScsiLongTimeoutMs);
  // A failure with sense key 6 and code 0xD4 is taken as success; any other failure is returned.
  if (result != 1 && LastSenseKey() == 6 && LastSenseCode() == 0xD4) return 1;
  return result;
}

int CWriteStartRecorder::WriteToc() {
  const std::uint8_t cdb[10] = {0xF0, LunBits()};
  return Command(cdb, 10);
}

int CWriteStartRecorder::Blank(bool) { return kErrIllegalRequest; }

// Page 0x22 is read, its 32 bytes are put behind a zeroed 4-byte header, page byte 5 is copied
// into byte 18, and the list is selected back. Then page 0x23 is read, and the answer is the
// big-endian value at page bytes 12..15 when page byte 7 is 1, else 0. Either read fails with
// kErrBadParameter unless the descriptor is 8 bytes and the page code matches.
int CWriteStartRecorder::GetNextWritableAddress(std::uint8_t, int* address) {
  std::uint8_t reply[48] = {};
  int result = ModeSense(reply, 44, 0x22, 0);
  if (result != 1) return result;
  // Page 0x22 after the 4-byte header and 8-byte block descriptor.
  if ((reply[12] & 0x3F) != 0x22 || reply[3] != 8) return kErrBadParameter;
  std::uint8_t list[36] = {};
  std::memcpy(list + 4, reply + 12, 32);
  list[4 + 18] = list[4 + 5];
  result = ModeSelect(list, 36, true);
  if (result != 1) return result;
  std::memset(reply, 0, sizeof reply);
  result = ModeSense(reply, 48, 0x23, 0);
  if (result != 1) return result;
  if ((reply[12] & 0x3F) != 0x23 || reply[3] != 8) return kErrBadParameter;
  const std::uint8_t* page = reply + 12;
  *address = page[7] == 1 ? static_cast<int>(cdlib::GetBe32(page + 12)) : 0;
  return 1;
}

// Audio gets 0x00, or 0x02 with pre-emphasis; kWriteMode1 gets 0x10, and kWriteXa and kWriteCdi
// get 0x12. Copy permitted adds 0x80, so audio with both flags gives 0x82. Page 0x23 is then read
// and selected with byte 4 set to the mode and byte 5 cleared, before 0xF5 with the track number.
// Each step that fails returns before the next.
int CWriteStartRecorder::BeginTrack(TRACKLAYOUT* track) {
  if (track->writeType > kWriteCdi) return kErrBadParameter;
  std::uint8_t mode;
  switch (track->writeType) {
    case kWriteAudio: mode = (track->control & kControlPreEmphasis) ? 0x02 : 0x00; break;
    case kWriteMode1: mode = 0x10; break;
    default: mode = 0x12; break;
  }
  if (track->control & kControlCopyPermitted) mode = static_cast<std::uint8_t>(mode + 0x80);
  std::uint8_t reply[48] = {};
  int result = ModeSense(reply, 48, 0x23, 0);
  if (result != 1) return result;
  if ((reply[12] & 0x3F) != 0x23 || reply[3] != 8) return kErrBadParameter;
  std::uint8_t list[40] = {};
  std::memcpy(list + 4, reply + 12, 36);
  list[4 + 4] = mode;
  list[4 + 5] = 0;
  result = ModeSelect(list, 40, true);
  if (result != 1) return result;
  std::uint8_t cdb[10] = {0xF5, LunBits()};
  cdb[5] = track->number;
  return Command(cdb, 10);
}

int CWriteStartRecorder::SetWriteMode(std::uint8_t, std::uint16_t) { return 1; }

int CWriteStartRecorder::SetWriteParameters(std::uint8_t, std::uint8_t, bool testWrite) {
  // Only test write changes (0x02 in byte 3); byte 5 of page 0x20 is always 3.
  return SelectPage(12, 0x20, {{3, static_cast<std::uint8_t>(testWrite ? 0x02 : 0)}, {5, 3}});
}

// Reads page 0x22, zeroes its byte 2 and selects it back; BeginDisc stops if this fails.
int CWriteStartRecorder::ResetWriteParameters() {
  std::uint8_t reply[44] = {};
  int result = ModeSense(reply, 44, 0x22, 0);
  if (result != 1) return result;
  if ((reply[12] & 0x3F) != 0x22 || reply[3] != 8) return kErrBadParameter;
  std::uint8_t list[36] = {};
  std::memcpy(list + 4, reply + 12, 32);
  list[4 + 2] = 0;
  return ModeSelect(list, 36, true);
}

int CWriteStartRecorder::BeginDisc(WRITEJOB* job) {
  const int reset = ResetWriteParameters();
  if (reset != 1) return reset;
  std::vector<std::uint8_t> table(kWriteStartEntries * 8);
  const int length = BuildWriteStartTable(*job->layout, (RecorderFlags() & kRecorderMcnIsrcInTable) != 0, table.data());
  if (length < 0) return length;  // nothing sent
  // Class 17 adds 0x10 to the LUN byte; the table length goes into bytes 2..3.
  std::uint8_t cdb[10] = {0xE0, static_cast<std::uint8_t>(LunBits() + (ClassCode() == 17 ? 0x10 : 0))};
  cdlib::PutBe16(cdb + 2, static_cast<std::uint32_t>(length));
  Checked("WRITE START", CommandOut(cdb, 10, table.data(), static_cast<std::uint32_t>(length)), true);
  nextWriteAddress_ = -150;
  return 1;
}

int CWriteStartRecorder::WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int) {
  // The address is ignored, and bytes 1..3 carry blockSize * count as a byte count, so 26 sectors
  // of 2,352 send 61,152.
  const std::uint32_t bytes = static_cast<std::uint32_t>(blockSize) * count;
  std::uint8_t cdb[10] = {0xE1};
  cdlib::PutBe24(cdb + 1, bytes);
  const int result = CommandOut(cdb, 10, buffer, bytes);
  // The drive's own notes pass as written: sense key 0 (end of medium noted) and the unit
  // attention 0x80 it gives when it has taken the data. A failure that brought no sense is a
  // failure: the sectors never reached the drive.
  if (result != 1 && (LastSenseKey() == 0 || (LastSenseKey() == 6 && LastSenseCode() == 0x80))) return 1;
  return result;
}

int CWriteStartRecorder::EndDisc(bool) { return 1; }

// Each track ends with command 0xE2.
int CWriteStartRecorder::EndTrack() {
  const std::uint8_t cdb[10] = {0xE2, LunBits()};
  return Command(cdb, 10);
}

// ---- CCDW900EDrive -----------------------------------------------------------------------------

int CCDW900EDrive::Eject() {
  // Eject and Load differ only in byte 3: 4 ejects and 5 loads.
  const std::uint8_t cdb[10] = {0xE6, LunBits(), 0, 4};
  return Command(cdb, 10);
}

int CCDW900EDrive::Load() {
  const std::uint8_t cdb[10] = {0xE6, LunBits(), 0, 5};
  return Command(cdb, 10);
}

// The LBA is ignored here; only BeginAudioRead and SetBlockModeAt pass a position to the drive.
// Bytes 1..3 hold blockSize * count as a byte count, and ReadDataSectors uses the same path.
int CCDW900EDrive::ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int) {
  const std::uint32_t bytes = static_cast<std::uint32_t>(blockSize) * count;
  std::uint8_t cdb[10] = {0xE4};
  cdlib::PutBe24(cdb + 1, bytes);
  return CommandIn(cdb, 10, buffer, bytes);
}

int CCDW900EDrive::ReadDataSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  return ReadAudioSectors(buffer, blockSize, count, lba);
}

int CCDW900EDrive::SetBlockMode(std::uint8_t, std::uint16_t) { return 1; }

int CCDW900EDrive::SetReadSpeed(std::uint8_t speedIndex) {
  // Any nonzero speed index sets byte 3 of page 0x21 to 1.
  return SelectPage(12, 0x21, {{3, static_cast<std::uint8_t>(speedIndex != 0 ? 1 : 0)}});
}

// The LBA becomes three MSF bytes in bytes 4..6, with the mode at byte 3 and last at byte 7.
int CCDW900EDrive::VendorE3(std::uint8_t mode, int lba, std::uint8_t last) {
  std::uint8_t msf[3];
  LbaToMsf(lba, msf);
  const std::uint8_t cdb[10] = {0xE3, LunBits(), 0, mode, msf[0], msf[1], msf[2], last};
  return Command(cdb, 10);
}

int CCDW900EDrive::BeginAudioRead(int lba, std::uint16_t blockSize) {
  // Only 2,352-byte reads start, with mode 1 and last 0.
  if (blockSize != kRawSectorBytes) return kErrBadParameter;
  return VendorE3(1, lba, 0);
}

// Sends mode 2 with last 1; the sector type and block length are not sent.
int CCDW900EDrive::SetBlockModeAt(int lba, std::uint8_t, std::uint16_t) { return VendorE3(2, lba, 1); }

int CCDW900EDrive::EndAudioRead() {
  const std::uint8_t cdb[10] = {0xE2, LunBits()};
  return Command(cdb, 10);
}

// Restoring the data mode is the same 0xE2 command that ends an audio read.
int CCDW900EDrive::RestoreDataMode() { return EndAudioRead(); }

void CCDW900EDrive::FixDataBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  if (blockSize != kRawSectorBytes) return;
  auto* p = static_cast<std::uint8_t*>(buffer);
  // Only 2,352-byte blocks are descrambled, without swapping.
  for (std::uint16_t i = 0; i < count; ++i) TransformSector(p + static_cast<std::size_t>(i) * kRawSectorBytes, false, false, true);
}

// The session and track steps answer kErrIllegalRequest.
int CCDW900EDrive::CloseSession(std::uint8_t, bool) { return kErrIllegalRequest; }
int CCDW900EDrive::WriteToc() { return kErrIllegalRequest; }
int CCDW900EDrive::Blank(bool) { return kErrIllegalRequest; }
int CCDW900EDrive::GetNextWritableAddress(std::uint8_t, int*) { return kErrIllegalRequest; }
int CCDW900EDrive::BeginTrack(TRACKLAYOUT*) { return kErrIllegalRequest; }

int CCDW900EDrive::SetWriteParameters(std::uint8_t, std::uint8_t speedIndex, bool testWrite) {
  // Byte 3 is 0x04, plus 0x02 for test write and 0x01 for any nonzero speed index, so index 2 with
  // test write gives 0x07.
  const auto flags = static_cast<std::uint8_t>(0x04 + (testWrite ? 0x02 : 0) + (speedIndex != 0 ? 0x01 : 0));
  return SelectPage(12, 0x20, {{3, flags}, {5, 3}});
}

int CCDW900EDrive::EndTrack() { return 1; }
// There is no page 0x22 reset here, so BeginDisc goes straight to the table.
int CCDW900EDrive::ResetWriteParameters() { return 1; }
