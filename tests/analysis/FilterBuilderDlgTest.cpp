// The Filter Builder's test-run dialog on a fake source window: Play result runs the current
// filter over the local block into the preview file and plays it, and runs it again only
// after the graph changed; a local run whose filter changes the format is refused.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProgressBar>
#include <cmath>
#include <limits>

#include "analysis/FilterBuilderDlg.h"
#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterBuilderView.h"
#include "analysis/FilterRegistry.h"
#include "platform/UserServices.h"
#include "storage/WaveFile.h"
#include "tests/analysis/FakeFilterHost.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/OverViewLite.h"

namespace {

constexpr int kRate = 8000;

// Counts the previews the audition base asks for.
class CountingDlg : public CFilterBuilderDlg {
 public:
  using CFilterBuilderDlg::CFilterBuilderDlg;
  bool ProcessBlock(std::int64_t first, std::int64_t last) override {
    ++runs;
    return CFilterBuilderDlg::ProcessBlock(first, last);
  }
  int runs = 0;
};

class FilterBuilderDlgTest : public ::testing::Test, public ui_test::AppFirst {
 protected:
  FilterBuilderDlgTest() {
    RegisterOverViewLiteClass();
    std::vector<std::int16_t> v(static_cast<std::size_t>(kRate) * 2 * 2);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] =
          static_cast<std::int16_t>(6000 * std::sin(static_cast<double>(i / 2) * 0.05) + (i % 2 ? 1000 : 0));
    host.path = dir.File("src.wav");
    testing_support::WriteFileBytes(
        host.path,
        testing_support::WavBuilder().Format(2, 16, kRate).Data(testing_support::Samples16(v)).Build());
    host.length = kRate * 2;
    host.rate = kRate;
    host.cursor = kRate;
    host.localTime = 0.5f;
  }
  void Store(const char* type) {
    CFilterBuilderDoc doc;
    doc.NewDefault();
    doc.GetFilter(0)->InsertItemPair(1, FindFilterClass(type));
    ASSERT_TRUE(doc.SaveFile(CFilterBuilderDoc::GetFilePath(dir.Path())));
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  FakeFilterHost host;
};

TEST_F(FilterBuilderDlgTest, PlayResultRunsTheFilterOnTheBlockAgainOnlyAfterAChange) {
  Store("CFilterMono");
  CountingDlg dialog(CFilterBuilderDlg::kTestRunTemplateId, &host, dir.Path());
  dialog.OnInitDialog();
  dialog.OnCommand(CAuditionDlg::kPlayResultId);
  ASSERT_EQ(dialog.runs, 1);
  ASSERT_EQ(host.played.size(), 1u);
  EXPECT_EQ(host.played[0], dialog.ResultPath());
  {
    // The preview holds the block [cursor - 2000, cursor + 2000], made mono.
    CWaveFile preview;
    ASSERT_TRUE(preview.Open(dialog.ResultPath(), OF_READ));
    WAVEFILEHEADER h;
    ASSERT_TRUE(preview.GetHeader(&h));
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(preview.GetLengthFrames(), 4001);
  }
  dialog.OnCommand(CAuditionDlg::kPlayResultId);
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_EQ(host.played.size(), 2u);
  // A new step in the graph makes the next Play result run again.
  CFilter* filter = dialog.Document()->GetFilter(-1);
  filter->InsertItemPair(1, FindFilterClass("CFilterReverse"));
  dialog.View()->OnUpdate();
  dialog.OnCommand(CAuditionDlg::kPlayResultId);
  EXPECT_EQ(dialog.runs, 2);
  EXPECT_FALSE(dialog.IsRunning());
  EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
}

TEST_F(FilterBuilderDlgTest, LocalRunOfAFormatChangingFilterIsRefused) {
  Store("CFilterMono");
  host.blockLo = 100;
  host.blockHi = 900;
  const std::string out = dir.File("out.wav");
  CFilterBuilderDlg dialog(CFilterBuilderDlg::kMyFilterTemplateId, &host, dir.Path());
  dialog.SetDestination(out);
  dialog.OnInitDialog();
  ASSERT_TRUE(dialog.GetDlgItem(CFilterBuilderDlg::kRangeBlockId)->isEnabled());
  qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CFilterBuilderDlg::kRangeBlockId))->setChecked(true);
  dialog.OnCommand(CFilterBuilderDlg::kProcessId);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_NE(user.Messages()[0].text.find("cannot be put back into a range of the source"), std::string::npos);
  EXPECT_TRUE(dialog.Results().empty());
  EXPECT_NE(dialog.result(), static_cast<int>(CFilterBuilderDlg::kProcessId));
}

