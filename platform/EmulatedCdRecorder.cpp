/*
 * Emulates a CD recorder over SCSI by wrapping a generic emulated drive that it owns. Handle logs
 * each request and hands it to Dispatch, which answers the recorder's own opcodes according to the
 * recorder family and passes everything else to the inner drive. A disc layout is described first,
 * from a cue sheet, TOC entries, session blocks, a format list, a Q list or opened tracks; this
 * fills burn_ and sets described_ and pointer_. Sector writes then store into burn_.sectors at
 * pointer_. Fixation, close or a completing flush set the finished and closed flags, and several
 * of these paths call Publish to make burn_ the inner drive's disc, so reads return what was
 * recorded; writeFaults_ and the inner drive's faults inject errors along the way.
 */
#include "platform/EmulatedCdRecorder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace plat {

namespace {

// Size of one raw CD sector in bytes; sector buffers, stored sectors and raw transfers all use it.
constexpr int kRaw = 2352;

// Big-endian reads: Be16 of bytes 01 02 gives 258, and Be24 and Be32 build on it the same way.
std::uint32_t Be16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t Be24(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 16) | Be16(p + 1); }
std::uint32_t Be32(const std::uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }
void PutBe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
// Writes the high half first, so a negative LBA cast to uint32 goes out as its two's-complement
// bytes: -150 becomes FF FF FF 6A.
void PutBe32(std::uint8_t* p, std::uint32_t v) {
  PutBe16(p, v >> 16);
  PutBe16(p + 2, v);
}

// The recording scrambler: 15-bit register, x^15 + x + 1, preset 1, bits out low first, over
// the sector after its 12 sync bytes.
const std::uint8_t* ScrambleBytes() {
  // Built once on first use. Bytes 0 to 11 stay zero, so the XOR leaves the sync pattern
  // unchanged, and each later byte takes eight register outputs, the first one in bit 0.
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(kRaw, 0);
    unsigned reg = 1;
    for (int i = 12; i < kRaw; ++i) {
      unsigned v = 0;
      for (int bit = 0; bit < 8; ++bit) {
        v |= (reg & 1u) << bit;
        // Feedback is the XOR of the two lowest bits, shifted into bit 14 as the register moves
        // right.
        const unsigned fb = (reg ^ (reg >> 1)) & 1u;
        reg = (reg >> 1) | (fb << 14);
      }
      b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return b;
  }();
  return bytes.data();
}
// XOR with the key is its own inverse, so the same call scrambles a sector for the disc and
// unscrambles one read back.
void Scramble(std::uint8_t* sector) {
  const std::uint8_t* key = ScrambleBytes();
  for (int i = 12; i < kRaw; ++i) sector[i] ^= key[i];
}
// Exchanges the two bytes of each 16-bit word across the whole raw sector; calling it twice
// restores the original.
void SwapPairs(std::uint8_t* sector) {
  for (int i = 0; i < kRaw; i += 2) std::swap(sector[i], sector[i + 1]);
}
// Packed BCD to binary: 0x12 gives 1*10+2 = 12. Neither nibble is checked to be below 10.
int FromBcd(std::uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

}  // namespace

// Families whose sector words are byte-swapped in Write10 and on raw audio reads, and whose
// WRITE(10) needs a 2352-byte block length.
bool EmulatedCdRecorder::Swaps() const {
  return family_ == EmulatedRecorderFamily::kSession || family_ == EmulatedRecorderFamily::kRawSession ||
         family_ == EmulatedRecorderFamily::kFormatDisc;
}
// Every family except the cue-sheet one scrambles data-track sectors as Write10 stores them.
bool EmulatedCdRecorder::Scrambled() const { return family_ != EmulatedRecorderFamily::kCueSheet; }
// Families where the host itself sends lead-in and lead-out sectors. For these, Write10 allows
// writes past the lead-out address, and Flush waits for leadOutLength_ more sectors.
bool EmulatedCdRecorder::HostLeadInOut() const {
  return family_ == EmulatedRecorderFamily::kSession || family_ == EmulatedRecorderFamily::kRawSession ||
         family_ == EmulatedRecorderFamily::kMp6200;
}

EmulatedCdRecorder::EmulatedCdRecorder(EmulatedDriveConfig config, EmulatedRecorderFamily family, EmulatedDisc disc)
    : config_(config), family_(family) {
  config.family = EmulatedFamily::kGeneric;
  inner_ = std::make_unique<EmulatedCdDrive>(std::move(config), std::move(disc));
}

// Collects copies of logged commands whose first CDB byte matches, in the order they were handled;
// entries with an empty CDB never match.
std::vector<EmulatedCdDrive::Command> EmulatedCdRecorder::LogOf(std::uint8_t opcode) const {
  std::vector<EmulatedCdDrive::Command> out;
  for (const auto& c : log_)
    if (!c.cdb.empty() && c.cdb[0] == opcode) out.push_back(c);
  return out;
}

// A completed reply reporting the given number of bytes moved; other reply fields keep their
// defaults.
ScsiReply EmulatedCdRecorder::Good(std::uint32_t transferred) {
  ScsiReply reply;
  reply.status = kScsiCompleted;
  reply.transferred = transferred;
  return reply;
}

// Sense replies take their format from the inner drive's fault settings, so recorder and inner
// drive report errors alike.
ScsiReply EmulatedCdRecorder::Sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq, bool endOfMedium) const {
  return EmulatedSenseReply(inner_->Faults().senseFormat, key, asc, ascq, endOfMedium);
}

ScsiReply EmulatedCdRecorder::Handle(const ScsiRequest& request) {
  EmulatedCdDrive::Command command;
  // Every request, refused ones included, is logged with the status that Dispatch returns.
  command.cdb.assign(request.cdb, request.cdb + request.cdbLength);
  command.direction = request.direction;
  command.length = request.length;
  const bool isWrite = request.cdbLength > 0 && request.cdb[0] == 0x2A;
  // WRITE(10) payloads are left out of the log, so it keeps parameter data such as cue sheets and
  // mode pages without whole sector buffers.
  if (request.direction == ScsiDirection::kOut && request.buffer && !isWrite)
    command.dataOut.assign(static_cast<const std::uint8_t*>(request.buffer),
                           static_cast<const std::uint8_t*>(request.buffer) + request.length);
  ScsiReply reply = Dispatch(request);
  command.status = reply.status;
  log_.push_back(std::move(command));
  return reply;
}

