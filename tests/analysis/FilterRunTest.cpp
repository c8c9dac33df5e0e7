// Running a filter file to file: each chain gives what its engines give when run one by one
// on the same data, the detection file follows the steps, a run is registered with one
// record per step, local processing pads and copies back only what fits, and nothing of a
// run that was stopped or failed reaches the destination or its detection file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "analysis/Filter.h"
#include "analysis/FilterDeClick.h"
#include "analysis/FilterIirItem.h"
#include "analysis/FilterMono.h"
#include "analysis/FilterNoiseItem.h"
#include "analysis/FilterProcess.h"
#include "analysis/FilterRegistry.h"
#include "analysis/FilterSingleIO.h"
#include "analysis/FilterResample.h"
#include "analysis/FilterReverse.h"
#include "analysis/FilterFile.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/ClickFileRun.h"
#include "restore/NoiseEngine.h"
#include "restore/NoisePrintState.h"
#include "restore/NoiseRunParams.h"
#include "restore/NoiseSettings.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/FilterRecords.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "tests/analysis/FilterTestSupport.h"
#include "tests/restore/ClickTestSupport.h"
#include "tests/storage/SoundTreeFixtures.h"
#include "tests/support/TestFiles.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/IirFilterEngine.h"
#include "toolbox/OutputFiles.h"
#include "toolbox/Resampler.h"
#include "toolbox/SimpleEdits.h"

using namespace filter_test;
using testing_support::FolderListing;
using testing_support::kEveryPlanted;
using testing_support::Planted;
using testing_support::PlantedFiles;
using testing_support::PlantedText;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// Temporary files of the run go to a folder of the test, which must be empty afterwards.
class TempFolder {
 public:
  TempFolder() {
    const char* old = std::getenv("TMPDIR");
    saved_ = old ? old : "";
    hadOld_ = old != nullptr;
    setenv("TMPDIR", dir.Path().c_str(), 1);
  }
  ~TempFolder() {
    if (hadOld_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
  }
  TempDir dir;

 private:
  std::string saved_;
  bool hadOld_ = false;
};

// A filter of the given steps one below the other; answers their indices.
std::vector<int> Chain(CFilter& f, const std::vector<const char*>& classes) {
  f.MakeNew();
  std::vector<int> steps;
  int below = 1;
  for (const char* c : classes) {
    const int n = f.InsertItemPair(below, FindFilterClass(c));
    steps.push_back(n);
    below = n + 1;
  }
  return steps;
}

template <class T>
T& Step(CFilter& f, int index) {
  return dynamic_cast<T&>(*f.GetItem(index));
}

// Stereo music with clicks in both channels.
void WriteClickedStereo(const std::string& path, int frames, std::uint32_t rate = 44100) {
  auto left = click_test::Music(frames, 41);
  auto right = click_test::Music(frames, 42);
  click_test::AddClicks(left, {{frames / 3, 2, 6000}, {frames / 2, 3, -7000}});
  click_test::AddClicks(right, {{frames / 4, 2, 6000}});
  click_test::WriteWave(path, 2, click_test::Interleave(click_test::ToSamples(left), click_test::ToSamples(right)),
                        rate);
}

// The engines as a user runs them one by one: in opened for reading, out created, with in's
// header when asked.
bool OpenPair(const std::string& in, const std::string& out, CWaveFile* s, CWaveFile* d, bool copyHeader) {
  if (!s->Open(in, OF_READ) || !d->Open(out, OF_CREATE | OF_READWRITE)) return false;
  if (!copyHeader) return true;
  WAVEFILEHEADER h;
  s->GetHeader(&h);
  d->SetHeader(h);
  return d->WriteHeader() > 0;
}

int LowPassFile(const std::string& in, const std::string& out, const CIirFilterParams& p) {
  CWaveFile s, d;
  if (!OpenPair(in, out, &s, &d, true)) return -9;
  return ApplyIirFilter(kIirLowPass, &p, &s, &d, {});
}

int MonoFile(const std::string& in, const std::string& out, int share) {
  CWaveFile s, d;
  if (!OpenPair(in, out, &s, &d, false)) return -9;
  return MakeMono(&s, &d, share, false, false, -1, -1, {});
}

int ResampleTo(const std::string& in, const std::string& out, int rate, int order) {
  CWaveFile s, d;
  if (!OpenPair(in, out, &s, &d, false)) return -9;
  return ResampleFile(&s, &d, rate, order, {});
}

int ReverseWave(const std::string& in, const std::string& out) {
  CWaveFile s, d;
  if (!OpenPair(in, out, &s, &d, true)) return -9;
  s.SetExpand8Bit(0);
  d.SetExpand8Bit(0);
  const int r = ReverseFile(&s, &d, {});
  d.WriteHeader();
  return r;
}

int MonoDet(const std::string& in, const std::string& out, int share) {
  CDetFile s, d;
  if (!s.Open(in, OF_READ) || !d.Open(out, OF_CREATE | OF_READWRITE)) return -9;
  return MakeMonoDetFile(&s, &d, share, {});
}

const DeClickItemValues kClicks{0.05f, 3.5f, 0.2f, 0, 50};
// A callback that never stops (without one the click engines show their report).
const plat::ProgressCallback kNoStop = [](double) { return 0; };

// A test's own folder, its temporary files in a folder of their own, and the message boxes.
class FilterRunFiles : public ::testing::Test {
 protected:
  // No message was shown and every temporary file of the runs is gone.
  void ExpectQuietAndClean() {
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(temp.Entries(), 0u);
  }
  // DeClick alone, as the restoration command runs it from one file into another.
  void DeClickAlone(const DeClickItemValues& values, const char* in, const char* out, const char* det) {
    ASSERT_EQ(RunDeClickFile(MakeDeClickItemParams(values), dir.File(in), dir.File(out), dir.File(det), kNoStop).result,
              kClickDone);
  }

  TempDir dir;
  TempFolder temp;
  plat::RecordingUserServices ui;
};

void SetClicks(CFilter& f, int index, const DeClickItemValues& v) {
  Step<CFilterDeClick>(f, index).Set({v.smoothing, v.threshold, v.postfiltering, v.mode, v.maxAlarm});
}

}  // namespace

