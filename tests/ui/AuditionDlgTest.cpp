// The audition dialog base through a small derived dialog on a fake source window.

#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>
#include <vector>

#include "UiTestSupport.h"
#include "platform/UserServices.h"
#include "storage/MessageBoxes.h"
#include "storage/ProcessRecord.h"
#include "ui/AuditionDlg.h"
#include "ui/AuditionHost.h"
#include "ui/OverViewLite.h"

namespace {

// Template id under which SetUp registers the dialog layout; GainDlg hands it to the base, which
// builds its controls from that layout.
constexpr unsigned kTemplate = 9301;
// Control id of the gain edit field that GainDlg reads and writes in DoDataExchange.
constexpr unsigned kGainId = 1000;

// A fake wave window and frame.
struct FakeHost : IAuditionHost {
  std::string path = "/music/take.wav";
  std::int64_t cursor = 10000;
  std::int64_t length = 200000;
  int rate = 44100;
  int channel = 0;
  bool registered = false;
  // Local processing time in seconds; the dialog shows it in field 1068, and the tests expect it
  // to change only through an accepted OK.
  float localTime = 5.0f;
  // Returned by CheckSourceDestination; the Change test sets it to 0x2 to see a chosen name not
  // taken and to 0 to see it taken.
  int checkAnswer = 0;
  struct Play {
    std::string path;  // empty: the source
    std::int64_t first, last;
  };
  // Every play request in order; an empty path marks a play of the source range, any other path a
  // play of that file.
  std::vector<Play> plays;
  std::vector<unsigned> posted;

  std::string GetPathName() const override { return path; }
  std::int64_t GetCursor() const override { return cursor; }
  std::int64_t GetLength() const override { return length; }
  int GetSampleRate() const override { return rate; }
  // Reports no selection, both ends -1, so the tests get blocks placed around the cursor.
  std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const override {
    lo = hi = -1;
    return -1;
  }
  int GetShownChannel() const override { return channel; }
  bool IsRegistered() const override { return registered; }
  void MoveCursorTo(std::int64_t frame) override { cursor = frame; }
  void PlaySourceRange(std::int64_t first, std::int64_t last, QWidget*) override {
    plays.push_back({"", first, last});
  }
  void PlayOtherFile(const std::string& p, std::int64_t first, std::int64_t last, QWidget*) override {
    plays.push_back({p, first, last});
  }
  float GetLocalProcessingTime() const override { return localTime; }
  void SetLocalProcessingTime(float seconds) override { localTime = seconds; }
  // Fixed working name offered to ChooseDestination; the Change test expects it as the proposed
  // path.
  std::string GetWorkingWaveName() const override { return "/music/RADOV.WAV"; }
  std::string GetWorkingDetName() const override { return "/music/RADOV.DET"; }
  int CheckSourceDestination(const std::string&, const std::string&, bool, int) const override {
    return checkAnswer;
  }
  int CheckOverwrite(const std::string&, bool) const override { return 0; }
  void PostFrameCommand(unsigned id) override { posted.push_back(id); }
};

// A record of one int32 gain.
class GainRecord : public CProcessRecord {
 public:
  int GetCode() const override { return 9; }
  unsigned GetNameId() const override { return 0; }
  // Four bytes, matching the one int32 that StoreParams loads and Gain reads.
  std::size_t GetSize() const override { return 4; }
  int Gain() const {
    std::int32_t g;
    // Copied out with memcpy so the block's alignment does not matter; a record never stored reads
    // as 0 in the tests.
    std::memcpy(&g, block_, 4);
    return g;
  }
};

// A derived dialog with one value (0..100) in 1000, an engine that can be made to fail and
// a scripted answer for Change's Save dialog.
class GainDlg : public CAuditionDlg {
 public:
  explicit GainDlg(IAuditionHost* host) : CAuditionDlg(kTemplate, host) {}
  bool DoDataExchange(bool save) override {
    // The base exchange runs first; when it refuses, for example an invalid local time, the gain
    // is neither shown nor taken.
    if (!CAuditionDlg::DoDataExchange(save)) return false;
    if (!save) {
      SetItemInt(kGainId, gain);
      return true;
    }
    bool invalid = false;
    const long g = GetItemInt(kGainId, &invalid);
    // Non-numeric text or a value outside 0..100 is refused and leaves gain unchanged, which
    // ARefusedValueCommitsNothing checks with 500.
    if (invalid || g < 0 || g > 100) {
      ShowError("Gain must be 0..100.");
      return false;
    }
    gain = static_cast<int>(g);
    return true;
  }
  // Three separate records, so the tests can see which one the base writes at each step.
  CProcessRecord* GetParams() override { return &committed; }
  CProcessRecord* GetWorkParams() override { return &work; }
  CProcessRecord* GetSavedSettings() override { return &saved; }
  void LoadParams(const CProcessRecord& r) override { gain = static_cast<const GainRecord&>(r).Gain(); }
  void StoreParams(CProcessRecord& r) const override {
    std::int32_t g = gain;
    r.Load(&g);
  }
  // The range is recorded before answering, so a failed run still counts in runs.
  bool ProcessBlock(std::int64_t first, std::int64_t last) override {
    runs.push_back({first, last});
    // With failNext clear this returns true; with it set, the assignment clears it and yields
    // false, so exactly one run fails.
    return !failNext || (failNext = false);
  }
  // Keeps the offered path in proposed; an empty answer acts as a cancelled Save dialog and leaves
  // path unchanged.
  bool ChooseDestination(std::string& path) override {
    proposed = path;
    if (answer.empty()) return false;
    path = answer;
    return true;
  }

