/*
 * Emulates a SCSI CD drive. Handle logs each request and passes it to Dispatch. Dispatch applies
 * the global faults (timeout, illegal opcodes, unit attention, absent medium) in a fixed order,
 * then routes by opcode to one handler per command. MODE SELECT stores density, block length,
 * recovery flags, retry count and speed code in members. MODE SENSE reports that state, and
 * READ(10) uses it to choose the block layout. Sector bytes come from EmulatedDisc::Sector.
 * DeliverAudio and DeliverData copy them into the request buffer, and DeliverAudio may shift plain
 * 2352-byte reads by a drift derived from overlap with the previous read.
 */
#include "platform/EmulatedCdDrive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

constexpr int kRaw = 2352;

// Packs 0..99 into two decimal nibbles, e.g. 37 gives 3*16+7 = 0x37.
std::uint8_t Bcd(int v) { return static_cast<std::uint8_t>((v / 10) * 16 + v % 10); }

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t Be16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
// Reads three big-endian bytes, reusing Be16 for the low two.
std::uint32_t Be24(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 16) | Be16(p + 1); }
void PutBe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void PutBe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// Converts an LBA to disc time with the 150-frame lead-in offset, 75 frames a second and 4500 a
// minute, e.g. LBA 4350 gives x=4500, so 1:00:00.
void Msf(int lba, int& m, int& s, int& f) {
  const int x = lba + 150;
  m = x / 4500;
  s = (x % 4500) / 75;
  f = x % 75;
}

// Integer hash, so sector bytes and drift depend only on their inputs and repeat exactly. Note
// that Mix(0) is 0.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace

// Lays audio tracks back to back from LBA 0, e.g. lengths {100, 200} give starts 0 and 100 and
// lead-out 300.
EmulatedDisc EmulatedDisc::Audio(const std::vector<int>& lengths, EmulatedSectorFn sector) {
  EmulatedDisc disc;
  int lba = 0;
  for (int length : lengths) {
    EmulatedTrack track;
    track.start = lba;
    disc.tracks.push_back(track);
    lba += length;
  }
  disc.leadOut = lba;
  disc.sector = std::move(sector);
  return disc;
}

// Scans from the last track down and returns the first whose start is at or below the LBA; this
// relies on the starts being ascending. An LBA before the first track's start also gives -1.
int EmulatedDisc::TrackAt(int lba) const {
  if (lba < 0 || lba >= leadOut) return -1;
  for (int i = static_cast<int>(tracks.size()) - 1; i >= 0; --i)
    if (lba >= tracks[i].start) return i;
  return -1;
}

void EmulatedDisc::Sector(int lba, std::uint8_t* out) const {
  const int t = TrackAt(lba);
  if (t < 0) {
    std::memset(out, 0, kRaw);
    return;
  }
  // Recorded content overrides every track type, data tracks included.
  if (recorded) {
    recorded(lba, out);
    return;
  }
  if (!tracks[t].data) {
    if (sector)
      sector(lba, out);
    else
      EmulatedNoiseSector(lba, out);
    return;
  }
  // A data sector: sync, header (BCD disc time and mode), then user data made from the LBA.
  out[0] = 0;
  // Bytes 0..11 form the sync pattern: one zero byte, ten 0xFF bytes, then one zero byte.
  std::memset(out + 1, 0xFF, 10);
  out[11] = 0;
  int m, s, f;
  Msf(lba, m, s, f);
  out[12] = Bcd(m);
  out[13] = Bcd(s);
  out[14] = Bcd(f);
  out[15] = tracks[t].mode;
  // User bytes hash LBA*4099 plus the byte offset, so they differ per sector and position;
  // DeliverData slices them from offset 16 or 12.
  for (int i = 16; i < kRaw; ++i) out[i] = static_cast<std::uint8_t>(Mix(static_cast<std::uint32_t>(lba * 4099 + i)));
}

