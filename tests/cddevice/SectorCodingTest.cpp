// Raw sector coding against plain oracles: a bitwise CRC of the EDC polynomial multiplied out
// from its factors, RS syndromes by shift-and-add field arithmetic, and the scrambler's shift
// register stepped bit by bit.

#include "burnlet/cddevice/SectorCoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "burnlet/cddevice/CdDrive.h"

namespace {

using Sector = std::vector<std::uint8_t>;

// The EDC polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1) multiplied out over GF(2),
// then bit-reversed for least-significant-bit-first processing.
std::uint32_t ReflectedEdcPolynomial() {
  // Factor polynomials as bit masks, where bit i is the coefficient of x^i.
  const std::uint64_t a = (1ull << 16) | (1ull << 15) | (1ull << 2) | 1;
  const std::uint64_t b = (1ull << 16) | (1ull << 2) | (1ull << 1) | 1;
  std::uint64_t product = 0;
  // Carry-less multiplication XORs in b shifted by each set bit of a, giving a product of degree
  // 32.
  for (int i = 0; i < 17; ++i)
    if (a & (1ull << i)) product ^= b << i;
  std::uint32_t reflected = 0;
  // Only bits 0 to 31 are reflected, with bit i moving to 31-i; the x^32 term is the implicit
  // leading bit of a 32-bit CRC and is dropped.
  for (int i = 0; i < 32; ++i)
    if (product & (1ull << i)) reflected |= 1u << (31 - i);
  return reflected;
}

// LSB-first CRC with start value 0 and no final XOR. Each data bit is XORed with the low register
// bit, and when that is 1 the right-shifted register takes the polynomial.
std::uint32_t BitwiseEdc(const std::uint8_t* data, std::size_t length) {
  const std::uint32_t poly = ReflectedEdcPolynomial();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint32_t in = ((data[i] >> bit) ^ crc) & 1;
      crc >>= 1;
      if (in) crc ^= poly;
    }
  }
  return crc;
}

// Multiplies in GF(2^8) modulo x^8+x^4+x^3+x^2+1 (0x11D). a is doubled each step and reduced as
// soon as bit 8 appears, and a partial product is XORed in for each set bit of y.
std::uint8_t GfMul(std::uint8_t x, std::uint8_t y) {
  std::uint16_t result = 0, a = x;
  for (; y; y >>= 1, a <<= 1) {
    if (a & 0x100) a ^= 0x11D;
    if (y & 1) result ^= a;
  }
  return static_cast<std::uint8_t>(result);
}
// alpha^n with alpha = 2, computed by n doublings; n = 0 gives 1.
std::uint8_t GfPow(int n) {
  std::uint8_t r = 1;
  for (int i = 0; i < n; ++i) r = GfMul(r, 2);
  return r;
}

// Syndromes of one codeword v[0..n-1]: sum v_k and sum v_k * alpha^(n-1-k).
bool SyndromesZero(const std::vector<std::uint8_t>& v) {
  // s0 is the plain XOR sum, and s1 weights v[k] by alpha^(n-1-k), so the last byte has weight 1.
  // A codeword with correct parity gives zero for both.
  std::uint8_t s0 = 0, s1 = 0;
  const int n = static_cast<int>(v.size());
  for (int k = 0; k < n; ++k) {
    s0 ^= v[static_cast<std::size_t>(k)];
    s1 ^= GfMul(v[static_cast<std::size_t>(k)], GfPow(n - 1 - k));
  }
  return s0 == 0 && s1 == 0;
}