  // Starts at 10, the value the first preview is expected to commit.
  int gain = 10;
  bool failNext = false;
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  GainRecord committed, work, saved;
  std::string proposed, answer;
};

class AuditionDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::EnsureApp();
    // The overview control 1112 is created by class name, so that class must be registered before
    // any dialog is built.
    RegisterOverViewLiteClass();
    // 1177 and 1178 show the source and destination names, 1167 is Change, 1068 the local time,
    // 1181 and 1180 the play buttons, 1 and 2 Process and Cancel.
    RegisterDialogTemplate({kTemplate,
                            "Gain",
                            QSize(300, 200),
                            {
                                {ControlKind::Label, 1177, "", QRect(10, 10, 200, 16)},
                                {ControlKind::Label, 1178, "", QRect(10, 30, 200, 16)},
                                {ControlKind::SkinButton, 1167, "#@C&hange", QRect(220, 30, 70, 20)},
                                {ControlKind::Custom, 1112, "", QRect(10, 50, 280, 12), 0, "OverViewLite"},
                                {ControlKind::Edit, 1068, "", QRect(10, 70, 60, 20)},
                                {ControlKind::Edit, kGainId, "", QRect(80, 70, 60, 20)},
                                {ControlKind::SkinButton, 1181, "#@Play &source", QRect(10, 100, 80, 22)},
                                {ControlKind::SkinButton, 1180, "#@Play &result", QRect(100, 100, 80, 22)},
                                {ControlKind::SkinButton, 1, "#@&Process", QRect(10, 160, 80, 22)},
                                {ControlKind::SkinButton, 2, "#@Cancel", QRect(100, 160, 80, 22)},
                            }});
  }
  // Fetches the overview by its id 1112; qobject_cast yields null if another kind of widget sits
  // there.
  COverViewLite* Overview(GainDlg& d) { return qobject_cast<COverViewLite*>(d.GetDlgItem(1112)); }

  plat::RecordingUserServices user_;
  FakeHost host_;
};

