// The DeClick and ReTouch dialog's arithmetic and checks, and the planning of a run from a
// wave window (ranges, candidates, reconciliation of existing results on real files).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ClickTestSupport.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/ClickDialogModel.h"
#include "restore/ClickRunPlan.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/WaveFile.h"
#include "tests/support/TestFiles.h"

namespace {

using M = CClickDialogModel;

// Each case ties a scroll position to its parameter value and its preset combo index in one row.
// It also checks the round trip: ScrollPositionFor of ScaleValue(position) gives back the
// position, so the scale can be inverted at every tested point.
TEST(ClickDialogModel, ScalePositionsAndCombos) {
  struct Case {
    int row, position;
    float value;
    int combo;
  };
  // A combo index is a band of positions, not a single one. Smoothing moves from combo 1 to 2
  // between positions 14 and 15 (0.007 to 0.0075), while threshold positions 50 and 60 both map to
  // combo 4.
  const std::vector<Case> cases = {
      {kClickRowSmoothing, 0, 0.0f, 1},     {kClickRowSmoothing, 14, 0.007f, 1},
      {kClickRowSmoothing, 15, 0.0075f, 2}, {kClickRowSmoothing, 30, 0.05f, 3},
      {kClickRowSmoothing, 60, 0.4f, 5},    {kClickRowPostfilter, 50, 0.4f, 5},
      {kClickRowThreshold, 50, 6.0f, 4},    {kClickRowThreshold, 60, 10.0f, 4},
      {kClickRowThreshold, 0, 3.0f, 0},     {kClickRowThreshold, 15, 3.2f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " position " << c.position);
    EXPECT_NEAR(M::ScaleValue(c.row, c.position), c.value, 1e-6);
    EXPECT_EQ(M::ComboIndexForPosition(c.row, c.position), c.combo);
    EXPECT_EQ(M::ScrollPositionFor(c.row, M::ScaleValue(c.row, c.position)), c.position);
  }
}

TEST(ClickDialogModel, PresetIndexForComparesInFloat) {
  // The stored defaults open "normal" in every row; a smoothing of 0 is "very small", not "off".
  const CClickParams defaults;
  EXPECT_EQ(M::PresetIndexFor(kClickRowSmoothing, defaults.m_fSmoothing), 3);
  EXPECT_EQ(M::PresetIndexFor(kClickRowPostfilter, defaults.m_fPostfilter), 3);
  EXPECT_EQ(M::PresetIndexFor(kClickRowThreshold, defaults.m_fThreshold), 2);
  EXPECT_EQ(M::PresetIndexFor(kClickRowSmoothing, 0.0f), 1);
  EXPECT_EQ(M::PresetIndexFor(kClickRowSmoothing, 5.0f), 5);
  EXPECT_EQ(M::PresetIndexFor(kClickRowThreshold, 9.0f), 4);
  // Every preset's position gives back the preset.
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 6; ++i) {
      // The off entry has no scroll position of its own, so it cannot round-trip and is skipped.
      if (i == M::OffIndex(row)) continue;
      EXPECT_EQ(M::PresetIndexFor(row, M::ScaleValue(row, M::PresetPosition(row, i))), i) << row << " " << i;
    }
}

// Positions clamp to 0..60. A line left from 0 stays at 0. A page is five positions (30 to 25), so
// a page right from 58 stops at 60 instead of 63.
TEST(ClickDialogModel, ScrollStepsClamp) {
  EXPECT_EQ(M::StepPosition(0, kClickScrollLineLeft, 0), 0);
  EXPECT_EQ(M::StepPosition(58, kClickScrollPageRight, 0), 60);
  EXPECT_EQ(M::StepPosition(30, kClickScrollPageLeft, 0), 25);
  EXPECT_EQ(M::StepPosition(30, kClickScrollThumbTrack, 44), 44);
  // An unknown scroll code (8) leaves the position unchanged and ignores the thumb value.
  EXPECT_EQ(M::StepPosition(30, 8, 44), 30);
}