// Writes 588 stereo frames of 4 bytes each. Each frame is one hashed word, stored in host byte
// order. The added constant keeps the input for LBA 0, frame 0 away from zero, which Mix would map
// to zero.
void EmulatedNoiseSector(int lba, std::uint8_t* out) {
  for (int i = 0; i < kRaw; i += 4) {
    const std::uint32_t v = Mix(static_cast<std::uint32_t>(lba) * 588U + static_cast<std::uint32_t>(i / 4) + 0x9E3779B9U);
    std::memcpy(out + i, &v, 4);
  }
}

// The frame index lba*588+k keeps the phase continuous across sector boundaries. Each sample is
// written little-endian to both the left and right channel.
EmulatedSectorFn EmulatedToneSectors(double frequency, double amplitude) {
  return [frequency, amplitude](int lba, std::uint8_t* out) {
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 588; ++k) {
      const double frame = static_cast<double>(lba) * 588.0 + k;
      const auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * pi * frequency * frame / 44100.0)));
      const auto u = static_cast<std::uint16_t>(v);
      out[4 * k] = out[4 * k + 2] = static_cast<std::uint8_t>(u);
      out[4 * k + 1] = out[4 * k + 3] = static_cast<std::uint8_t>(u >> 8);
    }
  };
}

EmulatedCdDrive::EmulatedCdDrive(EmulatedDriveConfig config, EmulatedDisc disc)
    : config_(std::move(config)), disc_(std::move(disc)) {
  // Seeded once at construction; later changes to the seed through Faults() still enter every
  // drift step in NextDriftFrames.
  driftState_ = faults_.driftSeed;
}

// Returns copies of matching commands; entries with an empty CDB never match.
std::vector<EmulatedCdDrive::Command> EmulatedCdDrive::LogOf(std::uint8_t opcode) const {
  std::vector<Command> out;
  for (const Command& c : log_)
    if (!c.cdb.empty() && c.cdb[0] == opcode) out.push_back(c);
  return out;
}

// Disk and changer families answer only INQUIRY and TEST UNIT READY; every other opcode gets
// invalid-opcode sense in Dispatch.
bool EmulatedCdDrive::IsCdDrive() const {
  return config_.family != EmulatedFamily::kDisk && config_.family != EmulatedFamily::kChanger;
}

ScsiReply EmulatedCdDrive::Good(std::uint32_t transferred) const {
  ScsiReply reply;
  reply.status = kScsiCompleted;
  reply.transferred = transferred;
  return reply;
}

// Fixed format puts the key in byte 2 with the end-of-medium bit 0x40 and additional length 10,
// for 18 bytes. Descriptor format puts key, ASC and ASCQ in bytes 1..3, giving 8 bytes, or 12 with
// the descriptor. kTooShort returns 2 bytes with no key.
ScsiReply EmulatedSenseReply(EmulatedSenseFormat format, std::uint8_t key, std::uint8_t asc, std::uint8_t ascq,
                             bool endOfMedium) {
  ScsiReply reply;
  reply.status = kScsiError;
  reply.targetStatus = kTargetCheckCondition;
  switch (format) {
    case EmulatedSenseFormat::kFixed:
      reply.sense[0] = 0x70;
      reply.sense[2] = static_cast<std::uint8_t>(key | (endOfMedium ? 0x40 : 0));
      reply.sense[7] = 10;
      reply.sense[12] = asc;
      reply.sense[13] = ascq;
      reply.senseLength = 18;
      break;
    case EmulatedSenseFormat::kDescriptor:
      reply.sense[0] = 0x72;
      reply.sense[1] = key;
      reply.sense[2] = asc;
      reply.sense[3] = ascq;
      reply.senseLength = 8;
      if (endOfMedium) {  // stream commands descriptor: type 4, length 2, end of medium in byte 3
        reply.sense[7] = 4;
        reply.sense[8] = 0x04;
        reply.sense[9] = 2;
        reply.sense[11] = 0x40;
        reply.senseLength = 12;
      }
      break;
    case EmulatedSenseFormat::kTooShort:
      reply.sense[0] = 0x70;
      reply.senseLength = 2;
      break;
  }
  return reply;
}

ScsiReply EmulatedCdDrive::Sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) const {
  return EmulatedSenseReply(faults_.senseFormat, key, asc, ascq);
}

