#include "restore/NoiseEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/ByteCodec.h"
#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "restore/NoisePrintCapture.h"
#include "restore/NoisePrintState.h"
#include "tests/restore/NoiseTestSupport.h"

namespace {

using namespace noise_test;
using plat::RecordingUserServices;
using testing_support::FileSizeLimit;
using testing_support::TempDir;

constexpr const char* kTooLittleLeft = "There is too little material on the left hand side of the block.";
constexpr const char* kTooLittleRight = "There is too little material on the right hand side of the block.";
constexpr const char* kNoModel =
    "The block you selected is not appropriate (frequency analysis of its\ncontents reveals no noise "
    "reduction would be achieved). Select a new block and run NoisePrint again.";
constexpr const char* kNoPrint = "Noiseprint for DeNoise operation has not been selected.";

struct Outcome {
  bool ok = false;
  int result = -1;
  float ratio = -1;
  int interrupted = -1;
  std::int64_t produced = -1;
  NoiseFramePlan plan;
  bool resultExists = false;
  Sound output;
  std::vector<std::string> messages;
  std::vector<RecordingUserServices::ProgressRecord> progresses;
};

// The engine's settings as indices, and m, c, v, h of the tables.
struct Sizes {
  int m, c, v, h;
};
Sizes SizesOf(int frameSize, int overlap, int smoothing) {
  const int m = 128 << frameSize;
  const int c[] = {m / 8, m * 3 / 16, m / 4, m * 3 / 8, m / 2};
  const int v[] = {5, 9, 15, 21, 27, 33};
  return {m, c[overlap], v[smoothing], m - c[overlap]};
}

// DeHiss with a hiss level far below the signal and no carving: every gain is 1, so the
// engine must give back its input.
CNoiseRunParams Transparent(int frameSize, int overlap, int smoothing) {
  CNoiseRunParams p;
  p.frameSizeIndex = frameSize;
  p.overlapIndex = overlap;
  p.smoothingIndex = smoothing;
  p.carvingIndex = 0;
  p.deNoise = 0;
  p.weightOrGain = -30.0f;
  return p;
}

// The dialogs' first settings (frame size 512, smoothing 15, carving cos, overlap m/2) with
// the given operation, value and carving.
CNoiseRunParams Defaults(int deNoise, float value, int carving = 3) {
  CNoiseRunParams p;
  p.deNoise = deNoise;
  p.weightOrGain = value;
  p.frameSizeIndex = 2;
  p.smoothingIndex = 2;
  p.carvingIndex = carving;
  p.overlapIndex = 4;
  return p;
}

// Tones with a little noise, so that no bin of any frame is empty.
std::vector<double> Material(int n, std::uint32_t seed, double amplitude = 6000) {
  std::vector<double> x = Tones(n, 44100, amplitude, seed);
  const std::vector<double> noise = signals::Noise(n, seed + 100, amplitude / 200);
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] += noise[static_cast<std::size_t>(i)];
  return x;
}

bool HasMessage(const Outcome& o, const std::string& text) {
  return std::find(o.messages.begin(), o.messages.end(), text) != o.messages.end();
}

class NoiseEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetNoisePrints(); }
  void TearDown() override { ResetNoisePrints(); }

  std::string Source(const Sound& sound, const std::string& name = "source.wav") {
    const std::string path = dir.File(name);
    WriteSound(path, sound);
    return path;
  }

  // Runs the engine on the soundfile at source. A range run's result starts as a copy of
  // the source unless the test made it already.
  Outcome Run(const std::string& source, CNoiseRunParams& params) {
    Outcome out;
    CWaveFile file;
    EXPECT_TRUE(file.Open(source, OF_READ));
    if (!params.parentWindow) params.sourceFile = &file;
    if (!params.testRun && params.resultName.empty()) {
      params.resultName = dir.File("result.wav");
      if (params.rangeMode != 0)
        testing_support::WriteFileBytes(params.resultName, testing_support::ReadFileBytes(source));
    }
    {
      CNoiseEngine engine(&params);
      out.ok = engine.IsOk();
      out.plan = engine.GetPlan();
      if (out.ok) {
        out.result = engine.Run(&out.ratio);
        out.interrupted = engine.GetInterrupted();
        out.produced = engine.GetSamplesProduced();
      }
    }
    const std::string result = params.testRun ? params.tempResultName : params.resultName;
    out.resultExists = !result.empty() && testing_support::FileSize(result) >= 0;
    if (out.resultExists) out.output = ReadSound(result);
    if (params.testRun && out.resultExists) std::remove(result.c_str());
    for (const auto& m : rec.Messages()) out.messages.push_back(m.text);
    out.progresses = rec.Progresses();
    rec.Clear();
    return out;
  }

  TempDir dir;
  RecordingUserServices rec;
};

