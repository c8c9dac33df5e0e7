// Mono click runs: what the DeClick and ReTouch loops write into the result and the
// detection file, the end of a run, progress and report, and the failures.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "ClickTestSupport.h"
#include "platform/UserServices.h"
#include "restore/DeClickEngine.h"
#include "restore/ReTouchEngine.h"
#include "tests/support/TestFiles.h"

using namespace click_test;

namespace {

const std::vector<double> kAr = {1.6, -1.2, 0.5, -0.15};

class ClickRunTest : public ::testing::Test {
 protected:
  std::string Src() const { return dir_.File("src.wav"); }
  std::string Res() const { return dir_.File("res.wav"); }
  std::string Det() const { return dir_.File("src.det"); }

  int Run(CRestoreEngine& engine, const CClickParams* params, CClickRunStats* stats = nullptr) {
    return engine.Run(params, stats, Src().c_str(), Res().c_str(), Det().c_str());
  }
  bool Said(const std::string& text) const {
    for (const auto& m : ui_.Messages())
      if (m.text.find(text) != std::string::npos) return true;
    return false;
  }

  testing_support::TempDir dir_;
  plat::RecordingUserServices ui_;
};

std::vector<std::uint8_t> Flags(std::size_t n, const std::set<int>& at, std::uint8_t bit) {
  std::vector<std::uint8_t> bytes(n, 0);
  for (int i : at) bytes[static_cast<std::size_t>(i)] = bit;
  return bytes;
}

}  // namespace

// Single-sample clicks on an AR process: each is flagged and re-created; two alarms with up
// to four good samples between them are one alarm whose good samples are re-created too;
// nothing in the first 300 samples is repaired.
TEST_F(ClickRunTest, DeClickFlagsTheClicksAndMergesAlarmsWithUpToFourGoodSamplesBetween) {
  const auto clean = ArProcess(kAr, 100.0, 30000, 5);
  auto damaged = clean;
  const std::vector<int> clicks = {100, 250, 5000, 8000, 8003, 11000, 11005, 14000, 14006};
  for (int c : clicks) damaged[static_cast<std::size_t>(c)] += 5000.0;
  const auto source = ToSamples(damaged);
  WriteWave(Src(), 1, source);

  CDeClickEngine engine;
  CClickParams p = DeClickParams();
  p.m_fThreshold = 6.0f;
  CClickRunStats stats;
  ASSERT_EQ(Run(engine, &p, &stats), kClickDone);

  const std::set<int> flagged = {5000,  8000,  8001,  8002,  8003,  11000, 11001,
                                 11002, 11003, 11004, 11005, 14000, 14006};
  EXPECT_EQ(ReadDet(Det()), Flags(source.size(), flagged, 2));
  EXPECT_EQ(stats.m_nInterventions, 5);
  const Wave result = ReadWave(Res());
  ASSERT_EQ(result.frames, 30000);
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (flagged.count(static_cast<int>(i))) {
      EXPECT_NEAR(result.samples[i], clean[i], 600.0) << i;
    } else {
      ASSERT_LE(std::abs(result.samples[i] - source[i]), 1) << i;
    }
  }
}

// The loop reaches the file's last frame (its look-ahead runs on over the last frames in
// reverse order): a click 1,000 samples before the end is repaired, the samples around it
// keep their values, and result and detection file have the source's length.
TEST_F(ClickRunTest, AClickInTheLast2051SamplesIsRepaired) {
  const auto clean = ArProcess(kAr, 100.0, 30000, 6);
  auto damaged = clean;
  damaged[29000] += 6000.0;
  const auto source = ToSamples(damaged);
  WriteWave(Src(), 1, source);
  CDeClickEngine engine;
  const CClickParams p = DeClickParams();
  ASSERT_EQ(Run(engine, &p), kClickDone);
  const Wave result = ReadWave(Res());
  ASSERT_EQ(result.frames, 30000);
  const auto det = ReadDet(Det());
  ASSERT_EQ(det.size(), 30000u);
  EXPECT_TRUE(det[29000] & 2);
  EXPECT_NEAR(result.samples[29000], clean[29000], 600.0);
  for (std::size_t i = 30000 - 2051; i < 30000; ++i) {
    if (!(det[i] & 2)) {
      ASSERT_LE(std::abs(result.samples[i] - source[i]), 1) << i;
    }
  }
}