ScsiReply EmulatedCdRecorder::Dispatch(const ScsiRequest& r) {
  // An empty CDB is refused before any fault is applied.
  if (!r.cdb || r.cdbLength == 0) return Sense(5, 0x20);
  const std::uint8_t op = r.cdb[0];
  EmulatedFaults& faults = inner_->Faults();
  // Opcodes the recorder answers itself; all others, apart from the swapped READ CD-DA case below,
  // go to the inner drive unchanged. Opcode 0x00 is taken over only while a busy count is pending
  // on a finished burn, and 0xB3/0xC2 only for the subcode family.
  const bool mine = op == 0x15 || op == 0x1A || op == 0x28 || op == 0x2A || op == 0x35 || op >= 0xE0 || op == 0x5D ||
                    op == 0x52 || op == 0x5B || op == 0xD4 || op == 0xA1 ||
                    ((op == 0xB3 || op == 0xC2) && family_ == EmulatedRecorderFamily::kSubcode) || (op == 0x00 && writeFaults_.busyEnd > 0 && burn_.finished);
  if (op == 0xD8 && r.cdbLength == 12 && r.cdb[10] == 0 && Swaps()) {
    // Audio by READ CD-DA comes big-endian from these drives too.
    ScsiReply reply = inner_->Handle(r);
    // The inner drive answers first, then each byte pair of what it transferred is swapped; an odd
    // final byte is left as is.
    if (reply.status == kScsiCompleted && r.buffer)
      for (std::uint32_t i = 0; i + 1 < reply.transferred; i += 2)
        std::swap(static_cast<std::uint8_t*>(r.buffer)[i], static_cast<std::uint8_t*>(r.buffer)[i + 1]);
    return reply;
  }
  if (!mine) return inner_->Handle(r);
  // Injected faults are checked in this order: no answer, refused opcode, pending unit attention,
  // absent medium, then the write faults. An earlier fault hides the later ones, and each command
  // reaching the attention check uses up one.
  if (faults.noAnswer) {
    ScsiReply reply;
    reply.status = kScsiError;
    reply.hostStatus = kHostTimeout;
    return reply;
  }
  // The drive's refusal of a command, as the inner drive refuses the ones it answers.
  if (faults.illegalOpcodes.count(op)) return Sense(static_cast<std::uint8_t>(faults.illegalSenseKey), 0x20);
  if (faults.unitAttentions > 0) {
    --faults.unitAttentions;
    return Sense(6, 0x29);
  }
  if (faults.mediumAbsent) return Sense(2, 0x3A);
  // The commands that carry sector data for each family; only these see failWithoutSense and
  // shortWriteBytes.
  const bool sectorWrite = op == 0x2A || (op == 0xE1 && family_ == EmulatedRecorderFamily::kWriteStart) ||
                           (op == 0xE6 && family_ == EmulatedRecorderFamily::kWriteTrack);
  // failWithoutSense fires once and then clears itself.
  if (sectorWrite && writeFaults_.failWithoutSense) {
    writeFaults_.failWithoutSense = false;
    ScsiReply reply;  // the request timed out: no status from the drive, no sense
    reply.status = kScsiError;
    reply.hostStatus = kHostTimeout;
    return reply;
  }
  // shortWriteBytes is not reduced here, so each sector write fails this way while it is set. With
  // length 23520 and shortWriteBytes 2352 the reply reports 21168 bytes; lengths below
  // shortWriteBytes report 0.
  if (sectorWrite && writeFaults_.shortWriteBytes > 0) {
    // The transfer stopped early but the drive reported good status; it recorded nothing.
    return Good(r.length -
                std::min<std::uint32_t>(r.length, static_cast<std::uint32_t>(writeFaults_.shortWriteBytes)));
  }
  // Only the session family is not raw, and it is refused the 0xE7 command below.
  const bool raw = family_ != EmulatedRecorderFamily::kSession;
  // Per-family opcodes come first. Each case returns its own answers, breaks to the shared switch
  // for the commands it keeps, and refuses the rest.
  switch (family_) {
    case EmulatedRecorderFamily::kCueSheet:
    case EmulatedRecorderFamily::kMp6200:
      if (op == 0x5D && family_ == EmulatedRecorderFamily::kCueSheet) return DescribeByEntries(r, Be24(r.cdb + 6), false);
      if (op == 0x52) {
        if (r.length < 28 || !r.buffer) return Sense(5, 0x24);
        auto* out = static_cast<std::uint8_t*>(r.buffer);
        std::memset(out, 0, 28);
        // The 28-byte reply carries one address at offset 12: the write pointer while a disc is
        // described, the lead-out once the burn is closed, otherwise -150.
        PutBe32(out + 12, static_cast<std::uint32_t>(described_ ? pointer_ : burn_.closed ? burn_.leadOut : -150));
        return Good(28);
      }
      if (op == 0xA1) {  // BLANK: the whole disc (0) or its TOC and PMA (1); readers find it empty
        // Only blanking types 0 and 1 in the low three bits of CDB byte 1 are accepted. Either
        // type resets the burn, the write pointer, the write counter and the inner disc.
        if (r.cdbLength != 12 || (r.cdb[1] & 0x07) > 1) return Sense(5, 0x24);
        if (writeFaults_.writeProtected) return Sense(7, 0x27);
        burn_ = {};
        described_ = false;
        pointer_ = 0;
        writes_ = 0;
        inner_->Disc() = EmulatedDisc{};
        return Good(0);
      }
      if (op == 0x5B) {
        // Closing needs a finished burn unless test writing, and a test close changes nothing.
        if (!burn_.finished && !testWrite_) return Sense(5, 0x2C);
        if (!testWrite_) {
          burn_.closed = true;
          // The session stays open when both top bits of byte 3 of the stored page 05 are set.
          burn_.sessionOpen = (page05_[3] & 0xC0) == 0xC0;
        }
        return Good(0);
      }
      if (op == 0x15 || op == 0x1A || op == 0x28 || op == 0x2A || op == 0x35) break;
      if (family_ == EmulatedRecorderFamily::kMp6200 && (op == 0xEE || op == 0xED)) break;
      return Sense(5, 0x20);
    case EmulatedRecorderFamily::kDiscAtOnce:
      if (op == 0xE6) return DescribeByEntries(r, Be16(r.cdb + 7), true);
      if (op == 0xE9) {
        if (r.length < 12 || !r.buffer) return Sense(5, 0x24);
        auto* out = static_cast<std::uint8_t*>(r.buffer);
        std::memset(out, 0, 12);
        int next = 1;
        // The track to report is one past the index of the last track whose start the pointer has
        // reached, capped at the track count. With tracks at 0 and 5000 and pointer 6000, next
        // becomes 3 and is capped to 2; before the first start it stays 1.
        for (std::size_t i = 0; i < burn_.tracks.size(); ++i)
          if (pointer_ >= burn_.tracks[i].start) next = static_cast<int>(i) + 2;
        out[3] = static_cast<std::uint8_t>(std::min<int>(next, static_cast<int>(burn_.tracks.size())));
        // The address is reported 150 below the pointer, so pointer 0 gives -150.
        PutBe32(out + 4, static_cast<std::uint32_t>(pointer_ - 150));
        return Good(12);
      }
      if (op == 0xE2) return described_ ? Good(0) : Sense(5, 0x2C);
      if (op == 0xE3) {
        if (!burn_.finished && !testWrite_) return Sense(5, 0x2C);
        if (!testWrite_) {
          burn_.closed = true;
          burn_.sessionOpen = r.cdb[8] == 1;
        }
        return Good(0);
      }
      // Reads raw sectors of the current disc, with the count taken from CDB bytes 6-9. It stops
      // with an error at the first address outside any track, and sectors already copied stay in
      // the buffer.
      if (op == 0xD4) {
        if (r.cdbLength != 12) return Sense(5, 0x20);
        const int lba = static_cast<int>(Be32(r.cdb + 2));
        const std::uint32_t count = Be32(r.cdb + 6);
        if (!r.buffer || r.length < count * kRaw) return Sense(5, 0x24);
        for (std::uint32_t i = 0; i < count; ++i) {
          if (Disc().TrackAt(lba + static_cast<int>(i)) < 0) return Sense(5, 0x21);
          Disc().Sector(lba + static_cast<int>(i), static_cast<std::uint8_t*>(r.buffer) + i * kRaw);
        }
        return Good(count * kRaw);
      }
      if (op == 0x15 || op == 0x1A || op == 0x28 || op == 0x2A || op == 0x35) break;
      return Sense(5, 0x20);
    case EmulatedRecorderFamily::kWriteToc:
      // Answered only while busyEnd is positive and the burn is finished; each query uses up one
      // count.
      if (op == 0x00) {  // still recording after the flush
        --writeFaults_.busyEnd;
        return Sense(11, 0x00);
      }
      if (op == 0xEA) return DescribeByEntries(r, Be16(r.cdb + 7), true);
      if (op == 0xE6) {
        // A CDB byte 5 of zero starts recording: the pointer moves from its parked value to the
        // first pre-gap at -150.
        if (r.cdb[5] == 0) {  // WRITE TRACK: recording starts
          if (!described_) return Sense(5, 0x2C);
          pointer_ = -150;
          return Good(0);
        }
        return described_ ? Good(0) : Sense(5, 0x2C);
      }
      // Each pending busyWrites count refuses one WRITE(10) ahead of the shared write checks.
      if (op == 0x2A && writeFaults_.busyWrites > 0) {
        --writeFaults_.busyWrites;
        return Sense(9, 0x00);
      }
      if (op == 0x15 || op == 0x1A || op == 0x28 || op == 0x2A || op == 0x35 || op == 0xE2 || op == 0xE9) break;
      return Sense(5, 0x20);
    case EmulatedRecorderFamily::kWriteStart:
      if (op == 0x15 || op == 0x28 || op == 0x35) break;
      // MODE SENSE is left out of the shared list here, so WriteStartFamily can answer pages 0x22
      // and 0x23 before falling back to ModeSense.
      return WriteStartFamily(r);
    case EmulatedRecorderFamily::kWriteTrack:
      if (op == 0x15 || op == 0x1A || op == 0x28 || op == 0x35) break;
      // WRITE(10) is not shared here, so it reaches WriteTrackFamily and is refused; sectors
      // arrive through that handler's 0xE6 instead.
      return WriteTrackFamily(r);
    case EmulatedRecorderFamily::kSubcode:
      if (op == 0x15 || op == 0x1A || op == 0x28 || op == 0x35) break;
      if (op == 0x2A) {
        // The burn finishes only after a completed, non-test write that leaves the pointer at or
        // past the lead-out.
        const ScsiReply written = Write10(r);
        // The write without the 0x80 flag ends the disc: the drive writes its lead-out.
        if (written.status == kScsiCompleted && !(r.cdb[9] & 0x80) && pointer_ >= burn_.leadOut && !testWrite_)
          burn_.finished = true;
        return written;
      }
      return SubcodeFamily(r);
    default:
      // The remaining families refuse the other families' describe, close and blank opcodes, even
      // though mine lets those opcodes past the fault checks.
      if (op == 0x5D || op == 0x52 || op == 0x5B || op == 0xD4 || op == 0xEA || op == 0xA1) return Sense(5, 0x20);
      break;
  }
  switch (op) {
    case 0x15: return ModeSelect(r);
    case 0x1A: return ModeSense(r);
    case 0x28: return Read10(r);
    case 0x2A: return Write10(r);
    case 0x35: return Flush();
    case 0xEE: {  // READ_SESSION
      if (r.length < 4 || !r.buffer) return Sense(5, 0x24);
      auto* out = static_cast<std::uint8_t*>(r.buffer);
      // Two 16-bit counts give the lead-in and lead-out lengths the host is to send; the
      // format-disc family reports both as 0.
      PutBe16(out, static_cast<std::uint32_t>(family_ == EmulatedRecorderFamily::kFormatDisc ? 0 : leadInLength_));
      PutBe16(out + 2, static_cast<std::uint32_t>(family_ == EmulatedRecorderFamily::kFormatDisc ? 0 : leadOutLength_));
      return Good(4);
    }
    case 0xED: return WriteSession(r);
    case 0xEF: return family_ == EmulatedRecorderFamily::kFormatDisc ? FormatDisc(r) : Sense(5, 0x20);
    case 0xF0: return family_ == EmulatedRecorderFamily::kFormatDisc && described_ ? Good(0) : Sense(5, 0x2C);
    case 0xE6: {  // SET TRACK: the track's number and mode are taken as described
      const int track = r.cdb[5];
      // Accepted only for a track number within the described layout; nothing is stored.
      if (!described_ || track < 1 || track > static_cast<int>(burn_.tracks.size())) return Sense(5, 0x24);
      return Good(0);
    }
    case 0xE2: {  // next writable address
      if (r.length < 6 || !r.buffer) return Sense(5, 0x24);
      auto* out = static_cast<std::uint8_t*>(r.buffer);
      std::memset(out, 0, 6);
      // While a disc is described, the address is the pointer but never below -150, so session
      // lead-in positions report -150. Otherwise it is the lead-out of a closed burn, or 0.
      PutBe32(out + 1, static_cast<std::uint32_t>(described_ ? std::max(pointer_, -150) : burn_.closed ? burn_.leadOut : 0));
      return Good(6);
    }
    case 0xE9: {  // fixation
      if (!burn_.finished && !testWrite_) return Sense(5, 0x2C);
      if (!testWrite_) {
        burn_.closed = true;
        // Bit 0x08 of CDB byte 8 leaves the session open.
        burn_.sessionOpen = (r.cdb[8] & 0x08) != 0;
      }
      return Good(0);
    }
    case 0xE7:
      if (!raw) return Sense(5, 0x20);
      return Good(0);
    default:
      return Sense(5, 0x20);
  }
}

