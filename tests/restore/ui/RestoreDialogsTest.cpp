// The DeClick and ReTouch dialog and the compare panel on a fake source window: the rows'
// check-box, combo and scroll-bar rules, refused values, the test run's previews and the
// ReTouch radios after a scan.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollBar>
#include <vector>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/DeClickDlg.h"
#include "restore/RestoreCompareDlg.h"
#include "restore/RestoreEngine.h"
#include "restore/RestoreHost.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/OverViewLite.h"

namespace {

// Stands in for the source window. It reports a fixed path, cursor 10000 and 200000 frames at
// 44100 Hz, and records plays, previews and posted commands so the tests can check what the dialog
// asked for. Each setter writes the field that the matching getter reads.
struct FakeHost : IRestoreHost {
  std::string path = "/music/take.wav";
  std::int64_t cursor = 10000, length = 200000;
  int rate = 44100;
  bool registered = false, fullPaths = false, skip = false;
  float localTime = 2.0f;
  int previewAnswer = 0;
  std::int64_t selLo = -1, selHi = -1;
  struct Play {
    std::string path;
    std::int64_t first, last;
  };
  std::vector<Play> plays;
  std::vector<std::pair<std::int64_t, std::int64_t>> previews;
  std::vector<unsigned> posted;

  std::string GetPathName() const override { return path; }
  std::int64_t GetCursor() const override { return cursor; }
  std::int64_t GetLength() const override { return length; }
  int GetSampleRate() const override { return rate; }
  // Returns hi, so the default -1 selection reads as "no selection"; the fixture also passes selLo
  // < 0 to the dialog.
  std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const override {
    lo = selLo;
    hi = selHi;
    return hi;
  }
  int GetShownChannel() const override { return 0; }
  bool IsRegistered() const override { return registered; }
  void MoveCursorTo(std::int64_t frame) override { cursor = frame; }
  void PlaySourceRange(std::int64_t first, std::int64_t last, QWidget*) override { plays.push_back({"", first, last}); }
  void PlayOtherFile(const std::string& p, std::int64_t first, std::int64_t last, QWidget*) override {
    plays.push_back({p, first, last});
  }
  float GetLocalProcessingTime() const override { return localTime; }
  void SetLocalProcessingTime(float seconds) override { localTime = seconds; }
  std::string GetWorkingWaveName() const override { return "/music/RESULT.WAV"; }
  std::string GetWorkingDetName() const override { return "/music/RESULT.DET"; }
  int CheckSourceDestination(const std::string&, const std::string&, bool, int) const override { return 0; }
  int CheckOverwrite(const std::string&, bool) const override { return 0; }
  void PostFrameCommand(unsigned id) override { posted.push_back(id); }
  bool ShowsFullPathNames() const override { return fullPaths; }
  void SetWorkingNames(const std::string&) override {}
  void SetSkipRegisterQuestion(bool s) override { skip = s; }
  void SetSelectionRange(std::int64_t lo, std::int64_t hi) override {
    selLo = lo;
    selHi = hi;
  }
  // Each preview's frame range is recorded and previewAnswer is returned, so a test can make a
  // preview fail or be interrupted.
  int RunDeClickPreview(std::int64_t first, std::int64_t last, const std::string&, const std::string&) override {
    previews.push_back({first, last});
    return previewAnswer;
  }
};

// A scan that answers the flags it is given.
struct FakeScan : CRestoreEngine {
  // ScanDetFile counts its calls and returns these flags, which a test may change between scans.
  int flags = 0;
  int scans = 0;
  int Run(const CClickParams*, CClickRunStats*, const char*, const char*, const char*) override { return 0; }
  int ScanDetFile(int, int, int, const char*) override {
    ++scans;
    return flags;
  }
  void SetProgressCallback(plat::ProgressCallback) override {}
};

class RestoreDialogsTest : public ::testing::Test {
 protected:
  // The application must exist before any widget is made, and g_testReturnCommand is reset to -1
  // so a test can see whether the dialog set it.
  void SetUp() override {
    ui_test::EnsureApp();
    RegisterOverViewLiteClass();
    g_testReturnCommand = -1;
  }
  // Builds the dialog on the fixture's params, host, range and first/last outputs, with the result
  // paths /tmp/r.wav and /tmp/r.det. The controls hold their values only after OnInitDialog has
  // been called.
  std::unique_ptr<CDeClickDlg> DeClick(int mode = 1) {
    auto d = std::make_unique<CDeClickDlg>(&params, &host, mode, &range, host.selLo < 0, &first, &last, "/tmp/r.wav",
                                           "/tmp/r.det");
    d->OnInitDialog();
    return d;
  }
  static int Combo(CDeClickDlg& d, unsigned id) { return qobject_cast<QComboBox*>(d.GetDlgItem(id))->currentIndex(); }
  static int Bar(CDeClickDlg& d, unsigned id) { return qobject_cast<QScrollBar*>(d.GetDlgItem(id))->value(); }