// 80 samples with the alarm bit: the first 50 are re-created, the alarm is cut there and
// closes five good samples later, which keep their values; the bits that follow open a new
// alarm.
TEST_F(ClickRunTest, RepairingCutsAnAlarmAtTheMaximumAlarmLength) {
  const auto clean = ArProcess(kAr, 100.0, 30000, 8);
  auto damaged = clean;
  for (int i = 10000; i < 10080; ++i) damaged[static_cast<std::size_t>(i)] += 3000.0;
  const auto source = ToSamples(damaged);
  WriteWave(Src(), 1, source);
  std::set<int> bits;
  for (int i = 10000; i < 10080; ++i) bits.insert(i);
  WriteDet(Det(), Flags(source.size(), bits, 2));

  CReTouchEngine engine;
  CClickParams p = RepairParams();
  p.m_nMaxAlarm = 50;
  CClickRunStats stats;
  ASSERT_EQ(Run(engine, &p, &stats), kClickDone);
  const Wave result = ReadWave(Res());
  for (int i = 10000; i < 10050; ++i) EXPECT_GT(std::abs(result.samples[i] - source[i]), 500) << i;
  for (int i = 10050; i < 10055; ++i) EXPECT_LE(std::abs(result.samples[i] - source[i]), 1) << i;
  EXPECT_GT(std::abs(result.samples[10060] - source[10060]), 500);
  EXPECT_EQ(stats.m_nInterventions, 2);
  EXPECT_EQ(ReadDet(Det()), Flags(source.size(), bits, 2));  // read, never written
}

// Marked blocks (bit 4) of more than 15 samples are synthesised from the material before
// (choice 0) or after (choice 1) them; a block of 15 gets no treatment.
TEST_F(ClickRunTest, MarkedBlocksOf16SamplesAreFilledAndOf15AreLeft) {
  for (int choice : {0, 1}) {
    SCOPED_TRACE(choice);
    std::vector<double> clean(40000);
    click_test::Gaussian g(9);
    for (std::size_t t = 0; t < clean.size(); ++t) {
      const double phase = 2 * 3.14159265358979 * static_cast<double>(t % 100) / 100.0;
      clean[t] = 3000 * std::sin(phase) + 1500 * std::sin(2 * phase + 1) + 700 * std::sin(3 * phase + 2) +
                 5 * g.Next();
    }
    auto damaged = clean;
    std::set<int> marked;
    for (int i = 12000; i < 12015; ++i) marked.insert(i);
    for (int i = 20000; i < 20016; ++i) marked.insert(i);
    for (int i : marked) damaged[static_cast<std::size_t>(i)] += 4000.0;
    const auto source = ToSamples(damaged);
    WriteWave(Src(), 1, source);
    WriteDet(Det(), Flags(source.size(), marked, 4));

    CReTouchEngine engine;
    CClickParams p = RepairParams();
    p.m_nLargeBlocks = static_cast<std::int16_t>(choice);
    ASSERT_EQ(Run(engine, &p), kClickDone);
    const Wave result = ReadWave(Res());
    EXPECT_LE(MaxDiff(result.samples, source, 11900, 12200), 1);
    double error = 0.0;
    for (int i = 20000; i < 20016; ++i) error = std::max(error, std::fabs(result.samples[i] - clean[i]));
    EXPECT_LT(error, 800.0);  // the damage was 4000
    EXPECT_LE(MaxDiff(result.samples, source, 19000, 19990), 1);
    EXPECT_LE(MaxDiff(result.samples, source, 20040, 21000), 1);
  }
}