ScsiReply EmulatedCdRecorder::ModeSelect(const ScsiRequest& r) {
  // The parameter list length is the smaller of CDB byte 4 and the buffer length, and it must hold
  // the 4-byte header.
  const std::uint32_t length = std::min<std::uint32_t>(r.cdb[4], r.length);
  if (!r.buffer || length < 4) return Sense(5, 0x1A);
  const auto* p = static_cast<const std::uint8_t*>(r.buffer);
  const std::uint32_t bdl = p[3];
  // Only no block descriptor or a single 8-byte descriptor is accepted.
  if ((bdl != 0 && bdl != 8) || 4 + bdl > length) return Sense(5, 0x1A);
  std::uint8_t density = density_;
  std::uint32_t block = blockLength_;
  if (bdl == 8) {
    // Density sits in descriptor byte 0 and the block length in the descriptor's last three bytes.
    density = p[4];
    block = Be24(p + 9);
    const bool subcodeDensity =
        family_ == EmulatedRecorderFamily::kSubcode && (density == 4 || density == 1 || density == 0x82);
    if ((density != 0 && !subcodeDensity) || (block != 2048 && block != 2336 && block != 2340 && block != 2352)) return Sense(5, 0x26);
  }
  // Test flag and MCN are staged in locals and committed, with density and block length, only
  // after the whole list parses. A rejected list therefore leaves them unchanged; the write-track
  // page 0x22 is the exception, since it opens a track on the spot.
  bool test = testWrite_;
  std::string mcn = pendingMcn_;
  for (std::uint32_t at = 4 + bdl; at + 2 <= length;) {
    // Any page at all requires bit 0x10 of CDB byte 1.
    if (!(r.cdb[1] & 0x10)) return Sense(5, 0x26);
    const std::uint8_t page = p[at] & 0x3F, pageLength = p[at + 1];
    if (at + 2 + pageLength > length) return Sense(5, 0x1A);
    const std::uint8_t* b = p + at;
    // Family-specific pages are matched before the generic 0x23, 0x31 and 0x22 forms, so for
    // example the subcode family's page 0x22 never sets the MCN.
    if (page == 0x05 && (family_ == EmulatedRecorderFamily::kCueSheet || family_ == EmulatedRecorderFamily::kMp6200) &&
        pageLength <= 50) {
      // Keeps the page, header included, for ModeSense and for the session-open check at close.
      std::memcpy(page05_, b, 2u + pageLength);
      test = (b[2] & 0x10) != 0;
    } else if (page == 0x23 && pageLength == 2 && family_ == EmulatedRecorderFamily::kDiscAtOnce) {
      test = (b[3] & 0x02) != 0;
    } else if ((page == 0x20 || page == 0x24) && family_ == EmulatedRecorderFamily::kDiscAtOnce) {
    } else if (family_ == EmulatedRecorderFamily::kWriteStart && page >= 0x20 && page <= 0x23) {
      if (page == 0x20) test = (b[3] & 0x02) != 0;
    } else if (page == 0x22 && pageLength == 14 && family_ == EmulatedRecorderFamily::kWriteTrack) {
      testWrite_ = test;  // a test write set earlier in the same list applies to the track
      const ScsiReply opened = OpenTrack(b);
      if (opened.status != kScsiCompleted) return opened;
    } else if (page == 0x31 && pageLength == 4 && family_ == EmulatedRecorderFamily::kWriteTrack) {
      test = (b[2] & 0x20) != 0;
    } else if (family_ == EmulatedRecorderFamily::kSubcode && (page == 0x21 || page == 0x22 || page == 0x31)) {
      if (page == 0x21) test = (b[2] & 0x01) != 0;
    } else if (page == 0x32 && family_ == EmulatedRecorderFamily::kWriteToc) {
    } else if (page == 0x23 && pageLength == 6) {
      test = (b[3] & 1) != 0;
    } else if (page == 0x31 && pageLength == 2) {
      test = (b[3] & 1) != 0;
    } else if (page == 0x22 && pageLength == 8) {
      mcn.clear();
      // Reads 13 digits, high nibble first, so bytes 0x12 0x34 give '1','2','3','4'. With bit 0 of
      // byte 2 clear, the MCN is left empty.
      if (b[2] & 1)
        for (int i = 0; i < 13; ++i) mcn += static_cast<char>('0' + ((i % 2 == 0 ? b[3 + i / 2] >> 4 : b[3 + i / 2]) & 0x0F));
    } else if (page != 0x01) {
      return Sense(5, 0x26);
    }
    at += 2u + pageLength;
  }
  density_ = density;
  blockLength_ = block;
  testWrite_ = test;
  pendingMcn_ = mcn;
  return Good(length);
}

