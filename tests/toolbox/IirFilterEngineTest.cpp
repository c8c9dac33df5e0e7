/*
 * Tests ApplyIirFilter and RunIirFilter on real WAV files. Each test writes a source with
 * WriteWav, opens a source and a destination CWaveFile, runs the engine and reads the destination
 * back with ReadWav. Expected samples are built separately from filter records: a forward run, and
 * for linear phase a second run over the reversed result. The shared Progress callback logs every
 * fraction and can ask for a stop from a chosen call on. The fixture points TMPDIR at an empty
 * subdirectory, so tests can check that no temporary file is left, and restores TMPDIR afterwards;
 * RecordingUserServices captures the messages shown to the user.
 */
#include "toolbox/IirFilterEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/UserServices.h"
#include "tests/toolbox/Signals.h"
#include "toolbox/IirFilter.h"

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using toolbox_test::ReadWav;
using toolbox_test::WriteWav;

namespace {

// Sample rate of every source written by Apply; W also uses it to turn hertz into radians per
// sample.
constexpr int kRate = 44100;

// Passes the same seed on every call, so the engine run and the reference run see the same
// samples.
std::vector<std::int16_t> Noise(int samples, int amplitude = 8000) {
  return toolbox_test::Noise(samples, amplitude, 12345u);
}

// Radians per sample, 2*pi*f / kRate; for example 11025 Hz gives pi/2.
float W(double f) {
  return static_cast<float>(f * 6.283185307179586 / kRate);
}

// The low-pass of a run, made the way the engine makes it, over one mono channel.
CIirLowPass LowPass(const CIirFilterParams& p) {
  // Channel mode 0 filters every sample of a mono buffer. IirFilterOrder maps the dialog index and
  // the linear-phase flag to an order. Per the magnitude test below, index 1 is order 8 for one
  // pass and order 4 for two passes.
  CIirLowPass lp;
  lp.Init(0, IirFilterOrder(p.index, p.linearPhase != 0), W(p.frequency));
  return lp;
}

// Takes the record by value, so each call works on its own copy and leaves the caller's record
// untouched. Reset then starts from a clean state. The empty check keeps Run from getting a
// zero-length buffer. The `true` flag selects 16-bit samples, and the input and output are the
// same buffer.
std::vector<std::int16_t> Forward(CIirLowPass lp, std::vector<std::int16_t> v) {
  lp.Reset();
  if (!v.empty()) lp.Run(true, v.data(), 0, static_cast<int>(v.size()), v.data(), 0);
  return v;
}

// What a linear-phase run must give: forward, then backward over the reversed result.
std::vector<std::int16_t> ForwardBackward(const CIirLowPass& lp, const std::vector<std::int16_t>& v) {
  // Each Forward call copies and resets the record. That makes the backward pass start from rest,
  // which is the reference a linear-phase run has to match.
  auto y = Forward(lp, v);
  std::reverse(y.begin(), y.end());
  y = Forward(lp, y);
  std::reverse(y.begin(), y.end());
  return y;
}

// Progress callbacks: the calls are counted; the answer turns non-zero (and stays so)
// from call g_stopAt on (0: never).
int g_calls = 0;
// For example, g_stopAt = 4 makes calls 1 to 3 answer 0 and call 4 and every later call answer 1.
int g_stopAt = 0;
std::vector<double> g_fractions;
int Progress(double fraction) {
  g_fractions.push_back(fraction);
  ++g_calls;
  return g_stopAt > 0 && g_calls >= g_stopAt ? 1 : 0;
}

class IirFilterEngineTest : public ::testing::Test {
 protected:
  // The globals are shared by every test in this file, so they are reset here. TMPDIR is pointed
  // at a fresh, empty tmp directory inside dir, and its old value or its absence is kept for the
  // destructor.
  IirFilterEngineTest() {
    g_calls = 0;
    g_stopAt = 0;
    g_fractions.clear();
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    std::filesystem::create_directory(dir.File("tmp"));
    setenv("TMPDIR", dir.File("tmp").c_str(), 1);
  }
  // Puts TMPDIR back as it was, or removes it if it was not set before.
  ~IirFilterEngineTest() override {
    if (hadTmp_) {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  // Filters `in` (mono or stereo) in a file and answers the result and the output.
  int Apply(int type, const CIirFilterParams& p, const std::vector<std::int16_t>& in,
            std::vector<std::int16_t>* out, int channels = 1, int bits = 16) {
    // The destination takes the source's header before the run. The destination is closed before
    // ReadWav so that everything written can be read back. The result is ApplyIirFilter's own
    // answer.
    const std::string src = WriteWav(dir, "source.wav", kRate, channels, in, bits);
    CWaveFile source, destination;
    EXPECT_TRUE(source.Open(src, OF_READ));
    WAVEFILEHEADER h;
    source.GetHeader(&h);
    EXPECT_TRUE(destination.Open(dir.File("out.wav"), OF_CREATE | OF_READWRITE));
    destination.SetHeader(h);
    const int result = ApplyIirFilter(type, &p, &source, &destination, Progress);
    destination.Close();
    *out = ReadWav(dir.File("out.wav"));
    return result;
  }

  bool TempDirEmpty() const { return std::filesystem::is_empty(dir.File("tmp")); }

  TempDir dir;
  plat::RecordingUserServices user;

 private:
  std::string oldTmp_;
  bool hadTmp_ = false;
};

// Runs with and without linear phase. Nothing may be filtered and no progress may be reported. The
// output file ends up as a 44-byte header with no data.
TEST_F(IirFilterEngineTest, AnEmptySourceWritesNothingAndOpensNoTemporaryFile) {
  for (int linear : {0, 1}) {
    // Starts with one sample, so out being empty afterwards shows that ReadWav replaced it.
    std::vector<std::int16_t> out{1};
    // The brace order used throughout is frequency, higher frequency, index, linear phase.
    EXPECT_EQ(Apply(kIirLowPass, {1000, 0, 0, linear}, {}, &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(g_calls, 0);
    EXPECT_TRUE(TempDirEmpty());
  }
  EXPECT_EQ(testing_support::FileSize(dir.File("out.wav")), 44);
}

TEST_F(IirFilterEngineTest, LinearPhaseIsAForwardAndABackwardPassAcrossBlockBoundaries) {
  const CIirFilterParams p{2000, 0, 1, 1};
  // The block size appears to be 8192 frames, judging from the stop tests. These counts cover one
  // frame, one short of a block, an exact block, one past a block, and several blocks.
  for (int frames : {1, 8191, 8192, 8193, 20000}) {
    const auto in = Noise(frames);
    std::vector<std::int16_t> out;
    ASSERT_EQ(Apply(kIirLowPass, p, in, &out), 0) << frames;
    // A single forward-backward pass over the whole signal must match exactly, so block seams in
    // either direction leave no trace.
    EXPECT_EQ(out, ForwardBackward(LowPass(p), in)) << frames << " frames";
    EXPECT_TRUE(TempDirEmpty());
  }
}

TEST_F(IirFilterEngineTest, OneForwardPassCarriesItsStateFromBlockToBlockPerChannel) {
  // Index 2 without linear phase runs as a single forward pass.
  const CIirFilterParams p{3000, 0, 2, 0};
  const auto left = Noise(20000);
  const auto right = toolbox_test::Sine(20000, 5000, kRate, 9000);
  // Interleaves noise on the left with a sine on the right. Each channel must come out exactly as
  // its own mono forward run, so each channel keeps separate filter state across blocks.
  std::vector<std::int16_t> stereo(40000);
  for (int i = 0; i < 20000; ++i) {
    stereo[2 * i] = left[i];
    stereo[2 * i + 1] = right[i];
  }
  std::vector<std::int16_t> out;
  ASSERT_EQ(Apply(kIirLowPass, p, stereo, &out, 2), 0);
  const auto l = Forward(LowPass(p), left), r = Forward(LowPass(p), right);
  ASSERT_EQ(out.size(), 40000u);
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(out[2 * i], l[i]) << i;
    ASSERT_EQ(out[2 * i + 1], r[i]) << i;
  }
  // In a single pass the reported fractions never fall, and the last one is 1.0.
  EXPECT_DOUBLE_EQ(g_fractions.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(g_fractions.begin(), g_fractions.end()));
}

TEST_F(IirFilterEngineTest, EightBitDataIsFilteredAsBytes) {
  const CIirFilterParams p{1000, 0, 0, 1};
  std::vector<std::int16_t> in = Noise(9000, 30000);
  // Rounds each sample to a multiple of 256 (truncating toward zero), so the 8-bit file stores it
  // exactly as the byte s/256 + 128.
  for (auto& s : in) s = static_cast<std::int16_t>(s / 256 * 256);
  std::vector<std::int16_t> out;
  ASSERT_EQ(Apply(kIirHighPass, p, in, &out, 1, 8), 0);
  std::vector<std::uint8_t> bytes(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) bytes[i] = static_cast<std::uint8_t>(in[i] / 256 + 128);
  // Index 0 with linear phase is matched here by a high-pass of order 2. It is run over the bytes
  // forward, then reset and run over the reversed bytes, just as the engine does.
  CIirHighPass hp;
  hp.Init(0, 2, W(1000));
  hp.Run(false, bytes.data(), 0, 9000, bytes.data(), 0);
  std::reverse(bytes.begin(), bytes.end());
  hp.Reset();
  hp.Run(false, bytes.data(), 0, 9000, bytes.data(), 0);
  std::reverse(bytes.begin(), bytes.end());
  ASSERT_EQ(out.size(), bytes.size());
  // ReadWav gives 8-bit data back on the 16-bit scale, (byte - 128) * 256.
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], (bytes[i] - 128) * 256) << i;
}

TEST_F(IirFilterEngineTest, LinearPhaseKeepsASymmetricPulseSymmetricAndInPlace) {
  std::vector<std::int16_t> in(20001, 0);
  // A triangle 81 frames wide with its peak of 20000 at frame 10000.
  for (int k = -40; k <= 40; ++k) in[10000 + k] = static_cast<std::int16_t>(20000 * (1 - std::abs(k) / 41.0));
  std::vector<std::int16_t> out;
  ASSERT_EQ(Apply(kIirBandPass, {300, 3000, 2, 1}, in, &out), 0);
  const auto peak = std::max_element(out.begin(), out.end()) - out.begin();
  // With two passes the peak stays at frame 10000, and the response matches within 1 at equal
  // distances on both sides.
  EXPECT_EQ(peak, 10000);
  for (int k = 1; k < 3000; ++k) ASSERT_NEAR(out[10000 + k], out[10000 - k], 1) << k;

  ASSERT_EQ(Apply(kIirBandPass, {300, 3000, 2, 0}, in, &out), 0);  // one pass: delayed
  // A single pass delays the response, so its peak falls after frame 10000.
  EXPECT_GT(std::max_element(out.begin(), out.end()) - out.begin(), 10000);
}

TEST_F(IirFilterEngineTest, AStopInTheForwardPassStillFiltersTheShortenedOutputBothWays) {
  const CIirFilterParams p{2000, 0, 0, 1};
  const auto in = Noise(20000);
  g_stopAt = 1;  // after the first block; the answer stays non-zero
  std::vector<std::int16_t> out;
  EXPECT_EQ(Apply(kIirLowPass, p, in, &out), 1);
  // The stop comes at call 1, so only the first block of 8192 frames was read. The output must be
  // exactly that head filtered both ways, and the temporary file must be gone.
  const std::vector<std::int16_t> head(in.begin(), in.begin() + 8192);
  EXPECT_EQ(out, ForwardBackward(LowPass(p), head));
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(IirFilterEngineTest, AStopInTheBackwardPassLeavesTheEarlierBlocksFilteredForwardOnly) {
  const CIirFilterParams p{2000, 0, 0, 1};
  const auto in = Noise(20000);
  g_stopAt = 4;  // three forward blocks, then the first backward block (the last frames)
  std::vector<std::int16_t> out;
  EXPECT_EQ(Apply(kIirLowPass, p, in, &out), 1);
  // The 20000 frames form blocks of 8192, 8192 and 3616. The backward pass begins with the last
  // block, frames 16384 to 19999, and the stop comes after it.
  const auto both = ForwardBackward(LowPass(p), in);
  const auto forward = Forward(LowPass(p), in);
  // The output keeps full length: frames from 16384 on have had both passes, and the earlier
  // frames keep their forward-only values.
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(std::vector<std::int16_t>(out.begin() + 16384, out.end()),
            std::vector<std::int16_t>(both.begin() + 16384, both.end()));
  EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 16384),
            std::vector<std::int16_t>(forward.begin(), forward.begin() + 16384));
  // The fraction runs up in the forward pass and back down in the backward pass.
  EXPECT_DOUBLE_EQ(g_fractions[2], 1.0);
  // Call 3 ends the forward pass at 1.0, and call 4, in the backward pass, reports less.
  EXPECT_LT(g_fractions[3], 1.0);
}

TEST_F(IirFilterEngineTest, FrequenciesTheDesignCannotTakeAreRefusedWithAMessage) {
  struct Case {
    int type;
    CIirFilterParams p;
    const char* message;
  };
  // At 44100 Hz the engine's limit in each message is 22050, unlike the dialog's 20000. The cases
  // cover a limit exactly at 22050, a value above it, zero, an upper edge that is too high, band
  // edges above the limit, and a notch centre.
  const Case cases[] = {
      {kIirLowPass, {22050, 0, 0, 0}, "The cutoff frequency must be in the frequency range <20-22050> [Hz]."},
      {kIirHighPass,
       {30000, 0, 0, 1},
       "The cutoff frequency must be in the frequency range <20-22050> [Hz]."},
      {kIirLowPass, {0, 0, 0, 0}, "The cutoff frequency must be in the frequency range <20-22050> [Hz]."},
      {kIirBandPass,
       {300, 25000, 0, 0},
       "The cutoff frequencies must be in the frequency range <20-22050> [Hz]."},
      {kIirBandStop,
       {22100, 23000, 0, 0},
       "The cutoff frequencies must be in the frequency range <20-22050> [Hz]."},
      {kIirNotch, {50000, 0, 3, 0}, "The center frequency must be in the frequency range <20-22050> [Hz]."},
  };
  const auto in = Noise(1000);
  for (const Case& c : cases) {
    // Cleared for each case, so the count below belongs to this case alone.
    user.Clear();
    std::vector<std::int16_t> out;
    // A refused run answers -1, writes no samples and shows exactly one message.
    EXPECT_EQ(Apply(c.type, c.p, in, &out), -1);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, c.message);
  }
  // At 8000 Hz a 5000 Hz low-pass of the Filter Builder is above the Nyquist frequency.
  const std::string src = WriteWav(dir, "8000.wav", 8000, 1, in);
  // Runs without a progress callback, and the source rate is 8000.
  CWaveFile source, destination;
  source.Open(src, OF_READ);
  destination.Open(dir.File("o.wav"), OF_CREATE | OF_READWRITE);
  const CIirFilterParams p{5000, 0, 0, 0};
  EXPECT_EQ(ApplyIirFilter(kIirLowPass, &p, &source, &destination, nullptr), -1);
  // The magnitude curve for this design answers 0.0 instead of a response.
  EXPECT_EQ(IirFilterMagnitude(kIirLowPass, p, 8000, 100), 0.0);
}

