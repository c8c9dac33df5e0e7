/*
 * Converts a sound window's saved state to and from a little-endian record. Encode always writes
 * the current layout: a common part (kind, path, title, rectangle, view, selection, block, the
 * layout mark and revision) followed, at a fixed offset, by the wave part or the binary part.
 * Decode recognises the current layout by the mark at offset 336 and otherwise reads the older
 * one, whose kind-specific part starts at offset 480. Parts that the record is too short to hold
 * keep their defaults. ClampTo fits the positions afterwards to a soundfile's length.
 */
#include "storage/SoundWndState.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteCodec.h"

namespace {

constexpr std::size_t kTextField = 144;  // [bytes]
constexpr std::size_t kMarkerOffset = 336;
constexpr char kLayoutMark[] = "VERSION 2.0";
constexpr std::size_t kWaveOffset = 2528;
constexpr std::size_t kOldWaveOffset = 480;
constexpr std::size_t kBinaryOffset = 5056;
constexpr std::size_t kOldBinaryOffset = 480;

// Text fields are 144 bytes, so at most 143 characters are stored, leaving the terminating zero.
std::string Limited(const std::string& text) {
  return text.substr(0, kTextField - 1);
}

// An offset at or past the record's end gives a reader over no bytes.
le::Reader ReaderAt(const std::vector<std::uint8_t>& record, std::size_t offset) {
  return offset < record.size() ? le::Reader(&record[offset], record.size() - offset)
                                : le::Reader(nullptr, 0);
}

}  // namespace

std::vector<std::uint8_t> CSoundWndState::Encode() const {
  // Any kind other than 'B' is written as a wave record with code 87 and size kWaveSize.
  const bool wave = kind != 'B';
  const std::size_t size = wave ? kWaveSize : kBinarySize;
  std::vector<std::uint8_t> out(size, 0);
  le::Writer w(out.data(), out.size());
  w.I16(static_cast<std::int16_t>(size)).I16(wave ? 87 : 66);
  w.Text(Limited(path), kTextField).Text(Limited(title), kTextField);
  for (std::int16_t v : normalRect) w.I16(v);
  w.I16(minimised ? 1 : 0).I32(displayStart).I32(cursor).I16(selectionShown ? 1 : 0);
  w.I32(selectionLow).I32(selectionHigh).I32(resolution).I16(toolBarVisible ? 1 : 0);
  // The 16-bit zero and the 144-byte mark field put "VERSION 2.0" at offset 336, where Decode
  // looks for it.
  w.I32(blockLow).I32(blockHigh).I16(0).Text(kLayoutMark, kTextField);
  w.I16(kRevision).I16(maximised ? 1 : 0);
  if (wave) {
    // The wave part always starts at offset 2528; the gap stays zero from the vector's initial
    // fill.
    le::Writer p(&out[kWaveOffset], out.size() - kWaveOffset);
    p.I16(lastPlayCommand).I32(span).I32(bottom).I32(top);
    p.I16(keepFile ? 1 : 0).I16(source ? 1 : 0).I16(destination ? 1 : 0).I16(stereo ? 1 : 0);
    p.I16(shownChannel).I16(highestClickSlot).I16(clickCompanion);
    for (std::int32_t v : clickPositions) p.I32(v);
    for (std::int16_t v : clickAmplitudes) p.I16(v);
    p.I32(frameStart).I32(frameEnd).I32(frameThird).I32(markerCount);
  } else {
    le::Writer p(&out[kBinaryOffset], out.size() - kBinaryOffset);
    p.I16(visibleBits).I16(visibleMask).I16(activeMask);
  }
  return out;
}

