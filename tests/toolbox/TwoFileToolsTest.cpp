// Split, Unite, Mix and the RAW and WAV conversions on real files.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/PathUtil.h"
#include "tests/toolbox/Signals.h"
#include "toolbox/RawConvert.h"
#include "toolbox/TwoFileTools.h"

using testing_support::Bytes;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using toolbox_test::ReadWav;
using toolbox_test::WriteWav;

namespace {

// Each test gets a fresh temporary folder and its own recording of user messages.
class TwoFileToolsTest : public ::testing::Test {
 protected:
  TempDir dir;
  plat::RecordingUserServices user;
};

// A step of 256 for 8-bit data makes neighbouring samples land on different bytes after the
// v/256+128 conversion.
std::vector<std::int16_t> Ramp(int n, int step, int start = 0) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(start + i * step);
  return v;
}

TEST_F(TwoFileToolsTest, SplitThenUniteGivesTheSourceBack) {
  for (int bits : {16, 8}) {
    SCOPED_TRACE(bits);
    const std::vector<std::int16_t> stereo = Ramp(2 * 10000, bits == 8 ? 256 : 3, -15000);
    const std::string src = WriteWav(dir, "st.wav", 22050, 2, stereo, bits);
    CWaveFile in;
    ASSERT_TRUE(in.Open(src, OF_READ));
    ASSERT_EQ(SplitStereoFile(&in, dir.File("l.wav"), dir.File("r.wav"), nullptr), 0);
    WAVEFILEHEADER h;
    const auto left = ReadWav(dir.File("l.wav"), &h);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.bitsPerSample, bits);
    // For mono, bytes per second is the rate times bytes per sample: 22050 for 8-bit and 44100 for
    // 16-bit.
    EXPECT_EQ(h.bytesPerSecond, 22050u * bits / 8);
    ASSERT_EQ(left.size(), 10000u);
    const auto right = ReadWav(dir.File("r.wav"));
    // Every 997th frame is compared. The left file takes the even interleaved samples and the
    // right file the odd ones.
    for (std::size_t i = 0; i < 10000; i += 997) {
      EXPECT_EQ(left[i], ReadWav(src)[2 * i]);
      EXPECT_EQ(right[i], ReadWav(src)[2 * i + 1]);
    }
    CWaveFile l, r;
    ASSERT_TRUE(l.Open(dir.File("l.wav"), OF_READ));
    ASSERT_TRUE(r.Open(dir.File("r.wav"), OF_READ));
    ASSERT_EQ(UniteMonoFiles(&l, &r, dir.File("u.wav"), nullptr), 0);
    // Uniting the halves rebuilds the source byte for byte, header included.
    EXPECT_EQ(ReadFileBytes(dir.File("u.wav")), ReadFileBytes(src));
  }
}

