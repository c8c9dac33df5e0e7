/*
 * Drives recorders that take a whole-disc cue sheet and then write sectors with WRITE(10) from a
 * tracked address. Every change to write parameters reads mode page 0x05, edits a copy and selects
 * it back. BeginDisc sets the session write type, format and multisession bits, builds the sheet
 * from the layout's index points, sends it and starts the address at LBA -150; WriteSectors
 * advances from there and EndDisc flushes. CMP6200S sends its own MCN page and session table
 * instead and writes the lead-in and lead-out blank sectors itself.
 */
#include "burnlet/cddevice/CueSheetRecorder.h"

#include <cstring>
#include <vector>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/SectorCoding.h"

namespace {

// Data form for sectors the host supplies; the block size chooses between the two forms of each
// write type.
int HostForm(const TRACKLAYOUT& t) {
  switch (t.writeType) {
    case kWriteAudio: return t.blockSize == 2448 ? 0xC0 : 0x00;
    case kWriteMode1: return t.blockSize == 2048 ? 0x10 : 0x11;
    case kWriteXa: case kWriteCdi: return t.blockSize == 2336 ? 0x20 : 0x21;
    default: return -1;
  }
}

// Data form for sectors the drive generates itself, used for the lead-in, the lead-out and a
// drive-made first pre-gap.
int GeneratedForm(const TRACKLAYOUT& t) {
  switch (t.writeType) {
    case kWriteAudio: return 0x01;
    case kWriteMode1: return 0x14;
    case kWriteXa: case kWriteCdi: return 0x24;
    default: return -1;
  }
}

}  // namespace

// Returns the sheet's length in bytes, or -101. Example without MCN or ISRC, points T1 I0, T1 I1,
// T2 I1 and lead-out: one lead-in entry plus four point entries gives 5 × 8 = 40 bytes.
int BuildCueSheet(const WRITELAYOUT& layout, bool drivePreGap, std::uint8_t* sheet) {
  const DISCLAYOUT& disc = layout.disc;
  if (disc.trackCount == 0) return kErrBadParameter;
  CEntryTable table(sheet, kCueSheetEntries);
  if ((disc.flags & 1) && !table.AddCatalogNumber(disc.mcn)) return kErrBadParameter;
  const TRACKLAYOUT& first = disc.tracks[0];
  if (GeneratedForm(first) < 0) return kErrBadParameter;
  // The entry comes zeroed, so it stands for track 0, index 0 at 00:00:00. Its control and form
  // come from the first track.
  std::uint8_t* leadIn = table.Add();
  leadIn[0] = static_cast<std::uint8_t>((ControlFlagsToQ(&first) << 4) | 1);
  leadIn[3] = static_cast<std::uint8_t>(GeneratedForm(first));
  const int result = VisitIndexPoints(layout, [&](const POINTVISIT& v) {
    const TRACKLAYOUT& t = *v.track;
    const int host = HostForm(t), generated = GeneratedForm(t);
    if (host < 0) return kErrBadParameter;
    const auto control = static_cast<std::uint8_t>(ControlFlagsToQ(&t) << 4);
    // The ISRC pair is added only at the first point of a track, with the control nibble and ADR
    // 3.
    if (v.newTrack && (t.control & kControlIsrcValid) &&
        !table.AddIsrc(static_cast<std::uint8_t>(control | 3), v.point->track, t.isrc))
      return kErrBadParameter;
    std::uint8_t* e = table.Add();
    if (!e) return kErrBadParameter;
    e[0] = static_cast<std::uint8_t>(control | 1);
    e[1] = v.point->track;
    e[2] = v.point->index;
    // The lead-out always uses index 1 and the generated form, whatever the point's own index
    // holds.
    if (v.leadOut) {
      e[2] = 1;
      e[3] = static_cast<std::uint8_t>(generated);
    } else {
      // On drives that make the pre-gap themselves, only track 1's index 0 of a data track is
      // marked as generated; audio pre-gaps still come from the host.
      const bool generate = drivePreGap && v.point->track == 1 && v.point->index == 0 && t.writeType != kWriteAudio;
      e[3] = static_cast<std::uint8_t>(generate ? generated : host);
    }
    e[5] = v.point->minute;
    e[6] = v.point->second;
    e[7] = v.point->frame;
    return 1;
  });
  // Any failure, from the layout check or from the visitor, is returned as is, and no length is
  // reported.
  if (result != 1) return result;
  return table.Bytes();
}