TEST_F(FilterRunFiles, LowPassDeClickMonoResampleEqualsTheEnginesOneByOne) {
  WriteClickedStereo(dir.File("src.wav"), 20000);
  CFilter f;
  const auto s = Chain(f, {"CFilterLowPass", "CFilterDeClick", "CFilterMono", "CFilterResample"});
  Step<CFilterIirItem>(f, s[0]).Set({8000, 0, 1, 0});
  SetClicks(f, s[1], kClicks);
  Step<CFilterMono>(f, s[2]).Set({30, 0, 0});
  Step<CFilterResample>(f, s[3]).SetOrder(8);
  Step<CFilterResample>(f, s[3]).SetRate(22050);
  RecordingRunHost host;
  EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("dst.wav"), &host), kFilterStepDone);
  EXPECT_EQ(host.shown, (std::vector<std::string>{"LowPass", "DeClick", "Mono", "Resample"}));
  EXPECT_EQ(f.GetRunOrder(), (std::vector<std::uint16_t>(s.begin(), s.end())));
  EXPECT_GT(host.progressCalls, 4);
  // Resample discards the detection file that DeClick wrote and Mono converted.
  EXPECT_FALSE(f.IsCarryingDetFile());
  EXPECT_FALSE(std::filesystem::exists(dir.File("dst.DET")));

  ASSERT_EQ(LowPassFile(dir.File("src.wav"), dir.File("1.wav"), {8000.0f, 0.0f, 1, 0}), 0);
  DeClickAlone(kClicks, "1.wav", "2.wav", "2.det");
  ASSERT_EQ(MonoFile(dir.File("2.wav"), dir.File("3.wav"), 30), 0);
  ASSERT_EQ(ResampleTo(dir.File("3.wav"), dir.File("4.wav"), 22050, 8), 0);
  const auto got = ReadFileBytes(dir.File("dst.wav"));
  const auto want = ReadFileBytes(dir.File("4.wav"));
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin(), static_cast<long>(got.size()));
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(temp.Entries(), 0u);  // every intermediate file is gone
}

TEST_F(FilterRunFiles, LowPassDeHissEqualsTheEnginesOnTheWholeFile) {
  WriteClickedStereo(dir.File("src.wav"), 30000);
  CFilter f;
  const auto s = Chain(f, {"CFilterLowPass", "CFilterDeHiss"});
  Step<CFilterIirItem>(f, s[0]).Set({9000, 0, 0, 1});
  Step<CFilterNoiseItem>(f, s[1]).Set({6.0f, 3, 1, 2, 2, 3});
  EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("dst.wav"), nullptr), kFilterStepDone);

  ASSERT_EQ(LowPassFile(dir.File("src.wav"), dir.File("1.wav"), {9000.0f, 0.0f, 0, 1}), 0);
  CWaveFile lowPassed;
  ASSERT_TRUE(lowPassed.Open(dir.File("1.wav"), OF_READ));
  CNoiseSettings settings;
  settings.value = 6.0f;
  settings.smoothingIndex = 1;
  settings.carvingIndex = 2;
  settings.frameSizeIndex = 2;
  settings.overlayIndex = 3;
  CNoiseRunParams params;
  FillNoiseRunParams(params, settings, true);
  params.sourceFile = &lowPassed;
  params.progressCallback = kNoStop;
  params.resultName = dir.File("2.wav");
  params.first = 0;
  params.last = 29999;
  {
    CNoiseEngine engine(&params);
    ASSERT_TRUE(engine.IsOk());
    ASSERT_EQ(engine.Run(nullptr), 1);
  }
  EXPECT_EQ(click_test::ReadWave(dir.File("dst.wav")).frames, 30000);
  EXPECT_EQ(ReadFileBytes(dir.File("dst.wav")), ReadFileBytes(dir.File("2.wav")));
  ExpectQuietAndClean();
}

TEST_F(FilterRunFiles, TheDetectionFileFollowsMonoAndReverseAndIsDroppedByResample) {
  WriteClickedStereo(dir.File("src.wav"), 16000);
  DeClickAlone(kClicks, "src.wav", "c.wav", "c.det");
  const auto clickFlags = click_test::ReadDet(dir.File("c.det"));
  ASSERT_NE(std::count_if(clickFlags.begin(), clickFlags.end(), [](std::uint8_t b) { return b != 0; }), 0);

  {
    SCOPED_TRACE("DeClick -> Mono");
    CFilter f;
    const auto s = Chain(f, {"CFilterDeClick", "CFilterMono"});
    SetClicks(f, s[0], kClicks);
    Step<CFilterMono>(f, s[1]).Set({50, 0, 0});
    EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("m.wav"), nullptr), kFilterStepDone);
    EXPECT_TRUE(f.IsCarryingDetFile());
    ASSERT_EQ(MonoDet(dir.File("c.det"), dir.File("mono.det"), 50), 0);
    EXPECT_EQ(click_test::ReadDet(dir.File("m.DET")), click_test::ReadDet(dir.File("mono.det")));
    ASSERT_EQ(MonoFile(dir.File("c.wav"), dir.File("mono.wav"), 50), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("m.wav")), ReadFileBytes(dir.File("mono.wav")));
  }
  {
    SCOPED_TRACE("DeClick -> Reverse");
    CFilter f;
    const auto s = Chain(f, {"CFilterDeClick", "CFilterReverse"});
    SetClicks(f, s[0], kClicks);
    EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("r.wav"), nullptr), kFilterStepDone);
    auto reversed = clickFlags;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(click_test::ReadDet(dir.File("r.DET")), reversed);
    ASSERT_EQ(ReverseWave(dir.File("c.wav"), dir.File("rev.wav")), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("r.wav")), ReadFileBytes(dir.File("rev.wav")));
  }
  {
    SCOPED_TRACE("LowPass -> DeClick -> Resample");
    testing_support::WriteFileBytes(dir.File("x.det"), {1, 2, 3});  // an old one goes too
    CFilter f;
    Chain(f, {"CFilterLowPass", "CFilterDeClick", "CFilterResample"});
    EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("x.wav"), nullptr), kFilterStepDone);
    EXPECT_FALSE(f.IsCarryingDetFile());
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.det")));
  }
  ExpectQuietAndClean();
}