// For every frame size and overlap (with every smoothing count among them) and ranges of
// every kind: each sample of the range is written exactly once, in its place, and nothing
// outside it. With unit gains the output is the input; at a junction from its first sample,
// elsewhere once the start-up of the joiner and the level matching has died away.
TEST_F(NoiseEngineTest, EverySampleOfTheRangeIsWrittenOnceInItsPlace) {
  for (int fs = 0; fs < 5; ++fs) {
    for (int ov = 0; ov < 5; ++ov) {
      const int sm = (fs + 2 * ov) % 6;
      const Sizes z = SizesOf(fs, ov, sm);
      const bool stereo = (fs + ov) % 2 == 1;
      const std::int64_t n = (3 * z.v + 8) * z.h + 17 * ov;
      const std::vector<double> left = Material(static_cast<int>(n), 10 + fs);
      const Sound sound =
          stereo ? Interleave({left, Material(static_cast<int>(n), 20 + ov)}) : Interleave({left});
      const std::string src = Source(sound);
      struct Range {
        const char* name;
        int mode, test;
        std::int64_t first, last;
      };
      const std::int64_t mid = n / 3 + 7;
      const Range ranges[] = {
          {"whole file, frame count as end", 0, 0, 0, n},
          {"whole file, last sample as end", 0, 0, 0, n - 1},
          {"block in the middle", 2, 0, mid, mid + z.v * z.h + z.h / 2},
          {"block at the start", 2, 0, 3, 3 + (z.v + 1) * z.h},
          {"block at the end", 1, 0, n - (z.v + 2) * z.h, n - 1},
          {"block shorter than a frame", 2, 0, n / 2, n / 2 + z.h / 3},
          {"test run without junction", 0, 1, n / 2 + 5, n / 2 + 5 + z.h / 3},
          {"test run of a local block", 2, 1, mid + 11, mid + 11 + 2 * z.v * z.h},
      };
      for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.name << ", m " << z.m << " c " << z.c << " v " << z.v
                                        << (stereo ? " stereo" : " mono"));
        CNoiseRunParams p = Transparent(fs, ov, sm);
        p.rangeMode = r.mode;
        p.testRun = r.test;
        p.first = static_cast<int>(r.first);
        p.last = static_cast<int>(r.last);
        const Outcome o = Run(src, p);
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.result, 1);
        const std::int64_t last = std::min(r.last, n - 1);
        const std::int64_t count = last - r.first + 1;
        EXPECT_EQ(o.produced, count);
        const bool inPlace = r.mode != 0 && !r.test;
        ASSERT_EQ(o.output.Frames(), inPlace ? n : count);
        if (r.test) {
          EXPECT_EQ(p.resultLength, count);
        }
        const std::int64_t outFirst = inPlace ? r.first : 0;
        for (int ch = 0; ch < sound.channels; ++ch) {
          const std::vector<double> in = sound.Channel(ch);
          const std::vector<double> out = o.output.Channel(ch);
          if (inPlace) {
            for (std::int64_t i = 0; i < n; ++i) {
              if (i >= r.first && i <= last) continue;
              ASSERT_EQ(out[static_cast<std::size_t>(i)], std::round(in[static_cast<std::size_t>(i)])) << i;
            }
          }
          const std::int64_t settle = o.plan.junction ? 0 : 6000;
          double worst = 0;
          for (std::int64_t i = settle; i < count; ++i) {
            worst = std::max(worst, std::abs(out[static_cast<std::size_t>(outFirst + i)] -
                                             in[static_cast<std::size_t>(r.first + i)]));
          }
          EXPECT_LE(worst, o.plan.junction ? 2.0 : 40.0) << "channel " << ch;
        }
      }
    }
  }
}

