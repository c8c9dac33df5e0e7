#pragma once
// Raw CD sector coding for the recorders that take 2,352-byte sectors: the sync pattern, the
// header with the BCD disc address, the mode-2 sub-header, the EDC, the P and Q parity and the
// scrambling a drive applies before recording, all as the CD-ROM standard (ECMA-130) lays them
// out; and the Q-channel control nibble of a track. No I/O; the tables are built on first use
// from their definitions (the EDC polynomial, GF(2^8) on x^8 + x^4 + x^3 + x^2 + 1, the
// scrambler's shift register x^15 + x + 1 preset to 1) in the byte order they are used in.
//
// Raw sector layouts (byte offsets): sync 0..11, minute, second, frame 12..14, mode 15;
//   mode 1:        user data 16..2063, EDC 2064..2067, zero 2068..2075, P 2076..2247, Q 2248..2351
//   mode 2 form 1: sub-header 16..19 and again 20..23, user data 24..2071, EDC 2072..2075, P, Q
//   mode 2 form 2: sub-header twice, user data 24..2347, EDC (or zero) 2348..2351
//   mode 2 formless: user data 16..2351.  EDC values are stored least significant byte first.

#include <cstdint>

struct TRACKLAYOUT;

inline constexpr int kRawSectorBytes = 2352;
inline constexpr std::uint8_t kSubModeForm2 = 0x20;

// Sector kinds of BuildRawSector.
enum : std::uint8_t {
  kSectorCopy = 0,
  kSectorMode0 = 1,
  kSectorMode1 = 2,
  kSectorMode2 = 3,
  kSectorMode2Form1 = 4,
  kSectorMode2Form2 = 5,
};

// The 256-entry table of the EDC polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1),
// least significant bit first.
const std::uint32_t* EdcTable();
// The 2,352-byte scrambling table: 12 zero bytes (the sync is never scrambled), then the
// 2,340 bytes of the scrambler's sequence.
const std::uint8_t* ScramblerTable();
// True when the first 12 bytes are the sync pattern 00 FF x10 00.
bool HasSyncPattern(const void* data);

// crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8) for each byte in order, from the caller's start
// value, without inversion. Takes the data four bytes at a time.
std::uint32_t UpdateCrc32(const std::uint32_t* table, const void* data, std::uint16_t length, std::uint32_t crc);
// The EDC of a raw sector: bytes 0..2063 in mode 1; in mode 2, bytes 16..2071 (form 1) or
// 16..2347 (form 2, by the sub-mode's form bit in byte 18).
std::uint32_t ComputeSectorEdc(const std::uint8_t* sector);
// Writes the P parity (at 2076) and then the Q parity (at 2248) over bytes 12..2075. In mode 2
// the header counts as zero. With dataIsZero (a sector whose user data is all zero) only the
// columns and diagonals that can be non-zero are computed and the rest written as 0.
void ComputeSectorEcc(std::uint8_t* sector, bool dataIsZero);
// Transforms one raw sector in place, word by word:
//   scramble (with or without swapBytes): XOR with the scrambling table, then with swapBytes
//   exchange the bytes of every 16-bit half; without scramble: swapBytes and swapWords reverse
//   the four bytes, swapBytes alone exchanges the bytes of each half, swapWords alone the two
//   halves. Scrambling is its own inverse.
void TransformSector(std::uint8_t* sector, bool swapBytes, bool swapWords, bool scramble);
// Builds one raw sector of a kind at an LBA. kSectorCopy copies 2,352 bytes of data (or
// clears). Else: sync, BCD header (minute + 0xA0 for the lead-in), mode byte, and by kind the
// payload from data (null: zeros) with its sub-header (4 bytes, kinds 4 and 5), EDC and parity;
// form2Edc puts the EDC into a form-2 sector. With scramble the sector leaves scrambled.
void BuildRawSector(std::uint8_t* sector, std::uint8_t kind, int lba, const std::uint8_t* subHeader,
                    const std::uint8_t* data, bool form2Edc, bool leadIn, bool scramble);
// The Q-channel control nibble of a track: data 0x4, copy permitted 0x2, pre-emphasis 0x1,
// four channels 0x8.
std::uint8_t ControlFlagsToQ(const TRACKLAYOUT* track);