// An alarm still open when the loop reaches its last position (the file's last 20 samples
// carry the alarm bit) is closed there: every sample it holds is re-created and written in
// its own place.
TEST_F(ClickRunTest, AnAlarmOpenAtTheLastPositionKeepsEverySampleInItsPlace) {
  auto damaged = ArProcess(kAr, 100.0, 30000, 21);
  std::set<int> bits;
  for (int i = 29980; i < 30000; ++i) {
    damaged[static_cast<std::size_t>(i)] += 3000.0;
    bits.insert(i);
  }
  const auto source = ToSamples(damaged);
  WriteWave(Src(), 1, source);
  WriteDet(Det(), Flags(source.size(), bits, 2));
  CReTouchEngine engine;
  const CClickParams p = RepairParams();
  ASSERT_EQ(Run(engine, &p), kClickDone);
  const Wave result = ReadWave(Res());
  ASSERT_EQ(result.frames, 30000);
  EXPECT_LE(MaxDiff(result.samples, source, 27000, 29980), 1);
  for (int i = 29980; i < 30000; ++i) EXPECT_GT(std::abs(result.samples[i] - source[i]), 500) << i;
}

// A DeClick run over a range overwrites that range of the existing result and detection
// files in place and nothing else; a new detection file gets the range's flags at their own
// positions too.
TEST_F(ClickRunTest, DeClickOverARangeWritesTheRangeInPlaceOnly) {
  auto damaged = ArProcess(kAr, 100.0, 40000, 10);
  for (int c : {5000, 21000, 30000}) damaged[static_cast<std::size_t>(c)] += 5000.0;
  const auto source = ToSamples(damaged);
  WriteWave(Src(), 1, source);
  for (bool existingDet : {true, false}) {
    SCOPED_TRACE(existingDet);
    WriteWave(Res(), 1, std::vector<std::int16_t>(40000, 1234));
    std::remove(Det().c_str());
    if (existingDet) WriteDet(Det(), std::vector<std::uint8_t>(40000, 0x80));

    CDeClickEngine engine;
    CClickParams p = DeClickParams();
    p.m_fThreshold = 6.0f;
    p.m_bRange = 1;
    p.m_nFirst = 20000;
    p.m_nLast = 25000;
    ASSERT_EQ(Run(engine, &p), kClickDone);

    const Wave result = ReadWave(Res());
    ASSERT_EQ(result.frames, 40000);
    for (int i = 0; i < 40000; ++i) {
      const auto u = static_cast<std::size_t>(i);
      const int change = std::abs(result.samples[u] - source[u]);
      if (i < 20000 || i > 25000) {
        ASSERT_EQ(result.samples[u], 1234) << i;
      } else if (i == 21000) {
        EXPECT_GT(change, 2000);
      } else {
        ASSERT_LE(change, 1) << i;
      }
    }
    auto expected = Flags(existingDet ? 40000 : 25001, {21000}, 2);
    if (existingDet) {
      for (int i = 0; i < 40000; ++i)
        if (i < 20000 || i > 25000) expected[static_cast<std::size_t>(i)] = 0x80;
    }
    EXPECT_EQ(ReadDet(Det()), expected);
  }
}

// ReTouch over a range with a detection file writes the repaired range alone, from the
// beginning of the range-result file.
TEST_F(ClickRunTest, AReTouchRangeWritesOnlyTheRangeFromTheStartOfItsFile) {
  auto damaged = ArProcess(kAr, 100.0, 40000, 12);
  damaged[21000] += 5000.0;
  const auto source = ToSamples(damaged);
  WriteWave(Src(), 1, source);
  const auto bits = Flags(source.size(), {21000}, 2);
  WriteDet(Det(), bits);

  CReTouchEngine engine;
  CClickParams p = RepairParams();
  p.m_bRange = 1;
  p.m_nFirst = 20000;
  p.m_nLast = 25000;
  ASSERT_EQ(Run(engine, &p), kClickDone);
  const Wave range = ReadWave(Res());
  ASSERT_EQ(range.frames, 5001);
  for (int i = 0; i <= 5000; ++i) {
    const auto s = source[static_cast<std::size_t>(20000 + i)];
    if (i == 1000) {
      EXPECT_GT(std::abs(range.samples[1000] - s), 2000);
    } else {
      ASSERT_LE(std::abs(range.samples[static_cast<std::size_t>(i)] - s), 1) << i;
    }
  }
  EXPECT_EQ(ReadDet(Det()), bits);
}

