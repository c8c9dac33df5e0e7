/*
 * Builds the disc-at-once table from a write layout and drives recorders that take the whole disc
 * in one WRITE DAO command, then receive sectors with WRITE(10). BeginDisc turns the job's layout
 * into that table, sends it and restarts nextWriteAddress_ at -150 for the sector writes that
 * follow, and EndDisc flushes the cache. Track steps are thin: BeginTrack takes the drive's own
 * track number from a 12-byte track query before its per-track command, and GetNextWritableAddress
 * reads the same query. Speed and test-write settings go through mode pages with SelectPage.
 */
#include "burnlet/cddevice/WriteDaoRecorder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/SectorCoding.h"

namespace {

// Audio gives 0x20 only at 2,448-byte blocks, kWriteMode1 gives 2 only at 2,048, and kWriteXa and
// kWriteCdi give 3 only at 2,336. Any other block size of these types gives 0, and any other type
// gives -1, which callers answer with kErrBadParameter.
int SectorForm(const TRACKLAYOUT& t) {
  switch (t.writeType) {
    case kWriteAudio: return t.blockSize == 2448 ? 0x20 : 0;
    case kWriteMode1: return t.blockSize == 2048 ? 2 : 0;
    case kWriteXa: case kWriteCdi: return t.blockSize == 2336 ? 3 : 0;
    default: return -1;
  }
}

// The four codes are picked by the write type itself; a type above kWriteCdi answers -1.
int LeadInCode(const TRACKLAYOUT& t) {
  static const int kCodes[4] = {0, 2, 8, 8};
  return t.writeType <= kWriteCdi ? kCodes[t.writeType] : -1;
}

}  // namespace

// Entries go into the buffer in this order: a catalog entry when disc flag bit 0 is set, one
// lead-in entry, then one entry per index point and the lead-out. A track whose ISRC is marked
// valid also gets an ISRC entry just ahead of its first point. The answer is the byte count or the
// first error.
int BuildDiscAtOnceTable(const WRITELAYOUT& layout, std::uint8_t* table) {
  const DISCLAYOUT& disc = layout.disc;
  // An empty layout, or a first track of unknown type, fails before anything goes into the table.
  if (disc.trackCount == 0 || LeadInCode(disc.tracks[0]) < 0) return kErrBadParameter;
  CEntryTable entries(table, kDiscAtOnceEntries);
  if ((disc.flags & 1) && !entries.AddCatalogNumber(disc.mcn)) return kErrBadParameter;
  std::uint8_t* leadIn = entries.Add();
  // The first track's Q control bits go in the high nibble and 1 in the low nibble, the same
  // pattern the point entries use.
  leadIn[0] = static_cast<std::uint8_t>((ControlFlagsToQ(&disc.tracks[0]) << 4) | 1);
  leadIn[3] = static_cast<std::uint8_t>(LeadInCode(disc.tracks[0]));
  // Each visit answers 1 or kErrBadParameter; the check after the visit hands any value other than
  // 1 back to the caller.
  const int result = VisitIndexPoints(layout, [&](const POINTVISIT& v) {
    const TRACKLAYOUT& t = *v.track;
    const int form = SectorForm(t);
    if (form < 0) return kErrBadParameter;
    const auto control = static_cast<std::uint8_t>(ControlFlagsToQ(&t) << 4);
    // The newTrack test keeps the ISRC entry to the first point of each track.
    if (v.newTrack && (t.control & kControlIsrcValid) &&
        !entries.AddIsrc(static_cast<std::uint8_t>(control | 3), ToBcd(v.point->track), t.isrc))
      return kErrBadParameter;
    std::uint8_t* e = entries.Add();
    if (!e) return kErrBadParameter;
    e[0] = static_cast<std::uint8_t>(control | 1);
    // The lead-out takes kLeadOutTrack and index 1 and only the form's low nibble, so 2,448-byte
    // audio (form 0x20) writes 0 here.
    e[1] = v.leadOut ? kLeadOutTrack : ToBcd(v.point->track);
    e[2] = v.leadOut ? 1 : ToBcd(v.point->index);
    e[3] = static_cast<std::uint8_t>(v.leadOut ? form & 0x0F : form);
    e[5] = ToBcd(v.point->minute);
    e[6] = ToBcd(v.point->second);
    e[7] = ToBcd(v.point->frame);
    return 1;
  });
  if (result != 1) return result;
  return entries.Bytes();
}

// Only kRawSectorBytes blocks are accepted. The LBA goes into bytes 2..5 and the sector count into
// bytes 6..9, both big-endian; 10 sectors ask for 23,520 bytes.
int CWriteDaoRecorder::ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  if (blockSize != kRawSectorBytes) return kErrBadParameter;
  std::uint8_t cdb[12] = {0xD4, LunBits()};
  cdlib::PutBe32(cdb + 2, static_cast<std::uint32_t>(lba));
  cdlib::PutBe32(cdb + 6, count);
  return CommandIn(cdb, 12, buffer, static_cast<std::uint32_t>(count) * kRawSectorBytes);
}

// Sector type 0 leaves the drive unchanged. Otherwise mode page 1 is read with its 4-byte header
// and 8-byte block descriptor, and both the descriptor length and the page code at byte 12 must
// match. The first three header bytes are cleared before the list is selected back, with the new
// block length in descriptor bytes 9..11.
int CWriteDaoRecorder::SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) {
  if (sectorType == 0) return 1;
  std::uint8_t list[20] = {};
  const int sensed = ModeSense(list, 20, 0x01, 0);
  if (sensed != 1) return sensed;
  if (list[3] != 8 || (list[12] & 0x3F) != 0x01) return kErrBadParameter;
  list[0] = list[1] = list[2] = 0;
  cdlib::PutBe24(list + 9, blockLength);
  return ModeSelect(list, 20, true);
}

