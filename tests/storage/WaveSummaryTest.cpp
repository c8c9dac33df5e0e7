/*
 * Checks that per-column minimum and maximum envelopes read through a CWaveFile with a
 * CWaveSummary attached equal the same read made with the summary detached, so that every frame is
 * read. The parameterised tests cover mono and stereo, 16-bit, and 8-bit with and without
 * expansion. Each parameterised test writes a random WAV, builds the summary over its data,
 * attaches it and compares reads at many column widths and starts. A second test writes an edit,
 * an append and an undo through the file and compares again after each. A last test covers Build
 * refusing a missing, short or cancelled source.
 */
#include "storage/WaveSummary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "storage/WaveFile.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::TempDir;
using testing_support::WavBuilder;
using testing_support::WriteFileBytes;

namespace {

// One parameter set. expand goes to SetExpand8Bit and decides whether 8-bit reads come back as
// bytes or as 16-bit values, which changes how many bytes each comparison covers.
struct Layout {
  int channels;
  int bits;
  int expand;  // 8-bit data handed out as 16-bit samples
};

// Random samples with runs of extremes, so that a column's minimum or maximum often sits on
// a block edge or inside a short ragged end.
Bytes RandomData(const Layout& layout, std::int64_t frames, unsigned seed) {
  // A fixed seed gives each layout and length the same file on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(seed);
  const int bytes = layout.bits / 8;
  Bytes out(static_cast<std::size_t>(frames * layout.channels * bytes));
  // Base bytes lie in 96..159, a narrow band, so the 0 and 255 spikes below become the column
  // extremes.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(rng() % 64 + 96);
  for (int spike = 0; spike < 200; ++spike) {
    // A spike can land on any byte, including the high or low byte of a 16-bit sample and either
    // channel.
    const std::size_t at = rng() % out.size();
    out[at] = static_cast<std::uint8_t>(rng() % 2 ? 0 : 255);
  }
  return out;
}

class WaveSummaryTest : public ::testing::TestWithParam<Layout> {
 protected:
  // Writes the WAV, opens it read-write and sets expansion before attaching the summary. The
  // summary is built for exactly frames frames. An ASSERT failure returns from Open only.
  void Open(std::int64_t frames, unsigned seed) {
    const Layout& layout = GetParam();
    path = dir.File("summary.wav");
    WriteFileBytes(path, WavBuilder()
                             .Format(layout.channels, layout.bits, 44100)
                             .Data(RandomData(layout, frames, seed))
                             .Build());
    ASSERT_EQ(file.Open(path, OF_READWRITE), 1);
    file.SetExpand8Bit(layout.expand);
    summary = std::make_shared<CWaveSummary>();
    ASSERT_TRUE(summary->Build(path, file.GetDataOffset(), layout.channels, layout.bits, frames, nullptr));
    file.SetSummary(summary);
  }

  // The envelope from the summary and from reading every frame, value for value.
  void ExpectSameEnvelope(std::int64_t start, std::int32_t columns, std::int32_t perColumn) {
    SCOPED_TRACE("start " + std::to_string(start) + ", " + std::to_string(columns) + " columns of " +
                 std::to_string(perColumn));
    const std::size_t n = static_cast<std::size_t>(columns) * GetParam().channels;
    // The fill values differ (11 against 22), so an element that one read leaves unwritten shows
    // as a mismatch instead of agreeing by chance.
    std::vector<std::int16_t> lo(n, 11), hi(n, 11), wantLo(n, 22), wantHi(n, 22);
    const std::int32_t got = file.ReadEnvelope(start, columns, perColumn, lo.data(), hi.data(), 0);
    // Detaching forces the full read. The summary is reattached before any assertion can return
    // early, so later calls still use it.
    file.SetSummary(nullptr);
    const std::int32_t want = file.ReadEnvelope(start, columns, perColumn, wantLo.data(), wantHi.data(), 0);
    file.SetSummary(summary);
    ASSERT_EQ(got, want);
    // With expansion off 8-bit values are bytes: compare the bytes written.
    const std::size_t bytes = GetParam().bits == 8 && !GetParam().expand ? n : 2 * n;
    ASSERT_EQ(0, std::memcmp(lo.data(), wantLo.data(), bytes));
    ASSERT_EQ(0, std::memcmp(hi.data(), wantHi.data(), bytes));
  }

  void ExpectSameEnvelopes(unsigned seed) {
    std::mt19937 rng(seed);
    const std::int64_t length = file.GetLengthFrames();
    // Widths on and one past 256 and 16384, plus uneven ones, so columns start and end both on and
    // off those boundaries.
    for (const std::int32_t perColumn : {256, 257, 300, 1000, 16384, 16385, 20000, 40000}) {
      for (int trial = 0; trial < 3; ++trial) {
        const std::int64_t start = trial == 0 ? 0 : static_cast<std::int64_t>(rng() % length);
        // Three more columns than fit, so the read also asks for columns past the end. For
        // example, length 70001, start 0 and perColumn 40000 give 1 + 3 = 4 columns.
        const auto columns = static_cast<std::int32_t>((length - start) / perColumn + 3);
        ExpectSameEnvelope(start, columns, perColumn);
      }
    }
  }