TEST_F(ClickRunTest, FinalProgressIsTheFinishedStateOnlyForAWholeFileRunWithADialog) {
  WriteWave(Src(), 1, ToSamples(ArProcess(kAr, 100.0, 20000, 13)));
  struct Case {
    const char* name;
    bool range;
    bool preview;
    bool callback;
    int lastPercent;  // -1: no dialog
    bool report;
    ProgressKind kind;
  };
  const Case cases[] = {
      {"whole file", false, false, false, 101, true, ProgressKind::ScreenSaver},
      {"range", true, false, false, 99, false, ProgressKind::ScreenSaver},
      {"preview", true, true, false, 99, false, ProgressKind::Plain},
      {"callback", false, false, true, -1, false, ProgressKind::ScreenSaver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Clear();
    std::vector<ProgressKind> kinds;
    CDeClickEngine engine([&](ProgressKind kind) {
      kinds.push_back(kind);
      return plat::UserServices().CreateProgress("");
    });
    std::vector<double> fractions;
    if (c.callback)
      engine.SetProgressCallback([&](double f) {
        fractions.push_back(f);
        return 0;
      });
    CClickParams p = DeClickParams();
    if (c.range) {
      p.m_bRange = 1;
      p.m_nFirst = c.preview ? -5000 : 5000;
      p.m_nLast = c.preview ? -9000 : 9000;
      std::remove(Res().c_str());  // a preview writes into an existing result
      WriteWave(Res(), 1, std::vector<std::int16_t>(20000, 0));
    }
    ASSERT_EQ(Run(engine, &p), kClickDone);
    if (c.lastPercent < 0) {
      EXPECT_TRUE(kinds.empty());
      ASSERT_FALSE(fractions.empty());
      EXPECT_EQ(fractions.front(), 0.0);
      EXPECT_EQ(static_cast<float>(fractions.back()), 0.99f);
    } else {
      ASSERT_EQ(kinds.size(), 1u);
      EXPECT_EQ(kinds[0], c.kind);
      const auto& percents = ui_.Progresses().back().percents;
      EXPECT_EQ(percents.front(), 0);
      EXPECT_EQ(percents.back(), c.lastPercent);
      EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    }
    EXPECT_EQ(Said("Processing completed succesfully. Processing time for 20001 samples"), c.report);
  }
}

TEST_F(ClickRunTest, StoppingLeavesAShortResultWithoutTailAndReportsTheInterruption) {
  const auto source = ToSamples(ArProcess(kAr, 100.0, 60000, 14));
  WriteWave(Src(), 1, source);
  ui_.AbortProgressAfter(40);  // about 40% in: a report reaches the window when the percent changes
  CDeClickEngine engine;
  CClickParams p = DeClickParams();
  p.m_fThreshold = 6.0f;
  CClickRunStats stats;
  EXPECT_EQ(Run(engine, &p, &stats), kClickInterrupted);
  EXPECT_EQ(stats.m_bInterrupted, 1);
  EXPECT_TRUE(Said("Processing interrupted by user. Processing time for"));
  const Wave result = ReadWave(Res());
  EXPECT_GT(result.frames, 16384);
  EXPECT_LT(result.frames, 40000);
  EXPECT_EQ(static_cast<std::int64_t>(ReadDet(Det()).size()), result.frames);
  EXPECT_LE(MaxDiff(result.samples, source, 0, static_cast<std::size_t>(result.frames)), 1);
}

// The RLS adapts the coefficients to the process: with the final set the prediction error of
// the process is close to its innovation power.
TEST_F(ClickRunTest, CoefficientsConvergeOnAnAr4Process) {
  const std::vector<double> a = {0.6715, -0.5694, 0.1426, -0.3969};  // poles 0.9 at +-0.8, 0.7 at +-2.0
  const auto x = ArProcess(a, 500.0, 60000, 15);
  const auto samples = ToSamples(x);
  WriteWave(Src(), 1, samples);
  CDeClickEngine engine;
  CClickParams p = DeClickParams();
  p.m_bNoDetection = 1;
  ASSERT_EQ(Run(engine, &p), kClickDone);
  const auto& got = engine.GetModel()->Coefficients();
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], a[i], 0.2) << i;
  double power = 0.0;
  for (std::size_t t = 50000; t < 58000; ++t) {
    double e = samples[t];
    for (std::size_t i = 0; i < 4; ++i) e -= got[i] * samples[t - 1 - i];
    power += e * e;
  }
  EXPECT_LT(power / 8000.0, 1.3 * 500.0 * 500.0);
}

