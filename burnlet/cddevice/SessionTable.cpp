/*
 * Builds the per-track session table from a write layout and sends it with the vendor session
 * commands, and also reads the drive's lead-in and lead-out lengths and sends the catalogue-number
 * page. BuildSessionTable walks the index points, appending each address to the open block and
 * closing that block with CloseBlock when the track changes. SendSessionTable builds into a
 * kSessionTableBytes buffer and packs CDB byte 6 from SessionCodeOf, the recorder's multisession
 * flag and lastCode. ReadSessionLengths fills SESSIONSTATE from a 4-byte reply.
 */
#include "burnlet/cddevice/SessionTable.h"

#include <cstring>
#include <vector>

#include "burnlet/cddevice/SectorCoding.h"

using cdlib::PutBe16;
using cdlib::PutBe32;

namespace {

// Runs only once the block's addresses are known, because the length field counts them: 3
// addresses give 12 + 12 = 24.
void CloseBlock(std::uint8_t* block, int addresses, const TRACKLAYOUT& track) {
  PutBe16(block, static_cast<std::uint32_t>(12 + 4 * addresses));
  block[2] = ControlFlagsToQ(&track);
  if (track.control & kControlIsrcValid) {
    block[2] |= 0x80;
    // ISRC characters 1-5 lose 0x30 whole, while characters 6-12 keep only their low nibble, so
    // '7' becomes 7 either way.
    for (int i = 0; i < 5; ++i) block[3 + i] = static_cast<std::uint8_t>(track.isrc[i] - 0x30);
    for (int i = 0; i < 3; ++i)
      block[8 + i] = static_cast<std::uint8_t>(((track.isrc[5 + 2 * i] & 0x0F) << 4) | (track.isrc[6 + 2 * i] & 0x0F));
    block[11] = static_cast<std::uint8_t>((track.isrc[11] & 0x0F) << 4);
  }
}

}  // namespace

int BuildSessionTable(const WRITELAYOUT& layout, std::uint8_t* table, int capacity, int* length) {
  *length = 0;
  // length is already 0 here, so every failure leaves it 0; a layout with no points fails as well.
  if (CheckWriteLayout(layout) != 1 || layout.pointCount < 1) return kErrBadParameter;
  // Clearing first keeps the control, ISRC and padding bytes zero wherever nothing is written.
  std::memset(table, 0, static_cast<std::size_t>(capacity));
  int blockStart = 0;  // offset of the open block
  int addresses = 0;   // in the open block
  int trackIndex = 0;  // the open block's track record
  // Writes at the next 4-byte slot after the open block's 12-byte header; when the slot would pass
  // capacity it answers false and leaves addresses unchanged.
  auto append = [&](int lba) {
    const int at = blockStart + 12 + 4 * addresses;
    if (at + 4 > capacity) return false;
    PutBe32(table + at, static_cast<std::uint32_t>(lba));
    ++addresses;
    return true;
  };
  if (blockStart + 12 > capacity) return kErrBadParameter;
  int previousTrack = layout.points[0].track;
  for (int i = 1; i < layout.pointCount; ++i) {
    const INDEXPOINT& p = layout.points[i];
    const int lba = PointLba(p);
    // A point is appended before the track check, so a new track's first address ends the previous
    // block.
    if (!append(lba)) return kErrBadParameter;
    if (p.track == previousTrack) continue;
    previousTrack = p.track;
    // A new track: its first address closed the open block.
    if (trackIndex >= layout.disc.trackCount) return kErrBadParameter;
    // trackIndex counts closed blocks, not track numbers: the n-th track change closes tracks[n].
    CloseBlock(table + blockStart, addresses, layout.disc.tracks[trackIndex]);
    blockStart += 12 + 4 * addresses;
    addresses = 0;
    ++trackIndex;
    if (p.track == kLeadOutTrack) break;
    if (blockStart + 12 > capacity) return kErrBadParameter;
    // Example: a track 2 index 1 point at LBA 1000 ends block 0 (16 bytes: header plus 1000) and
    // then starts block 1 at offset 16 with 1000 again; an index 0 point is not repeated.
    if (p.index != 0 && !append(lba)) return kErrBadParameter;
  }
  *length = blockStart;
  return 1;
}

int SessionCodeOf(std::uint8_t writeType) {
  static const int kCodes[4] = {0, 2, 3, 4};
  // The bound uses kWriteCdi, so only write types up to it index kCodes.
  return writeType <= kWriteCdi ? kCodes[writeType] : -1;
}

void ReadSessionLengths(CScsiDevice& device, SESSIONSTATE& state) {
  // The LUN goes in the top three bits of byte 1 and the allocation length of 4 in byte 8; the
  // reply holds two big-endian 16-bit lengths.
  const std::uint8_t cdb[10] = {0xEE, static_cast<std::uint8_t>(device.Lun() << 5), 0, 0, 0, 0, 0, 0, 4, 0};
  std::uint8_t reply[4] = {};
  device.Checked("READ_SESSION", device.ExecReadCommand(cdb, 10, reply, 4), true);
  state.leadInLength = static_cast<std::uint16_t>(cdlib::GetBe16(reply));
  state.leadOutLength = static_cast<std::uint16_t>(cdlib::GetBe16(reply + 2));
}

int SendMcnPage(CScsiDevice& device, const DISCLAYOUT& disc) {
  // A zero 4-byte mode header, then page 0x22 with page length 8, covering bytes 6..13.
  std::uint8_t list[14] = {0, 0, 0, 0, 0x22, 8};
  // Without bit 0 of disc.flags the page is still sent, with the valid byte and the digits at
  // zero.
  if (disc.flags & 0x01) {
    list[6] = 1;
    for (int i = 0; i < 13; ++i) {
      const auto digit = static_cast<std::uint8_t>((disc.mcn[i] - 0x30) & 0x0F);
      // Even digits take the high nibble: digit 0 goes to the high nibble of byte 7, digit 1 to
      // its low nibble, and digit 12 to the high nibble of byte 13, which leaves that byte's low
      // nibble 0.
      list[7 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
    }
  }
  return device.ModeSelect(list, 14, true);
}

int SendSessionTable(CCdRecorder& recorder, const WRITELAYOUT& layout, std::uint8_t firstWriteType,
                     std::uint8_t lastCode, bool multisession) {
  // Checked before building, so an unknown write type sends nothing.
  const int code = SessionCodeOf(firstWriteType);
  if (code < 0) return kErrBadParameter;
  std::vector<std::uint8_t> table(kSessionTableBytes);
  int length = 0;
  if (BuildSessionTable(layout, table.data(), kSessionTableBytes, &length) != 1) return kErrBadParameter;
  std::uint8_t cdb[10] = {0xED, static_cast<std::uint8_t>(recorder.Lun() << 5)};
  // Example: write type 1 gives code 2; with multisession on a capable recorder that becomes 0x0A,
  // and lastCode 1 makes it 0x1A.
  cdb[6] = static_cast<std::uint8_t>(code | ((multisession && (recorder.RecorderFlags() & kRecorderMultisession)) ? 0x08 : 0) |
                                     (lastCode << 4));
  // The transfer length is the built table's length, not the buffer's size.
  cdlib::PutBe16(cdb + 7, static_cast<std::uint32_t>(length));
  recorder.Checked("WRITE SESSION",
                   recorder.ExecScsiCommand(2, kDirOut, cdb, 10, table.data(), static_cast<std::uint32_t>(length)), true);
  return 1;
}