// Logs every request, failed ones included; the status is recorded after dispatch. Outgoing data
// is copied only when a buffer is given.
ScsiReply EmulatedCdDrive::Handle(const ScsiRequest& request) {
  Command command;
  command.cdb.assign(request.cdb, request.cdb + request.cdbLength);
  command.direction = request.direction;
  command.length = request.length;
  if (request.direction == ScsiDirection::kOut && request.buffer)
    command.dataOut.assign(static_cast<const std::uint8_t*>(request.buffer),
                           static_cast<const std::uint8_t*>(request.buffer) + request.length);
  ScsiReply reply = Dispatch(request, request.address.lun);
  command.status = reply.status;
  log_.push_back(std::move(command));
  return reply;
}

// Order matters. A timeout beats everything. INQUIRY is answered before illegal opcodes and unit
// attentions, so it never consumes a unit attention. START STOP, MODE SELECT/SENSE and SET CD
// SPEED work without a medium, so a disc can be loaded; reads need the medium.
ScsiReply EmulatedCdDrive::Dispatch(const ScsiRequest& r, std::uint8_t lun) {
  if (faults_.noAnswer) {
    ScsiReply reply;
    reply.status = kScsiError;
    reply.hostStatus = kHostTimeout;
    return reply;
  }
  if (!r.cdb || r.cdbLength == 0) return Sense(5, 0x20);
  const std::uint8_t op = r.cdb[0];
  // Without answersAllLuns, a nonzero LUN is served like LUN 0.
  const bool otherLun = lun != 0 && config_.answersAllLuns;
  if (op == 0x12) return Inquiry(r, otherLun);
  if (otherLun) return Sense(5, 0x25);  // logical unit not supported
  // Checked before unit attention, so an illegal opcode leaves the unit attention count untouched.
  if (faults_.illegalOpcodes.count(op)) return Sense(static_cast<std::uint8_t>(faults_.illegalSenseKey), 0x20);
  if (faults_.unitAttentions > 0) {
    --faults_.unitAttentions;
    return Sense(6, 0x28);
  }
  if (op == 0x00) {
    // Absent medium is reported first, so the not-ready counter is not consumed while the tray is
    // empty.
    if (faults_.mediumAbsent && IsCdDrive()) return Sense(2, 0x3A);
    if (faults_.notReady > 0) {
      --faults_.notReady;
      return Sense(2, 0x04, 0x01);
    }
    return Good(0);
  }
  if (!IsCdDrive()) return Sense(5, 0x20);
  switch (op) {
    case 0x1B: {
      // Only with LoEj set: Start 0 ejects and Start 1 loads; without LoEj nothing changes.
      const bool start = r.cdb[4] & 1, loej = r.cdb[4] & 2;
      if (loej) faults_.mediumAbsent = !start;
      return Good(0);
    }
    case 0x15:
      return ModeSelect(r);
    case 0x1A:
      return ModeSense(r);
    case 0xBB:
      if (r.cdbLength != 12) return Sense(5, 0x20);
      // Bytes 2..3 are stored as sent, with no range check.
      setCdSpeed_ = static_cast<int>(Be16(r.cdb + 2));
      return Good(0);
    default:
      break;
  }
  if (faults_.mediumAbsent) return Sense(2, 0x3A);
  switch (op) {
    case 0x43:
      return ReadToc(r);
    case 0x42:
      return ReadSubchannel(r);
    case 0x28:
      return Read10(r);
    case 0xD8:
      return ReadCdda(r);
    case 0xD4:
      return ReadD4(r);
    default:
      return Sense(5, 0x20);
  }
}