TEST_F(FilterBuilderDlgTest, TheProgressBarShowsClampedPercentsAndEveryReportAnswersABreak) {
  Store("CFilterMono");
  CFilterBuilderDlg dialog(CFilterBuilderDlg::kMyFilterTemplateId, &host, dir.Path());
  dialog.OnInitDialog();
  auto* bar = qobject_cast<QProgressBar*>(dialog.GetDlgItem(CFilterBuilderDlg::kProgressId));
  ASSERT_NE(bar, nullptr);
  CFilter* filter = dialog.Document()->GetFilter(-1);
  int step = -1;
  for (int i = 0; i < filter->GetItemCount() && step < 0; ++i)
    if (filter->GetItem(i)->IsProcessing()) step = i;
  ASSERT_GE(step, 0);
  ASSERT_TRUE(dialog.BeginRun());
  dialog.ShowRunningItem(*filter->GetItem(step), step);
  EXPECT_EQ(dialog.Progress(0.426), 0);
  EXPECT_EQ(bar->value(), 42);
  // Fractions outside 0..1 (an engine's rounding) show as full or empty, not as nothing.
  EXPECT_EQ(dialog.Progress(1.7), 0);
  EXPECT_EQ(bar->value(), 100);
  EXPECT_EQ(dialog.Progress(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(bar->value(), 0);
  // Esc during the run is Break: the next report answers it, also one the throttle leaves out.
  dialog.OnCancel();
  EXPECT_EQ(dialog.Progress(0.0), 1);
  EXPECT_EQ(dialog.Progress(0.0), 1);
  dialog.EndRun();
  EXPECT_FALSE(dialog.IsRunning());
}

// From inside the run's progress callback, as the events pumped there would: Remove on the
// filter being run, Delete and Properties on the step whose engine is running, New, a
// change of the filter list and of the tool mode. None of them may touch the document. Play
// result neither runs the preview nor plays, and no second run begins.
class MeddlingDlg : public CFilterBuilderDlg {
 public:
  using CFilterBuilderDlg::CFilterBuilderDlg;
  int Progress(double fraction) override {
    if (!tried) {
      tried = true;
      CFilterBuilderView& view = *View();
      lockedSeen = !GetDlgItem(kRemoveId)->isEnabled() && !GetDlgItem(kNewId)->isEnabled() &&
                   !GetDlgItem(kToolListId)->isEnabled() && !GetDlgItem(kInsertMyFilterId)->isEnabled() &&
                   !GetDlgItem(kModifyId)->isEnabled() && GetDlgItem(kProcessId)->isEnabled();
      OnCommand(kRemoveId);
      OnCommand(kNewId);
      OnCommand(kCopyId);
      OnCommand(kInsertId);
      OnFilterSelChange(1);
      menuOffered = view.MakeContextMenu(view.ItemPoint(running)) != nullptr;
      view.hitItem = running;
      view.OnDelete();
      view.hitItem = running;
      view.OnProperties();
      // Play result, and a second run however it is asked for, wait for this one to end.
      OnCommand(CAuditionDlg::kPlayResultId);
      secondRunBegun = BeginRun();
      stillRunning = IsRunning() && !GetDlgItem(kRemoveId)->isEnabled();
    }
    return CFilterBuilderDlg::Progress(fraction);
  }
  int ShowRunningItem(const CFilterItem& item, int index) override {
    running = index;
    return CFilterBuilderDlg::ShowRunningItem(item, index);
  }
  bool tried = false;
  bool lockedSeen = false;
  bool menuOffered = true;
  bool secondRunBegun = true;
  bool stillRunning = false;
  int running = -1;
};

TEST_F(FilterBuilderDlgTest, EditsFromInsideARunAreRefusedAndTheRunCompletes) {
  {
    CFilterBuilderDoc doc;
    doc.NewDefault();
    doc.GetFilter(0)->InsertItemPair(1, FindFilterClass("CFilterReverse"));
    doc.AddFilter("Other");
    ASSERT_TRUE(doc.SaveFile(CFilterBuilderDoc::GetFilePath(dir.Path())));
  }
  const std::string out = dir.File("out.wav");
  MeddlingDlg dialog(CFilterBuilderDlg::kFullTemplateId, &host, dir.Path());
  dialog.SetDestination(out);
  dialog.OnInitDialog();
  dialog.show();
  dialog.View()->resize(400, 300);
  user.ScriptAnswers({IDYES, IDYES});
  dialog.OnCommand(CFilterBuilderDlg::kProcessId);
  ASSERT_TRUE(dialog.tried);
  EXPECT_TRUE(dialog.lockedSeen);
  EXPECT_FALSE(dialog.menuOffered);
  EXPECT_FALSE(dialog.secondRunBegun);
  EXPECT_TRUE(dialog.stillRunning);
  EXPECT_TRUE(host.played.empty());
  EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;  // Remove asked nothing
  const CFilterBuilderDoc& doc = *dialog.Document();
  EXPECT_EQ(doc.GetNames(), (std::vector<std::string>{"MyFilter 1", "Other"}));
  EXPECT_EQ(doc.GetCurrent(), 0);
  EXPECT_EQ(doc.GetFilter(0)->GetItemCount(), 5);
  EXPECT_EQ(dialog.Mode(), 0);
  // The run went to its end: the reversed source, and the dialog ended as after a Process.
  EXPECT_EQ(dialog.result(), static_cast<int>(CFilterBuilderDlg::kProcessId));
  EXPECT_EQ(dialog.Results(), std::vector<std::string>{out});
  CWaveFile result;
  ASSERT_TRUE(result.Open(out, OF_READ));
  EXPECT_EQ(result.GetLengthFrames(), host.length);
  // Afterwards the controls are live again.
  EXPECT_FALSE(dialog.View()->IsRunLocked());
  EXPECT_TRUE(dialog.GetDlgItem(CFilterBuilderDlg::kRemoveId)->isEnabled());
}

}  // namespace