TEST(IirFilterMagnitudeTest, ARunsCurveIsOnePassOrBothPassesWithLinearPhase) {
  // At the cut-off one pass gives -3.01 dB, both passes -6.02 dB; two passes of order 4
  // (index 1 with linear phase) cut about as steeply as one of order 8.
  EXPECT_NEAR(IirFilterMagnitude(kIirLowPass, {1000, 0, 1, 0}, 44100, 1000), std::sqrt(0.5), 1e-4);
  EXPECT_NEAR(IirFilterMagnitude(kIirLowPass, {1000, 0, 1, 1}, 44100, 1000), 0.5, 1e-4);
  const double oneOrder8 = IirFilterMagnitude(kIirHighPass, {1000, 0, 1, 0}, 44100, 500);
  const double twoOrder4 = IirFilterMagnitude(kIirHighPass, {1000, 0, 1, 1}, 44100, 500);
  EXPECT_NEAR(toolbox_test::Db(oneOrder8), toolbox_test::Db(twoOrder4), 0.1);
  EXPECT_LT(toolbox_test::Db(oneOrder8), -45);
  // A notch at its own centre passes nothing, to within 1e-9.
  EXPECT_NEAR(IirFilterMagnitude(kIirNotch, {60, 0, 3, 0}, 44100, 60), 0.0, 1e-9);
}