// A whole file processed exactly: the shortest file with v full frames has T = v, one
// sample fewer is refused with both messages and nothing written.
TEST_F(NoiseEngineTest, ShortestFilesAreProcessedWholeOrRefused) {
  for (int fs = 0; fs < 5; ++fs) {
    const Sizes z = SizesOf(fs, 2, 2);
    for (const std::int64_t n : {std::int64_t{z.v} * z.h + z.c - 1, std::int64_t{z.v} * z.h + z.c,
                                 std::int64_t{z.v} * z.h + z.c + z.h - 1}) {
      SCOPED_TRACE(testing::Message() << "m " << z.m << ", " << n << " samples");
      const std::string src = Source(Interleave({Material(static_cast<int>(n), 3)}));
      CNoiseRunParams p = Transparent(fs, 2, 2);
      p.last = static_cast<int>(n - 1);
      const Outcome o = Run(src, p);
      if (n < z.v * z.h + z.c) {
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(HasMessage(o, kTooLittleLeft));
        EXPECT_TRUE(HasMessage(o, kTooLittleRight));
        EXPECT_EQ(o.output.Frames(), 0);
      } else {
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.plan.frames, z.v);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.output.Frames(), n);
      }
    }
  }
}

// A block shorter than one frame is produced from one frame when both sides have full
// context; a side without it has its message.
TEST_F(NoiseEngineTest, ShortBlocksNeedContextOnBothSides) {
  const Sizes z = SizesOf(2, 2, 2);
  const std::int64_t n = 40 * z.h;
  const std::string src = Source(Interleave({Material(static_cast<int>(n), 16)}));
  struct Case {
    const char* name;
    std::int64_t first;
    std::vector<std::string> messages;
  } cases[] = {{"in the middle", 20 * z.h, {}},
               {"near the end", n - 3 * z.h, {kTooLittleRight}},
               {"near the start", 2 * z.h, {kTooLittleLeft}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.rangeMode = 2;
    p.first = static_cast<int>(c.first);
    p.last = static_cast<int>(c.first + 100);
    const Outcome o = Run(src, p);
    EXPECT_EQ(o.messages, c.messages);
    EXPECT_EQ(o.ok, c.messages.empty());
    if (o.ok) {
      EXPECT_EQ(o.plan.body, 1);
      EXPECT_EQ(o.produced, 101);
    }
  }
}

// The default run over a whole stereo file: the result has the source's length, its first
// four samples carry only the slowly varying mean (the joiner has nothing before the
// file's start) and the report names the samples produced.
TEST_F(NoiseEngineTest, WholeFileRunStartsFromTheMeanAndReports) {
  const int n = 50000;
  std::vector<double> wave(n);
  for (int i = 0; i < n; ++i)
    wave[static_cast<std::size_t>(i)] = 8000 * std::cos(2 * signals::kPi * 1000 * i / 44100.0);
  const std::string src = Source(Interleave({wave, Material(n, 4)}));
  FileWindow window(src);
  CNoiseRunParams p = Defaults(0, 5.0f);
  p.parentWindow = &window;
  p.first = 0;
  p.last = n - 1;
  const Outcome o = Run(src, p);
  ASSERT_TRUE(o.ok);
  ASSERT_EQ(o.result, 1);
  ASSERT_EQ(o.output.Frames(), n);
  for (int i = 0; i < 4; ++i) EXPECT_LT(std::abs(o.output.At(i, 0)), 2000) << i;
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_EQ(o.messages[0].rfind(
                "Processing completed succesfully. Processing time for 50000 samples = 0 min.  0 sec.\r"
                "Processing time / play time ratio = ",
                0),
            0u)
      << o.messages[0];
  ASSERT_EQ(o.progresses.size(), 1u);
  EXPECT_EQ(o.progresses[0].percents.front(), 0);
  EXPECT_EQ(o.progresses[0].percents.back(), 101);
  EXPECT_TRUE(o.progresses[0].closed);
  EXPECT_GE(o.ratio, 0.0f);
}

TEST_F(NoiseEngineTest, StopsAndFailuresBeforeAnyOutputReportAZeroRatio) {
  const int n = 100000;
  const std::string src = Source(Interleave({Material(n, 5)}));
  FileWindow window(src);
  {
    // Stopped at the first frame, long before any output: nothing produced, ratio 0.
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.parentWindow = &window;
    p.last = n - 1;
    std::vector<double> fractions;
    p.progressCallback = [&](double f) {
      fractions.push_back(f);
      return 1;
    };
    const Outcome o = Run(src, p);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.interrupted, 1);
    EXPECT_EQ(o.produced, 0);
    EXPECT_EQ(o.ratio, 0.0f);
    EXPECT_EQ(fractions.size(), 1u);
    EXPECT_EQ(o.output.Frames(), 0);  // the header tells the empty data
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0].rfind("Processing interrupted by user. Processing time for 0 samples", 0), 0u);
    EXPECT_TRUE(o.progresses.empty());
  }
  {
    // Stopped from the progress window half-way: what was written stays, with its header.
    rec.AbortProgressAfter(50);
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.last = n - 1;
    const Outcome o = Run(src, p);
    rec.AbortProgressAfter(0);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.interrupted, 1);
    EXPECT_GT(o.produced, 0);
    EXPECT_LT(o.produced, n);
    EXPECT_EQ(o.output.Frames(), o.produced);
    ASSERT_EQ(o.progresses.size(), 1u);
    EXPECT_TRUE(o.progresses[0].closed);
    EXPECT_NE(o.progresses[0].percents.back(), 101);
  }
}