// Collect checks the whole form before it stores anything. On refusal it returns the message id
// for the bad field and leaves both the record and the local time as they were. A return of 0
// means every value was stored.
TEST(ClickDialogModel, CollectCommitsOnlyWhenEveryValuePasses) {
  struct Case {
    const char* name;
    void (*change)(ClickFormValues&);
    unsigned refusal;
  };
  // The maximum alarm is accepted from 1 to 100, both ends included. A box that did not parse
  // (maxAlarmValid false) is refused like an out-of-range number. An out-of-range smoothing is
  // refused only while smoothing is on.
  const std::vector<Case> cases = {
      {"alarm 0", [](ClickFormValues& f) { f.maxAlarm = 0; }, kMsgBadMaxAlarm},
      {"alarm 101", [](ClickFormValues& f) { f.maxAlarm = 101; }, kMsgBadMaxAlarm},
      {"alarm text", [](ClickFormValues& f) { f.maxAlarmValid = false; }, kMsgBadMaxAlarm},
      {"alarm 1", [](ClickFormValues& f) { f.maxAlarm = 1; }, 0},
      {"alarm 100", [](ClickFormValues& f) { f.maxAlarm = 100; }, 0},
      {"local time 0", [](ClickFormValues& f) { f.localTime = 0.0f; }, kMsgBadLocalTime},
      {"smoothing 6", [](ClickFormValues& f) { f.smoothing = 6.0f; }, kMsgBadSmoothing},
      {"smoothing 6 off", [](ClickFormValues& f) { f.smoothing = 6.0f, f.smoothingOn = false; }, 0},
      {"threshold 2.9", [](ClickFormValues& f) { f.threshold = 2.9f; }, kMsgBadThreshold},
      {"postfilter 2.5", [](ClickFormValues& f) { f.postfilter = 2.5f; }, kMsgBadPostfilter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClickFormValues form;
    // The base form passes on its own, so the single change in each case decides the outcome.
    form.hasLocalTime = true;
    form.localTime = 2.0f;
    form.smoothing = 0.1f;
    form.speech = true;
    c.change(form);
    CClickParams record;
    const CClickParams before = record;
    // 7.0 marks whether Collect wrote the local time out; it must still be 7.0 after a refusal and
    // 2.0 after success.
    float local = 7.0f;
    EXPECT_EQ(M::Collect(form, record, &local), c.refusal);
    if (c.refusal) {
      EXPECT_EQ(record, before);  // nothing of the earlier values was stored
      EXPECT_EQ(local, 7.0f);
    } else {
      EXPECT_EQ(record.m_bSpeechMode, 1);
      EXPECT_EQ(record.m_nMaxAlarm, form.maxAlarm);
      // The record stores the inverse of the form's switch: smoothing on is stored as
      // m_bSmoothingOff 0.
      EXPECT_EQ(record.m_bSmoothingOff, form.smoothingOn ? 0 : 1);
      EXPECT_EQ(local, 2.0f);
    }
  }
}

TEST(ClickDialogModel, ReTouchFormKeepsDeClickFlagsAndTakesLargeBlocks) {
  ClickFormValues form;
  form.declickForm = false;
  form.thresholdOn = false;  // the threshold box has no effect in this form
  form.threshold = 99.0f;
  form.largeBlocks = 1;
  CClickParams record;
  // With declickForm false, a threshold of 99 is not refused and is not taken into the record,
  // which keeps 3.5. Detection stays enabled and the large-block choice is copied.
  ASSERT_EQ(M::Collect(form, record), 0u);
  EXPECT_EQ(record.m_nLargeBlocks, 1);
  EXPECT_EQ(record.m_bNoDetection, 0);
  EXPECT_EQ(record.m_fThreshold, 3.5f);
}

// LocalBlock makes a block of local time times rate frames and shifts it to fit between frame 0
// and length - 1. For example, 2 s at 1000 Hz spans 2000 frames past its first, so near the start
// it is 0..2000 and near the end 97999..99999.
TEST(ClickDialogModel, LocalBlockStaysInsideTheFile) {
  std::int64_t first = 0, last = 0;
  ASSERT_TRUE(M::LocalBlock(10, 100000, 1000, 2.0f, first, last));  // at the start
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2000);
  ASSERT_TRUE(M::LocalBlock(99990, 100000, 1000, 2.0f, first, last));  // at the end
  EXPECT_EQ(last, 99999);
  EXPECT_EQ(first, 97999);
  // A time whose frame count exceeds the file is cut to the whole file, 0..99, instead of
  // overflowing.
  ASSERT_TRUE(M::LocalBlock(50, 100, 44100, 3.0e9f, first, last));  // a huge time
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 99);
  // A local time of zero gives no block, and the call returns false.
  EXPECT_FALSE(M::LocalBlock(50, 100, 44100, 0.0f, first, last));
}