// Every P column and Q diagonal of a sector (header zero in mode 2) has zero syndromes.
void ExpectParityValid(Sector s) {
  // The sector is taken by value, so blanking the mode 2 header here leaves the caller's copy
  // intact; byte 15 is the mode byte.
  if (s[15] == 2) std::memset(s.data() + 12, 0, 4);
  const std::uint8_t* base = s.data() + 12;
  // P uses 86 columns of 26 bytes: 24 data rows plus 2 parity rows of 86, 2236 bytes from offset
  // 12. The index expression reduces to major + 86*k.
  for (int major = 0; major < 86; ++major) {
    std::vector<std::uint8_t> v;
    for (int k = 0; k < 26; ++k) v.push_back(base[(major >> 1) * 2 + (major & 1) + 86 * k]);
    ASSERT_TRUE(SyndromesZero(v)) << "P " << major;
  }
  // Q uses 52 diagonals of 43 bytes, each step adding 88 modulo 2236, with the two parity bytes at
  // 2236+major and 2288+major. For example, major 3 starts at 86+1 = 87, then 175 and 263.
  for (int major = 0; major < 52; ++major) {
    std::vector<std::uint8_t> v;
    int index = (major >> 1) * 86 + (major & 1);
    for (int k = 0; k < 43; ++k) {
      v.push_back(base[index]);
      index = (index + 88) % 2236;
    }
    v.push_back(base[2236 + major]);
    v.push_back(base[2236 + 52 + major]);
    ASSERT_TRUE(SyndromesZero(v)) << "Q " << major;
  }
}