// Builds the 36-byte standard reply. Text fields are space-padded or truncated. The transfer is
// the smallest of inquiryLength, allocation byte 4, buffer length and 36, e.g. inquiryLength 24
// with allocation 96 sends 24 bytes.
ScsiReply EmulatedCdDrive::Inquiry(const ScsiRequest& r, bool otherLun) {
  std::vector<std::uint8_t> reply(36, 0);
  if (otherLun) {
    reply[0] = 0x7F;  // qualifier 3: no device at this LUN
  } else {
    reply[0] = static_cast<std::uint8_t>((config_.qualifier << 5) | (config_.type & 0x1F));
    // Sets the removable-medium bit for CD families.
    reply[1] = IsCdDrive() ? 0x80 : 0;
  }
  reply[2] = 2;
  reply[3] = 2;
  // Additional length 31 is 36 minus the first 5 bytes.
  reply[4] = 31;
  auto put = [&](std::size_t at, const std::string& text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) reply[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  };
  put(8, config_.vendor, 8);
  put(16, config_.product, 16);
  put(32, config_.revision, 4);
  const std::uint32_t alloc = r.cdb[4];
  const std::uint32_t n = std::min<std::uint32_t>({static_cast<std::uint32_t>(config_.inquiryLength), alloc, r.length, 36});
  if (r.buffer) std::memcpy(r.buffer, reply.data(), n);
  return Good(n);
}

ScsiReply EmulatedCdDrive::ReadToc(const ScsiRequest& r) {
  const std::uint32_t alloc = std::min<std::uint32_t>(Be16(r.cdb + 7), r.length);
  // Format combines bits 6..7 of byte 9 with the low nibble of byte 2. Only format 0 with LBA
  // addressing (MSF bit clear) is accepted, even when rawToc is set.
  const int format = (r.cdb[9] >> 6) | (r.cdb[2] & 0x0F);
  if (format != 0 || (r.cdb[1] & 2)) return Sense(5, 0x24);
  std::vector<std::uint8_t> reply = faults_.rawToc;
  if (reply.empty()) {
    const std::size_t n = disc_.tracks.size();
    // Allocates a 4-byte header plus 8 bytes per track and for the lead-out, e.g. 3 tracks give 36
    // bytes and data length 34.
    reply.assign(4 + 8 * (n + 1), 0);
    PutBe16(reply.data(), static_cast<std::uint32_t>(reply.size() - 2));
    reply[2] = 1;
    reply[3] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i <= n; ++i) {
      std::uint8_t* d = reply.data() + 4 + 8 * i;
      const bool leadOut = i == n;
      const std::uint8_t control =
          leadOut ? 0 : static_cast<std::uint8_t>(disc_.tracks[i].control | (disc_.tracks[i].data ? 4 : 0));
      // ADR 1 sits in the high nibble; the control nibble carries the data bit 4 for data tracks
      // and is zero for the lead-out.
      d[1] = static_cast<std::uint8_t>(0x10 | control);
      d[2] = leadOut ? 0xAA : static_cast<std::uint8_t>(i + 1);
      PutBe32(d + 4, static_cast<std::uint32_t>(leadOut ? disc_.leadOut : disc_.tracks[i].start));
    }
  }
  const std::uint32_t n = std::min<std::uint32_t>(alloc, static_cast<std::uint32_t>(reply.size()));
  if (r.buffer) std::memcpy(r.buffer, reply.data(), n);
  return Good(n);
}

// Always builds 24 bytes. Format 2 carries the MCN, and format 3 carries the ISRC of the track in
// byte 6. The valid bit 0x80 is set only when the string has its exact length; otherwise the field
// stays zero.
ScsiReply EmulatedCdDrive::ReadSubchannel(const ScsiRequest& r) {
  const std::uint32_t alloc = std::min<std::uint32_t>(Be16(r.cdb + 7), r.length);
  const int format = r.cdb[3];
  std::vector<std::uint8_t> reply(24, 0);
  reply[1] = 0x15;
  PutBe16(reply.data() + 2, 20);
  reply[4] = static_cast<std::uint8_t>(format);
  if (format == 2) {
    if (disc_.mcn.size() == 13) {
      reply[8] = 0x80;
      std::memcpy(reply.data() + 9, disc_.mcn.data(), 13);
    }
  } else if (format == 3) {
    const int track = r.cdb[6];
    if (track < 1 || track > static_cast<int>(disc_.tracks.size())) return Sense(5, 0x24);
    const EmulatedTrack& t = disc_.tracks[track - 1];
    reply[5] = static_cast<std::uint8_t>(0x10 | t.control | (t.data ? 4 : 0));
    reply[6] = static_cast<std::uint8_t>(track);
    if (t.isrc.size() == 12) {
      reply[8] = 0x80;
      std::memcpy(reply.data() + 9, t.isrc.data(), 12);
    }
  } else {
    return Sense(5, 0x24);
  }
  const std::uint32_t n = std::min<std::uint32_t>(alloc, 24);
  if (r.buffer) std::memcpy(r.buffer, reply.data(), n);
  return Good(n);
}