TEST_F(NoiseEngineTest, TestRunWritesATemporaryFileWithoutReport) {
  const int n = 100000;
  const std::string src = Source(Interleave({Material(n, 6)}));
  FileWindow window(src);
  CNoiseRunParams p = Transparent(2, 2, 2);
  p.parentWindow = &window;
  p.testRun = 1;
  p.rangeMode = 2;
  p.first = 40000;
  p.last = 49999;
  const std::string name = p.tempResultName;
  const Outcome o = Run(src, p);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(p.tempResultCreated, 1);
  const std::filesystem::path temp(p.tempResultName);
  EXPECT_EQ(temp.parent_path().string(), plat::TempDirectory());
  EXPECT_EQ(temp.filename().string().rfind("rubo", 0), 0u);
  EXPECT_EQ(temp.extension().string(), ".wav");
  EXPECT_EQ(p.resultLength, 10000);
  EXPECT_EQ(o.output.Frames(), 10000);
  EXPECT_TRUE(o.messages.empty());
}

TEST_F(NoiseEngineTest, SetUpFailuresShowTheirMessage) {
  const int n = 100000;
  const std::string src = Source(Interleave({Material(n, 7), Material(n, 8)}));
  CNoisePrint whiteLeftOnly = WhiteNoisePrint(100, false);
  whiteLeftOnly.right[2].valid = 0;
  CNoisePrint notANumber = WhiteNoisePrint(100, false);
  notANumber.left[2].a[3] = std::nanf("");
  struct Case {
    const char* name;
    CNoisePrint print;
    const char* message;
  } cases[] = {{"no noiseprint", CNoisePrint(), kNoPrint},
               {"no right model for a stereo file", whiteLeftOnly, kNoModel},
               {"a model that is not a number", notANumber, kNoModel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoisePrints().current = c.print;
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.deNoise = 1;
    p.weightOrGain = 1.0f;
    p.last = n - 1;
    const Outcome o = Run(src, p);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.messages, std::vector<std::string>{c.message});
  }
  {
    EmptyWindow empty;
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.parentWindow = &empty;
    const Outcome o = Run(src, p);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.messages, std::vector<std::string>{"Choose the parent window for this function !"});
  }
  {
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.last = n - 1;
    p.resultName = dir.File("missing/result.wav");
    const Outcome o = Run(src, p);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(HasMessage(o, "Error while opening the result file."));
  }
}