  std::vector<std::int16_t> Frames(std::int64_t frames, unsigned seed) const {
    std::mt19937 rng(seed);
    std::vector<std::int16_t> v(static_cast<std::size_t>(frames * GetParam().channels));
    // 8-bit values are raw unsigned bytes in 28..227; 16-bit values fall in -30000..29999.
    for (auto& s : v) s = static_cast<std::int16_t>(GetParam().bits == 8 ? (rng() % 200 + 28) : rng() % 60000 - 30000);
    return v;
  }

  // Writes frames at start through the summarised file, in the form the file hands out.
  void WriteAt(std::int64_t start, const std::vector<std::int16_t>& samples) {
    const auto frames = static_cast<std::int32_t>(samples.size() / GetParam().channels);
    ASSERT_GE(file.SeekFrame(start, 0), 0);
    // Without expansion the file takes raw bytes, so each value is narrowed to one byte.
    if (GetParam().bits == 8 && !GetParam().expand) {
      std::vector<std::uint8_t> bytes(samples.begin(), samples.end());
      ASSERT_EQ(file.WriteFrames(bytes.data(), frames), frames);
    } else if (GetParam().bits == 8) {
      std::vector<std::int16_t> wide;
      // With expansion the file takes 16-bit values: raw 200 becomes (200 - 128) * 256 = 18432 and
      // raw 28 becomes -25600.
      for (const std::int16_t s : samples) wide.push_back(static_cast<std::int16_t>((s - 128) * 256));
      ASSERT_EQ(file.WriteFrames(wide.data(), frames), frames);
    } else {
      ASSERT_EQ(file.WriteFrames(samples.data(), frames), frames);
    }
  }

  TempDir dir;
  plat::RecordingUserServices user;
  std::string path;
  CWaveFile file;
  std::shared_ptr<CWaveSummary> summary;
};

}  // namespace

TEST_P(WaveSummaryTest, EnvelopesFromTheSummaryEqualAFullRead) {
  // 100 frames is less than the narrowest width, 70001 leaves ragged ends, and 3 * 16384 ends
  // exactly on a 16384 boundary.
  for (const std::int64_t frames : {100, 70001, 3 * 16384}) {
    SCOPED_TRACE(frames);
    // Each pass reuses the same path and the same CWaveFile, so the previous file is closed before
    // Open rewrites it.
    file.Close();
    Open(frames, static_cast<unsigned>(frames));
    ExpectSameEnvelopes(static_cast<unsigned>(frames) + 1);
  }
  // No user message is expected from any of the reads.
  EXPECT_TRUE(user.Messages().empty());
}

// An edit overwrites frames, a paste makes the file longer, an undo writes the old frames
// back: the summary follows each through the file it is attached to.
TEST_P(WaveSummaryTest, WritesThroughTheFileKeepTheSummaryExact) {
  Open(70001, 5);
  const std::int64_t from = 20000;
  const std::vector<std::int16_t> edit = Frames(5000, 6);
  std::vector<std::int16_t> before(edit.size());
  {
    // What the undo restores, in raw form.
    file.SetSummary(nullptr);
    CWaveFile reader;
    ASSERT_EQ(reader.Open(path, OF_READ), 1);
    // Expansion is off so 8-bit data comes back as the raw bytes that WriteAt expects as input.
    reader.SetExpand8Bit(0);
    ASSERT_GE(reader.SeekFrame(from, 0), 0);
    if (GetParam().bits == 8) {
      std::vector<std::uint8_t> bytes(edit.size());
      ASSERT_EQ(reader.ReadFrames(bytes.data(), 5000), 5000);
      before.assign(bytes.begin(), bytes.end());
    } else {
      ASSERT_EQ(reader.ReadFrames(before.data(), 5000), 5000);
    }
    file.SetSummary(summary);
  }
  WriteAt(from, edit);
  ExpectSameEnvelopes(7);
  // Writing at frame 70001, the old end, adds 30000 frames, and the summary's length must follow
  // to 100001.
  WriteAt(70001, Frames(30000, 8));  // longer
  EXPECT_EQ(summary->GetLength(), 100001);
  ExpectSameEnvelopes(9);
  WriteAt(from, before);  // undo of the first edit
  ExpectSameEnvelopes(10);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaveSummaryTest,
                         ::testing::Values(Layout{1, 16, 1}, Layout{2, 16, 1}, Layout{1, 8, 0},
                                           Layout{2, 8, 0}, Layout{2, 8, 1}));

TEST(WaveSummaryBuildTest, AFileThatCannotBeReadLeavesNoSummary) {
  TempDir dir;
  CWaveSummary summary;
  EXPECT_FALSE(summary.Build(dir.File("missing.wav"), 44, 2, 16, 1000, nullptr));
  EXPECT_FALSE(summary.Fits(2, 16, 1000));
  // A file shorter than the length asked for is not summarised either.
  const std::string path = dir.File("short.wav");
  // 400 bytes of 2-channel 16-bit data hold 100 frames, fewer than the 1000 asked for next.
  WriteFileBytes(path, WavBuilder().Format(2, 16, 44100).Data(Bytes(400, 1)).Build());
  EXPECT_FALSE(summary.Build(path, 44, 2, 16, 1000, nullptr));
  // A cancel flag that is already set makes Build fail even on a readable file of the right
  // length; the same call without the flag then succeeds.
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(summary.Build(path, 44, 2, 16, 100, &cancel));
  EXPECT_TRUE(summary.Build(path, 44, 2, 16, 100, nullptr));
  EXPECT_TRUE(summary.Fits(2, 16, 100));
}