// Parameter length is byte 4 capped by the buffer length. Changes are staged in locals and
// committed only after every check passes, so a rejected select leaves all mode state unchanged.
ScsiReply EmulatedCdDrive::ModeSelect(const ScsiRequest& r) {
  const std::uint32_t length = std::min<std::uint32_t>(r.cdb[4], r.length);
  if (!r.buffer || length < 4) return Sense(5, 0x1A);
  const auto* p = static_cast<const std::uint8_t*>(r.buffer);
  const std::uint32_t bdl = p[3];
  if (bdl != 0 && bdl != 8) return Sense(5, 0x26);
  if (4 + bdl > length) return Sense(5, 0x1A);
  std::uint8_t density = density_;
  std::uint32_t block = blockLength_;
  if (bdl == 8) {
    density = p[4];
    // Block length sits in descriptor bytes 5..7, which are list bytes 9..11.
    block = Be24(p + 9);
    bool ok;
    // XM accepts only these density and block pairs; other families accept density 0 only.
    if (config_.family == EmulatedFamily::kXm) {
      ok = (density == 0x82 && (block == 2352 || block == 2368)) || (density == 0x83 && block == 2048) ||
           (density == 0x00 && (block == 2048 || block == 2340 || block == 2352)) || (density == 0x81 && block == 2340);
    } else {
      ok = density == 0 && (block == 2048 || block == 2340 || block == 2352 || block == 2336);
    }
    if (!ok) return Sense(5, 0x26);
  }
  std::uint32_t at = 4 + bdl;
  std::uint8_t flags = recoveryFlags_, retries = retryCount_;
  int speed = speedCode_;
  // Walks 2-byte page headers; a trailing single byte is ignored. The page-format check sits
  // inside the loop, so a header-only list passes without it. Example: page 0x01 of length 6 at
  // offset 12 gives flags at 14, retries at 15 and the next page at 20.
  while (at + 2 <= length) {
    if (!(r.cdb[1] & 0x10)) return Sense(5, 0x26);  // pages need the page-format bit
    const std::uint8_t page = p[at] & 0x3F, pageLength = p[at + 1];
    if (at + 2 + pageLength > length) return Sense(5, 0x1A);
    const bool speedPage31 = page == 0x31 && (config_.family == EmulatedFamily::kPx || config_.family == EmulatedFamily::kCdu ||
                                              config_.family == EmulatedFamily::kDrm);
    const bool speedPage20 = page == 0x20 && config_.family == EmulatedFamily::kCr;
    if (page == 0x01 && pageLength == 6) {
      flags = p[at + 2];
      retries = p[at + 3];
    } else if ((speedPage31 || speedPage20) && pageLength == 2) {
      speed = p[at + 2];
    } else {
      return Sense(5, 0x26);
    }
    at += 2 + pageLength;
  }
  density_ = density;
  blockLength_ = block;
  recoveryFlags_ = flags;
  retryCount_ = retries;
  speedCode_ = speed;
  return Good(length);
}

// rawModeSense skips the page check. The built reply has a header with data length 19 and
// descriptor length 8, an 8-byte descriptor with density and block length, and page 0x01 of length
// 6 at offset 12, for 20 bytes.
ScsiReply EmulatedCdDrive::ModeSense(const ScsiRequest& r) {
  const std::uint32_t alloc = std::min<std::uint32_t>(r.cdb[4], r.length);
  const std::uint8_t page = r.cdb[2] & 0x3F;
  std::vector<std::uint8_t> reply = faults_.rawModeSense;
  if (reply.empty()) {
    if (page != 0x01 && page != 0x3F) return Sense(5, 0x24);
    reply.assign(20, 0);
    reply[0] = 19;
    reply[3] = 8;
    reply[4] = density_;
    reply[9] = static_cast<std::uint8_t>(blockLength_ >> 16);
    reply[10] = static_cast<std::uint8_t>(blockLength_ >> 8);
    reply[11] = static_cast<std::uint8_t>(blockLength_);
    reply[12] = 0x01;
    reply[13] = 6;
    reply[14] = recoveryFlags_;
    reply[15] = retryCount_;
  }
  const std::uint32_t n = std::min<std::uint32_t>(alloc, static_cast<std::uint32_t>(reply.size()));
  if (r.buffer) std::memcpy(r.buffer, reply.data(), n);
  return Good(n);
}