// A run refused after its result was opened leaves nothing half-made: no result file the
// run created (whole-file result, test run's temporary file), and a range run's copy whole.
TEST_F(NoiseEngineTest, ASetUpFailureLeavesNoHalfMadeResult) {
  const Sizes z = SizesOf(2, 2, 2);
  const int shortLength = z.v * z.h + z.c - 1;
  const int n = 40 * z.h;
  const std::string shortSrc = Source(Interleave({Material(shortLength, 21)}), "short.wav");
  const std::string src = Source(Interleave({Material(n, 22), Material(n, 23)}));
  struct Case {
    const char* name;
    const std::string* source;
    int testRun, rangeMode, first, deNoise;
    std::vector<std::string> messages;
  } cases[] = {
      {"whole file too short", &shortSrc, 0, 0, 0, 0, {kTooLittleLeft, kTooLittleRight}},
      {"whole file without a noiseprint", &src, 0, 0, 0, 1, {kNoPrint}},
      {"test run too short", &shortSrc, 1, 0, 0, 0, {kTooLittleLeft, kTooLittleRight}},
      {"test run of a block near the end", &src, 1, 2, n - 3 * z.h, 0, {kTooLittleRight}},
      {"test run without a noiseprint", &src, 1, 2, 20 * z.h, 1, {kNoPrint}},
      {"range run near the start", &src, 0, 2, 2 * z.h, 0, {kTooLittleLeft}},
      {"range run without a noiseprint", &src, 0, 1, 20 * z.h, 1, {kNoPrint}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.testRun = c.testRun;
    p.rangeMode = c.rangeMode;
    p.deNoise = c.deNoise;
    p.first = c.first;
    p.last = c.rangeMode ? c.first + 100 : n;
    p.resultName = dir.File("result.wav");
    std::remove(p.resultName.c_str());
    if (c.rangeMode && !c.testRun)
      testing_support::WriteFileBytes(p.resultName, testing_support::ReadFileBytes(*c.source));
    const Outcome o = Run(*c.source, p);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.messages, c.messages);
    if (c.testRun) {
      EXPECT_EQ(p.tempResultCreated, 0);
      EXPECT_FALSE(o.resultExists);
    } else if (c.rangeMode) {
      EXPECT_EQ(testing_support::ReadFileBytes(p.resultName), testing_support::ReadFileBytes(*c.source));
    } else {
      EXPECT_FALSE(o.resultExists);
    }
  }
}

// A write that fails part-way: a result the run created is removed, a range run's copy
// keeps a header that tells its data as they stand; the failure is reported.
TEST_F(NoiseEngineTest, AFailedWriteLeavesNoFalseHeader) {
  const int n = 200000;
  const std::string src = Source(Interleave({Material(n, 9)}));
  {
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.last = n - 1;
    Outcome o;
    {
      FileSizeLimit limit(150000);
      o = Run(src, p);
    }
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(HasMessage(o, "Disk full."));
    EXPECT_FALSE(o.resultExists);
  }
  {
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.testRun = 1;
    p.last = n - 1;
    Outcome o;
    {
      FileSizeLimit limit(150000);
      o = Run(src, p);
    }
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(p.tempResultCreated, 0);
    EXPECT_FALSE(o.resultExists);
  }
  {
    // The range reaches past the end of a copy that is too short; the file grows until the
    // disk is full.
    const Sound half = Interleave({std::vector<double>(n / 2, 0.0)});
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.rangeMode = 2;
    p.first = 50000;
    p.last = n - 1;
    p.resultName = dir.File("short copy.wav");
    WriteSound(p.resultName, half);
    Outcome o;
    {
      FileSizeLimit limit(300001);
      o = Run(src, p);
    }
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(HasMessage(o, "Disk full."));
    const testing_support::Bytes bytes = testing_support::ReadFileBytes(p.resultName);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(le::GetU32(bytes.data() + 40), bytes.size() - 44);
    EXPECT_EQ(le::GetU32(bytes.data() + 4), bytes.size() - 8);
  }
}