ScsiReply EmulatedCdRecorder::ModeSense(const ScsiRequest& r) {
  const std::uint32_t alloc = std::min<std::uint32_t>(r.cdb[4], r.length);
  const std::uint8_t page = r.cdb[2] & 0x3F;
  // These two families return the stored page 05 behind a header and an all-zero 8-byte block
  // descriptor, 64 bytes in all, cut to the allocation length.
  if (page == 0x05 && (family_ == EmulatedRecorderFamily::kCueSheet || family_ == EmulatedRecorderFamily::kMp6200)) {
    std::uint8_t reply[64] = {63, 0, 0, 8};
    std::memcpy(reply + 12, page05_, 52);
    const std::uint32_t n = std::min<std::uint32_t>(alloc, 64);
    if (r.buffer) std::memcpy(r.buffer, reply, n);
    return Good(n);
  }
  // Otherwise only page 01 or all pages are served. Both get one 20-byte reply holding the current
  // density and block length and a page 01 of six zero bytes.
  if (page != 0x01 && page != 0x3F) return Sense(5, 0x24);
  std::uint8_t reply[20] = {19, 0, 0, 8, density_};
  reply[9] = static_cast<std::uint8_t>(blockLength_ >> 16);
  reply[10] = static_cast<std::uint8_t>(blockLength_ >> 8);
  reply[11] = static_cast<std::uint8_t>(blockLength_);
  reply[12] = 0x01;
  reply[13] = 6;
  const std::uint32_t n = std::min<std::uint32_t>(alloc, 20);
  if (r.buffer) std::memcpy(r.buffer, reply, n);
  return Good(n);
}

ScsiReply EmulatedCdRecorder::Read10(const ScsiRequest& r) {
  if (r.cdbLength != 10) return Sense(5, 0x20);
  const int lba = static_cast<int>(Be32(r.cdb + 2));
  const std::uint32_t count = Be16(r.cdb + 7);
  // Computed in 64 bits, so a large count times the block length is not cut short before the
  // buffer check.
  const std::uint64_t want = static_cast<std::uint64_t>(count) * blockLength_;
  if (!r.buffer || r.length < want) return Sense(5, 0x24);
  const EmulatedDisc& disc = inner_->Disc();
  auto* out = static_cast<std::uint8_t*>(r.buffer);
  std::uint8_t sector[kRaw];
  for (std::uint32_t i = 0; i < count; ++i) {
    const int at = lba + static_cast<int>(i);
    const int t = disc.TrackAt(at);
    if (t < 0) return Sense(5, 0x21);
    disc.Sector(at, sector);
    // Raw reads return the whole sector. Other block lengths copy user data from an offset and are
    // refused on audio.
    const bool data = disc.tracks[static_cast<std::size_t>(t)].data;
    std::uint8_t* block = out + static_cast<std::size_t>(i) * blockLength_;
    if (blockLength_ == kRaw) {
      if (!data) {
        if (Swaps()) SwapPairs(sector);  // audio goes out big-endian
      } else if (family_ == EmulatedRecorderFamily::kRawSession || family_ == EmulatedRecorderFamily::kFormatDisc) {
        Scramble(sector);  // as the disc holds it
      }
      std::memcpy(block, sector, kRaw);
    } else {
      if (!data) return Sense(5, 0x64);
      // 2340 skips only the 12 sync bytes. 2048 skips 24 when header byte 15 is 2, and otherwise,
      // like 2336, skips 16.
      const int offset = blockLength_ == 2340 ? 12 : (sector[15] == 2 && blockLength_ == 2048) ? 24 : 16;
      std::memcpy(block, sector + offset, blockLength_);
    }
  }
  return Good(static_cast<std::uint32_t>(want));
}

bool EmulatedCdRecorder::DataAt(int lba) const {
  // The pre-gap belongs to the track that follows it.
  for (std::size_t i = 0; i < burn_.tracks.size(); ++i) {
    // Each track runs up to the next track's start or the lead-out, and an address takes the flag
    // of the first track whose end lies past it. So -150 takes the first track's flag, and
    // addresses at or past the lead-out are not data.
    const int end = i + 1 < burn_.tracks.size() ? burn_.tracks[i + 1].start : burn_.leadOut;
    if (lba < end) return burn_.tracks[i].data;
  }
  return false;
}