// Fails only when readErrorLba lies in [lba, lba+count). A count of 0 never fails, a positive
// count is used up one per failure, and a negative count is never decremented, so it fails every
// time.
bool EmulatedCdDrive::ReadFails(int lba, std::uint32_t count) {
  if (faults_.readErrorLba < lba || faults_.readErrorLba >= lba + static_cast<int>(count)) return false;
  if (faults_.readErrors == 0) return false;
  if (faults_.readErrors > 0) --faults_.readErrors;
  return true;
}

int EmulatedCdDrive::NextDriftFrames(int lba, std::uint32_t count) {
  // A read that goes back into the sectors of the previous one (the overlap of jitter
  // correction) lands a little off; any other read is exact.
  const bool overlaps = lba >= previousStart_ && lba < previousEnd_;
  // Every 2352-byte audio read sets the window the next read is compared with, whether or not it
  // overlapped.
  previousStart_ = lba;
  previousEnd_ = lba + static_cast<int>(count);
  // driftReads_ counts only overlapping reads and indexes driftFrames cyclically, e.g. {3,-2}
  // gives 3, -2, 3 for the first three overlaps. AudioReads counts only reads that reach this
  // method.
  const int k = overlaps ? ++driftReads_ : 0;
  ++audioReads_;
  if (k == 0) return 0;
  if (!faults_.driftFrames.empty())
    return faults_.driftFrames[static_cast<std::size_t>(k - 1) % faults_.driftFrames.size()];
  if (faults_.driftMaxFrames <= 0) return 0;
  driftState_ = Mix(driftState_ + 0x9E3779B9U + faults_.driftSeed);
  const int span = 2 * faults_.driftMaxFrames + 1;
  // Gives a value in [-max, max], e.g. max 5 gives span 11 and state%11 minus 5.
  return static_cast<int>(driftState_ % static_cast<std::uint32_t>(span)) - faults_.driftMaxFrames;
}

// Q layout: control<<4 with ADR 1, track in BCD or 0xAA outside tracks, index 1, relative time, a
// zero byte, then absolute time; the CRC bytes stay zero. Subtracting 150 cancels Msf's offset, so
// 80 sectors into a track gives 00:01:05.
void EmulatedCdDrive::QSubcode(int lba, std::uint8_t q[12]) const {
  std::memset(q, 0, 12);
  const int t = disc_.TrackAt(lba);
  const EmulatedTrack* track = t >= 0 ? &disc_.tracks[t] : nullptr;
  const std::uint8_t control = track ? static_cast<std::uint8_t>(track->control | (track->data ? 4 : 0)) : 0;
  q[0] = static_cast<std::uint8_t>((control << 4) | 1);
  q[1] = t >= 0 ? Bcd(t + 1) : 0xAA;
  q[2] = 1;
  int m, s, f;
  Msf((track ? lba - track->start : lba - disc_.leadOut) - 150, m, s, f);
  q[3] = Bcd(m);
  q[4] = Bcd(s);
  q[5] = Bcd(f);
  Msf(lba, m, s, f);
  q[7] = Bcd(m);
  q[8] = Bcd(s);
  q[9] = Bcd(f);
}