TEST(ClickDialogModel, PreviewIsComputedAgainOnlyWhenSomethingUsedChanged) {
  CClickParams a;
  CClickParams b = a;
  // PreviewDiffers compares only the user's parameters and the local time; equal inputs mean the
  // last preview can be reused.
  EXPECT_FALSE(M::PreviewDiffers(a, 1.0f, b, 1.0f));
  b.m_nMaxAlarm = 40;
  EXPECT_TRUE(M::PreviewDiffers(a, 1.0f, b, 1.0f));
  EXPECT_TRUE(M::PreviewDiffers(a, 1.0f, a, 2.0f));
  EXPECT_TRUE(M::PreviewDiffers(a, -1.0f, a, 1.0f));  // the cursor moved through the overview
  b = a;
  b.m_nFirst = 77;  // range fields are the run's, not the user's
  EXPECT_FALSE(M::PreviewDiffers(a, 1.0f, b, 1.0f));
}

// The scan value decides which large-block radios are enabled and which is checked. With 8, none
// is enabled and none is checked (-1). With 4, only left is enabled. With 0 and the flag set, left
// and right are enabled. With 1, all three are enabled and both (index 2) is checked.
TEST(ClickDialogModel, LargeBlockRadiosFollowTheScan) {
  auto r = M::RadiosForScan(8, false);
  EXPECT_TRUE(!r.both && !r.left && !r.right && r.none);
  EXPECT_EQ(r.checked, -1);
  r = M::RadiosForScan(4, false);
  EXPECT_TRUE(!r.both && r.left && !r.right);
  EXPECT_EQ(r.checked, 0);
  r = M::RadiosForScan(0, true);
  EXPECT_TRUE(!r.both && r.left && r.right);
  EXPECT_EQ(r.checked, 0);
  r = M::RadiosForScan(1, false);
  EXPECT_TRUE(r.both && r.left && r.right);
  EXPECT_EQ(r.checked, 2);
}

TEST(ClickDialogModel, StoredBlockIsCheckedBeforeUse) {
  CClickParams good;
  good.m_fSmoothing = 0.2f;
  std::uint8_t block[CClickParams::kSize];
  good.Encode(block);
  CClickParams live;
  ASSERT_TRUE(M::DecodeStored(block, live));
  EXPECT_EQ(live.m_fSmoothing, 0.2f);

  std::uint8_t zeros[CClickParams::kSize] = {};
  CClickParams kept;
  EXPECT_FALSE(M::DecodeStored(zeros, kept));  // m_wInit 0: never stored
  EXPECT_EQ(kept, CClickParams{});
  CClickParams bad = good;
  bad.m_fThreshold = 40.0f;
  bad.Encode(block);
  // A threshold of 40 fails the check, so the whole block is refused even though the other fields
  // are good.
  EXPECT_FALSE(M::DecodeStored(block, kept));
  bad = good;
  bad.m_nMaxAlarm = 0;
  bad.Encode(block);
  EXPECT_FALSE(M::DecodeStored(block, kept));
  // After two refusals the target still equals a default record, so a refused block copies nothing
  // into it.
  EXPECT_EQ(kept, CClickParams{});
}

TEST(ClickRunPlan, DeClickRangesAreClamped) {
  std::int64_t first = 0, last = 0;
  // The all range answers first = -1 instead of real frame numbers.
  ASSERT_TRUE(DeClickRunRange(kRangeAll, 0, 0, -1, -1, 1000, first, last));
  EXPECT_EQ(first, -1);
  ASSERT_TRUE(DeClickRunRange(kRangeWindow, 900, 1200, -1, -1, 1000, first, last));
  EXPECT_EQ(first, 900);
  // The window range 900..1200 is cut to the last frame of the file, 999.
  EXPECT_EQ(last, 999);
  ASSERT_TRUE(DeClickRunRange(kRangeBlock, 0, 0, 500, 999, 1000, first, last));
  EXPECT_EQ(first, 500);
  EXPECT_EQ(last, 1000);  // clamped from 1001
  // A block range with no block set (-1, -1) is refused.
  EXPECT_FALSE(DeClickRunRange(kRangeBlock, 0, 0, -1, -1, 1000, first, last));
  // A range the parameters' 32-bit fields cannot hold is refused.
  const std::int64_t big = std::int64_t{1} << 33;
  EXPECT_FALSE(DeClickRunRange(kRangeBlock, 0, 0, big - 10, big - 5, big, first, last));
}

