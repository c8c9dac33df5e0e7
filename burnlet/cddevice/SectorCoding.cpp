#include "burnlet/cddevice/SectorCoding.h"

#include <cstring>
#include <utility>

#include "burnlet/cddevice/CdDrive.h"

namespace {

constexpr std::uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The parity code works on the 2,236 bytes from the header on (P) and the 2,236 + 172 bytes
// that include P (Q). A P "column" is a pair of byte columns (the two bytes of a 16-bit word),
// a Q "diagonal" likewise.
constexpr int kEccOrigin = 12;
constexpr int kPOffset = 2076;
constexpr int kQOffset = 2248;

struct Tables {
  std::uint32_t edc[256];
  std::uint8_t mulAlpha[256];     // x -> alpha * x
  std::uint8_t divAlphaPlus1[256];  // x -> x / (alpha + 1)
  std::uint8_t scrambler[kRawSectorBytes];
};

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0u);
      t.edc[i] = crc;
      // GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1 (0x11D): alpha * i, and since
      // (alpha + 1) * i = alpha * i ^ i, the inverse map of that product.
      const std::uint32_t times = (i << 1) ^ ((i & 0x80) ? 0x11Du : 0u);
      t.mulAlpha[i] = static_cast<std::uint8_t>(times);
      t.divAlphaPlus1[i ^ times] = static_cast<std::uint8_t>(i);
    }
    // The scrambler: shift register x^15 + x + 1 preset to 1, its output taken least
    // significant bit first into each byte.
    std::uint32_t reg = 1;
    for (int i = 12; i < kRawSectorBytes; ++i) {
      std::uint8_t byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        byte = static_cast<std::uint8_t>(byte | ((reg & 1) << bit));
        const std::uint32_t feedback = (reg ^ (reg >> 1)) & 1;
        reg = (reg >> 1) | (feedback << 14);
      }
      t.scrambler[i] = byte;
    }
    return t;
  }();
  return tables;
}

// One parity block: majorCount codewords of minorCount data bytes each; codeword m starts at
// (m / 2) * majorStep + (m % 2) and steps by minorStep through size bytes (wrapping). Its two
// parity bytes go to dest[m] and dest[m + majorCount]. With a mask only the marked codewords
// are computed; the others get zero parity.
void ComputeParity(const std::uint8_t* src, int majorCount, int minorCount, int majorStep, int minorStep,
                   std::uint8_t* dest, const bool* mask) {
  const Tables& t = GetTables();
  const int size = majorCount * minorCount;
  for (int major = 0; major < majorCount; ++major) {
    if (mask && !mask[major]) {
      dest[major] = 0;
      dest[major + majorCount] = 0;
      continue;
    }
    int index = (major >> 1) * majorStep + (major & 1);
    std::uint8_t a = 0, b = 0;
    for (int minor = 0; minor < minorCount; ++minor) {
      const std::uint8_t value = src[index];
      index += minorStep;
      if (index >= size) index -= size;
      a = t.mulAlpha[a ^ value];
      b ^= value;
    }
    a = t.divAlphaPlus1[t.mulAlpha[a] ^ b];
    dest[major] = a;
    dest[major + majorCount] = static_cast<std::uint8_t>(a ^ b);
  }
}