bool CSoundWndState::Decode(const std::vector<std::uint8_t>& record) {
  // The comparison includes the mark's terminating zero, since sizeof counts it.
  const bool current = record.size() >= kMarkerOffset + sizeof kLayoutMark &&
                       std::memcmp(&record[kMarkerOffset], kLayoutMark, sizeof kLayoutMark) == 0;
  // A current record needs 4 more bytes than an old one, for its revision and maximised fields.
  if (record.size() < (current ? kOldCommonSize + 4 : kOldCommonSize)) return false;
  le::Reader r(record.data(), record.size());
  r.I16();  // the record length: the caller sized the record by it
  const std::int16_t kindCode = r.I16();
  // An unknown kind is refused like a short record. Fields go into a fresh s that is assigned only
  // at the end, so the state is unchanged on refusal.
  if (kindCode != 87 && kindCode != 66) return false;
  CSoundWndState s;
  s.kind = kindCode == 87 ? 'W' : 'B';
  s.path = r.Text(kTextField);
  s.title = r.Text(kTextField);
  for (std::int16_t& v : s.normalRect) v = r.I16();
  s.minimised = r.I16() != 0;
  s.displayStart = r.I32();
  s.cursor = r.I32();
  s.selectionShown = r.I16() != 0;
  s.selectionLow = r.I32();
  s.selectionHigh = r.I32();
  s.resolution = r.I32();
  s.toolBarVisible = r.I16() != 0;
  s.blockLow = r.I32();
  s.blockHigh = r.I32();
  if (current) {
    // Skips the 16-bit zero and the layout mark.
    r.Skip(2 + kTextField);
    s.revision = r.I16();
    s.maximised = r.I16() != 0;
  } else {
    // Old records have no revision field and read as revision 1.
    s.revision = 1;
  }
  if (s.kind == 'W') {
    le::Reader p = ReaderAt(record, current ? kWaveOffset : kOldWaveOffset);
    const std::size_t partSize =
        record.size() - std::min(record.size(), current ? kWaveOffset : kOldWaveOffset);
    // The wave part is read in three steps, each only when the record holds it. First come 28
    // bytes of view and flags. Then come the click slots, 6 bytes each (a 32-bit position and a
    // 16-bit amplitude). Last come 16 bytes of frame range and marker count.
    if (partSize >= 28) {
      s.lastPlayCommand = p.I16();
      s.span = p.I32();
      s.bottom = p.I32();
      s.top = p.I32();
      s.keepFile = p.I16() != 0;
      s.source = p.I16() != 0;
      s.destination = p.I16() != 0;
      s.stereo = p.I16() != 0;
      s.shownChannel = p.I16();
      s.highestClickSlot = p.I16();
      s.clickCompanion = p.I16();
    }
    if (partSize >= 28 + kClickSlots * 6) {
      for (std::int32_t& v : s.clickPositions) v = p.I32();
      for (std::int16_t& v : s.clickAmplitudes) v = p.I16();
    }
    // The frame range came with revision 22, the numbered-marker count with revision 27.
    if (current && partSize >= 28 + kClickSlots * 6 + 16) {
      const std::int32_t start = p.I32();
      const std::int32_t end = p.I32();
      const std::int32_t third = p.I32();
      const std::int32_t count = p.I32();
      // Example: a revision-25 record takes the frame range but keeps markerCount at its default.
      if (s.revision > 21) {
        s.frameStart = start;
        s.frameEnd = end;
        s.frameThird = third;
      }
      if (s.revision >= 27) s.markerCount = count;
    }
  } else {
    le::Reader p = ReaderAt(record, current ? kBinaryOffset : kOldBinaryOffset);
    // The three 16-bit mask fields need 6 bytes at their offset.
    if (record.size() >= (current ? kBinaryOffset : kOldBinaryOffset) + 6) {
      s.visibleBits = p.I16();
      s.visibleMask = p.I16();
      s.activeMask = p.I16();
    }
  }
  *this = s;
  return true;
}

void CSoundWndState::ClampTo(std::int64_t length) {
  // Example: length 1000 gives last 999, and an empty file gives 0.
  const auto last = static_cast<std::int32_t>(std::clamp<std::int64_t>(length - 1, 0, 0x7FFFFFFF));
  displayStart = std::clamp(displayStart, 0, last);
  cursor = std::clamp(cursor, 0, last);
  // Example: a selection of 1200..1500 on 1000 frames is hidden, and both ends are clamped to 999.
  if (selectionLow > selectionHigh) std::swap(selectionLow, selectionHigh);
  if (selectionShown && (selectionLow > last || selectionHigh < 0)) selectionShown = false;
  selectionLow = std::clamp(selectionLow, 0, last);
  selectionHigh = std::clamp(selectionHigh, 0, last);
  // Resolution is kept between 1 and 0x8000. A shown channel outside 0..2 falls back to 0.
  resolution = std::clamp(resolution, 1, 0x8000);
  if (shownChannel < 0 || shownChannel > 2) shownChannel = 0;
  markerCount = std::max(markerCount, 0);
}