// Checks run in order: buffer size, injected read failure, then any sector in a data track.
// Sectors outside every track pass and read as zeros. The size product is 64-bit, so a large
// 32-bit count cannot wrap.
ScsiReply EmulatedCdDrive::DeliverAudio(const ScsiRequest& r, int lba, std::uint32_t count, int blockSize, int subcode) {
  const std::uint64_t want = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(blockSize);
  if (!r.buffer || r.length < want) return Sense(5, 0x24);
  if (ReadFails(lba, count)) return Sense(3, 0x11);
  for (std::uint32_t i = 0; i < count; ++i)
    if (disc_.TrackAt(lba + static_cast<int>(i)) >= 0 && disc_.tracks[disc_.TrackAt(lba + static_cast<int>(i))].data)
      return Sense(5, 0x64);  // illegal mode for this track
  auto* out = static_cast<std::uint8_t*>(r.buffer);
  // Drift applies only to plain 2352-byte reads; subcode layouts are always exact.
  const int drift = blockSize == kRaw ? NextDriftFrames(lba, count) : 0;
  std::uint8_t sector[kRaw];
  if (blockSize == kRaw) {
    // One stream of audio bytes, shifted by the drift.
    const std::int64_t first = static_cast<std::int64_t>(lba) * kRaw + drift * 4;
    std::int64_t cachedLba = INT64_MIN;
    for (std::uint64_t i = 0; i < want;) {
      const std::int64_t pos = first + static_cast<std::int64_t>(i);
      // Floor division, so a drift before LBA 0 maps to sector -1 (zeros), e.g. pos -4 gives
      // sector -1 at offset 2348.
      const std::int64_t sl = pos >= 0 ? pos / kRaw : (pos - kRaw + 1) / kRaw;
      // Each pass copies up to the end of one sector; the cache regenerates a sector only when the
      // copy crosses into the next one.
      if (sl != cachedLba) {
        disc_.Sector(static_cast<int>(sl), sector);
        cachedLba = sl;
      }
      const std::int64_t offset = pos - sl * kRaw;
      const std::uint64_t n = std::min<std::uint64_t>(want - i, static_cast<std::uint64_t>(kRaw - offset));
      std::memcpy(out + i, sector + offset, n);
      i += n;
    }
  } else {
    for (std::uint32_t i = 0; i < count; ++i) {
      const int at = lba + static_cast<int>(i);
      std::uint8_t* block = out + static_cast<std::size_t>(i) * static_cast<std::size_t>(blockSize);
      std::uint8_t q[12];
      QSubcode(at, q);
      // Layout 3 is 96 subcode bytes only, with no audio, so the tail starts at the block itself.
      if (subcode != 3) disc_.Sector(at, block);
      std::uint8_t* tail = subcode == 3 ? block : block + kRaw;
      if (subcode == 1) {  // 16 bytes of Q
        std::memcpy(tail, q, 10);
        std::memset(tail + 10, 0, 6);
        if (config_.family == EmulatedFamily::kDrm) {  // binary track and index
          tail[1] = static_cast<std::uint8_t>(disc_.TrackAt(at) + 1);
          tail[2] = 1;
        }
      } else if (subcode == 4) {  // the XM order: control, ADR, track, index, times
        // XM splits control and ADR into separate bytes, then copies track, index, relative time
        // and absolute time.
        tail[0] = q[0] >> 4;
        tail[1] = q[0] & 0x0F;
        std::memcpy(tail + 2, q + 1, 5);
        std::memcpy(tail + 7, q + 7, 3);
        std::memset(tail + 10, 0, 6);
      } else {  // 96 bytes of raw P-W: the Q bit of each byte carries the Q channel
        std::memset(tail, 0, 96);
        // Bit n of the 12 Q bytes, most significant first, becomes bit 6 of subcode byte n.
        for (int bit = 0; bit < 96; ++bit)
          if (q[bit / 8] & (0x80 >> (bit % 8))) tail[bit] |= 0x40;
      }
    }
  }
  // Reported bytes are reduced by shortTransferBytes, clamped to [0, want], although the buffer is
  // fully written, e.g. want 4704 with 100 short reports 4604.
  const std::uint32_t moved = static_cast<std::uint32_t>(want) - std::min<std::uint32_t>(static_cast<std::uint32_t>(want),
                                                                                       static_cast<std::uint32_t>(std::max(faults_.shortTransferBytes, 0)));
  return Good(moved);
}