TEST_F(AuditionDlgTest, BlocksAroundTheCursorAndAtTheFileEnd) {
  host_.localTime = 2.0f;
  GainDlg d(&host_);
  d.OnInitDialog();
  EXPECT_EQ(d.GetItemText(1177), "take.wav");
  EXPECT_EQ(d.GetItemFloat(1068), 2.0f);
  // Local time 2 s at 44100 Hz makes an 88200-frame block, 44100 each side of cursor 10000: first
  // is clamped to 0, last is 10000 + 44100 = 54100, while the overview shows the full 88200 frames
  // from 0.
  ASSERT_TRUE(d.ComputeLocalBlock());
  EXPECT_EQ(d.BlockFirst(), 0);
  EXPECT_EQ(d.BlockLast(), 54100);
  EXPECT_DOUBLE_EQ(Overview(d)->BlockStart(), 0.0);
  EXPECT_DOUBLE_EQ(Overview(d)->BlockEnd(), 88200.0 / 200000.0);
  EXPECT_DOUBLE_EQ(Overview(d)->CursorFraction(), 10000.0 / 200000.0);

  // 1000 frames before the end: the processed block is cut there, the overview's keeps
  // its full length ending at the last frame.
  host_.cursor = host_.length - 1000;
  // The cursor is now 199000: first is 199000 - 44100 = 154900, last is cut at frame 199999, and
  // the overview block keeps its 88200 frames but ends at that frame.
  d.UpdateOverview(true, true);
  ASSERT_TRUE(d.ComputeLocalBlock());
  EXPECT_EQ(d.BlockFirst(), host_.cursor - 44100);
  EXPECT_EQ(d.BlockLast(), host_.length - 1);
  EXPECT_DOUBLE_EQ(Overview(d)->BlockEnd(), (host_.length - 1.0) / host_.length);
  EXPECT_DOUBLE_EQ(Overview(d)->BlockStart(), (host_.length - 1.0 - 88200) / host_.length);
}

TEST_F(AuditionDlgTest, ANonPositiveLocalTimeIsRefusedAndNeverStored) {
  // Zero, negative, non-numeric and infinite texts must all be refused by every action that needs
  // the time.
  for (const char* text : {"0", "-3", "abc", "inf"}) {
    SCOPED_TRACE(text);
    user_.Clear();
    host_.plays.clear();
    GainDlg d(&host_);
    d.OnInitDialog();
    const double blockEnd = Overview(d)->BlockEnd();
    d.SetItemText(1068, text);
    d.OnChangeLocalTime();
    EXPECT_DOUBLE_EQ(Overview(d)->BlockEnd(), blockEnd);  // the overview keeps its block
    d.OnPlaySource();
    d.OnPlayResult();
    d.OnOK();
    EXPECT_TRUE(host_.plays.empty());
    EXPECT_TRUE(d.runs.empty());
    // Four calls are made and three messages are expected, the first of them the local time
    // refusal.
    ASSERT_EQ(user_.Messages().size(), 3u);
    EXPECT_EQ(user_.Messages()[0].text, "Invalid value for the local processing time.");
    EXPECT_EQ(host_.localTime, 5.0f);
    EXPECT_EQ(d.LocalTime(), 5.0f);
    EXPECT_EQ(d.result(), 0);
  }
}

TEST_F(AuditionDlgTest, PlayResultProcessesOnlyWhenSettingsOrBlockChanged) {
  GainDlg d(&host_);
  d.OnInitDialog();
  d.OnPlayResult();
  // Neither a setting nor the block changed, so the second call plays the kept result without
  // running the engine.
  d.OnPlayResult();  // nothing changed: only plays
  ASSERT_EQ(d.runs.size(), 1u);
  ASSERT_EQ(host_.plays.size(), 2u);
  EXPECT_EQ(host_.plays[1].path, d.ResultPath());
  EXPECT_EQ(d.committed.Gain(), 10);
  EXPECT_EQ(d.saved.Gain(), 10);

  d.SetItemInt(kGainId, 20);  // a setting changed: processes again
  d.OnPlayResult();
  EXPECT_EQ(d.runs.size(), 2u);
  EXPECT_EQ(d.committed.Gain(), 20);

  // With 5 s the half block is 110250 frames, so cursor 150000 gives a first frame of 39750; Play
  // source must then play that same range.
  host_.cursor = 150000;  // the cursor moved in the window: another block
  d.OnPlayResult();
  ASSERT_EQ(d.runs.size(), 3u);
  EXPECT_EQ(d.runs[2].first, 150000 - 110250);
  d.OnPlaySource();
  EXPECT_EQ(host_.plays.back().first, d.runs[2].first);
  EXPECT_EQ(host_.plays.back().last, d.runs[2].second);

  // Half of the 200000-frame length puts the cursor at 100000.
  d.OnOverviewClick(0.5);  // a click moves the cursor and drops the result
  EXPECT_EQ(host_.cursor, 100000);
  EXPECT_FALSE(d.IsResultValid());
  d.OnPlayResult();
  EXPECT_EQ(d.runs.size(), 4u);
  // A new local time changes the block, so the result is dropped as well.
  d.SetItemText(1068, "1");
  d.OnChangeLocalTime();
  EXPECT_FALSE(d.IsResultValid());
}