  plat::RecordingUserServices user;
  FakeHost host;
  CClickParams params;
  int range = 0;
  std::int64_t first = 0, last = 0;
};

// Smoothing 0.05 shows preset 3 at scroll position 30. The source is shown by file name only,
// because fullPaths is false. The block range is unchecked and disabled without a selection, and
// the Change button is shown only while the host is unregistered.
TEST_F(RestoreDialogsTest, OpensWithTheSharedValuesAndPresets) {
  auto d = DeClick();
  EXPECT_EQ(d->GetItemText(CDeClickDlg::kSmoothingEdit), "0.05");
  EXPECT_EQ(Combo(*d, CDeClickDlg::kSmoothingCombo), 3);
  EXPECT_EQ(Combo(*d, CDeClickDlg::kPostfilterCombo), 3);
  EXPECT_EQ(Combo(*d, CDeClickDlg::kThresholdCombo), 2);
  EXPECT_EQ(Bar(*d, CDeClickDlg::kSmoothingBar), 30);
  EXPECT_EQ(d->GetItemText(CDeClickDlg::kSourceName), "take.wav");
  EXPECT_FALSE(d->IsChecked(CDeClickDlg::kRangeBlockId));
  EXPECT_FALSE(d->GetDlgItem(CDeClickDlg::kRangeBlockId)->isEnabled());  // no selection
  EXPECT_FALSE(d->GetDlgItem(CDeClickDlg::kChangeButton)->isHidden());
  host.registered = true;
  EXPECT_TRUE(DeClick()->GetDlgItem(CDeClickDlg::kChangeButton)->isHidden());
}

TEST_F(RestoreDialogsTest, CheckBoxComboAndScrollRules) {
  auto d = DeClick();
  // Unchecking keeps the value and shows "off"; checking again shows it.
  d->GetDlgItem(CDeClickDlg::kThresholdCheck)->setProperty("checked", false);
  d->OnCommand(CDeClickDlg::kThresholdCheck);
  // The "off" text comes from string 5277, the combo moves to its off entry 5, and the scroll bar
  // is disabled, while the value itself is kept.
  EXPECT_EQ(d->GetItemText(CDeClickDlg::kThresholdEdit), plat::LoadString(5277));
  EXPECT_EQ(Combo(*d, CDeClickDlg::kThresholdCombo), 5);
  EXPECT_FALSE(d->GetDlgItem(CDeClickDlg::kThresholdBar)->isEnabled());
  // A preset checks the row again and takes the preset's value.
  qobject_cast<QComboBox*>(d->GetDlgItem(CDeClickDlg::kThresholdCombo))->setCurrentIndex(4);
  d->OnComboChange(kClickRowThreshold);
  EXPECT_TRUE(d->IsChecked(CDeClickDlg::kThresholdCheck));
  EXPECT_EQ(d->GetItemText(CDeClickDlg::kThresholdEdit), "6.0");
  // Preset 4 puts the value at 6.0 and the bar at position 50.
  EXPECT_EQ(Bar(*d, CDeClickDlg::kThresholdBar), 50);
  // Scroll: 50 + a page = 55 is "very large" still; the end is 10.
  d->OnScroll(kClickRowThreshold, kClickScrollPageRight, 0);
  EXPECT_EQ(Bar(*d, CDeClickDlg::kThresholdBar), 55);
  // Dragging the thumb to 60 reaches 10.0, and the combo still shows preset 4, "very large".
  d->OnScroll(kClickRowThreshold, kClickScrollThumbTrack, 60);
  EXPECT_EQ(d->GetItemText(CDeClickDlg::kThresholdEdit), "10.0");
  EXPECT_EQ(Combo(*d, CDeClickDlg::kThresholdCombo), 4);
  // Smoothing at position 0 is "very small", not "off".
  d->OnScroll(kClickRowSmoothing, kClickScrollThumbTrack, 0);
  EXPECT_EQ(Combo(*d, CDeClickDlg::kSmoothingCombo), 1);
  // OK writes the row values back: threshold 10, smoothing 0 from position 0, and detection left
  // on.
  d->OnCommand(IDOK);
  EXPECT_EQ(params.m_fThreshold, 10.0f);
  EXPECT_EQ(params.m_fSmoothing, 0.0f);
  EXPECT_EQ(params.m_bNoDetection, 0);
}

// With one refused value, OK leaves params unchanged and shows the single message 5358, and Test
// refuses in the same way without posting anything. After Default, Test stores the default
// smoothing 0.4, posts 40051, sets the skip-register flag and leaves 40048 as the return command.
TEST_F(RestoreDialogsTest, ARefusedValueKeepsTheDialogAndTheRecord) {
  auto d = DeClick();
  d->OnScroll(kClickRowSmoothing, kClickScrollThumbTrack, 60);
  d->SetItemInt(CDeClickDlg::kMaxAlarmEdit, 101);
  const CClickParams before = params;
  d->OnCommand(IDOK);
  EXPECT_EQ(params, before);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5358));
  d->OnCommand(CDeClickDlg::kTestButton);
  EXPECT_EQ(params, before);
  EXPECT_TRUE(host.posted.empty());
  d->OnCommand(CDeClickDlg::kDefaultButton);
  d->OnCommand(CDeClickDlg::kTestButton);
  EXPECT_EQ(params.m_fSmoothing, 0.4f);
  EXPECT_EQ(host.posted, std::vector<unsigned>{40051});
  EXPECT_TRUE(host.skip);
  EXPECT_EQ(g_testReturnCommand, 40048);
}