ScsiReply EmulatedCdRecorder::Write10(const ScsiRequest& r) {
  if (r.cdbLength != 10) return Sense(5, 0x20);
  // Checks run in a fixed order: protection, described layout, underrun, transient error, then
  // transfer size, end of medium and address.
  if (writeFaults_.writeProtected) return Sense(7, 0x27);
  if (!described_) return Sense(5, 0x2C);  // command sequence error
  // An underrunAfterWrites below 0 disables the underrun. Otherwise the write after that many
  // successful writes fails, and so does each later one.
  if (writeFaults_.underrunAfterWrites >= 0 && writes_ >= writeFaults_.underrunAfterWrites)
    return Sense(4, 0x21, 0x02);  // the buffer ran empty: the recording is lost
  // Each transient error refuses one write, which the host may repeat.
  if (writeFaults_.transientWriteErrors > 0) {
    --writeFaults_.transientWriteErrors;
    return Sense(3, 0x0C);
  }
  const std::uint32_t count = Be16(r.cdb + 7);
  const int lba = static_cast<int>(Be32(r.cdb + 2));
  // The session families write in the block length they selected; the others in the raw
  // sectors their disc description announced.
  if ((Swaps() && blockLength_ != kRaw) || !r.buffer || r.length != count * kRaw) return Sense(5, 0x24);
  // Checked against the pointer, not the CDB address, before any sector is taken.
  if (pointer_ + static_cast<int>(count) > writeFaults_.endOfMediumLba) {
    return Sense(0x0D, 0x00, 0, true);
  }
  // The program area is written at its addresses; lead-in and lead-out follow the drive's own
  // count (the host sends them without an address).
  const bool program = pointer_ >= -150 && pointer_ < burn_.leadOut;
  // With the pointer at 0, a write must name LBA 0; the format-disc family is not held to its
  // address.
  if (program && family_ != EmulatedRecorderFamily::kFormatDisc && lba != pointer_) return Sense(5, 0x21);
  // Families without host lead-in/out cannot run past the lead-out.
  if (!HostLeadInOut() && pointer_ + static_cast<int>(count) > burn_.leadOut) return Sense(5, 0x21);
  const auto* in = static_cast<const std::uint8_t*>(r.buffer);
  // The pointer advances for every sector, test or not, while lead-in and lead-out sectors are
  // only counted.
  for (std::uint32_t i = 0; i < count; ++i, ++pointer_) {
    if (pointer_ < -150) {
      ++burn_.leadInWritten;
      continue;
    }
    if (pointer_ >= burn_.leadOut) {
      ++burn_.leadOutWritten;
      continue;
    }
    if (testWrite_) continue;
    std::vector<std::uint8_t> sector(in + static_cast<std::size_t>(i) * kRaw, in + static_cast<std::size_t>(i + 1) * kRaw);
    if (Swaps()) SwapPairs(sector.data());  // the host sends every word byte-swapped
    if (DataAt(pointer_) && Scrambled()) Scramble(sector.data());
    // Sectors are stored by address, so a later write to the same address replaces the sector.
    burn_.sectors[pointer_] = std::move(sector);
  }
  // writes_ counts successful commands, not sectors, and drives the underrun threshold.
  ++writes_;
  return Good(r.length);
}

void EmulatedCdRecorder::StartDisc(std::vector<EmulatedTrack> tracks, int leadOut) {
  // A real run starts a fresh burn, dropping recorded sectors and flags and taking the MCN staged
  // by ModeSelect or the describe commands.
  if (!testWrite_) {
    burn_ = EmulatedBurn{};
    burn_.tracks = std::move(tracks);
    burn_.leadOut = leadOut;
    burn_.mcn = pendingMcn_;
  } else {
    // A rehearsal follows the same layout without recording.
    burn_.tracks = std::move(tracks);
    burn_.leadOut = leadOut;
    burn_.leadInWritten = burn_.leadOutWritten = 0;
  }
  described_ = true;
}

ScsiReply EmulatedCdRecorder::WriteSession(const ScsiRequest& r) {
  if (writeFaults_.writeProtected) return Sense(7, 0x27);
  // Parameter length comes from CDB bytes 7-8, and the buffer holds one variable-length block per
  // track.
  const std::uint32_t length = Be16(r.cdb + 7);
  if (!r.buffer || r.length < length || length < 16) return Sense(5, 0x24);
  const auto* p = static_cast<const std::uint8_t*>(r.buffer);
  std::vector<EmulatedTrack> tracks;
  int leadOut = 0;
  for (std::uint32_t at = 0; at < length;) {
    const std::uint32_t blockLength = Be16(p + at);
    // A block is at least 16 bytes, a multiple of 4 past its first 12, and must fit inside the
    // list.
    if (blockLength < 16 || (blockLength - 12) % 4 || at + blockLength > length) return Sense(5, 0x26);
    const std::uint8_t* b = p + at;
    EmulatedTrack t;
    // Byte 2 carries the control bits (mask 0x0B), the data flag 0x04 and the ISRC flag 0x80; the
    // start LBA is at offset 12.
    t.control = b[2] & 0x0B;
    t.data = (b[2] & 0x04) != 0;
    t.start = static_cast<int>(Be32(b + 12));
    if (b[2] & 0x80) {
      // ISRC: five characters stored as values less 0x30, then six digits from the nibbles of
      // bytes 8-10 and one from the high nibble of byte 11, twelve in all.
      for (int i = 0; i < 5; ++i) t.isrc += static_cast<char>(b[3 + i] + 0x30);
      for (int i = 0; i < 3; ++i) {
        t.isrc += static_cast<char>('0' + (b[8 + i] >> 4));
        t.isrc += static_cast<char>('0' + (b[8 + i] & 0x0F));
      }
      t.isrc += static_cast<char>('0' + (b[11] >> 4));
    }
    // Each block ends with a lead-out address, and the last block's value is the one kept.
    leadOut = static_cast<int>(Be32(b + blockLength - 4));
    tracks.push_back(t);
    at += blockLength;
  }
  StartDisc(std::move(tracks), leadOut);
  if (!testWrite_) burn_.sessionOpen = (r.cdb[6] & 0x08) != 0;
  // Writing starts leadInLength_ sectors before -150, so the first leadInLength_ sectors sent
  // count as lead-in; with 100, the pointer starts at -250.
  pointer_ = -150 - leadInLength_;
  return Good(length);
}

ScsiReply EmulatedCdRecorder::FormatDisc(const ScsiRequest& r) {
  if (writeFaults_.writeProtected) return Sense(7, 0x27);
  const std::uint32_t length = Be16(r.cdb + 7);
  // The list is a 32-byte header, one 32-byte entry per track and a closing 32-byte entry, so at
  // least 96 bytes in whole 32-byte units.
  if (!r.buffer || r.length < length || length < 96 || length % 32) return Sense(5, 0x24);
  const auto* p = static_cast<const std::uint8_t*>(r.buffer);
  if (p[1] & 0x80) {
    pendingMcn_.clear();
    for (int i = 0; i < 13; ++i) pendingMcn_ += static_cast<char>('0' + ((i % 2 == 0 ? p[4 + i / 2] >> 4 : p[4 + i / 2]) & 0x0F));
  }
  std::vector<EmulatedTrack> tracks;
  int lba = -150;
  // Stops before the last entry, which is the closing one.
  for (std::uint32_t at = 32; at + 32 < length; at += 32) {
    const std::uint8_t* e = p + at;
    EmulatedTrack t;
    // Bit 0x04 of byte 1 clear marks a data track. For audio, byte 1 bits 0x02 and 0x01 add
    // control bits 0x08 and 0x01.
    t.data = !(e[1] & 0x04);
    t.control = static_cast<std::uint8_t>((e[2] & 1) ? 0x02 : 0);
    if (!t.data) t.control |= static_cast<std::uint8_t>(((e[1] & 2) ? 0x08 : 0) | ((e[1] & 1) ? 0x01 : 0));
    // Each entry adds its pre-gap (bytes 9-10) before the track and its length (bytes 5-8) after.
    // Starting from -150, a pre-gap of 150 and a length of 1000 give start 0 and next address
    // 1000; the address after the last track becomes the lead-out.
    lba += static_cast<int>(Be16(e + 9));
    t.start = lba;
    lba += static_cast<int>(Be32(e + 5));
    if (e[2] & 0x04) {
      for (int i = 0; i < 5; ++i) t.isrc += static_cast<char>(e[13 + i] + 0x30);
      for (int i = 0; i < 3; ++i) {
        t.isrc += static_cast<char>('0' + (e[18 + i] >> 4));
        t.isrc += static_cast<char>('0' + (e[18 + i] & 0x0F));
      }
      t.isrc += static_cast<char>('0' + (e[21] >> 4));
    }
    tracks.push_back(t);
  }
  if (p[length - 32] != 0xAA) return Sense(5, 0x26);
  StartDisc(std::move(tracks), lba);
  if (!testWrite_) burn_.sessionOpen = (p[1] & 0x08) != 0;
  // Writing starts at the first pre-gap; this family expects no lead-in sectors.
  pointer_ = -150;
  return Good(length);
}