// A whole-file result the caller reserved beside its output is the caller's to remove: a
// run that fails in its set-up or in a write closes it and leaves it where it is.
TEST_F(NoiseEngineTest, AFailedRunLeavesAReservedResultToItsCaller) {
  const Sizes z = SizesOf(2, 2, 2);
  const std::string shortSrc = Source(Interleave({Material(z.v * z.h + z.c - 1, 31)}), "short.wav");
  const int n = 200000;
  const std::string src = Source(Interleave({Material(n, 32)}));
  for (const bool tooShort : {true, false}) {
    SCOPED_TRACE(tooShort ? "too short a source" : "a write stopped short");
    CNoiseRunParams p = Transparent(2, 2, 2);
    p.last = n - 1;
    p.resultName = dir.File("reserved.tmp");
    p.resultReserved = 1;
    testing_support::WriteFileBytes(p.resultName, {});
    Outcome o;
    {
      FileSizeLimit limit(150000);
      o = Run(tooShort ? shortSrc : src, p);
    }
    EXPECT_EQ(o.ok, !tooShort);  // the set-up refuses a short source; a long one runs and fails
    if (o.ok) {
      EXPECT_EQ(o.result, 0);
    }
    EXPECT_TRUE(o.resultExists);
    std::remove(p.resultName.c_str());
  }
}

// 8-bit samples are read as byte - 128 and written as truncated value + 128.
TEST_F(NoiseEngineTest, EightBitSamplesRoundTrip) {
  const int n = 60000;
  const Sound sound = Interleave({Material(n, 11, 90), Material(n, 12, 60)}, 8, 22050);
  const std::string src = Source(sound);
  CNoiseRunParams p = Transparent(1, 2, 1);
  p.rangeMode = 2;
  p.first = 20000;
  p.last = 39999;
  const Outcome o = Run(src, p);
  ASSERT_TRUE(o.ok);
  ASSERT_EQ(o.output.bits, 8);
  ASSERT_EQ(o.output.Frames(), n);
  for (int ch = 0; ch < 2; ++ch) {
    for (std::int64_t i = 0; i < n; ++i) {
      const double in = std::clamp(std::round(sound.At(i, ch)), -128.0, 127.0);
      const double out = o.output.At(i, ch);
      if (i < p.first || i > p.last) {
        ASSERT_EQ(out, in) << i;
      } else {
        ASSERT_NEAR(out, in, 1.0) << i;
      }
    }
  }
}

// A long stretch of digital silence: every gain 0, the output the silent value; the level
// matching does not turn its decayed sums into noise when the sound comes back.
TEST_F(NoiseEngineTest, DigitalSilenceStaysSilent) {
  for (const int bits : {16, 8}) {
    SCOPED_TRACE(bits);
    const int lead = 40000, silence = 260000, after = 40000;
    const double amplitude = bits == 16 ? 6000 : 60;
    std::vector<double> x(static_cast<std::size_t>(lead + silence + after), 0.0);
    const std::vector<double> a = Material(lead, 13, amplitude), b = Material(after, 14, amplitude);
    std::copy(a.begin(), a.end(), x.begin());
    std::copy(b.begin(), b.end(), x.begin() + lead + silence);
    const std::string src = Source(Interleave({x, x}, bits));
    CNoiseRunParams p = Defaults(0, bits == 16 ? 3.0f : 2.0f);
    p.last = static_cast<int>(x.size());
    const Outcome o = Run(src, p);
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.output.Frames(), static_cast<std::int64_t>(x.size()));
    for (int ch = 0; ch < 2; ++ch) {
      const std::vector<double> out = o.output.Channel(ch);
      for (int i = lead + 20000; i < lead + silence; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0) << i;
      const double inLevel = Rms(x, lead + silence, x.size());
      const double outLevel = Rms(out, lead + silence, out.size());
      EXPECT_LT(outLevel, 1.5 * inLevel);
      EXPECT_GT(outLevel, 0.3 * inLevel);
    }
  }
}