// Given the true damage map, ReTouch re-creates short clicks of a tonal signal.
TEST_F(ClickRunTest, ReTouchGivenTheDamageMapRepairsClicks) {
  const auto clean = Music(60000, 16);
  auto damaged = clean;
  std::vector<Click> clicks;
  std::set<int> bits;
  for (int k = 0; k < 20; ++k) {
    const Click c{3000 + 2700 * k, 1 + k % 10, 3000.0 + 500.0 * (k % 5)};
    clicks.push_back(c);
    for (int i = 0; i < c.length; ++i) bits.insert(c.position + i);
  }
  AddClicks(damaged, clicks);
  const auto source = ToSamples(damaged);
  WriteWave(Src(), 1, source);
  WriteDet(Det(), Flags(source.size(), bits, 2));

  CReTouchEngine engine;
  CClickParams p = RepairParams();
  CClickRunStats stats;
  ASSERT_EQ(Run(engine, &p, &stats), kClickDone);
  EXPECT_EQ(stats.m_nInterventions, 20);
  const Wave result = ReadWave(Res());
  double before = 0.0, after = 0.0;
  for (int i : bits) {
    before += std::pow(source[static_cast<std::size_t>(i)] - clean[static_cast<std::size_t>(i)], 2);
    after += std::pow(result.samples[static_cast<std::size_t>(i)] - clean[static_cast<std::size_t>(i)], 2);
  }
  EXPECT_GT(10.0 * std::log10(before / after), 20.0);
}

// A run that cannot start answers a failure, distinct from done, and shows no report.
TEST_F(ClickRunTest, FailuresToStartAnswerFailedNotDone) {
  const auto samples = ToSamples(ArProcess(kAr, 100.0, 20000, 17));
  struct Case {
    const char* name;
    std::function<void(const std::string&)> makeSource;
    std::string result;
    const char* message;
  };
  const Case cases[] = {
      {"missing source", [](const std::string&) {}, "", "Couldn't open a file"},
      {"result folder missing", [&](const std::string& s) { WriteWave(s, 1, samples); },
       "/nonexistent-folder/r.wav", "Couldn't open a file"},
      {"too short", [&](const std::string& s) { WriteWave(s, 1, std::vector<std::int16_t>(1000, 5)); }, "",
       "The input file is too short for a correct initialization of the algorithm"},
      {"stereo source", [&](const std::string& s) { WriteWave(s, 2, samples); }, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    ui_.Clear();
    const std::string source = dir.File("s.wav");
    c.makeSource(source);
    const std::string result = c.result.empty() ? dir.File("r.wav") : c.result;
    CDeClickEngine engine;
    const CClickParams p = DeClickParams();
    EXPECT_EQ(engine.Run(&p, nullptr, source.c_str(), result.c_str(), dir.File("s.det").c_str()),
              kClickFailed);
    if (c.message) {
      EXPECT_TRUE(Said(c.message));
    }
    EXPECT_FALSE(Said("Processing"));
  }
}

// A numerical error ends the run with a failure, and the files it leaves have headers true
// to the data written: a pre-emphasis that overflows in a DeClick run (caught by the outlier
// test) and an undefined smoothing in a repairing run (caught at the output).
TEST_F(ClickRunTest, NumericalErrorFailsAndLeavesConsistentFiles) {
  auto x = Music(60000, 18);
  std::fill(x.begin(), x.begin() + 25000, 0.0);
  WriteWave(Src(), 1, ToSamples(x));
  for (bool repairing : {false, true}) {
    SCOPED_TRACE(repairing);
    ui_.Clear();
    CClickParams p = DeClickParams();
    std::unique_ptr<CRestoreEngine> engine;
    if (repairing) {
      WriteDet(Det(), Flags(60000, {30000}, 2));
      p = RepairParams();
      p.m_bSmoothingOff = 0;
      p.m_fSmoothing = std::nanf("");  // a damaged record
      engine = std::make_unique<CReTouchEngine>();
    } else {
      std::remove(Det().c_str());
      p.m_fPreEmphasis = 1e38f;  // a damaged record: the first non-zero samples overflow
      engine = std::make_unique<CDeClickEngine>();
    }
    EXPECT_EQ(Run(*engine, &p), kClickFailed);
    EXPECT_TRUE(Said("Numerical error. Please contact the technical support."));
    EXPECT_FALSE(Said("Processing"));

    const auto bytes = testing_support::ReadFileBytes(Res());
    ASSERT_GE(bytes.size(), 44u);
    const std::uint32_t dataSize =
        bytes[40] | bytes[41] << 8 | bytes[42] << 16 | static_cast<std::uint32_t>(bytes[43]) << 24;
    EXPECT_EQ(dataSize, bytes.size() - 44);
    const Wave result = ReadWave(Res());
    if (!repairing) {
      EXPECT_GE(result.frames, 16384);
      EXPECT_EQ(static_cast<std::int64_t>(ReadDet(Det()).size()), result.frames);
    }
  }
}

// A block that cannot be written (the file size limit stands in for a full disk) fails the
// run; the report does not claim that the user stopped it.
TEST_F(ClickRunTest, AFailedBlockWriteFailsTheRunAndIsReportedAsAWriteError) {
  WriteWave(Src(), 1, ToSamples(ArProcess(kAr, 100.0, 60000, 19)));
  auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = 30000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  CDeClickEngine engine;
  const CClickParams p = DeClickParams();
  const int result = Run(engine, &p);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);

  EXPECT_EQ(result, kClickFailed);
  EXPECT_TRUE(Said("Error occured while writing the file"));
  EXPECT_FALSE(Said("interrupted by user"));
}