ScsiReply EmulatedCdRecorder::DescribeByEntries(const ScsiRequest& r, std::uint32_t length, bool bcd, bool packedCodes) {
  if (writeFaults_.writeProtected) return Sense(7, 0x27);
  // Entries are 8 bytes each, and at least three are needed.
  if (!r.buffer || r.length < length || length % 8 || length < 24) return Sense(5, 0x24);
  const auto* p = static_cast<const std::uint8_t*>(r.buffer);
  // The caller picks BCD or binary numbers: 0x12 is 12 with bcd and 18 without.
  auto value = [bcd](std::uint8_t v) { return bcd ? FromBcd(v) : static_cast<int>(v); };
  std::vector<EmulatedTrack> tracks;
  std::map<int, std::string> isrcs;
  std::string mcn;
  int leadOut = -1;
  for (std::uint32_t at = 0; at < length; at += 8) {
    const std::uint8_t* e = p + at;
    const int adr = e[0] & 0x0F;
    // Packed codes take priority over the ADR checks below, since an entry of 0x02 also has ADR 2.
    if (packedCodes && e[0] == 0x02) {  // 13 digits, two to a byte
      for (int i = 0; i < 13; ++i) mcn += static_cast<char>('0' + ((i % 2 == 0 ? e[1 + i / 2] >> 4 : e[1 + i / 2]) & 0x0F));
      continue;
    }
    if (packedCodes && e[0] == 0x03) {  // characters 1-5, then 6-11 as nibbles and 12 high
      // Two entries per track: the first gives the five characters and the second the seven
      // digits, making twelve.
      std::string& isrc = isrcs[value(e[1])];
      if (isrc.empty()) {
        isrc.append(reinterpret_cast<const char*>(e + 3), 5);
      } else {
        for (int i = 0; i < 3; ++i) {
          isrc += static_cast<char>('0' + (e[4 + i] >> 4));
          isrc += static_cast<char>('0' + (e[4 + i] & 0x0F));
        }
        isrc += static_cast<char>('0' + (e[7] >> 4));
      }
      continue;
    }
    if (adr == 2) {
      // Plain MCN entries carry 7 characters, then 6, for 13 in all.
      mcn.append(reinterpret_cast<const char*>(e + 1), mcn.empty() ? 7 : 6);
      continue;
    }
    if (adr == 3) {
      // Plain ISRC entries add 6 characters each, so two make the 12 that are kept.
      isrcs[value(e[1])].append(reinterpret_cast<const char*>(e + 2), 6);
      continue;
    }
    if (adr != 1 || e[1] == 0) continue;  // the lead-in entry
    // MSF to LBA: 00:02:00 gives 2*75-150 = 0, and 01:00:00 gives 4500-150 = 4350.
    const int lba = value(e[5]) * 4500 + value(e[6]) * 75 + value(e[7]) - 150;
    // The lead-out entry ends the scan, and entries after it are ignored.
    if (e[1] == 0xAA) {
      leadOut = lba;
      break;
    }
    const int track = value(e[1]);
    // Only index 1 of the next track in sequence is taken. Index 0 entries, repeats and
    // out-of-order tracks are skipped silently.
    if (value(e[2]) != 1 || track != static_cast<int>(tracks.size()) + 1) continue;
    EmulatedTrack t;
    t.start = lba;
    t.data = (e[0] & 0x40) != 0;
    t.control = static_cast<std::uint8_t>((e[0] >> 4) & 0x0B);
    tracks.push_back(t);
  }
  // A list without tracks, or whose lead-out is not after the last start, is refused before any
  // state changes.
  if (tracks.empty() || leadOut <= tracks.back().start) return Sense(5, 0x26);
  for (std::size_t i = 0; i < tracks.size(); ++i)
    if (auto it = isrcs.find(static_cast<int>(i) + 1); it != isrcs.end() && it->second.size() == 12) tracks[i].isrc = it->second;
  if (mcn.size() == 13) pendingMcn_ = mcn;
  StartDisc(std::move(tracks), leadOut);
  // The cue-sheet family takes its session-open flag from page 05, as its close command does.
  if (!testWrite_ && family_ == EmulatedRecorderFamily::kCueSheet) burn_.sessionOpen = (page05_[3] & 0xC0) == 0xC0;
  // The cue-sheet and disc-at-once drives record from the first pre-gap on; the write-TOC
  // drive waits for WRITE TRACK.
  pointer_ = family_ == EmulatedRecorderFamily::kWriteToc ? INT_MIN / 2 : -150;
  return Good(length);
}

ScsiReply EmulatedCdRecorder::StoreSequential(const std::uint8_t* in, std::uint32_t count) {
  // Stores sectors at the drive's own pointer with no address check, scrambling data-track sectors
  // without byte swapping. The whole command is refused if it would pass the lead-out.
  if (pointer_ + static_cast<int>(count) > burn_.leadOut) return Sense(5, 0x21);
  for (std::uint32_t i = 0; i < count; ++i, ++pointer_) {
    // A test write only advances the pointer.
    if (testWrite_) continue;
    std::vector<std::uint8_t> sector(in + static_cast<std::size_t>(i) * kRaw, in + static_cast<std::size_t>(i + 1) * kRaw);
    if (DataAt(pointer_)) Scramble(sector.data());
    burn_.sectors[pointer_] = std::move(sector);
  }
  ++writes_;
  return Good(count * kRaw);
}