// Weight near 0 without carving leaves the signal as it was.
TEST_F(NoiseEngineTest, DeNoiseWithWeightNearZeroIsNearlyTransparent) {
  const int n = 120000;
  const std::vector<double> x = Material(n, 15);
  const std::string src = Source(Interleave({x}));
  NoisePrints().current = WhiteNoisePrint(2500, true);
  CNoiseRunParams p = Defaults(1, 0.001f, 0);
  p.last = n - 1;
  const Outcome o = Run(src, p);
  ASSERT_TRUE(o.ok);
  const std::vector<double> out = o.output.Channel(0);
  std::vector<double> error(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) error[i] = out[i] - x[i];
  EXPECT_GT(Db(std::pow(Rms(x, 10000, n), 2), std::pow(Rms(error, 10000, n), 2)), 40.0);
}

// The smallest frames take their noise spectrum at the same frequencies as the others: a
// tone above a strongly coloured noise survives DeNoise at frame size 128, as it does at
// 256, because the noise estimate at the tone's frequency is the model's value there and not
// the one at half that frequency, where the noise is strong.
TEST_F(NoiseEngineTest, SmallestFramesUseTheNoiseSpectrumAtTheirOwnFrequencies) {
  const int lead = 60000, n = 120000;
  // Noise resonating at 0.2 fs; the tone sits at 52/128 fs, where the noise is weak.
  const double r = 0.95, theta = 2 * signals::kPi * 0.2;
  const std::vector<double> noise = signals::ArProcess({-2 * r * std::cos(theta), r * r}, 300, n, 21);
  std::vector<double> x = noise;
  const double f0 = 52.0 / 128.0;
  for (int i = lead; i < n; ++i) x[static_cast<std::size_t>(i)] += 500 * std::sin(2 * signals::kPi * f0 * i);
  const std::string src = Source(Interleave({x}));
  FileWindow window(src);
  NoisePrintCaptureRequest request;
  request.window = &window;
  request.first = 0;
  request.last = lead - 1;
  ASSERT_EQ(CaptureNoisePrint(request, NoisePrints().current), 0);
  NoisePrints().current.right = NoisePrints().current.left;
  for (const int fs : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "frame size " << (128 << fs));
    CNoiseRunParams p;
    p.deNoise = 1;
    p.weightOrGain = 1.0f;
    p.frameSizeIndex = fs;
    p.overlapIndex = 2;
    p.smoothingIndex = 1;
    p.carvingIndex = 0;
    p.last = n - 1;
    const Outcome o = Run(src, p);
    ASSERT_TRUE(o.ok);
    const std::vector<double> out = o.output.Channel(0);
    // The tone's amplitude in the output, by correlation over the second half.
    double c = 0, s = 0;
    for (int i = lead + 10000; i < n; ++i) {
      c += out[static_cast<std::size_t>(i)] * std::cos(2 * signals::kPi * f0 * i);
      s += out[static_cast<std::size_t>(i)] * std::sin(2 * signals::kPi * f0 * i);
    }
    const double amplitude = 2 * std::hypot(c, s) / (n - lead - 10000);
    EXPECT_GT(amplitude, 350.0);
    // And the noise where it is strong is taken away.
    EXPECT_LT(Rms(out, 10000, lead), 0.6 * Rms(x, 10000, lead));
  }
}

}  // namespace