// Uses the current block length. Checks run per sector, so blocks before an out-of-range (0x21) or
// audio (0x64) sector are already written when the error returns.
ScsiReply EmulatedCdDrive::DeliverData(const ScsiRequest& r, int lba, std::uint32_t count) {
  const std::uint64_t want = static_cast<std::uint64_t>(count) * blockLength_;
  if (!r.buffer || r.length < want) return Sense(5, 0x24);
  if (ReadFails(lba, count)) return Sense(3, 0x11);
  auto* out = static_cast<std::uint8_t*>(r.buffer);
  std::uint8_t sector[kRaw];
  for (std::uint32_t i = 0; i < count; ++i) {
    const int at = lba + static_cast<int>(i);
    const int t = disc_.TrackAt(at);
    if (t < 0) return Sense(5, 0x21);
    if (!disc_.tracks[t].data) return Sense(5, 0x64);
    disc_.Sector(at, sector);
    std::uint8_t* block = out + static_cast<std::size_t>(i) * blockLength_;
    // 2048 and 2336 start after the 16-byte sync and header, 2340 starts after the sync, and any
    // other length copies the raw 2352.
    if (blockLength_ == 2048)
      std::memcpy(block, sector + 16, 2048);
    else if (blockLength_ == 2336)
      std::memcpy(block, sector + 16, 2336);
    else if (blockLength_ == 2340)
      std::memcpy(block, sector + 12, 2340);
    else
      std::memcpy(block, sector, kRaw);
  }
  const std::uint32_t moved = static_cast<std::uint32_t>(want) - std::min<std::uint32_t>(static_cast<std::uint32_t>(want),
                                                                                       static_cast<std::uint32_t>(std::max(faults_.shortTransferBytes, 0)));
  return Good(moved);
}

// The LBA is in bytes 2..5 and the count in bytes 7..8. XM in density 0x82 reads audio at the
// current block length, with XM-ordered Q when it is 2368.
ScsiReply EmulatedCdDrive::Read10(const ScsiRequest& r) {
  if (r.cdbLength != 10) return Sense(5, 0x20);
  const int lba = static_cast<int>(Be32(r.cdb + 2));
  const std::uint32_t count = Be16(r.cdb + 7);
  if (config_.family == EmulatedFamily::kXm && density_ == 0x82)
    return DeliverAudio(r, lba, count, static_cast<int>(blockLength_), blockLength_ == 2368 ? 4 : 0);
  return DeliverData(r, lba, count);
}

ScsiReply EmulatedCdDrive::ReadCdda(const ScsiRequest& r) {
  const bool has = config_.family == EmulatedFamily::kGeneric || config_.family == EmulatedFamily::kPx ||
                   config_.family == EmulatedFamily::kCdu || config_.family == EmulatedFamily::kDrm;
  if (!has || r.cdbLength != 12) return Sense(5, 0x20);
  const int lba = static_cast<int>(Be32(r.cdb + 2));
  // The 32-bit count comes from bytes 6..9, and byte 10 picks the layout: 0 plain, 1 Q, 2 raw P-W,
  // 3 subcode only.
  const std::uint32_t count = Be32(r.cdb + 6);
  static const int kSizes[4] = {2352, 2368, 2448, 96};
  const int sub = r.cdb[10];
  if (sub > 3) return Sense(5, 0x24);
  return DeliverAudio(r, lba, count, kSizes[sub], sub);
}

// DRIVE takes a 10-byte form with a 16-bit count, and CR a 12-byte form with a 32-bit count; both
// read plain 2352 with drift.
ScsiReply EmulatedCdDrive::ReadD4(const ScsiRequest& r) {
  if (config_.family == EmulatedFamily::kDrive && r.cdbLength == 10)
    return DeliverAudio(r, static_cast<int>(Be32(r.cdb + 2)), Be16(r.cdb + 7), kRaw, 0);
  if (config_.family == EmulatedFamily::kCr && r.cdbLength == 12)
    return DeliverAudio(r, static_cast<int>(Be32(r.cdb + 2)), Be32(r.cdb + 6), kRaw, 0);
  return Sense(5, 0x20);
}

}  // namespace plat