ScsiReply EmulatedCdRecorder::WriteStartFamily(const ScsiRequest& r) {
  const std::uint8_t op = r.cdb[0];
  // One product string of this family adds disc-at-once closing and its own positioned read
  // commands.
  const bool w900 = config_.product == "CDW-900E";
  // Builds a mode-sense reply of total bytes: a header, an empty 8-byte block descriptor, and the
  // page at 12 with length total-14. For page 0x22, total 44 gives out[0] 43 and page length 30;
  // page 0x23 of a described disc reports 1 at byte 19 and the pointer at byte 24.
  auto pageReply = [&](std::uint8_t page, std::uint32_t total) {
    if (!r.buffer || r.length < total) return Sense(5, 0x24);
    auto* out = static_cast<std::uint8_t*>(r.buffer);
    std::memset(out, 0, total);
    out[0] = static_cast<std::uint8_t>(total - 1);
    out[3] = 8;
    out[12] = page;
    out[13] = static_cast<std::uint8_t>(total - 14);
    if (page == 0x23 && described_) {
      out[12 + 7] = 1;
      PutBe32(out + 12 + 12, static_cast<std::uint32_t>(pointer_));
    }
    return Good(total);
  };
  switch (op) {
    case 0x1A: {
      const std::uint8_t page = r.cdb[2] & 0x3F;
      if (page == 0x22) return pageReply(0x22, 44);
      if (page == 0x23) return pageReply(0x23, 48);
      return ModeSense(r);
    }
    case 0xE0: {
      // Entries use BCD numbers and packed MCN and ISRC codes, with the list length taken from CDB
      // bytes 2-3.
      const ScsiReply reply = DescribeByEntries(r, Be16(r.cdb + 2), true, true);
      if (reply.status == kScsiCompleted) pointer_ = -150;
      return reply;
    }
    case 0xE1: {
      if (writeFaults_.writeProtected) return Sense(7, 0x27);
      if (!described_) return Sense(5, 0x2C);
      if (writeFaults_.underrunAfterWrites >= 0 && writes_ >= writeFaults_.underrunAfterWrites) return Sense(4, 0x21, 0x02);
      if (writeFaults_.transientWriteErrors > 0) {
        --writeFaults_.transientWriteErrors;
        return Sense(3, 0x0C);
      }
      // The byte count from CDB bytes 1-3 must equal the transfer length and hold whole raw
      // sectors.
      const std::uint32_t bytes = Be24(r.cdb + 1);
      if (!r.buffer || bytes != r.length || bytes % kRaw) return Sense(5, 0x24);
      if (pointer_ + static_cast<int>(bytes / kRaw) > writeFaults_.endOfMediumLba) return Sense(0x0D, 0x00, 0, true);
      const ScsiReply stored = StoreSequential(static_cast<const std::uint8_t*>(r.buffer), bytes / kRaw);
      if (w900 && stored.status == kScsiCompleted && pointer_ >= burn_.leadOut) {
        // Disc at once only: the drive closes the disc after the last sector the table named.
        described_ = false;
        if (!testWrite_) {
          burn_.finished = burn_.closed = true;
          Publish();
        }
      }
      // These drives report every so often that they have taken the data with a unit attention.
      if (stored.status == kScsiCompleted && writes_ % 4 == 0) return Sense(6, 0x80);
      return stored;
    }
    case 0xF5: case 0xE2: case 0xF0:
      // 0xE2 is always accepted; 0xF5 and 0xF0 need a described disc.
      return described_ || op == 0xE2 ? Good(0) : Sense(5, 0x2C);
    case 0xF1: {  // fixation; the drive answers with its "disc fixed" attention
      // Fixation needs the pointer at or past the lead-out. described_ clears either way, but the
      // burn is published only outside test mode.
      if (!described_ || pointer_ < burn_.leadOut) return Sense(5, 0x2C);
      described_ = false;
      if (!testWrite_) {
        burn_.finished = burn_.closed = true;
        burn_.sessionOpen = r.cdb[8] == 1;
        Publish();
      }
      return Sense(6, 0xD4);
    }
    case 0xE3:  // CDW-900E: position for reading
      if (!w900) return Sense(5, 0x20);
      // Only address types 1 and 2 move the position, and their MSF bytes are binary, so 0,2,0
      // gives 0. Other types leave readPos_ unchanged yet succeed.
      if (r.cdb[3] == 1 || r.cdb[3] == 2) readPos_ = r.cdb[4] * 4500 + r.cdb[5] * 75 + r.cdb[6] - 150;
      return Good(0);
    case 0xE4: {  // CDW-900E: the next sectors from the position
      if (!w900) return Sense(5, 0x20);
      const std::uint32_t bytes = Be24(r.cdb + 1);
      if (!r.buffer || r.length < bytes || bytes % kRaw) return Sense(5, 0x24);
      // Each sector comes from the current disc at readPos_, which advances and stays where the
      // read stopped; data sectors are scrambled as the disc holds them.
      for (std::uint32_t i = 0; i < bytes / kRaw; ++i, ++readPos_) {
        if (Disc().TrackAt(readPos_) < 0) return Sense(5, 0x21);
        auto* block = static_cast<std::uint8_t*>(r.buffer) + i * kRaw;
        Disc().Sector(readPos_, block);
        if (Disc().tracks[static_cast<std::size_t>(Disc().TrackAt(readPos_))].data) Scramble(block);
      }
      return Good(bytes);
    }
    case 0xE6:
      return w900 ? Good(0) : Sense(5, 0x20);
    default:
      return Sense(5, 0x20);
  }
}

ScsiReply EmulatedCdRecorder::OpenTrack(const std::uint8_t* page) {
  // Opens a track from a mode page. Byte 2 picks audio (0x70) or a data mode, byte 4 gives the
  // control bits, and byte 12 the pre-gap in seconds. At most 99 tracks can be open, and the first
  // resets the pointer to -150; a pre-gap of 2 puts the start 150 sectors past the pointer.
  if (writeFaults_.writeProtected) return Sense(7, 0x27);
  if (writing_.size() >= 99) return Sense(5, 0x26);
  if (writing_.empty()) pointer_ = -150;  // the first track of a disc
  EmulatedTrack t;
  t.data = page[2] != 0x70;
  t.mode = page[2] == 0x10 ? 1 : 2;
  t.control = static_cast<std::uint8_t>(((page[4] & 0x02) ? 0x01 : 0) | ((page[4] & 0x04) ? 0x02 : 0));
  t.start = pointer_ + page[12] * 75;
  writing_.push_back(t);
  described_ = true;
  return Good(0);
}

ScsiReply EmulatedCdRecorder::WriteTrackFamily(const ScsiRequest& r) {
  switch (r.cdb[0]) {
    case 0xE6: {  // WRITE TRACK at the drive's position in the open track
      if (writeFaults_.writeProtected) return Sense(7, 0x27);
      if (writing_.empty()) return Sense(5, 0x2C);
      // An underrun drops every open track and the layout, so the host must reopen from the first
      // track.
      if (writeFaults_.underrunAfterWrites >= 0 && writes_ >= writeFaults_.underrunAfterWrites) {
        writing_.clear();  // the recording is lost
        described_ = false;
        return Sense(4, 0x21, 0x02);
      }
      if (writeFaults_.transientWriteErrors > 0) {
        --writeFaults_.transientWriteErrors;
        return Sense(3, 0x0C);
      }
      // The sector count comes from CDB bytes 6-8, and the transfer must be exactly that many raw
      // sectors.
      const std::uint32_t count = Be24(r.cdb + 6);
      if (!r.buffer || r.length != count * kRaw) return Sense(5, 0x24);
      if (pointer_ + static_cast<int>(count) > writeFaults_.endOfMediumLba) {
        ScsiReply reply = Sense(0x0D, 0x00);
        // End of medium is marked by setting bit 0x40 of sense byte 2 on the reply.
        reply.sense[2] |= 0x40;
        return reply;
      }
      const auto* in = static_cast<const std::uint8_t*>(r.buffer);
      // The first write of the first track, before the pointer has moved, starts a fresh burn;
      // test writes keep the old one.
      if (!testWrite_ && writing_.size() == 1 && pointer_ == -150) burn_ = EmulatedBurn{};  // a new disc
      // All sectors of one command take the data flag of the most recently opened track.
      const bool data = writing_.back().data;
      for (std::uint32_t i = 0; i < count; ++i, ++pointer_) {
        if (testWrite_) continue;
        std::vector<std::uint8_t> sector(in + static_cast<std::size_t>(i) * kRaw, in + static_cast<std::size_t>(i + 1) * kRaw);
        if (data) Scramble(sector.data());
        burn_.sectors[pointer_] = std::move(sector);
      }
      ++writes_;
      return Good(r.length);
    }
    case 0xE9: {  // fixation: the last track ends where writing stopped
      // Fixation needs at least one sector past the last track's start. The open tracks then
      // become the burn's layout and the pointer its lead-out, with no MCN.
      if (writing_.empty() || pointer_ <= writing_.back().start) return Sense(5, 0x2C);
      if (!testWrite_) {
        burn_.tracks = writing_;
        burn_.leadOut = pointer_;
        burn_.mcn.clear();
        burn_.finished = burn_.closed = true;
        burn_.sessionOpen = (r.cdb[2] & 0x01) != 0;
        Publish();
      }
      writing_.clear();
      described_ = false;
      return Good(0);
    }
    default:
      return Sense(5, 0x20);
  }
}