TEST_F(RestoreDialogsTest, TestRunPreviewsOnlyWhatChangedOrMoved) {
  // Mode 0x11 opens with the host's local time of 2 s. With the cursor at 10000, half a block
  // (44100 frames) would start before the file, so the 88200-frame block is placed at 0..88200.
  auto d = DeClick(0x11);
  EXPECT_EQ(d->GetItemFloat(CDeClickDlg::kLocalTime), 2.0f);
  d->OnCommand(CDeClickDlg::kPlayResult);
  ASSERT_EQ(host.previews.size(), 1u);
  EXPECT_EQ(host.previews[0].first, 0);
  EXPECT_EQ(host.previews[0].second, 88200);
  d->OnCommand(CDeClickDlg::kPlayResult);  // nothing changed: plays again only
  EXPECT_EQ(host.previews.size(), 1u);
  ASSERT_EQ(host.plays.size(), 2u);
  // The replay uses the result path given to the dialog, over the same range as the preview.
  EXPECT_EQ(host.plays[1].path, "/tmp/r.wav");
  EXPECT_EQ(host.plays[1].last, 88200);
  d->SetItemInt(CDeClickDlg::kMaxAlarmEdit, 40);  // only the alarm length
  d->OnCommand(CDeClickDlg::kPlayResult);
  EXPECT_EQ(host.previews.size(), 2u);
  host.cursor = 150000;  // moved in the window: another block, processed again
  d->OnCommand(CDeClickDlg::kPlayResult);
  EXPECT_EQ(host.previews.size(), 3u);
  // A failed preview plays nothing and is run again next time.
  host.previewAnswer = kClickFailed;
  // A click at a quarter of the 200000-frame overview moves the host cursor to frame 50000.
  d->OnOverviewClick(0.25);
  EXPECT_EQ(host.cursor, 50000);
  const std::size_t plays = host.plays.size();
  d->OnCommand(CDeClickDlg::kPlayResult);
  EXPECT_EQ(host.plays.size(), plays);
  // An interrupted preview still plays. The count of 5 previews shows that the failed one was run
  // again.
  host.previewAnswer = kClickInterrupted;
  d->OnCommand(CDeClickDlg::kPlayResult);
  EXPECT_EQ(host.previews.size(), 5u);
  EXPECT_EQ(host.plays.size(), plays + 1);
  // Local time 0 refuses Play source and Close.
  d->SetItemText(CDeClickDlg::kLocalTime, "0");
  d->OnCommand(CDeClickDlg::kPlaySource);
  d->OnCommand(IDOK);
  EXPECT_EQ(host.plays.size(), plays + 1);
  // The refused local time is not written back to the host, and the last message is string 5283.
  EXPECT_EQ(host.localTime, 2.0f);
  EXPECT_EQ(user.Messages().back().text, plat::LoadString(5283));
}