int CCueSheetRecorder::EditWriteParameters(const std::function<void(std::uint8_t* page)>& edit) {
  std::uint8_t reply[68] = {};
  const int sensed = ModeSense(reply, 68, 0x05, 0);
  if (sensed != 1) return sensed;
  // The page must be where it is edited: after an 8-byte block descriptor, page 0x05, with a
  // length that covers the fields used and fits the list.
  std::uint8_t* page = reply + 12;
  // A reply without an 8-byte block descriptor, with another page code, or with a page length
  // outside 12–54 gets -101 and is never selected back.
  if (reply[3] != 8 || (page[0] & 0x3F) != 0x05 || page[1] < 12 || page[1] > 54) return kErrBadParameter;
  std::uint8_t list[60] = {};
  // The page goes behind a zero 4-byte header. Copying 56 bytes covers the 2-byte page header plus
  // the longest allowed page (54 bytes) and stays within the 68-byte reply.
  std::memcpy(list + 4, page, 56);
  edit(list + 4);
  // The list length is page length + 2 + 4: a page length of 50 gives a 56-byte list.
  return ModeSelect(list, static_cast<std::uint8_t>(list[5] + 6), true);
}

int CCueSheetRecorder::SetWriteType(std::uint8_t writeType, std::uint32_t packetSize) {
  // Maps the index onto the page's write type: 0 to 1, 1 to 2, 2 and 3 to 0, 4 to 3.
  static const int kTypes[5] = {1, 2, 0, 0, 3};
  if (writeType > 4) ThrowMsgVec(kErrBadParameter);
  const int type = kTypes[writeType];
  return EditWriteParameters([&](std::uint8_t* page) {
    page[2] = static_cast<std::uint8_t>((page[2] & 0xF0) | type);
    if ((page[3] & 0x0F) == 7) page[3] = static_cast<std::uint8_t>((page[3] & 0xF0) | 4);
    // Index 3 also sets bit 0x20 of byte 3 (fixed packets); every other index clears it.
    page[3] = static_cast<std::uint8_t>((page[3] & ~0x20) | (writeType == 3 ? 0x20 : 0));
    cdlib::PutBe32(page + 10, packetSize);
  });
}

int CCueSheetRecorder::SetReadSpeed(std::uint8_t speedIndex) { return SetCdSpeed(speedIndex, 0xFF); }
int CCueSheetRecorder::BeginAudioRead(int, std::uint16_t) { return 1; }

// With 2,368-byte blocks, bytes 1–5 and 7–9 of the 16 bytes after each 2,352-byte sector are
// turned from binary into BCD. Every other block size is left untouched.
void CCueSheetRecorder::FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  if (blockSize != 2368) return;
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t* q = p + static_cast<std::size_t>(i) * 2368 + 2352;
    for (int k : {1, 2, 3, 4, 5, 7, 8, 9}) q[k] = ToBcd(q[k]);
  }
}

int CCueSheetRecorder::CloseSession(std::uint8_t writeType, bool openNext) {
  // On class 16, once the write driver has marked the session closed, nothing is sent and the call
  // succeeds.
  if (ClassCode() == 16 && sessionClosed_) return 1;
  const int format = SessionFormatOf(writeType);
  if (format < 0) return kErrBadParameter;
  const int edited = EditWriteParameters([&](std::uint8_t* page) {
    page[8] = static_cast<std::uint8_t>(format);
    page[3] = static_cast<std::uint8_t>((page[3] & 0x3F) | (openNext ? 0xC0 : 0));
  });
  if (edited != 1) return edited;
  // CLOSE TRACK/SESSION with byte 2 = 0x02 closes the session, using the format and next-session
  // bits just written to the page.
  const std::uint8_t cdb[10] = {0x5B, 0, 0x02};
  return Command(cdb, 10, plat::kScsiLongTimeoutMs);
}