TEST_F(FilterRunFiles, TwoDeClicksOrTheirFlagsIntoTheRunsDetectionFile) {
  WriteClickedStereo(dir.File("src.wav"), 16000);
  const DeClickItemValues second{-1.0f, 3.1f, -1.0f, 1, 20};
  CFilter f;
  const auto s = Chain(f, {"CFilterDeClick", "CFilterDeClick"});
  SetClicks(f, s[0], kClicks);
  SetClicks(f, s[1], second);
  EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("d.wav"), nullptr), kFilterStepDone);

  DeClickAlone(kClicks, "src.wav", "1.wav", "1.det");
  DeClickAlone(second, "1.wav", "2.wav", "2.det");
  const auto a = click_test::ReadDet(dir.File("1.det"));
  const auto b = click_test::ReadDet(dir.File("2.det"));
  ASSERT_EQ(a.size(), b.size());
  std::vector<std::uint8_t> both(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) both[i] = a[i] | b[i];
  ASSERT_NE(both, a);  // the second run found something the first did not
  EXPECT_EQ(click_test::ReadDet(dir.File("d.DET")), both);
  EXPECT_EQ(ReadFileBytes(dir.File("d.wav")), ReadFileBytes(dir.File("2.wav")));
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(temp.Entries(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("d.DET.new")));
}

TEST_F(FilterRunFiles, EachStepAnswersDoneStoppedOrFailedWhateverItsEngineSays) {
  WriteClickedStereo(dir.File("src.wav"), 12000, 22050);
  const struct {
    const char* what;
    std::vector<const char*> steps;
    int breakInStep;  // 0: none
    int expected;
    std::size_t stepsRun;
  } cases[] = {
      // DeClick's "interrupted" is -1 and its "out of memory" 1; the filters' "stopped" is 1.
      {"Break in DeClick", {"CFilterLowPass", "CFilterDeClick", "CFilterMono"}, 2, kFilterStepStopped, 2},
      {"Break in LowPass", {"CFilterLowPass", "CFilterDeClick"}, 1, kFilterStepStopped, 1},
      {"Break in Resample", {"CFilterResample", "CFilterReverse"}, 1, kFilterStepStopped, 1},
      // A LowPass whose cutoff no longer fits below half the new rate fails with its message.
      {"LowPass after Resample to 8 kHz", {"CFilterResample", "CFilterLowPass", "CFilterMono"}, 0, kFilterStepFailed, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CFilter f;
    const auto s = Chain(f, c.steps);
    for (int i : s) {
      if (auto* r = dynamic_cast<CFilterResample*>(f.GetItem(i))) r->SetRate(8000);
      if (auto* l = dynamic_cast<CFilterIirItem*>(f.GetItem(i))) l->Set({6000, 0, 0, 0});
    }
    RecordingRunHost host;
    host.BreakInStep(c.breakInStep);
    EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("out.wav"), &host), c.expected);
    EXPECT_EQ(f.GetRunOrder().size(), c.stepsRun);
    EXPECT_EQ(temp.Entries(), 0u);
  }
  ASSERT_EQ(ui.Messages().size(), 1u);  // the LowPass's own message
}

TEST_F(FilterRunFiles, AStepNeverWritesAFileItCannotOpenOrTheFileItReads) {
  WriteClickedStereo(dir.File("src.wav"), 4000);
  const auto before = ReadFileBytes(dir.File("src.wav"));
  CFilter f;
  Chain(f, {"CFilterLowPass", "CFilterReverse"});
  EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("src.wav"), nullptr), kFilterStepFailed);
  EXPECT_EQ(ReadFileBytes(dir.File("src.wav")), before);
  EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("no/such/folder/out.wav"), nullptr), kFilterStepFailed);
  EXPECT_EQ(f.GetRunOrder().size(), 2u);  // the second step found no output and stopped the run
  ASSERT_GE(ui.Messages().size(), 2u);
  EXPECT_NE(ui.Messages()[0].text.find("src.wav"), std::string::npos);
  EXPECT_EQ(temp.Entries(), 0u);

  // A filter without processing items leaves the destination alone.
  CFilter empty;
  empty.MakeNew();
  EXPECT_EQ(empty.Run(dir.File("src.wav"), dir.File("untouched.wav"), nullptr), kFilterStepDone);
  EXPECT_FALSE(std::filesystem::exists(dir.File("untouched.wav")));
  EXPECT_TRUE(empty.GetRunOrder().empty());
}

TEST(FilterRun, DeNoiseWithoutANoiseprintRefusesTheRunBeforeItStarts) {
  plat::RecordingUserServices ui;
  ResetNoisePrints();
  CFilter f;
  Chain(f, {"CFilterLowPass", "CFilterDeNoise"});
  EXPECT_FALSE(f.CanRun());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text.find("Noiseprint for DeNoise operation has not been selected."), 0u);
  NoisePrints().current.present = 1;
  EXPECT_TRUE(f.CanRun());
  ResetNoisePrints();
}

TEST(FilterRun, TheTimeRatioCountsTheSourceInWholeSecondsAtLeastOne) {
  TempDir dir;
  plat::RecordingUserServices ui;
  const struct {
    int frames;
    double expected;
  } cases[] = {{3200, 3.0}, {20000, 1.5}, {0, 3.0}};  // 0.4 s, 2.5 s, empty at 8 kHz
  for (const auto& c : cases) {
    click_test::WriteWave(dir.File("s.wav"), 1, std::vector<std::int16_t>(static_cast<std::size_t>(c.frames), 5), 8000);
    CFilter f;
    Chain(f, {"CFilterReverse"});
    double now = 10.0;
    f.SetRunClock([&now] {
      const double t = now;
      now += 3.0;
      return t;
    });
    EXPECT_EQ(f.Run(dir.File("s.wav"), dir.File("o.wav"), nullptr), kFilterStepDone);
    EXPECT_DOUBLE_EQ(f.GetTimeRatio(), c.expected) << c.frames;
  }
}