TEST_F(RestoreDialogsTest, ReTouchRadiosFollowTheScan) {
  FakeScan scan;
  scan.flags = 8;  // no marked block
  // Only the second and third candidates hold ranges. The block range starts checked and takes the
  // third one, 100..300, into first and last.
  ReTouchCandidates c;
  c.first = {-1, 0, 100, -1};
  c.last = {-1, 1000, 300, -1};
  int flags = 0, reTouchRange = 0;
  CDeClickDlg d(&params, &host, &scan, c, &first, &last, &flags, &reTouchRange);
  d.OnInitDialog();
  EXPECT_TRUE(d.IsChecked(CDeClickDlg::kRangeBlockId));
  EXPECT_FALSE(d.GetDlgItem(CDeClickDlg::kRangeAutoId)->isEnabled());
  EXPECT_TRUE(d.IsChecked(CDeClickDlg::kNone));
  for (unsigned id : {CDeClickDlg::kBoth, CDeClickDlg::kLeft, CDeClickDlg::kRight})
    EXPECT_FALSE(d.GetDlgItem(id)->isEnabled());
  EXPECT_EQ(first, 100);
  EXPECT_EQ(last, 300);
  scan.flags = 0;
  // After a scan with flags 0, choosing the window range enables the channel radios, checks Both
  // and takes the second candidate, so first becomes 0.
  d.OnCommand(CDeClickDlg::kRangeWindowId);
  EXPECT_TRUE(d.IsChecked(CDeClickDlg::kBoth));
  EXPECT_EQ(first, 0);
  d.SetItemInt(CDeClickDlg::kMaxAlarmEdit, 0);  // reset to 50 with a message on the next scan
  // The next scan replaces the alarm length 0 with 50, and choosing All checks Left.
  d.OnCommand(CDeClickDlg::kRangeAllId);
  EXPECT_EQ(d.GetItemText(CDeClickDlg::kMaxAlarmEdit), "50");
  EXPECT_TRUE(d.IsChecked(CDeClickDlg::kLeft));  // All: Left
  d.OnCommand(IDOK);
  EXPECT_EQ(reTouchRange, 0);
  EXPECT_EQ(params.m_nLargeBlocks, 0);
}

// The panel posts every button press through its callback. kNoAfterLeft disables After left, so
// the panel starts on After right. Choosing Original disables Accept, and the five commands post
// five ids in order. The panel is created without a parent and is deleted by hand.
TEST_F(RestoreDialogsTest, CompareButtonsPostToTheWindow) {
  std::vector<unsigned> posted;
  auto* panel = new CRestoreCompareDlg([&](unsigned id) { posted.push_back(id); },
                                       CRestoreCompareDlg::kNoAfterLeft, false);
  ASSERT_TRUE(panel->Create(nullptr, nullptr));
  EXPECT_EQ(panel->InitialRadio(), static_cast<int>(CRestoreCompareDlg::kAfterRight));
  EXPECT_FALSE(panel->GetDlgItem(CRestoreCompareDlg::kAfterLeft)->isEnabled());
  panel->OnCommand(CRestoreCompareDlg::kOriginal);
  EXPECT_FALSE(panel->GetDlgItem(CRestoreCompareDlg::kAccept)->isEnabled());
  panel->OnCommand(CRestoreCompareDlg::kPlay);
  panel->OnCommand(CRestoreCompareDlg::kAfterRight);
  panel->OnCommand(CRestoreCompareDlg::kPlay);
  panel->OnCommand(CRestoreCompareDlg::kAccept);
  EXPECT_EQ(posted, (std::vector<unsigned>{201, 110, 204, 107, 104}));
  delete panel;
}

}  // namespace