int CCueSheetRecorder::WriteToc() { return SynchronizeCache(); }

int CCueSheetRecorder::Blank(bool entireDisc) {
  // BLANK type 0 blanks the whole disc; type 1 is the minimal blank.
  const std::uint8_t cdb[12] = {0xA1, static_cast<std::uint8_t>(entireDisc ? 0 : 1)};
  return Command(cdb, 12, plat::kScsiLongTimeoutMs);
}

int CCueSheetRecorder::GetNextWritableAddress(std::uint8_t track, int* address) {
  const int typed = SetWriteType(track, 0);
  if (typed != 1) return typed;
  std::uint8_t cdb[10] = {0x52, 0x01};
  // READ TRACK INFORMATION addressed by track number 255 with a 28-byte reply; the next writable
  // address comes from bytes 12–15. On failure *address is left unchanged.
  cdlib::PutBe32(cdb + 2, 255);
  cdlib::PutBe16(cdb + 7, 28);
  std::uint8_t reply[28] = {};
  const int result = CommandIn(cdb, 10, reply, 28);
  if (result == 1) *address = static_cast<int>(cdlib::GetBe32(reply + 12));
  return result;
}

int CCueSheetRecorder::BeginTrack(TRACKLAYOUT* track) {
  if (track->writeType > kWriteCdi) ThrowMsgVec(kErrBadParameter);
  int blockType = -1;
  switch (track->writeType) {
    // Audio 2448 gives block type 3 and other audio 0; mode 1 at 2352 gives 0, else 8; XA and CD-I
    // at 2048, 2324 and 2336 give 10, 12 and 13.
    case kWriteAudio: blockType = track->blockSize == 2448 ? 3 : 0; break;
    case kWriteMode1: blockType = track->blockSize == 2352 ? 0 : 8; break;
    default:
      blockType = track->blockSize == 2048 ? 10 : track->blockSize == 2324 ? 12 : track->blockSize == 2336 ? 13 : -1;
      break;
  }
  const std::uint8_t mode = ControlFlagsToQ(track);
  const int edited = EditWriteParameters([&](std::uint8_t* page) {
    page[2] = static_cast<std::uint8_t>((page[2] & 0xF0) | 1);
    page[3] = static_cast<std::uint8_t>((page[3] & 0xF0) | mode);
    // A block size without a block type of its own keeps what the page had.
    if (blockType >= 0) page[4] = static_cast<std::uint8_t>((page[4] & 0xF0) | blockType);
  });
  if (edited != 1) return edited;
  int address = 0;
  // If reading the address fails, the previous next write address is kept and the track still
  // begins.
  if (GetNextWritableAddress(0, &address) == 1) nextWriteAddress_ = address;
  return 1;
}

// Accepts anything; BeginTrack sets the block type and track mode.
int CCueSheetRecorder::SetWriteMode(std::uint8_t, std::uint16_t) { return 1; }

int CCueSheetRecorder::SetWriteParameters(std::uint8_t writeType, std::uint8_t speedIndex, bool testWrite) {
  // Class 16 leaves the page's write type as it is.
  if (ClassCode() != 16) {
    const int typed = SetWriteType(writeType, 0);
    if (typed != 1) return typed;
  }
  const int speed = SetCdSpeed(0xFF, speedIndex);
  if (speed != 1) return speed;
  return EditWriteParameters([&](std::uint8_t* page) {
    // Only bit 0x10 of byte 2 changes, setting or clearing test write.
    page[2] = static_cast<std::uint8_t>((page[2] & ~0x10) | (testWrite ? 0x10 : 0));
  });
}