TEST(FilterRun, ARegisteredRunRecordsTheFilterThenEveryStepInRunOrder) {
  soundtree_test::TreeFolder tree;
  soundtree_test::RecordingWindows windows;
  plat::RecordingUserServices ui;
  CFilter f;
  f.name = std::string(70, 'n');
  const auto s = Chain(f, {"CFilterLowPass", "CFilterReverse", "CFilterMono"});
  Step<CFilterIirItem>(f, s[0]).Set({1500, 0, 2, 1});
  FilterProcessRequest request;
  request.sourcePath = tree.Node(0);
  request.destinationPath = tree.Node(1);
  request.registerInTree = true;
  const FilterProcessOutcome outcome = ProcessFilter(f, request, nullptr);
  EXPECT_EQ(outcome.result, kFilterStepDone);
  EXPECT_EQ(outcome.results, (std::vector<std::string>{tree.Node(1)}));
  CSoundInfo info;
  ASSERT_TRUE(info.Load(tree.Inf(1)));
  EXPECT_EQ(info.producingCode, 17);
  CUserFilterRecord record;
  record.Load(info.producingBlock.data());
  EXPECT_EQ(record.Get().name, std::string(63, 'n'));
  ASSERT_GE(info.history.size(), 3u);
  const std::size_t n = info.history.size();
  EXPECT_EQ(info.history[n - 3].code, 5);
  EXPECT_EQ(info.history[n - 2].code, 16);
  EXPECT_EQ(info.history[n - 1].code, 19);
  CLowPassRecord low;
  low.Load(info.history[n - 3].block.data());
  EXPECT_EQ(low.Get().frequency, 1500.0f);
  EXPECT_EQ(low.Get().attenuation, 80);
  EXPECT_EQ(low.Get().linearPhase, 1);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST(FilterRun, LocalPadsAreEqualOnBothSidesAndAtMostTenThousandFrames) {
  const struct {
    std::int64_t first, last, length, start, end;
  } cases[] = {
      {3000, 5000, 100000, 0, 8000},        {20000, 30000, 35000, 15000, 35000},
      {20000, 30000, 100000, 10000, 40000}, {0, 100, 100, 0, 100},
      {50000, 50000, 100000, 40000, 60000},
      // Past 2^32 frames (a day of 48 kHz stereo is 4,147,200,000 frames).
      {5000000000, 5000001000, 5000003000, 4999998000, 5000003000},
  };
  for (const auto& c : cases) {
    std::int64_t end = 0;
    EXPECT_EQ(LocalPaddedStart(c.first, c.last, c.length, &end), c.start) << c.first;
    EXPECT_EQ(end, c.end) << c.first;
  }
}

TEST_F(FilterRunFiles, LocalProcessingCopiesBackTheBlockAndRefusesAChangedFormat) {
  WriteClickedStereo(dir.File("src.wav"), 30000);
  CFilter f;
  const auto s = Chain(f, {"CFilterLowPass", "CFilterDeClick"});
  Step<CFilterIirItem>(f, s[0]).Set({5000, 0, 0, 0});
  SetClicks(f, s[1], kClicks);
  FilterProcessRequest request;
  request.sourcePath = dir.File("src.wav");
  request.destinationPath = dir.File("dst.wav");
  request.rangeMode = 2;
  request.first = 13000;  // given reversed, as a block dragged leftwards
  request.last = 3000;
  const FilterProcessOutcome outcome = ProcessFilter(f, request, nullptr);
  EXPECT_EQ(outcome.result, kFilterStepDone);
  EXPECT_FALSE(outcome.refused);
  EXPECT_EQ(outcome.results, (std::vector<std::string>{dir.File("dst.wav"), dir.File("dst.DET")}));

  // The oracle: the same chain over frames [0, 16000) (3,000 frames of pad either side).
  {
    CWaveFile src, part;
    ASSERT_TRUE(src.Open(dir.File("src.wav"), OF_READ));
    ASSERT_TRUE(part.Open(dir.File("part.wav"), OF_CREATE | OF_READWRITE));
    ASSERT_EQ(CopyFileRangeWithFormat(&src, &part, 0, 16000, 0), 0);
  }
  CFilter whole;
  whole.CopyFrom(f);
  ASSERT_EQ(whole.Run(dir.File("part.wav"), dir.File("part-out.wav"), nullptr), kFilterStepDone);
  const auto src = click_test::ReadWave(dir.File("src.wav"));
  const auto dst = click_test::ReadWave(dir.File("dst.wav"));
  const auto part = click_test::ReadWave(dir.File("part-out.wav"));
  ASSERT_EQ(dst.frames, src.frames);
  for (std::int64_t i = 0; i < src.frames; ++i) {
    const bool inside = i >= 3000 && i < 13000;
    for (int ch = 0; ch < 2; ++ch) {
      const auto k = static_cast<std::size_t>(2 * i + ch);
      ASSERT_EQ(dst.samples[k], inside ? part.samples[k] : src.samples[k]) << i;
    }
  }
  const auto flags = click_test::ReadDet(dir.File("dst.DET"));
  const auto partFlags = click_test::ReadDet(dir.File("part-out.DET"));
  ASSERT_EQ(flags.size(), 30000u);
  for (std::size_t i = 0; i < flags.size(); ++i) {
    ASSERT_EQ(flags[i], i >= 3000 && i < 13000 ? partFlags[i] : 0) << i;
  }

  // Mono changes the frames' format: nothing is copied back.
  const auto copyBefore = ReadFileBytes(dir.File("dst.wav"));
  CFilter mono;
  Chain(mono, {"CFilterMono"});
  const FilterProcessOutcome refused = ProcessFilter(mono, request, nullptr);
  EXPECT_TRUE(refused.refused);
  EXPECT_TRUE(refused.results.empty());
  EXPECT_EQ(ReadFileBytes(dir.File("dst.wav")), copyBefore);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("cannot be put back"), std::string::npos);
  EXPECT_EQ(temp.Entries(), 0u);
}

