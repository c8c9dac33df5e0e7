/*
 * Drives the recorder family whose Q subchannel is set by the host, along two paths. For a whole
 * disc, BeginDisc selects page 0x22 and calibrates, then SendDiscSubcodes marks every index region
 * through Region (a 0xB3 range followed by a 4-byte Q setting) and sends the lead-in Q list, with
 * writes starting at -150. For a single track, BeginTrack marks the pre-gap and track 1 and writes
 * 145 blank pre-gap sectors, and WriteToc later sends a fixed one-track list and writes the PMA.
 * WriteSectors depends on nextWriteAddress_ and trackEndAddress_, which both begin calls set. Each
 * begin also resets the SetWriteMode cache.
 */
#include "burnlet/cddevice/SubcodeRecorder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/SectorCoding.h"
#include "burnlet/cddevice/XmReader.h"

namespace {

constexpr std::uint8_t kSpeedValues[4] = {0, 1, 2, 3};

// Writes one 5-byte Q entry: control in the high nibble, ADR 1 in the low nibble, then the point
// and three time or value bytes.
void PutQEntry(std::uint8_t* e, std::uint8_t control, std::uint8_t point, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  e[0] = static_cast<std::uint8_t>((control << 4) | 1);
  e[1] = point;
  e[2] = a;
  e[3] = b;
  e[4] = c;
}

void PutQTime(std::uint8_t* e, std::uint8_t control, std::uint8_t point, int lba) {
  std::uint8_t msf[3];
  LbaToMsf(lba, msf);
  PutQEntry(e, control, point, ToBcd(msf[0]), ToBcd(msf[1]), ToBcd(msf[2]));
}

}  // namespace

// The list is a 4-byte mode header whose byte 3 gives the 8-byte descriptor length, then the
// descriptor with block length 2048 at bytes 9..11, then the page at byte 12. pageBytes offsets
// count from the page start.
int CSubcodeRecorder::SelectPageWithDescriptor(std::uint8_t listLength, std::uint8_t page,
                                               std::initializer_list<std::pair<int, std::uint8_t>> pageBytes,
                                               bool throwOnError) {
  std::uint8_t list[32] = {};
  list[3] = 8;
  cdlib::PutBe24(list + 9, 2048);
  list[12] = page;
  // The page length counts the bytes after the page's own 2-byte header: a 21-byte list gives 7.
  list[13] = static_cast<std::uint8_t>(listLength - 14);
  for (const auto& [at, value] : pageBytes) list[12 + at] = value;
  return Checked("MODE SELECT", ModeSelect(list, listLength, true), throwOnError);
}

void CSubcodeRecorder::SubcodePage(std::uint8_t value) { SelectPageWithDescriptor(21, 0x22, {{4, value}}, true); }

void CSubcodeRecorder::VendorCommand(std::uint8_t opcode, std::uint8_t byte5, const char* name) {
  std::uint8_t cdb[12] = {opcode, LunBits()};
  cdb[5] = byte5;
  Checked(name, Command(cdb, 12), true);
}

void CSubcodeRecorder::SetSubcode(const std::uint8_t* list, std::uint16_t length) {
  std::uint8_t cdb[10] = {0xC2, LunBits()};
  cdlib::PutBe16(cdb + 7, length);
  Checked("SET SUBCODE", CommandOut(cdb, 10, list, length), true);
}

int CSubcodeRecorder::Region(int start, int count, std::uint8_t track, std::uint8_t index, std::uint8_t control,
                             bool pause) {
  // A failed range is answered as is and no Q setting is sent.
  const int range = SendB3(start, count);
  if (range != 1) return range;
  // The Q bytes are the pause flag, control with ADR 1, the track in BCD (the lead-out code passes
  // unchanged), and the index in BCD.
  const std::uint8_t q[4] = {static_cast<std::uint8_t>(pause ? 1 : 0), static_cast<std::uint8_t>((control << 4) | 1),
                             track == kLeadOutTrack ? kLeadOutTrack : ToBcd(track), ToBcd(index)};
  SetSubcode(q, 4);
  return 1;
}

int CSubcodeRecorder::ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  int result = 0;
  // Makes up to three attempts and answers the last result.
  for (int attempt = 0; attempt < 3 && result != 1; ++attempt) result = ReadCdda(buffer, blockSize, count, lba);
  return result;
}

int CSubcodeRecorder::SetReadSpeed(std::uint8_t speedIndex) {
  // The speed is clamped twice: speedIndex 5 with a maximum of 2 sends 2, and nothing above 3 is
  // ever used.
  return SelectPageWithDescriptor(16, 0x31, {{2, kSpeedValues[std::min<int>(std::min<int>(speedIndex, MaxReadSpeedIndex()), 3)]}},
                                  false);
}

int CSubcodeRecorder::BeginAudioRead(int, std::uint16_t) { return 1; }

