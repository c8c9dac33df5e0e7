/*
 * Tests le::Writer and le::Reader. It checks the little-endian layout of each field width against
 * a fixed byte list and that doubles keep every bit. It also checks that reading past the end
 * answers zero and leaves the reader flagged, and that writing past the end writes nothing and
 * sets Overflow.
 */
#include "platform/ByteCodec.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ByteCodec, WritesEveryFieldLittleEndianAndReadsItBack) {
  std::uint8_t buf[32];
  le::Writer w(buf, sizeof buf);
  w.U8(0x01).I8(-2).U16(0x0302).I16(-3).U32(0x07060504).I32(-5).F32(1.5f).Text("AB", 4).Zeros(2);
  ASSERT_FALSE(w.Overflow());
  // 1+1+2+2+4+4+4+4 bytes of numbers plus the 4-byte text and 2 zero bytes make 24.
  ASSERT_EQ(w.Offset(), 24u);
  const std::vector<std::uint8_t> golden = {0x01, 0xFE, 0x02, 0x03, 0xFD, 0xFF, 0x04, 0x05,
                                            0x06, 0x07, 0xFB, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                            0xC0, 0x3F, 'A',  'B',  0,    0,    0,    0};
  EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 24), golden);

  le::Reader r(buf, 24);
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.I8(), -2);
  EXPECT_EQ(r.U16(), 0x0302);
  EXPECT_EQ(r.I16(), -3);
  EXPECT_EQ(r.U32(), 0x07060504u);
  EXPECT_EQ(r.I32(), -5);
  EXPECT_EQ(r.F32(), 1.5f);
  EXPECT_EQ(r.Text(4), "AB");
  r.Skip(2);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteCodec, DoubleRoundTripsBitExactly) {
  std::uint8_t buf[8];
  le::Writer(buf, 8).F64(-0.1);
  EXPECT_EQ(le::GetF64(buf), -0.1);
  // -0.1 has its sign bit set and exponent 0x3FB, so its top byte, stored last, is 0xBF.
  EXPECT_EQ(buf[7], 0xBF);  // sign and exponent in the last byte
}

TEST(ByteCodec, ReadPastTheEndAnswersZeroAndFlagsTheRecord) {
  const std::uint8_t buf[3] = {1, 2, 3};
  le::Reader r(buf, sizeof buf);
  EXPECT_EQ(r.U16(), 0x0201);
  // The 2-byte read used bytes 1 and 2, so only byte 3 is left for a 4-byte field.
  EXPECT_EQ(r.U32(), 0u);  // only one byte left
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.U8(), 0);  // stays short: a later small field does not resync
}

TEST(ByteCodec, WritePastTheEndWritesNothing) {
  std::uint8_t buf[4] = {9, 9, 9, 9};
  le::Writer w(buf, sizeof buf);
  w.U16(0).U32(0xFFFFFFFF);
  EXPECT_TRUE(w.Overflow());
  // buf[2] keeps its 9, so the U32 that did not fit wrote none of its bytes.
  EXPECT_EQ(buf[2], 9);
}

TEST(ByteCodec, TextFieldStopsAtZeroOrAtItsSize) {
  const std::uint8_t buf[6] = {'a', 'b', 0, 'c', 'x', 'y'};
  le::Reader r(buf, sizeof buf);
  EXPECT_EQ(r.Text(4), "ab");
  // Text(4) consumes all four bytes even though it stops at the zero, so 'c' and 'x' are skipped
  // for the text and the next field starts at 'x'.
  EXPECT_EQ(r.Text(2), "xy");
}
