/*
 * Checks the CD error library: the fixed table of 64 message rows, the mapping from ASPI, host and
 * target status bytes plus sense data to a table code, rendering of a MSGVEC record into text,
 * throwing that record, and the printf-like formatter. Each test calls the library functions
 * directly, with no bus or device.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "burnlet/cddevice/CdErrors.h"

namespace {

// Codes -117 and -300 have no row, so GetErrorText gives an empty text for both and FindErrorEntry
// gives null for -117.
TEST(CdErrors, TableHoldsSixtyFourRowsWithTheirTexts) {
  EXPECT_EQ(ErrorTableSize(), 64);
  EXPECT_STREQ(GetErrorText(1), "Success");
  EXPECT_STREQ(GetErrorText(-35), "Unexpected SENSE error");
  EXPECT_STREQ(GetErrorText(-208), "Unable to find a known disc transporter on the SCSI bus");
  EXPECT_STREQ(GetErrorText(-117), "");
  EXPECT_STREQ(GetErrorText(-300), "");
  EXPECT_EQ(FindErrorEntry(-117), nullptr);
  // The argCount of 4 for -104 matches its rendering below, which fills a command name and three
  // address numbers.
  EXPECT_EQ(FindErrorEntry(-104)->argCount, 4);
}

// One row: the three status bytes in the order MapAspiStatus takes them, optional sense bytes, and
// the code expected.
struct StatusCase {
  std::uint8_t aspi, host, target;
  std::vector<std::uint8_t> sense;
  int expected;
};

TEST(CdErrors, MapAspiStatusTable) {
  // fixed builds 18 bytes of fixed-format sense (first byte 0x70) with the given byte 2;
  // descriptor builds 8 bytes of descriptor-format sense (0x72) with the key in byte 1.
  auto fixed = [](std::uint8_t byte2) { std::vector<std::uint8_t> s(18, 0); s[0] = 0x70; s[2] = byte2; return s; };
  auto descriptor = [](std::uint8_t key) { return std::vector<std::uint8_t>{0x72, key, 0x11, 0, 0, 0, 0, 0}; };
  // The aspi byte alone decides, except for 0x04: then a nonzero host byte picks -10 to -20 (0x0A
  // and 0x0C both give -20), and otherwise the target byte decides. With target 0x02, usable sense
  // lets its key decide, keys 0 and 1 counting as success (1). Both 0x40 and 0x47 give -34, so
  // that bit wins over key 7. A two-byte sense or an unknown first byte falls back to -23, the
  // same as no sense.
  const StatusCase cases[] = {
      {0x01, 0, 0, {}, 1},       {0x02, 0, 0, {}, -7},      {0x03, 0, 0, {}, -8},
      {0x80, 0, 0, {}, -4},      {0x81, 0, 0, {}, -5},      {0x82, 0, 0, {}, -3},
      {0xE0, 0, 0, {}, -6},      {0x00, 0, 0, {}, -9},      {0x47, 0, 0, {}, -9},
      {0x04, 0x09, 0, {}, -10},  {0x04, 0x0B, 0, {}, -11},  {0x04, 0x0D, 0, {}, -12},
      {0x04, 0x0E, 0, {}, -13},  {0x04, 0x0F, 0, {}, -14},  {0x04, 0x10, 0, {}, -15},
      {0x04, 0x11, 0, {}, -16},  {0x04, 0x12, 0, {}, -17},  {0x04, 0x13, 0, {}, -18},
      {0x04, 0x14, 0, {}, -19},  {0x04, 0x0A, 0, {}, -20},  {0x04, 0x0C, 0, {}, -20},
      {0x04, 0, 0x00, {}, -9},   {0x04, 0, 0x08, {}, -21},  {0x04, 0, 0x18, {}, -22},
      {0x04, 0, 0x28, {}, -23},  {0x04, 0, 0x02, {}, -23},
      {0x04, 0, 0x02, fixed(1), 1},     {0x04, 0, 0x02, fixed(2), -25},  {0x04, 0, 0x02, fixed(3), -26},
      {0x04, 0, 0x02, fixed(4), -27},   {0x04, 0, 0x02, fixed(5), -28},  {0x04, 0, 0x02, fixed(6), -29},
      {0x04, 0, 0x02, fixed(8), -30},   {0x04, 0, 0x02, fixed(9), -31},  {0x04, 0, 0x02, fixed(11), -32},
      {0x04, 0, 0x02, fixed(13), -33},  {0x04, 0, 0x02, fixed(0), 1},    {0x04, 0, 0x02, fixed(0x40), -34},
      // Keys that are no success: write protect and the rest.
      {0x04, 0, 0x02, fixed(7), -35},   {0x04, 0, 0x02, fixed(10), -35}, {0x04, 0, 0x02, fixed(12), -35},
      {0x04, 0, 0x02, fixed(14), -35},  {0x04, 0, 0x02, fixed(15), -35}, {0x04, 0, 0x02, fixed(0x47), -34},
      // Descriptor format, and sense too short or of an unknown format.
      {0x04, 0, 0x02, descriptor(3), -26}, {0x04, 0, 0x02, descriptor(6), -29}, {0x04, 0, 0x02, descriptor(1), 1},
      {0x04, 0, 0x02, {0x70, 0}, -23},     {0x04, 0, 0x02, {0x00, 0, 3, 0}, -23},
  };
  // Empty sense goes in as null with size zero, which is the no-sense path; a failure prints the
  // three status bytes in hex.
  for (const StatusCase& c : cases) {
    EXPECT_EQ(MapAspiStatus(c.aspi, c.host, c.target, c.sense.empty() ? nullptr : c.sense.data(), c.sense.size()),
              c.expected)
        << std::hex << int(c.aspi) << " " << int(c.host) << " " << int(c.target);
  }
}

TEST(CdErrors, DescriptorSenseReadsEndOfMediumFromItsStreamDescriptor) {
  // An 8-byte header whose byte 7 says 4 more bytes follow, then one descriptor of type 0x04 and
  // length 2; the 0x40 in its last byte is found by walking past the header.
  const std::uint8_t sense[] = {0x72, 0x00, 0, 0, 0, 0, 0, 4, 0x04, 0x02, 0x00, 0x40};
  EXPECT_EQ(MapAspiStatus(0x04, 0, 0x02, sense, sizeof sense), -34);
}

TEST(CdErrors, RenderingFillsBothTextsByTheirTypes) {
  // MakeMsgVec takes the outer code and its arguments, then the inner code and its arguments; the
  // rendering joins the two texts with CRLF, and -9 shows its status bytes as two-digit hex
  // followed by h.
  const MSGVEC r = MakeMsgVec(-104, {"READ TOC", 1, 3, 0}, -25, {0x04, 0x00, 0x02});
  EXPECT_EQ(RenderMsgVec(r), "'READ TOC' command failed on device 1:3:0.\r\nDevice is not ready.");
  const MSGVEC r9 = MakeMsgVec(-104, {"INQUIRY", 0, 5, 0}, -9, {0x04, 0x00, 0x00});
  EXPECT_EQ(RenderMsgVec(r9), "'INQUIRY' command failed on device 0:5:0.\r\nUnexpected ASPI error (04h 00h 00h).");
  const MSGVEC read = MakeMsgVec(-105, {1000, 1026, 0, 2, 0}, -26);
  EXPECT_EQ(RenderMsgVec(read), "Unable to read AUDIO sectors 1000 to 1026 on device 0:2:0.\r\nBad medium detected.");
  EXPECT_EQ(RenderMsgVec(MakeMsgVec(2, {}, 2)), "User aborted operation.");
  // A code with no row still renders its closing period.
  EXPECT_EQ(RenderMsgVec(MakeMsgVec(-117)), ".");
}

TEST(CdErrors, ThrowCarriesTheRecordByValue) {
  try {
    // args[4] being 5 shows that all five arguments travel in the thrown record.
    ThrowMsgVec(-105, {1, 2, 3, 4, 5}, -26);
    FAIL();
  } catch (const MSGVEC& r) {
    EXPECT_EQ(r.code, -105);
    EXPECT_EQ(r.argCount, 5);
    EXPECT_EQ(r.innerCode, -26);
    EXPECT_EQ(r.args[4], 5);
  }
}

// With zero values given, %s prints (null) and %u prints 0 instead of reading past the array; an
// unknown conversion such as %q comes out as written, and %% gives one percent sign.
TEST(CdErrors, FormatterKeepsMissingValuesAndUnknownConversionsSafe) {
  const std::int64_t none[1] = {0};
  EXPECT_EQ(FormatErrorText("'%s' x %u", none, 0), "'(null)' x 0");
  EXPECT_EQ(FormatErrorText("%q%%", none, 0), "%q%");
}

}  // namespace