ScsiReply EmulatedCdRecorder::SubcodeFamily(const ScsiRequest& r) {
  auto bcd = [](std::uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); };
  switch (r.cdb[0]) {
    case 0xB3:  // a region, given its Q setting next
      // Start and count come from CDB bytes 2-5 and 6-9. Regions keep their order, which the
      // coverage check below depends on.
      regions_.push_back({static_cast<int>(Be32(r.cdb + 2)), static_cast<int>(Be32(r.cdb + 6))});
      return Good(0);
    case 0xC2: {
      const std::uint32_t length = Be16(r.cdb + 7);
      if (!r.buffer || r.length < length) return Sense(5, 0x24);
      if (writeFaults_.writeProtected) return Sense(7, 0x27);
      const auto* p = static_cast<const std::uint8_t*>(r.buffer);
      // A 4-byte list sets the Q values of the most recent region.
      if (length == 4) {
        if (regions_.empty()) return Sense(5, 0x2C);
        EmulatedRegion& region = regions_.back();
        region.pause = (p[0] & 1) != 0;
        region.controlAdr = p[1];
        region.track = p[2];
        region.index = p[3];
        return Good(4);
      }
      // Otherwise the list is a 3-byte header followed by 5-byte entries, at least three of them.
      if (length < 3 + 5 * 3 || (length - 3) % 5) return Sense(5, 0x26);
      // The lead-in's Q list: the tracks and the lead-out the drive writes into the TOC.
      std::vector<EmulatedTrack> tracks;
      int leadOut = -1;
      for (std::uint32_t at = 3; at < length; at += 5) {
        const std::uint8_t* e = p + at;
        // Entry bytes are control/ADR, point, then BCD MSF. Point 0xA2 gives the lead-out, and
        // other points from 0xA0 up are skipped.
        const int lba = bcd(e[2]) * 4500 + bcd(e[3]) * 75 + bcd(e[4]) - 150;
        if (e[1] == 0xA2) leadOut = lba;
        if (e[1] >= 0xA0) continue;
        // Track points must run 1, 2, 3 in order, and a gap refuses the list.
        if (bcd(e[1]) != static_cast<int>(tracks.size()) + 1) return Sense(5, 0x26);
        EmulatedTrack t;
        t.start = lba;
        t.data = (e[0] & 0x40) != 0;
        t.control = static_cast<std::uint8_t>((e[0] >> 4) & 0x0B);
        tracks.push_back(t);
      }
      if (tracks.empty() || leadOut <= tracks.back().start) return Sense(5, 0x26);
      // Every sector from the first pre-gap to the lead-out must lie in a marked region.
      int covered = -150;
      for (const EmulatedRegion& region : regions_)
        if (region.start == covered) covered += region.count;
      if (covered != leadOut) return Sense(5, 0x26);
      // The pause flag marks the pre-gaps and the last two seconds before the lead-out.
      for (const EmulatedRegion& region : regions_)
        if (region.pause != (region.index == 0 || region.start + region.count == leadOut)) return Sense(5, 0x26);
      StartDisc(std::move(tracks), leadOut);
      pointer_ = -150;
      return Good(length);
    }
    case 0xE4:  // CLEAR SUBCODE
      regions_.clear();
      return Good(0);
    case 0xEC: case 0xE1:
      return Good(0);
    case 0xE3: {  // close the disc
      if (!burn_.finished && !testWrite_) return Sense(5, 0x2C);
      described_ = false;
      if (!testWrite_) {
        burn_.closed = true;
        // A CDB byte 5 of zero leaves the session open.
        burn_.sessionOpen = r.cdb[5] == 0;
        Publish();
      }
      return Good(0);
    }
    case 0xE6: {  // CD-R50S: the next writable address, less 150
      if (config_.product != "CD-R50S-000" || !r.buffer || r.length < 4) return Sense(5, 0x20);
      const int next = described_ ? pointer_ + 150 : 0;  // track at once on a blank disc: index 1 at 0
      // Reported 150 below next: that is the pointer itself while described, and -150 on a blank
      // disc.
      PutBe32(static_cast<std::uint8_t*>(r.buffer), static_cast<std::uint32_t>(next - 150));
      return Good(4);
    }
    default:
      return Sense(5, 0x20);
  }
}

ScsiReply EmulatedCdRecorder::Flush() {
  if (!described_ || family_ == EmulatedRecorderFamily::kWriteTrack) return Good(0);  // fixation ends those discs
  // The disc is complete once the pointer reaches the lead-out, plus leadOutLength_ sectors for
  // host lead-in/out families. For example, a lead-out of 20000 with length 100 needs pointer
  // 20100.
  const bool complete = pointer_ >= burn_.leadOut + (HostLeadInOut() ? leadOutLength_ : 0);
  if (!complete) return Good(0);  // a flush within the disc only empties the buffer
  described_ = false;
  // A complete test run ends the layout without recording anything.
  if (testWrite_) return Good(0);
  burn_.finished = true;
  Publish();
  return Good(0);
}

void EmulatedCdRecorder::Publish() {
  EmulatedDisc disc;
  disc.tracks = burn_.tracks;
  disc.leadOut = burn_.leadOut;
  disc.mcn = burn_.mcn;
  const EmulatedBurn* burn = &burn_;
  // Reads through a pointer to burn_, so later writes or resets of burn_ show through, and the
  // disc stays valid only while this recorder lives. Addresses never written read as zeros.
  disc.recorded = [burn](int lba, std::uint8_t* out) {
    auto it = burn->sectors.find(lba);
    if (it == burn->sectors.end())
      std::memset(out, 0, kRaw);
    else
      std::memcpy(out, it->second.data(), kRaw);
  };
  inner_->Disc() = std::move(disc);
}

std::unique_ptr<EmulatedCdRecorder> MakeEmulatedRecorder(const std::string& product, EmulatedRecorderFamily family,
                                                         EmulatedDisc disc) {
  // Builds a recorder with vendor EMULATED, the given product and a fixed device type; the disc
  // becomes the inner drive's starting disc.
  EmulatedDriveConfig config;
  config.type = 5;
  config.vendor = "EMULATED";
  config.product = product;
  return std::make_unique<EmulatedCdRecorder>(config, family, std::move(disc));
}

}  // namespace plat