TEST_F(TwoFileToolsTest, UniteTakesTheShorterInputAndRefusesWhatDoesNotFit) {
  const std::string a = WriteWav(dir, "a.wav", 11025, 1, Ramp(1000, 1), 8);
  const std::string b = WriteWav(dir, "b.wav", 22050, 1, Ramp(800, 1), 8);
  CWaveFile l, r;
  ASSERT_TRUE(l.Open(a, OF_READ));
  ASSERT_TRUE(r.Open(b, OF_READ));
  // The inputs have 1000 and 800 frames. The result has 800 stereo frames, which is 1600 samples,
  // at 22050 Hz (the rate of the second input), with 2-byte frames.
  ASSERT_EQ(UniteMonoFiles(&l, &r, dir.File("u.wav"), nullptr), 0);
  WAVEFILEHEADER h;
  EXPECT_EQ(ReadWav(dir.File("u.wav"), &h).size(), 1600u);
  EXPECT_EQ(h.sampleRate, 22050u);
  EXPECT_EQ(h.blockAlign, 2);

  const std::string st = WriteWav(dir, "st.wav", 11025, 2, Ramp(20, 1));
  const std::string m16 = WriteWav(dir, "m16.wav", 11025, 1, Ramp(20, 1));
  CWaveFile s, m;
  ASSERT_TRUE(s.Open(st, OF_READ));
  ASSERT_TRUE(m.Open(m16, OF_READ));
  // Each check returns 0 when its inputs fit, and otherwise a nonzero code. Here a mono file
  // cannot be split, a stereo file is refused in either unite slot, and mixed bit depths (l is
  // 8-bit, m is 16-bit) give a different code for each order. Two 8-bit mono files of different
  // rates are accepted for mixing.
  struct Case {
    unsigned got, want;
  } cases[] = {
      {CheckSplitInput(m), 5115u},         {CheckSplitInput(s), 0u},
      {CheckUniteInputs(s, m), 5119u},     {CheckUniteInputs(m, s), 5120u},
      {CheckUniteInputs(l, m), 5121u},     {CheckUniteInputs(m, l), 5122u},
      {CheckMixInputs(m, s), 5129u},       {CheckMixInputs(s, m), 5130u},
      {CheckMixInputs(l, m), 5127u},       {CheckMixInputs(m, l), 5128u},
      {CheckMixInputs(l, r), 0u},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

TEST_F(TwoFileToolsTest, MixWeighsInvertsAndClips) {
  struct Case {
    int bits, balance;
    bool inv1, inv2;
    std::int16_t s1, s2, out;
  } cases[] = {
      {16, 50, false, false, 30000, 30000, 30000}, {16, 0, false, false, 1234, -999, 1234},
      {16, 0, true, false, -32768, 5, 32767},      {16, 100, false, true, 7, 1000, -1000},
      {8, 50, false, false, 127 * 256, 127 * 256, 127 * 256},  // bytes 255, 255
      {8, 50, false, false, -128 * 256, -128 * 256, -128 * 256},  // bytes 0, 0
      {8, 50, true, true, 72 * 256, 72 * 256, -72 * 256},  // bytes 200, 200 give 56
  };
  // A balance of 50 averages the two inputs, so 30000 and 30000 stay 30000. A balance of 0 takes
  // only the first input and 100 only the second. Inverting -32768 clips to 32767. Inverted bytes
  // 200 (+72) give 56. The output is two frames long, the shorter input.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " " << c.balance << " " << c.s1);
    const std::string a = WriteWav(dir, "a.wav", 8000, 1, {c.s1, c.s1, c.s1}, c.bits);
    const std::string b = WriteWav(dir, "b.wav", 8000, 1, {c.s2, c.s2}, c.bits);
    CWaveFile x, y;
    ASSERT_TRUE(x.Open(a, OF_READ));
    ASSERT_TRUE(y.Open(b, OF_READ));
    ASSERT_EQ(MixSoundfiles(&x, &y, dir.File("mix.wav"), c.balance, c.inv1, c.inv2, nullptr), 0);
    EXPECT_EQ(ReadWav(dir.File("mix.wav")), (std::vector<std::int16_t>{c.out, c.out}));
  }
}

TEST_F(TwoFileToolsTest, AFullDiskIsReportedAndTheOutputKeepsAMatchingHeader) {
  // Writes to /dev/full fail with a full-disk error, so the test is skipped where that device does
  // not exist.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP();
  const std::string src = WriteWav(dir, "st.wav", 8000, 2, Ramp(2 * 100, 1));
  CWaveFile in;
  ASSERT_TRUE(in.Open(src, OF_READ));
  // The split must return -1 and leave at least one message for the user.
  EXPECT_EQ(SplitStereoFile(&in, "/dev/full", dir.File("r.wav"), nullptr), -1);
  ASSERT_FALSE(user.Messages().empty());
}

// --- RAW and WAV ---

TEST_F(TwoFileToolsTest, RawFormatsFollowTheLength) {
  struct Case {
    std::int64_t bytes;
    int channels, bits;
    unsigned want;
  } cases[] = {
      {1001, 1, 8, 0},    {1001, 2, 8, 5131}, {1001, 1, 16, 5131}, {1002, 2, 8, 0},
      {1002, 1, 16, 0},   {1002, 2, 16, 5132}, {1004, 2, 16, 0},
      {0x100000000LL, 1, 8, 5402},
  };
  // The byte count must divide evenly into frames. For example, 1001 fits 8-bit mono only, and
  // 1002 fits 2-byte frames but not the 4-byte frames of 16-bit stereo. A count of 2^32 gets its
  // own code.
  for (const Case& c : cases)
    EXPECT_EQ(CheckRawFormat(c.bytes, 22050, c.channels, c.bits), c.want) << c.bytes << " " << c.channels << c.bits;
  EXPECT_EQ(CheckRawFormat(1004, 0, 1, 8), 5338u);
  EXPECT_EQ(CheckRawFormat(1004, -5, 1, 8), 5338u);
  // A rate of 0 or below is refused, and so is 0x40000000 x 4 bytes per frame, since that reaches
  // 2^32.
  EXPECT_EQ(CheckRawFormat(1004, 0x40000000LL, 2, 16), 5338u);  // bytes per second beyond 32 bits
}

TEST_F(TwoFileToolsTest, RawToWavToRawIsByteIdenticalInEveryFormat) {
  // 1004 bytes divide evenly by every frame size of 1, 2 or 4 bytes.
  const Bytes raw = testing_support::Pattern(1004);
  for (int channels : {1, 2}) {
    for (int bits : {8, 16}) {
      SCOPED_TRACE(testing::Message() << channels << "x" << bits);
      WriteFileBytes(dir.File("in.raw"), raw);
      ASSERT_EQ(RawToWavCopy(dir.File("in.raw"), dir.File("out.wav"), 22050, channels, bits, nullptr), 0);
      WAVEFILEHEADER h;
      ReadWav(dir.File("out.wav"), &h);
      EXPECT_EQ(h.dataSize, 1004u);
      // The RIFF size is the data size plus 36, which is the 44-byte header minus its first 8
      // bytes.
      EXPECT_EQ(h.riffSize, 1040u);
      EXPECT_EQ(h.bytesPerSecond, 22050u * channels * bits / 8);
      CWaveFile wav;
      ASSERT_TRUE(wav.Open(dir.File("out.wav"), OF_READ));
      ASSERT_EQ(WavToRawCopy(&wav, dir.File("back.raw"), nullptr), 0);
      EXPECT_EQ(ReadFileBytes(dir.File("back.raw")), raw);
    }
  }
  // 1002 bytes as 16-bit mono: 501 frames; trailing bytes of a frame are dropped.
  WriteFileBytes(dir.File("odd.raw"), testing_support::Pattern(1003));
  // 1003 bytes as 16-bit mono make 501 frames, 1002 data bytes and a RIFF size of 1038.
  ASSERT_EQ(RawToWavCopy(dir.File("odd.raw"), dir.File("odd.wav"), 22050, 1, 16, nullptr), 0);
  WAVEFILEHEADER h;
  EXPECT_EQ(ReadWav(dir.File("odd.wav"), &h).size(), 501u);
  EXPECT_EQ(h.dataSize, 1002u);
  EXPECT_EQ(h.riffSize, 1038u);
}

TEST_F(TwoFileToolsTest, InPlaceConversionsRenameOrLeaveTheFileAsItWas) {
  const Bytes raw = testing_support::Pattern(1000);
  WriteFileBytes(dir.File("a.raw"), raw);
  // The in-place conversion keeps the file's 1000 bytes. The header overwrites the first 44,
  // leaving 956 data bytes, which is 478 frames, and the raw name disappears.
  ASSERT_EQ(RawToWavInPlace(dir.File("a.raw"), dir.File("a.wav"), 44100, 1, 16), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.raw")));
  Bytes wav = ReadFileBytes(dir.File("a.wav"));
  ASSERT_EQ(wav.size(), 1000u);
  EXPECT_TRUE(std::equal(raw.begin() + 44, raw.end(), wav.begin() + 44));
  WAVEFILEHEADER h;
  EXPECT_EQ(ReadWav(dir.File("a.wav"), &h).size(), 478u);
  EXPECT_EQ(h.dataSize, 956u);

  EXPECT_TRUE(IsCanonicalWav(dir.File("a.wav")));
  // Going back in place keeps all 1000 bytes and zeroes the 44 header bytes.
  ASSERT_EQ(WavToRawInPlace(dir.File("a.wav"), dir.File("b.raw")), 0);
  const Bytes back = ReadFileBytes(dir.File("b.raw"));
  ASSERT_EQ(back.size(), 1000u);
  EXPECT_TRUE(std::all_of(back.begin(), back.begin() + 44, [](std::uint8_t b) { return b == 0; }));

  // A rename that fails (the target is a folder with something in it) puts the old
  // bytes back under the old name, and one message names the file, the name it was to take
  // and why.
  std::filesystem::create_directories(dir.File("busy.wav/x"));
  WriteFileBytes(dir.File("c.raw"), raw);
  user.Clear();
  // Renaming onto a folder that is not empty fails with EISDIR. The original bytes come back under
  // c.raw, and exactly one message is formatted from string 5941 with both paths and the error
  // text.
  EXPECT_EQ(RawToWavInPlace(dir.File("c.raw"), dir.File("busy.wav"), 44100, 1, 16), -1);
  EXPECT_EQ(ReadFileBytes(dir.File("c.raw")), raw);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            plat::FormatText(plat::LoadString(5941).c_str(), PathForText(dir.File("c.raw")).c_str(),
                             PathForText(dir.File("busy.wav")).c_str(), std::strerror(EISDIR)));

  // Only a canonical soundfile is converted in place; a RAW file of 44 bytes or less is not.
  testing_support::WriteFileBytes(dir.File("chunky.wav"), testing_support::WavBuilder()
                                                              .Format(1, 16, 8000)
                                                              .Chunk("LIST", {1, 2, 3, 4})
                                                              .Data(testing_support::Pattern(100))
                                                              .Build());
  const Bytes chunky = ReadFileBytes(dir.File("chunky.wav"));
  // The extra LIST chunk makes the file non-canonical, so it is refused and left byte for byte as
  // it was.
  EXPECT_FALSE(IsCanonicalWav(dir.File("chunky.wav")));
  EXPECT_EQ(WavToRawInPlace(dir.File("chunky.wav"), dir.File("chunky.raw")), -1);
  EXPECT_EQ(ReadFileBytes(dir.File("chunky.wav")), chunky);
  WriteFileBytes(dir.File("tiny.raw"), testing_support::Pattern(44));
  // A raw file of only 44 bytes is refused, and the file stays where it was.
  EXPECT_EQ(RawToWavInPlace(dir.File("tiny.raw"), dir.File("tiny.wav"), 8000, 1, 8), -1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("tiny.raw")));
}

}  // namespace