TEST(FilterRun, ALocalRunOfAFilterWithoutStepsLeavesTheCopyRegisteredAndOpened) {
  // The root is 8 kHz mono, unlike a scratch file's header: the run's unwritten output must
  // not be taken for a result in another format.
  soundtree_test::TreeFolder tree;
  TempFolder temp;  // after the tree's folder, which is no scratch file of the run
  soundtree_test::RecordingWindows windows;
  plat::RecordingUserServices ui;
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    CFilter f;
    Chain(f, {});
    FilterProcessRequest request;
    request.sourcePath = tree.Node(0);
    request.destinationPath = tree.Node(mode);
    request.rangeMode = mode;
    request.first = 1;
    request.last = 3;
    request.registerInTree = true;
    const FilterProcessOutcome outcome = ProcessFilter(f, request, nullptr);
    EXPECT_EQ(outcome.result, kFilterStepDone);
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(outcome.results, std::vector<std::string>{tree.Node(mode)});
    EXPECT_EQ(ReadFileBytes(tree.Node(mode)), ReadFileBytes(tree.Node(0)));
    // A local run: the copy, with the user-defined filter among its local operations.
    CSoundInfo info;
    ASSERT_TRUE(info.Load(tree.Inf(mode)));
    EXPECT_NE(std::find(info.localOperations.begin(), info.localOperations.end(), 17), info.localOperations.end());
  }
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
  for (const auto& entry : std::filesystem::directory_iterator(temp.dir.Path()))
    ADD_FAILURE() << "left behind: " << entry.path();
}

// A run that failed or was stopped registers nothing, offers nothing to open and leaves the
// soundtree's folder as it was: an earlier result, its info and detection files byte for
// byte, the tree file, and no file made for the run.
TEST(FilterRun, AFailedOrStoppedRunRegistersNothingAndLeavesTheTreeAsItWas) {
  soundtree_test::TreeFolder tree;
  soundtree_test::RecordingWindows windows;
  plat::RecordingUserServices ui;
  const struct {
    const char* what;
    int breakInStep;
    int expected;
  } cases[] = {
      // Resample to 2 kHz, then a LowPass at 6 kHz that no longer fits: it fails.
      {"failed", 0, kFilterStepFailed},
      {"stopped", 1, kFilterStepStopped},
  };
  for (const bool earlier : {false, true}) {
    if (earlier) {
      // A registered result with a detection file beside it.
      CFilter reverse;
      Chain(reverse, {"CFilterReverse"});
      FilterProcessRequest first;
      first.sourcePath = tree.Node(0);
      first.destinationPath = tree.Node(1);
      first.registerInTree = true;
      ASSERT_EQ(ProcessFilter(reverse, first, nullptr).result, kFilterStepDone);
      ASSERT_TRUE(std::filesystem::exists(tree.Inf(1)));
      click_test::WriteDet(tree.Det(1), {0, 4, 0, 4});
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (earlier ? " over an earlier result" : ""));
      const auto before = testing_support::FolderFiles(tree.dir.Path());
      CFilter f;
      const auto s = Chain(f, {"CFilterResample", "CFilterLowPass", "CFilterReverse"});
      Step<CFilterResample>(f, s[0]).SetRate(2000);
      Step<CFilterIirItem>(f, s[1]).Set({6000, 0, 0, 0});
      FilterProcessRequest request;
      request.sourcePath = tree.Node(0);
      request.destinationPath = tree.Node(1);
      request.registerInTree = true;
      RecordingRunHost host;
      host.BreakInStep(c.breakInStep);
      const FilterProcessOutcome outcome = ProcessFilter(f, request, &host);
      EXPECT_EQ(outcome.result, c.expected);
      EXPECT_EQ(outcome.stopped, c.breakInStep > 0);
      EXPECT_FALSE(outcome.refused);
      EXPECT_TRUE(outcome.results.empty());
      EXPECT_EQ(testing_support::FolderFiles(tree.dir.Path()), before);
    }
  }
}

TEST_F(FilterRunFiles, ABranchRunsBeforeTheNextLinkAndHandsItsOutputOn) {
  // file 1 -branch-> Reverse B -> file (leads nowhere); file 1 -next-> Reverse A -> file -> end.
  // B runs first; A then reads what B left, so the destination is the source reversed twice.
  WriteClickedStereo(dir.File("src.wav"), 5000);
  CFilter f;
  const auto s = Chain(f, {"CFilterReverse"});
  const CFilterReverse reverse;
  const CFilterFile file;
  const int b = f.InsertAfter(1, reverse, false);
  f.InsertAfter(b, file, true);
  RecordingRunHost host;
  EXPECT_EQ(f.Run(dir.File("src.wav"), dir.File("dst.wav"), &host), kFilterStepDone);
  EXPECT_EQ(f.GetRunOrder(), (std::vector<std::uint16_t>{static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(s[0])}));
  EXPECT_EQ(ReadFileBytes(dir.File("dst.wav")), ReadFileBytes(dir.File("src.wav")));
  ExpectQuietAndClean();
}

TEST(FilterRun, ADetectionFileIsRewrittenBesideAndReplacedOnlyWhenComplete) {
  TempDir dir;
  plat::RecordingUserServices ui;
  const std::vector<std::uint8_t> flags = {0, 2, 0, 0, 8, 0, 2};
  click_test::WriteDet(dir.File("run.det"), flags);
  // A conversion that fails half-way leaves the old flags and nothing beside them.
  const int failed = CFilterSingleIO::ReplaceDetFile(dir.File("run.det"), [](CDetFile* in, CDetFile* out) {
    std::uint8_t b[3];
    in->Read(b, 3);
    out->Write(b, 3);
    return -1;
  });
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(click_test::ReadDet(dir.File("run.det")), flags);
  EXPECT_EQ(FolderListing(dir.Path()), std::vector<std::string>{"run.det"});
  // A complete one takes the old file's place.
  EXPECT_EQ(CFilterSingleIO::ReplaceDetFile(dir.File("run.det"),
                                            [](CDetFile* in, CDetFile* out) { return MakeStereoDetFile(in, out, {}); }),
            0);
  EXPECT_EQ(click_test::ReadDet(dir.File("run.det")), (std::vector<std::uint8_t>{0, 10, 0, 0, 8, 0, 10}));
  EXPECT_EQ(FolderListing(dir.Path()), std::vector<std::string>{"run.det"});
  // A missing file is a failure, not a new empty file.
  EXPECT_EQ(CFilterSingleIO::ReplaceDetFile(dir.File("none.det"), [](CDetFile*, CDetFile*) { return 0; }), -1);
  EXPECT_EQ(FolderListing(dir.Path()), std::vector<std::string>{"run.det"});
}