TEST_F(IirFilterEngineTest, TheSourceIsNeverItsOwnDestination) {
  const std::string src = WriteWav(dir, "source.wav", kRate, 1, Noise(5000));
  const auto before = ReadFileBytes(src);
  std::filesystem::create_directory(dir.File("sub"));
  CWaveFile source, destination;
  ASSERT_TRUE(source.Open(src, OF_READ));
  // The path goes through sub/.. but names the source file itself. The refusal therefore cannot
  // depend on the two path strings being equal.
  ASSERT_TRUE(destination.Open(dir.File("sub/../source.wav"), OF_READWRITE));
  const CIirFilterParams p{1000, 0, 0, 0};
  EXPECT_EQ(ApplyIirFilter(kIirLowPass, &p, &source, &destination, nullptr), -1);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            "The name of the output file must be different from the name of the input file.");
  destination.Close();
  // The source bytes must be unchanged after the refused run.
  EXPECT_EQ(ReadFileBytes(src), before);
}

TEST_F(IirFilterEngineTest, AShortWriteIsAFullDiskAndEndsTheRun) {
  // 20,000 frames need 40,044 bytes: only the last block's write comes up short.
  const auto in = Noise(20000);
  for (int linear : {0, 1}) {
    user.Clear();
    const std::string src = WriteWav(dir, "source.wav", kRate, 1, in);
    CWaveFile source, destination;
    ASSERT_TRUE(source.Open(src, OF_READ));
    ASSERT_TRUE(destination.Open(dir.File("out.wav"), OF_CREATE | OF_READWRITE));
    const CIirFilterParams p{1000, 0, 0, linear};
    int result;
    {
      // The file may grow to at most 40000 bytes. A 44-byte header plus two blocks of 16384 bytes
      // fits in 32812 bytes, but the third block's 7232 bytes would pass the limit. The limit
      // lasts only for this scope, so the checks below run without it.
      testing_support::FileSizeLimit limit(40000);
      result = ApplyIirFilter(kIirLowPass, &p, &source, &destination, Progress);
    }
    // Both modes answer -1, and the first message is the full-disk one. The destination holds
    // fewer than the 20000 frames.
    EXPECT_EQ(result, -1);
    ASSERT_FALSE(user.Messages().empty());
    EXPECT_EQ(user.Messages()[0].text, "Disk full.");
    EXPECT_LT(destination.GetLengthFrames(), 20000);
  }
  // No temporary file is left after either the linear-phase run or the single-pass run.
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(IirFilterEngineTest, ADestinationThatDidNotOpenEndsTheRunAtOnce) {
  const std::string src = WriteWav(dir, "source.wav", kRate, 1, Noise(3000));
  CWaveFile source, destination;
  ASSERT_TRUE(source.Open(src, OF_READ));
  // The directory does not exist, so the open fails before the run starts.
  EXPECT_FALSE(destination.Open(dir.File("missing-dir/out.wav"), OF_CREATE | OF_READWRITE));
  user.Clear();
  const CIirFilterParams p{1000, 0, 0, 1};
  EXPECT_EQ(ApplyIirFilter(kIirLowPass, &p, &source, &destination, Progress), -1);
  // The run ends without any progress call, adds no message of its own and creates no temporary
  // file.
  EXPECT_EQ(g_calls, 0);
  EXPECT_TRUE(user.Messages().empty());  // the failed open has shown its own message
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(IirFilterEngineTest, ATemporaryFileThatCannotBeCreatedEndsTheRunBeforeAnyWrite) {
  // Points TMPDIR at a directory that does not exist, so the temporary file cannot be created. The
  // fixture destructor still restores the old value.
  setenv("TMPDIR", dir.File("missing").c_str(), 1);
  std::vector<std::int16_t> out;
  EXPECT_EQ(Apply(kIirLowPass, {1000, 0, 0, 1}, Noise(3000), &out), -1);
  // No samples reach the destination, and the failure is reported to the user.
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(user.Messages().empty());
}

// The window driver's runs: a selection inside a copy of the source, with warm-up frames
// before it and, with linear phase, a tail after it.
TEST_F(IirFilterEngineTest, ASelectionRunWarmsUpBeforeItAndDropsItsTailAfterIt) {
  const auto in = Noise(30000);
  const CIirFilterParams p{1500, 0, 1, 1};
  struct Case {
    std::int64_t first, end;
  };
  // Cases: a selection in the middle; one at frame 0, where the warm-up is clamped to nothing; and
  // one ending 50 frames before the end, where the 100-frame tail is clamped to 50.
  for (const Case& c : {Case{10000, 19000}, Case{0, 500}, Case{29000, 29950}}) {
    const std::string src = WriteWav(dir, "source.wav", kRate, 1, in);
    // The destination is a copy of the source, so frames outside the selection must keep their
    // source values.
    std::filesystem::copy_file(src, dir.File("copy.wav"), std::filesystem::copy_options::overwrite_existing);
    CWaveFile source, destination;
    ASSERT_TRUE(source.Open(src, OF_READ));
    ASSERT_TRUE(destination.Open(dir.File("copy.wav"), OF_READWRITE));
    IirRunRange range;
    range.first = c.first;
    range.end = c.end;
    range.warmUp = 100;
    range.tail = 100;
    range.outputFirst = c.first;
    range.forwardWritesOutput = false;
    range.finishAfterStop = false;
    // The empty braces give no progress callback; the run must answer 0.
    ASSERT_EQ(RunIirFilter(kIirLowPass, p, &source, &destination, range, {}), 0);
    destination.Close();
    const auto out = ReadWav(dir.File("copy.wav"));

    // The reference warms up from up to 100 frames before the selection and runs on up to 100
    // frames past it, clamped to the file's frames 0 to 30000.
    const std::int64_t start = std::max<std::int64_t>(0, c.first - 100);
    const std::int64_t stop = std::min<std::int64_t>(30000, c.end + 100);
    auto y = Forward(LowPass(p), std::vector<std::int16_t>(in.begin() + start, in.begin() + stop));
    // Drops the warm-up frames after the forward pass. The backward pass then starts at the end of
    // the tail and runs back to the selection's first frame.
    y.erase(y.begin(), y.begin() + (c.first - start));
    std::reverse(y.begin(), y.end());
    y = Forward(LowPass(p), y);
    std::reverse(y.begin(), y.end());

    ASSERT_EQ(out.size(), in.size());
    for (std::int64_t i = 0; i < 30000; ++i) {
      // Inside the selection the frame is taken from the reference. Outside it the copy must still
      // hold the source frame.
      const std::int16_t expected = i >= c.first && i < c.end ? y[i - c.first] : in[i];
      ASSERT_EQ(out[i], expected) << "frame " << i << " of selection " << c.first << ".." << c.end;
    }
  }
}

}  // namespace