TEST_F(AuditionDlgTest, AnEngineErrorPlaysNothingAndTheNextPlayProcessesAgain) {
  GainDlg d(&host_);
  d.OnInitDialog();
  d.failNext = true;
  d.SetItemInt(kGainId, 30);
  d.OnPlayResult();
  EXPECT_TRUE(host_.plays.empty());
  EXPECT_FALSE(d.IsResultValid());
  // A failed run commits nothing, so committed still holds 0 and the next play must process again.
  EXPECT_EQ(d.committed.Gain(), 0);  // the failed run is no preview
  d.OnPlayResult();
  EXPECT_EQ(d.runs.size(), 2u);
  EXPECT_EQ(host_.plays.size(), 1u);
  EXPECT_EQ(d.committed.Gain(), 30);
}

TEST_F(AuditionDlgTest, ARefusedValueCommitsNothing) {
  GainDlg d(&host_);
  d.OnInitDialog();
  d.SetItemText(1068, "3");
  // Local time 3 is valid but gain 500 is not; OnOK must keep both old values and leave the result
  // at 0.
  d.SetItemText(kGainId, "500");
  d.OnOK();
  EXPECT_EQ(d.result(), 0);
  EXPECT_EQ(host_.localTime, 5.0f);
  EXPECT_EQ(d.LocalTime(), 5.0f);
  EXPECT_EQ(d.committed.Gain(), 0);
  EXPECT_EQ(d.saved.Gain(), 0);
  // The refused gain also stops a preview before any run.
  d.OnPlayResult();
  EXPECT_TRUE(d.runs.empty());

  d.SetItemText(kGainId, "40");
  // Once both values pass, OK stores the time in the host and the gain in both committed and
  // saved.
  d.OnOK();
  EXPECT_EQ(d.result(), static_cast<int>(IDOK));
  EXPECT_EQ(host_.localTime, 3.0f);
  EXPECT_EQ(d.committed.Gain(), 40);
  EXPECT_EQ(d.saved.Gain(), 40);
}

TEST_F(AuditionDlgTest, ChangePicksACheckedNameAndIsHiddenForRegisteredSources) {
  {
    GainDlg d(&host_);
    // Set before OnInitDialog so that label 1178 shows its file name.
    d.SetDestination("/music/take_1.wav");
    d.OnInitDialog();
    EXPECT_EQ(d.GetItemText(1178), "take_1.wav");
    d.answer = "/music/other.wav";
    // With the check answering 0x2, the chosen other.wav is not taken and the destination stays
    // take_1.wav.
    host_.checkAnswer = 0x2;
    d.OnChangeDestination();
    EXPECT_EQ(d.proposed, "/music/RADOV.WAV");
    EXPECT_EQ(d.GetDestination(), "/music/take_1.wav");
    host_.checkAnswer = 0;
    d.OnChangeDestination();
    EXPECT_EQ(d.GetDestination(), "/music/other.wav");
    EXPECT_EQ(d.GetItemText(1178), "other.wav");
    EXPECT_FALSE(d.GetDlgItem(1167)->isHidden());
  }
  // A registered source must hide the Change button.
  host_.registered = true;
  GainDlg d(&host_);
  d.OnInitDialog();
  EXPECT_TRUE(d.GetDlgItem(1167)->isHidden());
}

}  // namespace
