/*
 * Builds the WRITE TOC table from a layout and drives these recorders through a disc.
 * BuildWriteTocTable walks the layout's index points and adds one BCD entry per point, after an
 * optional catalog entry and a lead-in entry. BeginDisc sends that table, issues WRITE TRACK and
 * sets the next write address. WriteSectors then writes with WRITE(10), and EndDisc flushes and
 * waits for the drive to finish. Speed and test write share byte 3 of vendor page 0x31.
 */
#include "burnlet/cddevice/WriteTocRecorder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/SectorCoding.h"

namespace {

// Looks up the entry mode code for a track's write type: write type 2 gives 5, and any type past
// kWriteCdi gives -1, which callers turn into -101.
int ModeCode(const TRACKLAYOUT& t) {
  static const int kCodes[4] = {0, 2, 5, 4};
  return t.writeType <= kWriteCdi ? kCodes[t.writeType] : -1;
}

// Only one block size per write type gets a nonzero format code, so a 2,352-byte audio track or a
// 2,336-byte Mode 1 track gets 0.
std::uint8_t BlockFormat(const TRACKLAYOUT& t) {
  switch (t.writeType) {
    case kWriteAudio: return t.blockSize == 2448 ? 0x30 : 0;
    case kWriteMode1: return t.blockSize == 2048 ? 3 : 0;
    default: return t.blockSize == 2336 ? 3 : 0;
  }
}

// Indexed by a speed index already clamped to 0..3; the last entry repeats the code of the first.
constexpr std::uint8_t kSpeedCodes[4] = {0, 1, 2, 0};
constexpr int kEndPauseSeconds = 5;
constexpr int kEndPauses = 61;  // just over 300 seconds

}  // namespace

// Any visit answering other than 1 becomes the builder's result, so a bad write type anywhere in
// the layout, or a full table, gives -101 instead of a length.
int BuildWriteTocTable(const WRITELAYOUT& layout, std::uint8_t* table) {
  const DISCLAYOUT& disc = layout.disc;
  if (disc.trackCount == 0 || ModeCode(disc.tracks[0]) < 0) return kErrBadParameter;
  CEntryTable entries(table, kWriteTocEntries);
  if ((disc.flags & 1) && !entries.AddCatalogNumber(disc.mcn)) return kErrBadParameter;
  std::uint8_t* leadIn = entries.Add();
  // The high nibble holds the first track's Q control bits and the low nibble is 1, as in every
  // index entry written below.
  leadIn[0] = static_cast<std::uint8_t>((ControlFlagsToQ(&disc.tracks[0]) << 4) | 1);
  leadIn[3] = static_cast<std::uint8_t>(ModeCode(disc.tracks[0]));
  const int result = VisitIndexPoints(layout, [&](const POINTVISIT& v) {
    const TRACKLAYOUT& t = *v.track;
    const int mode = ModeCode(t);
    if (mode < 0) return kErrBadParameter;
    const auto control = static_cast<std::uint8_t>(ControlFlagsToQ(&t) << 4);
    auto add = [&](std::uint8_t track, std::uint8_t index, std::uint8_t format) {
      std::uint8_t* e = entries.Add();
      if (!e) return false;
      e[0] = static_cast<std::uint8_t>(control | 1);
      e[1] = track;
      e[2] = index;
      e[3] = static_cast<std::uint8_t>(mode);
      e[4] = format;
      e[5] = ToBcd(v.point->minute);
      e[6] = ToBcd(v.point->second);
      e[7] = ToBcd(v.point->frame);
      return true;
    };
    if (v.leadOut) return add(kLeadOutTrack, 1, 0) ? 1 : kErrBadParameter;
    if (v.newTrack) {
      if ((t.control & kControlIsrcValid) &&
          !entries.AddIsrc(static_cast<std::uint8_t>(control | 3), ToBcd(v.point->track), t.isrc))
        return kErrBadParameter;
      // A track whose first point is not index 0 gets an extra index-0 entry at the same time:
      // track 3 starting at index 1 at 12:34:56 yields entries 03/00 and 03/01, both at 0x12 0x34
      // 0x56.
      if (v.point->index != 0 && !add(ToBcd(v.point->track), 0, BlockFormat(t))) return kErrBadParameter;
    }
    return add(ToBcd(v.point->track), ToBcd(v.point->index), BlockFormat(t)) ? 1 : kErrBadParameter;
  });
  if (result != 1) return result;
  return entries.Bytes();
}