// Little-endian read; the top byte is widened to 32 bits before the shift by 24.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// Seeded Mersenne Twister, so the same seed always yields the same bytes and failures repeat.
Sector Random(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Sector out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

TEST(SectorCodingTest, EdcTableAndCrcMatchTheBitwisePolynomial) {
  // Pins the oracle's polynomial before it is used to judge UpdateCrc32.
  EXPECT_EQ(ReflectedEdcPolynomial(), 0xD8018001u);
  const Sector data = Random(2340, 7);
  // Lengths include 0 and values that are not multiples of 4, to cover any tail handling.
  for (std::uint16_t length : {0, 1, 3, 4, 5, 2056, 2064, 2332, 2339}) {
    EXPECT_EQ(UpdateCrc32(EdcTable(), data.data(), length, 0), BitwiseEdc(data.data(), length)) << length;
  }
  // The caller's start value carries a running CRC across calls.
  const std::uint32_t first = UpdateCrc32(EdcTable(), data.data(), 1001, 0);
  // Chaining 1001 then 1000 bytes must equal one pass over 2001 bytes.
  EXPECT_EQ(UpdateCrc32(EdcTable(), data.data() + 1001, 1000, first), BitwiseEdc(data.data(), 2001));
}

TEST(SectorCodingTest, SectorEdcCoversTheLengthOfItsForm) {
  // Byte 15 selects the mode. Mode 1 sums 2064 bytes from the sync. In mode 2 the sum starts at
  // offset 16, and byte 18 picks 2056 bytes (0x08) or 2332 bytes (0x20).
  Sector s = Random(kRawSectorBytes, 3);
  s[15] = 1;
  EXPECT_EQ(ComputeSectorEdc(s.data()), BitwiseEdc(s.data(), 2064));
  s[15] = 2;
  s[18] = 0x08;
  EXPECT_EQ(ComputeSectorEdc(s.data()), BitwiseEdc(s.data() + 16, 2056));
  s[18] = 0x20;
  EXPECT_EQ(ComputeSectorEdc(s.data()), BitwiseEdc(s.data() + 16, 2332));
}

TEST(SectorCodingTest, BuiltSectorsCarryHeaderEdcAndValidParity) {
  const Sector user = Random(2336, 11);
  const std::uint8_t subForm1[4] = {1, 2, 0x08, 0};
  const std::uint8_t subForm2[4] = {1, 2, 0x20, 0};
  Sector s(kRawSectorBytes);

  // The arguments are buffer, mode, LBA, subheader, user data and three flags. The sixth governs
  // the form-2 EDC, the seventh puts 0xA0 in the header's first byte, and the eighth scrambles the
  // result. Mode 1 stores its EDC at 2064, followed by eight zero bytes.
  BuildRawSector(s.data(), kSectorMode1, 0, nullptr, user.data(), false, false, false);
  EXPECT_TRUE(HasSyncPattern(s.data()));
  // LBA 0 becomes address 00:02:00, since 150 frames are added and minutes, seconds and frames are
  // stored in BCD, followed by mode 1.
  EXPECT_EQ(Sector(s.begin() + 12, s.begin() + 16), (Sector{0x00, 0x02, 0x00, 0x01}));
  EXPECT_EQ(Le32(s.data() + 2064), BitwiseEdc(s.data(), 2064));
  EXPECT_EQ(Sector(s.begin() + 2068, s.begin() + 2076), Sector(8, 0));
  ExpectParityValid(s);

  // Null user data leaves the data area zero, and LBA -150 gives address 00:00:00.
  BuildRawSector(s.data(), kSectorMode1, -150, nullptr, nullptr, false, false, false);
  EXPECT_EQ(Sector(s.begin() + 12, s.begin() + 16), (Sector{0x00, 0x00, 0x00, 0x01}));
  BuildRawSector(s.data(), kSectorMode1, -150, nullptr, nullptr, false, true, false);
  EXPECT_EQ(s[12], 0xA0);
  ExpectParityValid(s);
  // 319349 + 150 = 319499 = 70*4500 + 59*75 + 74, stored as BCD 0x70 0x59 0x74.
  BuildRawSector(s.data(), kSectorMode1, 4500 * 70 + 75 * 59 + 74 - 150, nullptr, nullptr, false, false, false);
  EXPECT_EQ(Sector(s.begin() + 12, s.begin() + 15), (Sector{0x70, 0x59, 0x74}));

  // Form 1 writes the subheader twice (bytes 16-19 and 20-23) and puts its EDC at 2072, over 2056
  // bytes from offset 16.
  BuildRawSector(s.data(), kSectorMode2Form1, 1234, subForm1, user.data(), false, false, false);
  EXPECT_EQ(s[15], 2);
  EXPECT_EQ(Sector(s.begin() + 16, s.begin() + 20), Sector(s.begin() + 20, s.begin() + 24));
  EXPECT_EQ(Le32(s.data() + 2072), BitwiseEdc(s.data() + 16, 2056));
  ExpectParityValid(s);

  // Form 2 puts an EDC at 2348 over 2332 bytes only when the sixth argument is true; otherwise
  // that field is zero.
  BuildRawSector(s.data(), kSectorMode2Form2, 99, subForm2, user.data(), true, false, false);
  EXPECT_EQ(Le32(s.data() + 2348), BitwiseEdc(s.data() + 16, 2332));
  BuildRawSector(s.data(), kSectorMode2Form2, 99, subForm2, user.data(), false, false, false);
  EXPECT_EQ(Le32(s.data() + 2348), 0u);
  // Without a subheader, the form-2 byte 0x20 is still written in both copies, and with no user
  // data the EDC field stays zero.
  BuildRawSector(s.data(), kSectorMode2Form2, 99, nullptr, nullptr, true, false, false);
  EXPECT_EQ(s[18], 0x20);
  EXPECT_EQ(s[22], 0x20);
  EXPECT_EQ(Le32(s.data() + 2348), 0u);

  // Plain mode 2 copies 2336 user bytes verbatim after the header.
  BuildRawSector(s.data(), kSectorMode2, 5, nullptr, user.data(), false, false, false);
  EXPECT_EQ(Sector(s.begin() + 16, s.end()), user);
  BuildRawSector(s.data(), kSectorMode0, 5, nullptr, nullptr, false, false, false);
  EXPECT_EQ(s[15], 0);
  EXPECT_EQ(Sector(s.begin() + 16, s.end()), Sector(kRawSectorBytes - 16, 0));
  const Sector raw = Random(kRawSectorBytes, 5);
  // kSectorCopy takes the source as a whole raw sector, even with the scramble flag set.
  BuildRawSector(s.data(), kSectorCopy, 5, nullptr, raw.data(), false, false, true);
  EXPECT_EQ(s, raw);  // copied as it is, never scrambled
}

TEST(SectorCodingTest, ZeroDataShortcutEqualsTheFullParity) {
  // LBAs run from -150 (address 00:00:00) to 359849 (address 79:59:74), with and without the
  // lead-in header. The zero-data result must equal ComputeSectorEcc run over the built sector.
  for (int lba : {-150, -1, 0, 1, 16, 4499, 333000, 359849}) {
    for (bool leadIn : {false, true}) {
      Sector fast(kRawSectorBytes), full;
      BuildRawSector(fast.data(), kSectorMode1, lba, nullptr, nullptr, false, leadIn, false);
      full = fast;
      ComputeSectorEcc(full.data(), false);
      EXPECT_EQ(fast, full) << lba << " " << leadIn;
    }
  }
}

TEST(SectorCodingTest, ScramblerIsTheShiftRegisterAndItsOwnInverse) {
  const std::uint8_t* table = ScramblerTable();
  // The 12 sync bytes are never scrambled.
  EXPECT_EQ(Sector(table, table + 12), Sector(12, 0));
  // The register stepped bit by bit: output bit = its lowest bit; feedback x^15 + x + 1.
  unsigned reg = 1;
  for (int i = 12; i < kRawSectorBytes; ++i) {
    unsigned byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
      byte |= (reg & 1u) << bit;
      const unsigned fb = (reg & 1u) ^ ((reg >> 1) & 1u);
      reg = (reg >> 1) | (fb << 14);
    }
    ASSERT_EQ(table[i], byte) << i;
  }
  // Fixed spot values guard against the oracle and the table agreeing while both are wrong.
  EXPECT_EQ(Sector(table + 12, table + 20), (Sector{0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E}));

  Sector s(kRawSectorBytes);
  BuildRawSector(s.data(), kSectorMode1, 77, nullptr, Random(2048, 1).data(), false, false, false);
  Sector scrambled = s;
  // Scrambling XORs bytes 12 onward with the table and keeps the sync, so a second pass restores
  // the sector.
  TransformSector(scrambled.data(), false, false, true);
  EXPECT_NE(scrambled, s);
  EXPECT_TRUE(HasSyncPattern(scrambled.data()));
  for (int i = 12; i < kRawSectorBytes; ++i) ASSERT_EQ(scrambled[i], s[i] ^ table[i]);
  TransformSector(scrambled.data(), false, false, true);
  EXPECT_EQ(scrambled, s);
  Sector built(kRawSectorBytes);
  // Building with the last flag set gives the same bytes as scrambling afterwards.
  BuildRawSector(built.data(), kSectorMode1, 77, nullptr, Random(2048, 1).data(), false, false, true);
  TransformSector(built.data(), false, false, true);
  EXPECT_EQ(built, s);
}