// Without a record the engine detects over the whole file with its built-in values, the
// postfilter among them.
TEST_F(ClickRunTest, WithoutARecordTheRunIsAWholeFileDeClick) {
  auto damaged = Music(30000, 22);
  AddClicks(damaged, {{12000, 1, 8000}});
  const auto source = ToSamples(damaged);
  WriteWave(Src(), 1, source);
  CReTouchEngine engine;
  ASSERT_EQ(Run(engine, nullptr), kClickDone);
  const Wave result = ReadWave(Res());
  ASSERT_EQ(result.frames, 30000);
  EXPECT_GT(MaxDiff(result.samples, source, 5000, 11000), 1);  // postfiltered
  const auto det = ReadDet(Det());
  ASSERT_EQ(det.size(), 30000u);
  EXPECT_EQ(det[12000] & 2, 2);
  EXPECT_TRUE(Said("Processing completed succesfully."));
}

TEST(ClickNamesTest, TheSecondOutputTakesTheExtensionFromTheFileNameOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"renov.wav", "renov.raw"},
      {"renov", "renovraw"},
      {"/music/take.2/result", "/music/take.2/resultraw"},
      {"/music/take.2/a.b.wav", "/music/take.2/a.b.raw"},
      {"C:\\old.dir\\name", "C:\\old.dir\\nameraw"},
  };
  for (const auto& [result, second] : cases) EXPECT_EQ(CReTouchEngine::SecondOutputName(result), second);
}

TEST_F(ClickRunTest, TheUnfilteredResultGoesToTheSecondOutput) {
  auto x = Music(30000, 20);
  AddClicks(x, {{9000, 3, 5000}});
  WriteWave(Src(), 1, ToSamples(x));
  CDeClickEngine engine;
  CClickParams p = DeClickParams();
  p.m_bPostfilterOff = 0;
  p.m_fPostfilter = 0.2f;
  p.m_bUnfiltered = 1;
  ASSERT_EQ(Run(engine, &p), kClickDone);
  const Wave filtered = ReadWave(Res());
  const Wave unfiltered = ReadWave(dir_.File("res.raw"));
  ASSERT_EQ(filtered.frames, 30000);
  ASSERT_EQ(unfiltered.frames, 30000);
  EXPECT_GT(MaxDiff(filtered.samples, unfiltered.samples, 0, 30000), 5);
  EXPECT_GT(MaxDiff(filtered.samples, unfiltered.samples, 30000 - 2051, 30000), 0);  // to the last frame
}