int CWriteTocRecorder::SetReadSpeed(std::uint8_t speedIndex) {
  // The index is capped by the drive's maximum and then by 3: index 5 with a maximum of 2 picks
  // code 2 and writes 0x20.
  const std::uint8_t code = kSpeedCodes[std::min<int>(std::min<int>(speedIndex, MaxReadSpeedIndex()), 3)];
  return SelectPage(8, 0x31, {{3, static_cast<std::uint8_t>(code << 4)}});
}

int CWriteTocRecorder::BeginAudioRead(int, std::uint16_t) { return 1; }

int CWriteTocRecorder::CloseSession(std::uint8_t writeType, bool openNext) {
  return FixateSession(writeType, openNext);
}

int CWriteTocRecorder::WriteToc() { return SynchronizeCache(); }
int CWriteTocRecorder::EndTrack() { return SynchronizeCache(); }
int CWriteTocRecorder::Blank(bool) { return kErrIllegalRequest; }

int CWriteTocRecorder::GetNextWritableAddress(std::uint8_t, int* address) {
  return ReadNextWritableAddress(address);
}

int CWriteTocRecorder::BeginTrack(TRACKLAYOUT* track) {
  std::uint8_t mode;
  switch (track->writeType) {
    // Audio starts at 4 and adds 1 for pre-emphasis; copy permission then adds 8, so an audio
    // track with both flags sends 0x0D.
    case kWriteAudio: mode = static_cast<std::uint8_t>(((track->control & kControlPreEmphasis) ? 1 : 0) | 0x04); break;
    case kWriteMode1: mode = 1; break;
    case kWriteXa: case kWriteCdi: mode = 2; break;
    default: return kErrBadParameter;
  }
  if (track->control & kControlCopyPermitted) mode = static_cast<std::uint8_t>(mode + 0x08);
  std::uint8_t cdb[10] = {0xE6, LunBits()};
  cdb[5] = track->number;
  cdb[6] = mode;
  return Command(cdb, 10);
}

int CWriteTocRecorder::SetWriteMode(std::uint8_t, std::uint16_t) { return 1; }

int CWriteTocRecorder::SetWriteParameters(std::uint8_t, std::uint8_t speedIndex, bool testWrite) {
  const std::uint8_t code = kSpeedCodes[std::min<int>(std::min<int>(speedIndex, HighestSpeedCode()), 3)];
  // The write type is ignored; the speed code goes to the high nibble and test write to bit 0, so
  // speed index 1 with test write sends 0x11 when HighestSpeedCode is at least 1.
  return SelectPage(8, 0x31, {{3, static_cast<std::uint8_t>((code << 4) + (testWrite ? 1 : 0))}});
}

int CWriteTocRecorder::BeginDisc(WRITEJOB* job) {
  SelectPage(12, 0x32, {{2, 0}, {3, 4}});
  std::vector<std::uint8_t> table(kWriteTocEntries * 8);
  const int length = BuildWriteTocTable(*job->layout, table.data());
  if (length < 0) return length;
  std::uint8_t toc[10] = {0xEA, LunBits()};
  cdlib::PutBe16(toc + 7, static_cast<std::uint32_t>(length));
  Checked("WRITE TOC", CommandOut(toc, 10, table.data(), static_cast<std::uint32_t>(length)), true);
  const std::uint8_t start[10] = {0xE6, LunBits()};
  Checked("WRITE TRACK", Command(start, 10), true);
  // Writing begins 150 sectors, two seconds at 75 sectors each, before LBA 0.
  nextWriteAddress_ = -150;
  return 1;
}

int CWriteTocRecorder::WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address) {
  int result = Write10(buffer, blockSize, count, address, 0);
  // With kBusyRetryMs at 60,000 this makes at most 600 further attempts, and the last attempt's
  // result is answered.
  for (int waited = 0; result == kErrBusy && waited < kBusyRetryMs; waited += 100) {
    SleepMs(100);
    result = Write10(buffer, blockSize, count, address, 0);
  }
  return result;
}

int CWriteTocRecorder::EndDisc(bool reportProgress) {
  SynchronizeCacheChecked(true);
  if (reportProgress) NotifyProgress(kEventDiscFlush);
  int ready = WaitUnitReady(false);
  // Each pass sleeps first and then asks again, so the 61st pause ends the loop without another
  // readiness check.
  for (int pauses = 0; ready == kErrDeviceAborted;) {
    SleepSeconds(kEndPauseSeconds);
    if (++pauses >= kEndPauses) break;
    ready = WaitUnitReady(false);
  }
  if (reportProgress) NotifyProgress(kEventDiscEnd);
  // A drive still recording after the wait has not finished the disc.
  return ready == kErrDeviceAborted ? kErrDeviceAborted : 1;
}