int CCueSheetRecorder::BeginDisc(WRITEJOB* job) {
  const WRITELAYOUT& layout = *job->layout;
  const int typed = SetWriteType(1, 0);
  if (typed != 1) return typed;
  const int format = SessionFormatOf(layout.disc.tracks[0].writeType);
  if (format < 0) return kErrBadParameter;
  const bool multisession = (job->flags & kJobMultisession) != 0;
  const int edited = EditWriteParameters([&](std::uint8_t* page) {
    page[8] = static_cast<std::uint8_t>(format);
    page[3] = static_cast<std::uint8_t>((page[3] & 0x3F) | (multisession ? 0xC0 : 0));
  });
  if (edited != 1) return edited;
  // LBA -150 is 00:00:00 by the header's formula (0 + 0 + 0 - 150), the start of track 1's
  // pre-gap, where WriteSectors begins.
  nextWriteAddress_ = -150;
  std::vector<std::uint8_t> sheet(kCueSheetEntries * 8);
  // Only class 25 at revision "1.0a" gets the drive-made first pre-gap.
  const bool drivePreGap = ClassCode() == 25 && Revision() == "1.0a";
  const int length = BuildCueSheet(layout, drivePreGap, sheet.data());
  if (length < 0) return length;  // nothing sent: the drive never records without its sheet
  std::uint8_t cdb[10] = {0x5D};
  // The sheet length goes big-endian into bytes 6–8 of SEND CUE SHEET (0x5D).
  cdlib::PutBe24(cdb + 6, static_cast<std::uint32_t>(length));
  Checked("SEND CUESHEET", CommandOut(cdb, 10, sheet.data(), static_cast<std::uint32_t>(length)), true);
  return 1;
}

int CCueSheetRecorder::WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int) {
  // The address argument is ignored: writes follow nextWriteAddress_, which WriteWithRetry moves
  // on after each success. Class 16 in sequential write always sends LBA 0.
  const int lba = ClassCode() == 16 && sequentialWrite_ == 1 ? 0 : nextWriteAddress_;
  return Write10(buffer, blockSize, count, lba, 0);
}

int CCueSheetRecorder::EndDisc(bool reportProgress) {
  // Events 33 and 34 bracket the cache flush when progress is reported; the call answers 1.
  if (reportProgress) NotifyProgress(kEventDiscFlush);
  SynchronizeCacheChecked(true);
  if (reportProgress) NotifyProgress(kEventDiscEnd);
  return 1;
}

int CCueSheetRecorder::EndTrack() { return 1; }
// Does nothing, so raw data sectors go to the drive unscrambled, unlike the base default.
void CCueSheetRecorder::PrepareSectors(void*, std::uint16_t, std::uint16_t) {}

int CMP6200SDrive::BeginDisc(WRITEJOB* job) {
  const WRITELAYOUT& layout = *job->layout;
  const DISCLAYOUT& disc = layout.disc;
  if (disc.trackCount == 0) return kErrBadParameter;
  // The first and last tracks' write types choose the sector mode of the lead-in and lead-out
  // blanks written by this class.
  session_.firstWriteType = disc.tracks[0].writeType;
  session_.lastWriteType = disc.tracks[disc.trackCount - 1].writeType;
  ReadSessionLengths(*this, session_);
  const int mcn = SendMcnPage(*this, disc);
  if (mcn != 1) return mcn;
  SetBlockLength(1, kRawSectorBytes, true);
  const int sent = SendSessionTable(*this, layout, session_.firstWriteType, 0, (job->flags & kJobMultisession) != 0);
  if (sent != 1) return sent;
  nextWriteAddress_ = -150;
  // The lead-in blanks start at -150. The address is then set back to -150, so the first track's
  // sectors are addressed from there whatever the blank writes left.
  WriteBlankSectors(kAreaLeadIn, session_.firstWriteType, kRawSectorBytes, session_.leadInLength,
                    (job->flags & kJobReportProgress) != 0);
  nextWriteAddress_ = -150;
  return 1;
}

int CMP6200SDrive::EndDisc(bool reportProgress) {
  // The lead-out blanks use the last track's write type and the length ReadSessionLengths stored,
  // followed by a flush.
  WriteBlankSectors(kAreaLeadOut, session_.lastWriteType, kRawSectorBytes, session_.leadOutLength, reportProgress);
  SynchronizeCacheChecked(true);
  return 1;
}

void CMP6200SDrive::PrepareSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  // Brings back the base default (scrambling raw data sectors), which CCueSheetRecorder turns off.
  CCdRecorder::PrepareSectors(buffer, blockSize, count);
}