// The new detection file is made under a fresh name: whatever stands beside the old one
// under the name once used for it is neither written into nor renamed over it.
TEST(FilterRun, ADetectionFileRewriteLeavesFilesBesideItAlone) {
  for (const Planted kind : kEveryPlanted) {
    SCOPED_TRACE(PlantedText(kind));
    TempDir dir;
    plat::RecordingUserServices ui;
    click_test::WriteDet(dir.File("run.det"), {0, 2, 0, 0, 8, 0, 2});
    const PlantedFiles planted(kind, dir.Path(), {"run.det.new"});
    const auto stereo = [](CDetFile* in, CDetFile* out) { return MakeStereoDetFile(in, out, {}); };
    EXPECT_EQ(CFilterSingleIO::ReplaceDetFile(dir.File("run.det"), stereo), 0);
    EXPECT_EQ(click_test::ReadDet(dir.File("run.det")), (std::vector<std::uint8_t>{0, 10, 0, 0, 8, 0, 10}));
    planted.ExpectUntouched();
    EXPECT_EQ(FolderListing(dir.Path()), (std::vector<std::string>{"run.det", "run.det.new"}));
    EXPECT_TRUE(ui.Messages().empty());
  }
}

TEST_F(FilterRunFiles, LocalProcessingStopsWhenTheDestinationCopyCannotBeMade) {
  WriteClickedStereo(dir.File("src.wav"), 3000);
  CFilter f;
  Chain(f, {"CFilterReverse"});
  FilterProcessRequest request;
  request.sourcePath = dir.File("src.wav");
  request.destinationPath = dir.File("no/such/folder/dst.wav");
  request.rangeMode = 1;
  request.first = 100;
  request.last = 200;
  const FilterProcessOutcome outcome = ProcessFilter(f, request, nullptr);
  EXPECT_TRUE(outcome.refused);
  EXPECT_TRUE(outcome.results.empty());
  EXPECT_TRUE(f.GetRunOrder().empty());
  EXPECT_FALSE(ui.Messages().empty());
  EXPECT_EQ(temp.Entries(), 0u);
}

// A local run stopped by Break removes the copy of the source it made as the destination,
// and an older detection file of that name it never wrote stays.
TEST_F(FilterRunFiles, ALocalRunStoppedByBreakLeavesNoDestination) {
  WriteClickedStereo(dir.File("src.wav"), 20000);
  CFilter f;
  Chain(f, {"CFilterLowPass", "CFilterMono"});
  FilterProcessRequest request;
  request.sourcePath = dir.File("src.wav");
  request.destinationPath = dir.File("dst.wav");
  request.rangeMode = 2;
  request.first = 5000;
  request.last = 6000;
  testing_support::WriteFileBytes(dir.File("dst.det"), {1, 2, 3});
  RecordingRunHost host;
  host.BreakInStep(1);
  const FilterProcessOutcome outcome = ProcessFilter(f, request, &host);
  EXPECT_EQ(outcome.result, kFilterStepStopped);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.refused);
  EXPECT_FALSE(std::filesystem::exists(dir.File("dst.wav")));
  EXPECT_EQ(ReadFileBytes(dir.File("dst.det")), (testing_support::Bytes{1, 2, 3}));
  EXPECT_TRUE(ui.Messages().empty());  // a Break is no error
  EXPECT_EQ(temp.Entries(), 0u);
}

namespace {

// Every step is told to go on, yet BreakRequested answers true all along: a dialog whose
// Break came after the last step had answered done.
class LateBreakHost : public CSilentFilterRunHost {
 public:
  bool BreakRequested() const override { return true; }
};

// A detection file of frames positions with a flag now and then.
void WriteSomeFlags(const std::string& path, int frames) {
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(frames), 0);
  for (std::size_t i = 100; i < flags.size(); i += 997) flags[i] = 2;
  click_test::WriteDet(path, flags);
}

}  // namespace

// A run stopped in its first or in its last step, or one whose step failed, leaves the
// destination and its detection file byte for byte as they were, or absent as they were:
// whole or local, over an earlier result of the source's length (which a local run would
// write in place) or of another length (which a local run replaces by a copy of the
// source), and no file made for the run stays.
TEST_F(FilterRunFiles, AStoppedOrFailedRunLeavesTheDestinationAndItsFlagsAsTheyWere) {
  WriteClickedStereo(dir.File("src.wav"), 30000);
  const WAVEFILEHEADER sourceFormat = click_test::ReadWave(dir.File("src.wav")).header;
  const struct {
    const char* what;
    std::vector<const char*> steps;
    int breakInStep;
    int expected;
  } runs[] = {
      {"Break in the first step", {"CFilterDeClick", "CFilterLowPass"}, 1, kFilterStepStopped},
      {"Break in the last step", {"CFilterDeClick", "CFilterLowPass"}, 2, kFilterStepStopped},
      // A LowPass at 6 kHz after Resample to 8 kHz fails with its own message.
      {"a failed step", {"CFilterDeClick", "CFilterResample", "CFilterLowPass"}, 0, kFilterStepFailed},
  };
  const struct {
    const char* what;
    int frames;  // of the earlier result and its detection file; 0: none
  } earlier[] = {{"no earlier result", 0},
                 {"an earlier result of the same length", 30000},
                 {"an earlier result of another length", 12000}};
  for (const int mode : {0, 2}) {
    for (const auto& e : earlier) {
      for (const auto& r : runs) {
        SCOPED_TRACE(std::string(mode == 0 ? "whole, " : "block, ") + e.what + ", " + r.what);
        std::filesystem::remove(dir.File("dst.wav"));
        std::filesystem::remove(dir.File("dst.DET"));
        if (e.frames > 0) {
          WriteClickedStereo(dir.File("dst.wav"), e.frames);  // the source's format
          WriteSomeFlags(dir.File("dst.DET"), e.frames);
          // The case takes the path it names: a local run keeps only the earlier result of
          // the source's length and writes its range in place.
          EXPECT_EQ(IsKeptOutputCopy(dir.File("dst.wav"), sourceFormat), e.frames == 30000);
        }
        const auto before = testing_support::FolderFiles(dir.Path());
        CFilter f;
        const auto s = Chain(f, r.steps);
        SetClicks(f, s[0], kClicks);
        for (int i : s) {
          if (auto* resample = dynamic_cast<CFilterResample*>(f.GetItem(i))) resample->SetRate(8000);
          if (auto* low = dynamic_cast<CFilterIirItem*>(f.GetItem(i))) low->Set({6000, 0, 0, 0});
        }
        FilterProcessRequest request;
        request.sourcePath = dir.File("src.wav");
        request.destinationPath = dir.File("dst.wav");
        request.rangeMode = mode;
        request.first = 5000;
        request.last = 9000;
        RecordingRunHost host;
        host.BreakInStep(r.breakInStep);
        const FilterProcessOutcome outcome = ProcessFilter(f, request, &host);
        EXPECT_EQ(outcome.result, r.expected);
        EXPECT_EQ(outcome.stopped, r.expected == kFilterStepStopped);
        EXPECT_FALSE(outcome.refused);
        EXPECT_TRUE(outcome.results.empty());
        EXPECT_EQ(f.GetRunOrder().size(),
                  r.breakInStep > 0 ? static_cast<std::size_t>(r.breakInStep) : r.steps.size());
        EXPECT_EQ(testing_support::FolderFiles(dir.Path()), before);
        EXPECT_EQ(temp.Entries(), 0u);
        // A Break is no error; a failed step shows its own message only.
        EXPECT_EQ(ui.Messages().size(), r.breakInStep > 0 ? 0u : 1u);
        ui.Clear();
      }
    }
  }
}

