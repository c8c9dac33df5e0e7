/*
 * Turns a write layout into the drive's disc table and sends it. BuildDiscTable fills a 32-byte
 * header, one entry per track and a lead-out entry, taking each track's pre-gap and length from
 * the layout's index points. BeginDisc resets the write address, sets a 2,352-byte block length,
 * builds the table, sends it with FORMAT DISC, then starts recording with WRITE DISC. Both
 * commands throw on failure, and EndDisc only flushes the cache.
 */
#include "burnlet/cddevice/FormatDiscRecorder.h"

#include <cstring>
#include <vector>

#include "burnlet/cddevice/CdErrors.h"

using cdlib::PutBe16;
using cdlib::PutBe32;

int BuildDiscTable(const WRITELAYOUT& layout, bool multisession, std::uint8_t* table) {
  const DISCLAYOUT& disc = layout.disc;
  // Two entries beyond the tracks hold the header and the lead-out, so 101 entries fit at most 99
  // tracks.
  if (disc.trackCount == 0 || disc.trackCount + 2 > kDiscTableEntries || CheckWriteLayout(layout) != 1)
    return kErrBadParameter;
  std::memset(table, 0, kDiscTableEntries * 32);
  const int code = SessionCodeOf(disc.tracks[0].writeType);
  if (code < 0) return kErrBadParameter;
  // Header byte 1 holds the first track's session code, plus 0x08 for multisession and 0x80 when
  // flags bit 0 marks a catalogue number.
  table[1] = static_cast<std::uint8_t>(code | (multisession ? 0x08 : 0) | ((disc.flags & 1) ? 0x80 : 0));
  if (disc.flags & 1)
    for (int i = 0; i < 13; ++i) {
      // The 13 ASCII digits pack two per byte from byte 4, high nibble first: digits 0 and 1 fill
      // byte 4, and digit 12 goes to the high nibble of byte 10.
      const auto digit = static_cast<std::uint8_t>((disc.mcn[i] - 0x30) & 0x0F);
      table[4 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
    }
  // Per track: its pre-gap (index 0 to index 1), its index-1 point and the first point of
  // the next track (or the lead-out).
  struct Span {
    int preGap = 0, start = 0, end = 0;
  };
  std::vector<Span> spans;
  int i = 0;
  const int n = layout.pointCount;
  // Walks the points in order and closes one span per track, stopping at the lead-out or once
  // every track has a span.
  while (i < n && layout.points[i].track != kLeadOutTrack && static_cast<int>(spans.size()) < disc.trackCount) {
    Span s;
    const int track = layout.points[i].track;
    // An index-0 point opens a pre-gap that runs to the next point: points at LBA 0 and 150 give a
    // pre-gap of 150.
    if (layout.points[i].index == 0 && i + 1 < n) {
      s.preGap = PointLba(layout.points[i + 1]) - PointLba(layout.points[i]);
      ++i;
    }
    s.start = PointLba(layout.points[i]);
    while (i < n && layout.points[i].track == track) ++i;
    if (i >= n) return kErrBadParameter;  // no lead-out point
    // The first point of a different track, or the lead-out, ends this track's span.
    s.end = PointLba(layout.points[i]);
    spans.push_back(s);
  }
  // A lead-out reached before every track got a span leaves too few spans.
  if (static_cast<int>(spans.size()) != disc.trackCount) return kErrBadParameter;
  for (int t = 0; t < disc.trackCount; ++t) {
    const TRACKLAYOUT& track = disc.tracks[t];
    std::uint8_t* e = table + (t + 1) * 32;
    e[0] = track.number;
    switch (track.writeType) {
      case kWriteAudio:
        e[1] = static_cast<std::uint8_t>(((track.control & kControlFourChannel) ? 2 : 0) |
                                         ((track.control & kControlPreEmphasis) ? 1 : 0));
        break;
      case kWriteMode1: e[1] = 1; break;
      case kWriteXa: case kWriteCdi: e[1] = 2; break;
      default: return kErrBadParameter;
    }
    if (!(track.control & kControlData)) e[1] |= 0x04;  // an audio track
    e[2] = static_cast<std::uint8_t>(((track.control & kControlCopyPermitted) ? 1 : 0) | 0x02 |
                                     ((track.control & kControlIsrcValid) ? 0x04 : 0));
    // Length counts from index 1 to the next track's first point, so it excludes this track's
    // pre-gap: start 150, end 10150 gives 10000.
    PutBe32(e + 5, static_cast<std::uint32_t>(spans[t].end - spans[t].start));
    PutBe16(e + 9, static_cast<std::uint32_t>(spans[t].preGap));
    const int nextPreGap = t + 1 < disc.trackCount ? spans[t + 1].preGap : 0;
    // A next track's pre-gap of 150 gives 0 here; the last track always gets 150.
    PutBe16(e + 11, static_cast<std::uint32_t>(150 - nextPreGap));
    if (track.control & kControlIsrcValid) {
      // The first five ISRC characters become one byte each, offset from '0'. The next six pack as
      // nibbles into bytes 18..20, and the twelfth goes to the high nibble of byte 21.
      for (int k = 0; k < 5; ++k) e[13 + k] = static_cast<std::uint8_t>(track.isrc[k] - 0x30);
      for (int k = 0; k < 3; ++k)
        e[18 + k] = static_cast<std::uint8_t>(((track.isrc[5 + 2 * k] & 0x0F) << 4) | (track.isrc[6 + 2 * k] & 0x0F));
      e[21] = static_cast<std::uint8_t>((track.isrc[11] & 0x0F) << 4);
    }
  }
  std::uint8_t* leadOut = table + (disc.trackCount + 1) * 32;
  leadOut[0] = kLeadOutTrack;
  leadOut[3] = 0x1A;
  leadOut[4] = 0x5E;
  // Three tracks give five entries, which is 160 bytes.
  return (disc.trackCount + 2) * 32;
}

int CKHSWDrive::BeginDisc(WRITEJOB* job) {
  WRITELAYOUT& layout = *job->layout;
  layout.disc.tracks[0].counts[3] = 0;
  nextWriteAddress_ = 0;
  SetBlockLength(1, 2352, true);
  std::vector<std::uint8_t> table(kDiscTableEntries * 32);
  const int length = BuildDiscTable(layout, (job->flags & kJobMultisession) != 0, table.data());
  // Recording never starts without a table the drive accepted.
  if (length < 0) return length;
  // Byte 1 adds bit 0 to the LUN bits, and bytes 7..8 carry the table length.
  std::uint8_t format[10] = {0xEF, static_cast<std::uint8_t>(LunBits() + 1)};
  PutBe16(format + 7, static_cast<std::uint32_t>(length));
  // With throwOnError set, a refusal throws, so 1 is returned only after both commands were
  // accepted.
  Checked("FORMAT DISC", CommandOut(format, 10, table.data(), static_cast<std::uint32_t>(length), plat::kScsiLongTimeoutMs), true);
  const std::uint8_t write[10] = {0xF0, LunBits()};
  Checked("WRITE DISC", Command(write, 10), true);
  return 1;
}

int CKHSWDrive::EndDisc(bool) {
  // The progress flag is ignored; a failed flush throws.
  SynchronizeCacheChecked(true);
  return 1;
}