// The index is clamped to the drive's maximum read index and to 4, then mapped: index 2 writes 4,
// and index 9 on a drive whose maximum is 3 writes 6.
int CWriteDaoRecorder::SetReadSpeed(std::uint8_t speedIndex) {
  static const std::uint8_t kValues[5] = {1, 2, 4, 6, 8};
  return SelectPage(8, 0x20, {{2, kValues[std::min<int>(std::min<int>(speedIndex, MaxReadSpeedIndex()), 4)]}});
}

int CWriteDaoRecorder::BeginAudioRead(int, std::uint16_t) { return 1; }

// Byte 8 is set when the next session stays open; the command runs with the long timeout.
int CWriteDaoRecorder::CloseSession(std::uint8_t, bool openNext) {
  std::uint8_t cdb[10] = {0xE3, LunBits()};
  cdb[8] = openNext ? 1 : 0;
  return Command(cdb, 10, plat::kScsiLongTimeoutMs);
}

// Writing the TOC is only a cache flush here.
int CWriteDaoRecorder::WriteToc() { return SynchronizeCache(); }
int CWriteDaoRecorder::Blank(bool) { return kErrIllegalRequest; }

// Asks for 12 bytes (allocation length in bytes 7..8) with 0x40 in the last byte.
int CWriteDaoRecorder::TrackQuery(std::uint8_t* reply) {
  std::uint8_t cdb[10] = {0xE9, LunBits()};
  cdlib::PutBe16(cdb + 7, 12);
  cdb[9] = 0x40;
  return CommandIn(cdb, 10, reply, 12);
}

// The track argument is ignored. The answer is the big-endian value at reply bytes 4..7 plus 150,
// so 0 gives 150, and *address is set only when the query succeeded.
int CWriteDaoRecorder::GetNextWritableAddress(std::uint8_t, int* address) {
  std::uint8_t reply[12] = {};
  const int result = TrackQuery(reply);
  if (result == 1) *address = static_cast<int>(cdlib::GetBe32(reply + 4)) + 150;
  return result;
}

// Page 0x24 is selected with no bytes changed before the query. Byte 2 takes the form's low
// nibble. Byte 3 takes the control bits high, with 0x02 added when the form has 0x20, so
// 2,448-byte audio gets control << 4 plus 2. The record's number stays changed even when a later
// step fails.
int CWriteDaoRecorder::BeginTrack(TRACKLAYOUT* track) {
  const int form = SectorForm(*track);
  if (form < 0) return kErrBadParameter;
  int result = SelectPage(16, 0x24, {});
  if (result != 1) return result;
  std::uint8_t reply[12] = {};
  result = TrackQuery(reply);
  if (result != 1) return result;
  track->number = reply[3];
  std::uint8_t cdb[10] = {0xE2, LunBits()};
  cdb[2] = static_cast<std::uint8_t>(form & 0x0F);
  cdb[3] = static_cast<std::uint8_t>((ControlFlagsToQ(track) << 4) + ((form & 0x20) ? 0x02 : 0));
  cdb[4] = track->number;
  cdb[5] = 1;
  cdb[9] = 0x40;
  Command(cdb, 10);
  return 1;
}

int CWriteDaoRecorder::SetWriteMode(std::uint8_t, std::uint16_t) { return 1; }

// A failed speed setting stops before test write, which is 0x02 in byte 3 of page 0x23.
int CWriteDaoRecorder::SetWriteParameters(std::uint8_t, std::uint8_t speedIndex, bool testWrite) {
  const int speed = SetReadSpeed(speedIndex);
  if (speed != 1) return speed;
  return SelectPage(8, 0x23, {{3, static_cast<std::uint8_t>(testWrite ? 0x02 : 0)}});
}

// A table error returns before the drive sees anything, but a failed send goes through Checked
// with true. Progress events come around the send only when the job asks for them.
int CWriteDaoRecorder::BeginDisc(WRITEJOB* job) {
  const bool progress = (job->flags & kJobReportProgress) != 0;
  if (progress) NotifyProgress(kEventDiscBegin);
  std::vector<std::uint8_t> table(kDiscAtOnceEntries * 8);
  const int length = BuildDiscAtOnceTable(*job->layout, table.data());
  if (length < 0) return length;  // nothing sent
  std::uint8_t cdb[10] = {0xE6, LunBits()};
  // The session format comes from the first track's write type.
  cdb[2] = static_cast<std::uint8_t>(SessionFormatOf(job->layout->disc.tracks[0].writeType));
  cdlib::PutBe16(cdb + 7, static_cast<std::uint32_t>(length));
  Checked("WRITE DAO", CommandOut(cdb, 10, table.data(), static_cast<std::uint32_t>(length)), true);
  if (progress) NotifyProgress(kEventDiscTableSent);
  // Sector writes after the table are counted from -150, 150 sectors before LBA 0.
  nextWriteAddress_ = -150;
  return 1;
}

int CWriteDaoRecorder::WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) {
  return Write10(buffer, blockSize, count, address, 0);
}

// The flush goes through the checked path; the events go out only when reportProgress is set.
int CWriteDaoRecorder::EndDisc(bool reportProgress) {
  if (reportProgress) NotifyProgress(kEventDiscFlush);
  SynchronizeCacheChecked(true);
  if (reportProgress) NotifyProgress(kEventDiscEnd);
  return 1;
}

int CWriteDaoRecorder::EndTrack() { return 1; }