TEST(ClickRunPlan, ReTouchCandidatesAreClampedAtBothEnds) {
  // Detection block near the start: Auto's start would be negative.
  const ReTouchCandidates c = MakeReTouchCandidates(10000, 9000, 500, 4, 100, 50, 5, 20);
  // Six of the eight arguments are used here; the all candidate is not offered in this setup.
  EXPECT_FALSE(c.Exists(kRangeAll));
  EXPECT_EQ(c.first[kRangeWindow], 9000);
  EXPECT_EQ(c.last[kRangeWindow], 9999);
  EXPECT_EQ(c.first[kRangeBlock], 50);
  EXPECT_EQ(c.last[kRangeBlock], 102);
  EXPECT_EQ(c.first[kRangeAuto], 0);
  EXPECT_EQ(c.last[kRangeAuto], 60);
  const ReTouchCandidates none = MakeReTouchCandidates(10000, 0, 500, 4, -1, -1, -1, -1);
  EXPECT_FALSE(none.Exists(kRangeBlock));
  EXPECT_FALSE(none.Exists(kRangeAuto));
  // A detection window that was never edited holds the empty block (0x7FFFFFFF, -1): no Auto,
  // not the whole file.
  const ReTouchCandidates unedited = MakeReTouchCandidates(10000, 0, 500, 4, -1, -1, 0x7FFFFFFF, -1);
  EXPECT_FALSE(unedited.Exists(kRangeAuto));
  const ReTouchCandidates end = MakeReTouchCandidates(10000, 0, 500, 4, 9990, 9999, 9995, 9999);
  // Near the end of the file, the block and Auto candidates stop at 10000, the length itself,
  // rather than at the last frame 9999.
  EXPECT_EQ(end.last[kRangeBlock], 10000);
  EXPECT_EQ(end.last[kRangeAuto], 10000);
}

TEST(ClickRunPlan, QuestionsAndOneAnswerForBoth) {
  // H = I: no question for R; D then asks.
  EXPECT_EQ(PlanReconcile(1000, 1000, 900, 500).askDet, kAskDetInRange);
  EXPECT_EQ(PlanReconcile(1000, 1000, 900, 950).askDet, kAskDet);
  // H below and above I, the range end inside or beyond the shorter file.
  EXPECT_EQ(PlanReconcile(1000, 800, 1000, 500).askResult, kAskResultInRange);
  EXPECT_EQ(PlanReconcile(1000, 800, 1000, 900).askResult, kAskResult);
  // With the result longer than the source, the source is the shorter file: 999 lies inside 1000
  // frames, but 1000 does not.
  EXPECT_EQ(PlanReconcile(1000, 1200, 1000, 999).askResult, kAskResultInRange);
  EXPECT_EQ(PlanReconcile(1000, 1200, 1000, 1000).askResult, kAskResult);
  // R asked: D's different length takes R's answer without a second question.
  const ReconcilePlan both = PlanReconcile(1000, 800, 700, 500);
  EXPECT_EQ(both.askResult, kAskResultInRange);
  EXPECT_EQ(both.askDet, 0u);
  // Missing files are made, not asked about.
  EXPECT_EQ(PlanReconcile(1000, -1, -1, 500).askResult, 0u);
  EXPECT_EQ(PlanReconcile(1000, -1, -1, 500).askDet, 0u);
}

// Each test gets its own folder under the system temp directory. The folder is named from the
// fixture's address so that two live fixtures never share one, and it is removed with all its
// contents afterwards.
class ReconcileFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("reconcile_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // A mono 16-bit file whose frame i holds i + offset.
  static void MakeWave(const std::string& path, int frames, int offset) {
    std::vector<std::int16_t> s(frames);
    for (int i = 0; i < frames; ++i) s[i] = static_cast<std::int16_t>(i + offset);
    click_test::WriteWave(path, 1, s, 8000);
  }
  static std::vector<std::int16_t> ReadWave(const std::string& path) {
    // A missing file reads as no samples, so a check on size also tells whether the file exists.
    if (!FileExists(path)) return {};
    return click_test::ReadWave(path).samples;
  }
  std::filesystem::path dir_;
};