// The codewords of a mode-1 sector with zero user data that can carry anything but zero
// parity: those through the header, the EDC and (for Q) the P parity.
struct ZeroMasks {
  bool p[86] = {};
  bool q[52] = {};
};
const ZeroMasks& GetZeroMasks() {
  static const ZeroMasks masks = [] {
    ZeroMasks m;
    for (int column : {0, 1, 37, 38}) m.p[2 * column] = m.p[2 * column + 1] = true;
    for (int diagonal : {0, 11, 12, 13, 14, 23, 24, 25}) m.q[2 * diagonal] = m.q[2 * diagonal + 1] = true;
    return m;
  }();
  return masks;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

const std::uint32_t* EdcTable() { return GetTables().edc; }
const std::uint8_t* ScramblerTable() { return GetTables().scrambler; }

bool HasSyncPattern(const void* data) { return std::memcmp(data, kSync, sizeof kSync) == 0; }

std::uint32_t UpdateCrc32(const std::uint32_t* table, const void* data, std::uint16_t length, std::uint32_t crc) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::uint16_t words = length / 4; words > 0; --words, p += 4) {
    // One little-endian word: its bytes enter the register in memory order.
    const std::uint32_t w = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[3]) << 24;
    crc = table[(crc ^ w) & 0xFF] ^ (crc >> 8);
    crc = table[(crc ^ (w >> 8)) & 0xFF] ^ (crc >> 8);
    crc = table[(crc ^ (w >> 16)) & 0xFF] ^ (crc >> 8);
    crc = table[(crc ^ (w >> 24)) & 0xFF] ^ (crc >> 8);
  }
  for (std::uint16_t i = 0; i < length % 4; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t ComputeSectorEdc(const std::uint8_t* sector) {
  if (sector[15] == 1) return UpdateCrc32(EdcTable(), sector, 2064, 0);
  if (sector[18] & kSubModeForm2) return UpdateCrc32(EdcTable(), sector + 16, 2332, 0);
  return UpdateCrc32(EdcTable(), sector + 16, 2056, 0);
}

void ComputeSectorEcc(std::uint8_t* sector, bool dataIsZero) {
  std::uint8_t header[4];
  const bool mode2 = sector[15] == 2;
  if (mode2) {
    std::memcpy(header, sector + 12, 4);
    std::memset(sector + 12, 0, 4);
  }
  const ZeroMasks* masks = dataIsZero ? &GetZeroMasks() : nullptr;
  ComputeParity(sector + kEccOrigin, 86, 24, 2, 86, sector + kPOffset, masks ? masks->p : nullptr);
  ComputeParity(sector + kEccOrigin, 52, 43, 86, 88, sector + kQOffset, masks ? masks->q : nullptr);
  if (mode2) std::memcpy(sector + 12, header, 4);
}

void TransformSector(std::uint8_t* sector, bool swapBytes, bool swapWords, bool scramble) {
  if (!scramble && !swapBytes && !swapWords) return;
  const std::uint8_t* table = ScramblerTable();
  for (int at = 0; at < kRawSectorBytes; at += 4) {
    std::uint8_t* w = sector + at;
    if (scramble) {
      std::uint32_t word, key;
      std::memcpy(&word, w, 4);
      std::memcpy(&key, table + at, 4);
      word ^= key;
      std::memcpy(w, &word, 4);
      if (swapBytes) {
        std::swap(w[0], w[1]);
        std::swap(w[2], w[3]);
      }
    } else if (swapBytes && swapWords) {
      std::swap(w[0], w[3]);
      std::swap(w[1], w[2]);
    } else if (swapBytes) {
      std::swap(w[0], w[1]);
      std::swap(w[2], w[3]);
    } else {
      std::swap(w[0], w[2]);
      std::swap(w[1], w[3]);
    }
  }
}

void BuildRawSector(std::uint8_t* sector, std::uint8_t kind, int lba, const std::uint8_t* subHeader,
                    const std::uint8_t* data, bool form2Edc, bool leadIn, bool scramble) {
  if (kind == kSectorCopy) {
    if (data)
      std::memcpy(sector, data, kRawSectorBytes);
    else
      std::memset(sector, 0, kRawSectorBytes);
    return;
  }
  std::memcpy(sector, kSync, sizeof kSync);
  std::uint8_t msf[3];
  LbaToMsf(lba, msf);
  sector[12] = ToBcd(msf[0]);
  if (leadIn) sector[12] = static_cast<std::uint8_t>(sector[12] + 0xA0);
  sector[13] = ToBcd(msf[1]);
  sector[14] = ToBcd(msf[2]);
  sector[15] = kind == kSectorMode0 ? 0 : kind == kSectorMode1 ? 1 : 2;
  switch (kind) {
    case kSectorMode0:
      std::memset(sector + 16, 0, kRawSectorBytes - 16);
      break;
    case kSectorMode1:
      if (data)
        std::memcpy(sector + 16, data, 2048);
      else
        std::memset(sector + 16, 0, 2048);
      std::memset(sector + 2068, 0, 8);
      PutLe32(sector + 2064, ComputeSectorEdc(sector));
      ComputeSectorEcc(sector, data == nullptr);
      break;
    case kSectorMode2:
      if (data)
        std::memcpy(sector + 16, data, 2336);
      else
        std::memset(sector + 16, 0, 2336);
      break;
    case kSectorMode2Form1:
      if (!data) {
        std::memset(sector + 16, 0, kRawSectorBytes - 16);
        break;
      }
      std::memcpy(sector + 16, subHeader, 4);
      std::memcpy(sector + 20, subHeader, 4);
      std::memcpy(sector + 24, data, 2048);
      PutLe32(sector + 2072, ComputeSectorEdc(sector));
      ComputeSectorEcc(sector, false);
      break;
    case kSectorMode2Form2:
      if (!data) {
        std::memset(sector + 16, 0, kRawSectorBytes - 16);
        sector[18] = sector[22] = kSubModeForm2;
        break;
      }
      std::memcpy(sector + 16, subHeader, 4);
      std::memcpy(sector + 20, subHeader, 4);
      std::memcpy(sector + 24, data, 2324);
      PutLe32(sector + 2348, form2Edc ? UpdateCrc32(EdcTable(), sector + 16, 2332, 0) : 0);
      break;
    default:
      break;
  }
  TransformSector(sector, false, false, scramble);
}

std::uint8_t ControlFlagsToQ(const TRACKLAYOUT* track) {
  const std::uint8_t flags = track->control;
  std::uint8_t q = 0;
  if (flags & 0x01) q |= 0x4;  // data
  if (flags & 0x02) q |= 0x2;  // digital copy permitted
  if (flags & 0x08) q |= 0x1;  // pre-emphasis
  if (flags & 0x04) q |= 0x8;  // four channels
  return q;
}