void CSubcodeRecorder::FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  // Class 21 delivers its Q subchannel as the XM readers do.
  if (ClassCode() == 21) RepackXmQ(static_cast<std::uint8_t*>(buffer), blockSize, count);
}

int CSubcodeRecorder::CloseSession(std::uint8_t, bool openNext) {
  std::uint8_t cdb[12] = {0xE3, LunBits()};
  // Byte 5 is 0x80 when no next session is to be opened.
  cdb[5] = openNext ? 0 : 0x80;
  return Command(cdb, 12, plat::kScsiLongTimeoutMs);
}

int CSubcodeRecorder::WriteToc() {
  VendorCommand(0xE4, 0x80, "CLEAR SUBCODE");
  std::uint8_t list[23] = {};
  PutQEntry(list + 3, 4, 0x01, 0x00, 0x02, 0x00);
  PutQEntry(list + 8, 4, 0xA0, 0x01, 0x00, 0x00);
  PutQEntry(list + 13, 4, 0xA1, 0x01, 0x00, 0x00);
  // Example: the entries are track 1 at 00:02:00 and A0/A1 both naming track 1, all with control
  // 4; A2 is the time of nextWriteAddress_ + 2, and 3 + 4 × 5 = 23 bytes.
  PutQTime(list + 18, 4, 0xA2, nextWriteAddress_ + 2);
  SetSubcode(list, 23);
  VendorCommand(0xE1, 0, "WRITE PMA");
  return 1;
}

int CSubcodeRecorder::Blank(bool) { return kErrIllegalRequest; }

int CSubcodeRecorder::GetNextWritableAddress(std::uint8_t, int* address) {
  // Classes other than 21 answer 0 without asking the drive.
  if (ClassCode() != 21) {
    *address = 0;
    return 1;
  }
  std::uint8_t cdb[12] = {0xE6, LunBits()};
  std::memset(cdb + 2, 0xFF, 8);
  std::uint8_t reply[4] = {};
  const int result = CommandIn(cdb, 12, reply, 4);
  // The drive's 32-bit address is shifted by 150: a reply of 0 gives 150.
  if (result == 1) *address = static_cast<int>(cdlib::GetBe32(reply)) + 150;
  return result;
}

int CSubcodeRecorder::BeginTrack(TRACKLAYOUT* track) {
  // Resetting the cache makes this track's SetWriteMode always send its descriptor.
  cachedDensity_ = cachedLength_ = -1;
  SubcodePage(0);
  int a = 0;
  const int found = GetNextWritableAddress(0, &a);
  if (found != 1) return found;
  VendorCommand(0xEC, 0, "EXECUTE OPC");
  VendorCommand(0xE4, 0x80, "CLEAR SUBCODE");
  const std::uint8_t control = ControlFlagsToQ(track);
  // Example: with a = 150 and a length of 1000, LBAs 0..149 are marked index 0 with pause and
  // 150..1151 index 1.
  int result = Region(a - 150, 150, 1, 0, control, true);
  if (result != 1) return result;
  result = Region(a, track->length + 2, 1, 1, control, false);
  if (result != 1) return result;
  // The host writes only the last 145 pre-gap sectors, a-145..a-1; the track's last sector is a +
  // length - 1, which is 1149 in the example.
  nextWriteAddress_ = a - 145;
  trackEndAddress_ = a + track->length - 1;
  result = SetWriteMode(track->writeType, track->blockSize);
  if (result != 1) return result;
  WriteBlankSectors(kAreaPreGap, track->writeType, track->blockSize, 145, false);
  return 1;
}

int CSubcodeRecorder::SetWriteMode(std::uint8_t writeType, std::uint16_t blockLength) {
  int density;
  switch (writeType) {
    case kWriteAudio: density = 4; break;
    // Mode 1 at 2048 bytes uses density 1 and XA or CD-I at 2336 uses 0x82; every other length
    // falls back to density 4, as audio does.
    case kWriteMode1: density = blockLength == 2048 ? 1 : 4; break;
    case kWriteXa: case kWriteCdi: density = blockLength == 2336 ? 0x82 : 4; break;
    default: return kErrBadParameter;
  }
  if (density == cachedDensity_ && blockLength == cachedLength_) return 1;
  cachedDensity_ = density;
  cachedLength_ = blockLength;
  return SetBlockDescriptor(static_cast<std::uint8_t>(density), blockLength, 0);
}

int CSubcodeRecorder::SetWriteParameters(std::uint8_t, std::uint8_t speedIndex, bool testWrite) {
  // Page 0x21 byte 2 is 2, or 3 for a test write; a failure is answered, not thrown, and the speed
  // page is then skipped.
  const int result = SelectPageWithDescriptor(15, 0x21, {{2, static_cast<std::uint8_t>(0x02 + (testWrite ? 1 : 0))}}, false);
  if (result != 1) return result;
  return SelectPageWithDescriptor(16, 0x31, {{2, kSpeedValues[std::min<int>(std::min<int>(speedIndex, HighestSpeedCode()), 3)]}},
                                  false);
}