// With copy-missing, the result keeps its own frames up to its length and takes the rest from the
// source; a longer result is cut to the source length. Overwrite replaces it with the source. In
// the end only the two files are in the folder.
TEST_F(ReconcileFiles, ResultShorterOrLongerEndsAsLongAsTheSource) {
  const std::string src = Path("SRC.WAV"), res = Path("RES.WAV");
  MakeWave(src, 1000, 0);
  MakeWave(res, 600, 5000);
  ASSERT_EQ(ReconcileResultFile(src, res, 1000, 600, kAnswerCopyMissing), 0);
  std::vector<std::int16_t> s = ReadWave(res);
  ASSERT_EQ(s.size(), 1000u);
  EXPECT_EQ(s[599], 5599);  // R's own frames kept
  EXPECT_EQ(s[600], 600);   // the source's missing part
  MakeWave(res, 1300, 5000);
  ASSERT_EQ(ReconcileResultFile(src, res, 1000, 1300, kAnswerCopyMissing), 0);
  s = ReadWave(res);
  ASSERT_EQ(s.size(), 1000u);
  // 5999 is 5000 + 999: cutting a longer result keeps the result's own frames, not the source's.
  EXPECT_EQ(s[999], 5999);
  ASSERT_EQ(ReconcileResultFile(src, res, 1000, 1000, kAnswerOverwrite), 0);
  EXPECT_EQ(ReadWave(res)[10], 10);
  EXPECT_EQ(testing_support::FolderListing(dir_.string()), (std::vector<std::string>{"RES.WAV", "SRC.WAV"}));
}

TEST_F(ReconcileFiles, FailedCopyLeavesTheOldResult) {
  const std::string res = Path("RES.WAV");
  MakeWave(res, 600, 5000);
  // The copy source does not exist, so the call fails. The 600-frame result must survive, and no
  // work file may be left in the folder.
  ASSERT_NE(ReconcileResultFile(Path("MISSING.WAV"), res, 1000, 600, kAnswerOverwrite), 0);
  EXPECT_EQ(ReadWave(res).size(), 600u);
  EXPECT_EQ(testing_support::FolderListing(dir_.string()), std::vector<std::string>{"RES.WAV"});
}

TEST_F(ReconcileFiles, DetectionFileTakesTheSourceLength) {
  const std::string det = Path("RES.DET");
  // A missing detection file (length -1) is created at the source length.
  ASSERT_EQ(ReconcileDetFile(det, 1000, -1, kAnswerNone), 0);
  EXPECT_EQ(GetDetFileLength(det), 1000);
  // Copy-missing makes an existing detection file match the source length, growing it here and
  // shrinking it on the next call.
  ASSERT_EQ(ReconcileDetFile(det, 1500, 1000, kAnswerCopyMissing), 0);
  EXPECT_EQ(GetDetFileLength(det), 1500);
  ASSERT_EQ(ReconcileDetFile(det, 700, 1500, kAnswerCopyMissing), 0);
  EXPECT_EQ(GetDetFileLength(det), 700);
  // Process leaves the detection file at its own length, 700, even though the source has 900
  // frames.
  ASSERT_EQ(ReconcileDetFile(det, 900, 700, kAnswerProcess), 0);
  EXPECT_EQ(GetDetFileLength(det), 700);
  // Overwrite rebuilds the file at the source length, 900.
  ASSERT_EQ(ReconcileDetFile(det, 900, 700, kAnswerOverwrite), 0);
  EXPECT_EQ(GetDetFileLength(det), 900);
}