TEST(SectorCodingTest, TransformSwapsBytesAndHalvesOfEveryWord) {
  struct Case {
    bool swapBytes, swapWords;
    Sector firstWord;
  };
  // Bytes 1,2,3,4 repeat across the sector. Swapping bytes exchanges them within each 16-bit half,
  // swapping words exchanges the halves, and both together reverse the group; the first and last
  // groups are checked.
  for (const Case& c : {Case{true, true, {4, 3, 2, 1}}, Case{true, false, {2, 1, 4, 3}}, Case{false, true, {3, 4, 1, 2}},
                        Case{false, false, {1, 2, 3, 4}}}) {
    Sector s(kRawSectorBytes);
    for (int i = 0; i < kRawSectorBytes; ++i) s[i] = static_cast<std::uint8_t>(i % 4 + 1);
    TransformSector(s.data(), c.swapBytes, c.swapWords, false);
    EXPECT_EQ(Sector(s.begin(), s.begin() + 4), c.firstWord);
    EXPECT_EQ(Sector(s.end() - 4, s.end()), c.firstWord);
  }
  // Scrambling with the byte swap: XOR first, then swap within the halves.
  Sector s(kRawSectorBytes, 0);
  // Zero data leaves the bare table bytes, so finding table[13] at 12 shows the XOR came before
  // the swap.
  TransformSector(s.data(), true, false, true);
  EXPECT_EQ(s[12], ScramblerTable()[13]);
  EXPECT_EQ(s[13], ScramblerTable()[12]);
}

TEST(SectorCodingTest, ControlFlagsBecomeTheQNibble) {
  TRACKLAYOUT t;
  t.control = 0x01 | 0x02;  // data, copy permitted
  // The nibble is remapped, not copied: control 0x03 yields 0x6 and 0x1C yields 0x9.
  EXPECT_EQ(ControlFlagsToQ(&t), 0x6);
  t.control = 0x04 | 0x08 | 0x10;  // four channels, pre-emphasis, ISRC valid
  EXPECT_EQ(ControlFlagsToQ(&t), 0x9);
  t.control = 0;
  EXPECT_EQ(ControlFlagsToQ(&t), 0x0);
}

}  // namespace