int CSubcodeRecorder::SendDiscSubcodes(const WRITELAYOUT& layout) {
  const DISCLAYOUT& disc = layout.disc;
  if (disc.trackCount == 0 || SessionFormatOf(disc.tracks[0].writeType) < 0) return kErrBadParameter;
  // The lead-in list is checked whole before anything is sent.
  int trackEntries = 0;
  for (int i = 0; i < layout.pointCount && layout.points[i].track != kLeadOutTrack; ++i)
    if (layout.points[i].index == 1) ++trackEntries;
  // The three A0, A1 and A2 entries must fit too, so at most 99 index-1 points fit in
  // kLeadInQEntries = 102.
  if (trackEntries + 3 > kLeadInQEntries || CheckWriteLayout(layout) != 1) return kErrBadParameter;
  VendorCommand(0xE4, 0x80, "CLEAR SUBCODE");
  // Sized for the largest list; its first 3 bytes stay zero.
  std::vector<std::uint8_t> list(3 + 5 * kLeadInQEntries, 0);
  int entries = 0;
  const INDEXPOINT* leadOut = nullptr;
  const int result = VisitIndexPoints(layout, [&](const POINTVISIT& v) {
    // The lead-out point is kept for the A2 entry and is not marked as a region.
    if (v.leadOut) {
      leadOut = v.point;
      return 1;
    }
    const std::uint8_t control = ControlFlagsToQ(v.track);
    const INDEXPOINT& p = *v.point;
    if (p.index == 1) {
      PutQEntry(list.data() + 3 + 5 * entries++, control, ToBcd(p.track), ToBcd(p.minute), ToBcd(p.second), ToBcd(p.frame));
    }
    if (!v.next) return 1;
    const bool nextIsLeadOut = v.next->track == kLeadOutTrack;
    const int start = PointLba(p);
    // Before the lead-out the region stops 150 sectors short, and the second Region call below
    // marks those sectors.
    const int end = PointLba(*v.next) - (nextIsLeadOut ? 150 : 0);
    int r = Region(start, end - start, p.track, p.index, control, p.index == 0);
    // The last two seconds before the lead-out carry the pause flag whatever their index.
    if (r == 1 && nextIsLeadOut) r = Region(disc.leadOut - 150, 150, p.track, p.index, control, true);
    return r;
  });
  if (result != 1) return result;
  const TRACKLAYOUT& first = disc.tracks[0];
  const TRACKLAYOUT& last = disc.tracks[disc.trackCount - 1];
  // A0's second byte comes from the first track's write type: types 0 and 1 give 0x00, 2 gives
  // 0x20, 3 gives 0x10.
  static const std::uint8_t kFormats[4] = {0x00, 0x00, 0x20, 0x10};
  PutQEntry(list.data() + 3 + 5 * entries++, ControlFlagsToQ(&first), 0xA0, ToBcd(first.number), kFormats[first.writeType], 0);
  PutQEntry(list.data() + 3 + 5 * entries++, ControlFlagsToQ(&first), 0xA1, ToBcd(last.number), 0, 0);
  // A2 takes the lead-out point's own time when there is one, else disc.leadOut converted.
  if (leadOut)
    PutQEntry(list.data() + 3 + 5 * entries++, ControlFlagsToQ(&last), 0xA2, ToBcd(leadOut->minute), ToBcd(leadOut->second),
              ToBcd(leadOut->frame));
  else
    PutQTime(list.data() + 3 + 5 * entries++, ControlFlagsToQ(&last), 0xA2, disc.leadOut);
  // Only the filled entries are sent.
  SetSubcode(list.data(), static_cast<std::uint16_t>(3 + 5 * entries));
  return 1;
}

int CSubcodeRecorder::BeginDisc(WRITEJOB* job) {
  cachedDensity_ = cachedLength_ = -1;
  // The page 0x22 value is 4 for a multisession job, else 2.
  SubcodePage((job->flags & kJobMultisession) ? 4 : 2);
  VendorCommand(0xEC, 0, "EXECUTE OPC");
  const int sent = SendDiscSubcodes(*job->layout);
  if (sent != 1) return sent;
  // A disc's writes start 150 sectors before LBA 0 and end at the sector before the lead-out.
  nextWriteAddress_ = -150;
  trackEndAddress_ = job->layout->disc.leadOut - 1;
  return 1;
}

int CSubcodeRecorder::WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int) {
  // Example: nextWriteAddress_ 0, count 10 and trackEndAddress_ 9 end the track, so the last
  // argument is 0; otherwise it is 2. The address argument is ignored.
  const bool endsTrack = nextWriteAddress_ + count - 1 == trackEndAddress_;
  return Write10(buffer, blockSize, count, nextWriteAddress_, endsTrack ? 0 : 2);
}

int CSubcodeRecorder::EndDisc(bool) { return 1; }
int CSubcodeRecorder::EndTrack() { return 1; }