// Whether a run stopped is its own answer: a Break the host reports only after every step
// answered done stops nothing, whole or local, and an earlier result that the local run
// wrote its range into stays.
TEST_F(FilterRunFiles, ABreakReportedAfterTheLastStepAnsweredDoneStopsNothing) {
  WriteClickedStereo(dir.File("src.wav"), 30000);
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode == 0 ? "whole" : "block");
    CFilter f;
    const auto s = Chain(f, {"CFilterDeClick", "CFilterLowPass"});
    SetClicks(f, s[0], kClicks);
    FilterProcessRequest request;
    request.sourcePath = dir.File("src.wav");
    request.rangeMode = mode;
    request.first = 5000;
    request.last = 9000;
    // The same run with a host that never asks for a Break, into its own file.
    for (const char* name : {"dst.wav", "ref.wav"}) {
      std::filesystem::copy_file(dir.File("src.wav"), dir.File(name),
                                 std::filesystem::copy_options::overwrite_existing);
      WriteSomeFlags(MakeDetFilePath(dir.File(name)), 30000);
    }
    request.destinationPath = dir.File("ref.wav");
    ASSERT_EQ(ProcessFilter(f, request, nullptr).result, kFilterStepDone);
    request.destinationPath = dir.File("dst.wav");
    LateBreakHost host;
    const FilterProcessOutcome outcome = ProcessFilter(f, request, &host);
    EXPECT_EQ(outcome.result, kFilterStepDone);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.results, (std::vector<std::string>{dir.File("dst.wav"), dir.File("dst.DET")}));
    EXPECT_EQ(ReadFileBytes(dir.File("dst.wav")), ReadFileBytes(dir.File("ref.wav")));
    EXPECT_EQ(ReadFileBytes(dir.File("dst.DET")), ReadFileBytes(dir.File("ref.DET")));
    EXPECT_NE(ReadFileBytes(dir.File("dst.wav")), ReadFileBytes(dir.File("src.wav")));
  }
  ExpectQuietAndClean();
}

// A done whole run over an earlier result and detection file replaces the result; the
// detection file becomes the run's flags when it carries some, is removed when a DeClick step
// ran and a later step discarded its flags, and stays as it was when no DeClick step ran. A
// filter without a processing step replaces nothing. No file made beside stays.
TEST_F(FilterRunFiles, ADoneWholeRunReplacesTheEarlierPairAsItsStepsLeaveIt) {
  WriteClickedStereo(dir.File("src.wav"), 20000);
  enum class Flags { Replaced, Removed, Untouched };
  const struct {
    const char* what;
    std::vector<const char*> steps;
    Flags flags;
  } cases[] = {
      {"DeClick -> LowPass", {"CFilterDeClick", "CFilterLowPass"}, Flags::Replaced},
      {"DeClick -> Resample", {"CFilterDeClick", "CFilterResample"}, Flags::Removed},
      {"LowPass", {"CFilterLowPass"}, Flags::Untouched},
      {"no step", {}, Flags::Untouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"ref.wav", "ref.DET"}) std::filesystem::remove(dir.File(name));
    WriteClickedStereo(dir.File("dst.wav"), 12000, 22050);
    WriteSomeFlags(dir.File("dst.DET"), 12000);
    const auto earlierResult = ReadFileBytes(dir.File("dst.wav"));
    const auto earlierFlags = ReadFileBytes(dir.File("dst.DET"));
    CFilter f;
    Chain(f, c.steps);
    // What the run gives where nothing stood before.
    ASSERT_EQ(f.Run(dir.File("src.wav"), dir.File("ref.wav"), nullptr), kFilterStepDone);
    FilterProcessRequest request;
    request.sourcePath = dir.File("src.wav");
    request.destinationPath = dir.File("dst.wav");
    const FilterProcessOutcome outcome = ProcessFilter(f, request, nullptr);
    EXPECT_EQ(outcome.result, kFilterStepDone);
    if (c.flags == Flags::Replaced) {
      EXPECT_EQ(outcome.results, (std::vector<std::string>{dir.File("dst.wav"), dir.File("dst.DET")}));
    } else {
      EXPECT_EQ(outcome.results, std::vector<std::string>{dir.File("dst.wav")});
    }
    EXPECT_EQ(ReadFileBytes(dir.File("dst.wav")),
              c.steps.empty() ? earlierResult : ReadFileBytes(dir.File("ref.wav")));
    switch (c.flags) {
      case Flags::Replaced:
        EXPECT_EQ(ReadFileBytes(dir.File("dst.DET")), ReadFileBytes(dir.File("ref.DET")));
        break;
      case Flags::Removed:
        EXPECT_FALSE(std::filesystem::exists(dir.File("dst.DET")));
        break;
      case Flags::Untouched:
        EXPECT_EQ(ReadFileBytes(dir.File("dst.DET")), earlierFlags);
        break;
    }
    for (const std::string& name : FolderListing(dir.Path()))
      EXPECT_NE(name.rfind("~sonrest", 0), 0u) << name;
  }
  ExpectQuietAndClean();
}