// A new result or detection file the disk cannot take in full (a file-size limit stands in
// for a full disk) keeps the earlier file byte for byte and leaves nothing beside it; one
// message names the file and the cause.
TEST_F(ReconcileFiles, AFileTheDiskCannotTakeIsSaidOnceAndKeepsTheEarlierOne) {
  const std::string src = Path("SRC.WAV"), res = Path("RES.WAV"), det = Path("RES.DET");
  const int frames = 40000;  // 80,044 bytes of soundfile
  MakeWave(src, frames, 0);
  // A detection file of zeros takes a page of 18,480 bytes behind its header and directory.
  struct Case {
    const char* what;
    std::function<int()> run;
    std::string file;
    std::uint64_t limit;  // [bytes]
  } cases[] = {
      {"result overwritten", [&] { return ReconcileResultFile(src, res, frames, 600, kAnswerOverwrite); },
       res, 60000},
      {"result's missing part copied",
       [&] { return ReconcileResultFile(src, res, frames, 600, kAnswerCopyMissing); }, res, 60000},
      {"detection file overwritten", [&] { return ReconcileDetFile(det, frames, 600, kAnswerOverwrite); },
       det, 10000},
      {"detection file's missing part added",
       [&] { return ReconcileDetFile(det, frames, 600, kAnswerCopyMissing); }, det, 10000},
  };
  // Each case starts from the same 600-frame result and 600-entry detection file. It records the
  // target's bytes and the folder listing so the state after the failed run can be compared with
  // them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeWave(res, 600, 5000);
    ASSERT_EQ(WriteDetFileZeros(det, 600, -1), 600);
    const testing_support::Bytes before = testing_support::ReadFileBytes(c.file);
    const std::vector<std::string> listing = testing_support::FolderListing(dir_.string());
    plat::RecordingUserServices user;
    int answer;
    {
      // The size limit applies only inside this block, so preparing the files and checking them
      // are not limited.
      testing_support::FileSizeLimit limit(c.limit);
      answer = c.run();
    }
    // A failure the disk causes answers 1. Exactly one message is shown, built from texts 5868 and
    // 5872 with the path of the affected file.
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, plat::FormatText(plat::LoadString(5868).c_str(), c.file.c_str(),
                                                        plat::LoadString(5872).c_str()));
    // The target must match its earlier bytes exactly, and the folder listing must be unchanged,
    // so no partial new file remains.
    EXPECT_EQ(testing_support::ReadFileBytes(c.file), before);
    EXPECT_EQ(testing_support::FolderListing(dir_.string()), listing);
  }
}

// The new files are built under fresh names: whatever stands beside the result under the
// names once used for them is neither written into nor renamed over the result.
TEST_F(ReconcileFiles, FilesStandingBesideTheResultAreLeftAlone) {
  // The full reconcile sequence is repeated once for each kind of planted file, each time in a
  // freshly emptied folder.
  for (const testing_support::Planted kind : testing_support::kEveryPlanted) {
    SCOPED_TRACE(testing_support::PlantedText(kind));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const testing_support::PlantedFiles planted(kind, dir_.string(), {"~sonrest.wav", "~sonrest.det"});
    const std::string src = Path("SRC.WAV"), res = Path("RES.WAV"), det = Path("RES.DET");
    MakeWave(src, 1000, 0);
    MakeWave(res, 600, 5000);
    ASSERT_EQ(ReconcileDetFile(det, 1000, -1, kAnswerNone), 0);
    // The listing is taken after the detection file exists, so every later run must neither add
    // nor remove a file.
    const std::vector<std::string> listing = testing_support::FolderListing(dir_.string());
    ASSERT_EQ(ReconcileResultFile(src, res, 1000, 600, kAnswerCopyMissing), 0);
    EXPECT_EQ(ReadWave(res).size(), 1000u);
    MakeWave(res, 1300, 5000);
    ASSERT_EQ(ReconcileResultFile(src, res, 1000, 1300, kAnswerCopyMissing), 0);
    EXPECT_EQ(ReadWave(res).size(), 1000u);
    ASSERT_EQ(ReconcileResultFile(src, res, 1000, 1000, kAnswerOverwrite), 0);
    EXPECT_EQ(ReadWave(res)[10], 10);
    ASSERT_EQ(ReconcileDetFile(det, 1500, 1000, kAnswerCopyMissing), 0);
    ASSERT_EQ(ReconcileDetFile(det, 700, 1500, kAnswerCopyMissing), 0);
    ASSERT_EQ(ReconcileDetFile(det, 900, 700, kAnswerOverwrite), 0);
    EXPECT_EQ(GetDetFileLength(det), 900);
    // The planted files keep their content and kind, and the final listing matches the earlier
    // one, so nothing was created beside the result or renamed over it.
    planted.ExpectUntouched();
    EXPECT_EQ(testing_support::FolderListing(dir_.string()), listing);
  }
}

}  // namespace