// In a folder where everyone may make files but only a file's owner may rename or remove it
// (mode 1777), the run's results cannot take the place of another user's files. A range run
// over such a destination of another length and its detection file (writable by all) says
// that the destination was left as it was, and leaves both byte for byte as they were, with
// no file made for the run; as their owner the same run replaces both, keeping the old flags
// outside the range. A whole DeClick -> Resample run there replaces the user's own earlier
// result, and says that another user's detection file beside it, whose flags the result no
// longer has, was not removed.
TEST_F(FilterRunFiles, AResultThatCannotTakeItsPlaceLeavesTheDestinationAndItsFlagsAndSaysSo) {
  WriteClickedStereo(dir.File("src.wav"), 30000);
  for (const std::string& folder : {dir.Path(), temp.dir.Path()})
    std::filesystem::permissions(folder, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  const auto writableByAll = [](const std::string& path) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_write);
  };
  WriteClickedStereo(dir.File("dst.wav"), 12000);
  WriteSomeFlags(dir.File("dst.DET"), 12000);
  writableByAll(dir.File("dst.wav"));
  writableByAll(dir.File("dst.DET"));
  const auto oldFlags = click_test::ReadDet(dir.File("dst.DET"));
  std::filesystem::create_directory(dir.File("mine"));
  CFilter f;
  const auto s = Chain(f, {"CFilterDeClick", "CFilterLowPass"});
  SetClicks(f, s[0], kClicks);
  FilterProcessRequest request;
  request.sourcePath = dir.File("src.wav");
  request.destinationPath = dir.File("dst.wav");
  request.rangeMode = 2;
  request.first = 5000;
  request.last = 9000;
  {
    testing_support::OtherUserScope otherUser(dir.File("mine"));
    if (!otherUser.Active()) GTEST_SKIP() << otherUser.Why();
    const auto before = testing_support::FolderFiles(dir.Path());
    const FilterProcessOutcome outcome = ProcessFilter(f, request, nullptr);
    EXPECT_EQ(outcome.result, kFilterStepFailed);
    EXPECT_TRUE(outcome.refused);
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_EQ(testing_support::FolderFiles(dir.Path()), before);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text,
              plat::FormatText(plat::LoadString(5891).c_str(), PathForText(dir.File("dst.wav")).c_str()));
    ui.Clear();
  }

  // Their owner's run: the range from the run (as it is where no detection file stood), the
  // old flags elsewhere, zeros up to the source's length.
  request.destinationPath = dir.File("ref.wav");
  ASSERT_EQ(ProcessFilter(f, request, nullptr).result, kFilterStepDone);
  request.destinationPath = dir.File("dst.wav");
  const FilterProcessOutcome outcome = ProcessFilter(f, request, nullptr);
  EXPECT_EQ(outcome.result, kFilterStepDone);
  EXPECT_EQ(outcome.results, (std::vector<std::string>{dir.File("dst.wav"), dir.File("dst.DET")}));
  EXPECT_EQ(ReadFileBytes(dir.File("dst.wav")), ReadFileBytes(dir.File("ref.wav")));
  const auto flags = click_test::ReadDet(dir.File("dst.DET"));
  const auto runFlags = click_test::ReadDet(dir.File("ref.DET"));
  ASSERT_EQ(flags.size(), 30000u);
  ASSERT_EQ(runFlags.size(), 30000u);
  EXPECT_NE(std::count(runFlags.begin() + 5000, runFlags.begin() + 9000, 0), 4000);
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const std::uint8_t expected = i >= 5000 && i < 9000 ? runFlags[i] : i < oldFlags.size() ? oldFlags[i] : 0;
    ASSERT_EQ(flags[i], expected) << i;
  }
  EXPECT_TRUE(ui.Messages().empty());

  // The whole run: only the detection file is another user's.
  WriteSomeFlags(dir.File("dst.DET"), 12000);
  writableByAll(dir.File("dst.DET"));
  const auto otherFlags = ReadFileBytes(dir.File("dst.DET"));
  std::filesystem::remove(dir.File("dst.wav"));
  CFilter resample;
  Chain(resample, {"CFilterDeClick", "CFilterResample"});
  request.rangeMode = 0;
  {
    testing_support::OtherUserScope otherUser(dir.File("mine"));
    ASSERT_TRUE(otherUser.Active()) << otherUser.Why();
    WriteClickedStereo(dir.File("dst.wav"), 12000);  // the user's own earlier result
    const FilterProcessOutcome whole = ProcessFilter(resample, request, nullptr);
    EXPECT_EQ(whole.result, kFilterStepDone);
    EXPECT_EQ(whole.results, std::vector<std::string>{dir.File("dst.wav")});
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text,
              plat::FormatText(plat::LoadString(5892).c_str(), PathForText(dir.File("dst.DET")).c_str()));
  }
  EXPECT_EQ(ReadFileBytes(dir.File("dst.DET")), otherFlags);
  ASSERT_EQ(resample.Run(dir.File("src.wav"), dir.File("ref2.wav"), nullptr), kFilterStepDone);
  EXPECT_EQ(ReadFileBytes(dir.File("dst.wav")), ReadFileBytes(dir.File("ref2.wav")));
  for (const std::string& name : FolderListing(dir.Path())) EXPECT_NE(name.rfind("~sonrest", 0), 0u) << name;
  EXPECT_EQ(temp.Entries(), 0u);
}
