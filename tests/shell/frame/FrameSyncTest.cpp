// Window synchronisation: the frame's Synchronize over fake windows of 44,100, 22,050 and
// 11,025 Hz (each change code against the set's items, None, Full, Custom, Time sync,
// markers, reports), the toggles and the Synchronization dialog, and real wave windows that
// follow each other offscreen.

#include <QAbstractButton>
#include <QCoreApplication>
#include <functional>
#include <string>
#include <vector>

#include "shell/dialogs/SyncDlg.h"
#include "storage/GroupFile.h"
#include "shell/common/SyncTable.h"
#include "shell/wavewnd/WavePlayback.h"
#include "shell/wavewnd/WaveWnd.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"

namespace shell_test {
namespace {

class FrameSyncTest : public FrameFixture {
 protected:
  FrameSyncTest() {
    s = Open(File("s.wav"));
    w = Open(File("w.wav"));
    x = Open(File("x.wav"));
    Reset(s, 44100, 1000000);
    Reset(w, 22050, 400000);
    Reset(x, 11025, 300000);
    frame->ActivateWindow(s);
  }
  static void Reset(FakeSoundWindow* window, int rate, std::int64_t length) {
    window->rate = rate;
    window->length = length;
    window->cursor = window->start = 0;
    window->resolution = window->multiplier = 1;
    window->selLo = window->selHi = -1;
    window->toolBar = true;
    window->channel = window->verticalCentre = 0;
    window->markers.clear();
    window->reports.clear();
  }
  void SetSet(std::uint16_t set) { frame->Settings().syncSet = set; }
  void TimeSync(bool on) { frame->Settings().timeSync = on ? 1 : 0; }
  std::vector<FakeSoundWindow*> Others() const { return {w, x}; }

  FakeSoundWindow* s = nullptr;
  FakeSoundWindow* w = nullptr;
  FakeSoundWindow* x = nullptr;
};

// One item of the set: how the source changes it, and whether a window shows the change.
struct ItemCase {
  const char* name;
  int item;
  std::function<void(FakeSoundWindow&)> change;
  std::function<bool(const FakeSoundWindow&)> taken;
};

const std::vector<ItemCase>& ItemCases() {
  static const std::vector<ItemCase> cases = {
      {"cursor", kSyncCursor, [](FakeSoundWindow& v) { v.cursor = 1234; },
       [](const FakeSoundWindow& v) { return v.cursor == 1234; }},
      {"resolution", kSyncResolution, [](FakeSoundWindow& v) { v.resolution = 8; },
       [](const FakeSoundWindow& v) { return v.resolution == 8; }},
      {"multiplier", kSyncMultiplier, [](FakeSoundWindow& v) { v.multiplier = 4; },
       [](const FakeSoundWindow& v) { return v.multiplier == 4; }},
      {"offset", kSyncOffset, [](FakeSoundWindow& v) { v.verticalCentre = 1000; },
       [](const FakeSoundWindow& v) { return v.verticalCentre == 1000; }},
      {"block", kSyncBlock,
       [](FakeSoundWindow& v) {
         v.selLo = 100;
         v.selHi = 200;
       },
       [](const FakeSoundWindow& v) { return v.selLo == 100 && v.selHi == 200; }},
      {"marker", kSyncMarkers, [](FakeSoundWindow& v) { v.markers = {50, 70}; },
       [](const FakeSoundWindow& v) { return v.markers == std::vector<std::int64_t>{50, 70}; }},
      {"stereo", kSyncStereo, [](FakeSoundWindow& v) { v.channel = 2; },
       [](const FakeSoundWindow& v) { return v.channel == 2; }},
      {"info", kSyncInfo, [](FakeSoundWindow& v) { v.toolBar = false; },
       [](const FakeSoundWindow& v) { return !v.toolBar; }},
  };
  return cases;
}

TEST_F(FrameSyncTest, EachChangeFollowsItsItemUnderCustomFullAndNone) {
  const std::uint16_t allItems = 0x00FF;
  struct SetCase {
    const char* name;
    std::function<std::uint16_t(std::uint16_t bit)> set;
    bool follows;
  };
  const SetCase sets[] = {
      {"Custom with the item", [](std::uint16_t bit) { return bit; }, true},
      {"Custom with every other item", [&](std::uint16_t bit) { return static_cast<std::uint16_t>(allItems & ~bit); },
       false},
      {"Full without the item's bit", [](std::uint16_t) { return kSyncFullBit; }, true},
      {"None with every item", [&](std::uint16_t) { return static_cast<std::uint16_t>(kSyncNoneBit | allItems); },
       false},
  };
  for (const ItemCase& item : ItemCases()) {
    for (const SetCase& set : sets) {
      SCOPED_TRACE(std::string(item.name) + ", " + set.name);
      Reset(s, 44100, 1000000);
      Reset(w, 22050, 400000);
      Reset(x, 11025, 300000);
      SetSet(set.set(g_syncTable[item.item].bit));
      item.change(*s);
      frame->Synchronize(s, item.item);
      for (FakeSoundWindow* other : Others()) EXPECT_EQ(item.taken(*other), set.follows);
      // Everything (9) carries every item.
      Reset(w, 22050, 400000);
      frame->Synchronize(s, kSyncAll);
      EXPECT_EQ(item.taken(*w), set.follows);
      // Another item's change leaves this one alone.
      Reset(w, 22050, 400000);
      frame->Synchronize(s, item.item == kSyncInfo ? kSyncStereo : kSyncInfo);
      EXPECT_FALSE(item.taken(*w));
    }
  }
}

TEST_F(FrameSyncTest, NoWindowReportsBackAndEveryFlagComesBack) {
  s->SetCursorPos(5000, true, true, true);  // s reports, the frame moves the others
  s->SelectRange(10, 20);
  s->SetResolution(16);
  EXPECT_EQ(s->reports, (std::vector<int>{kSyncCursor, kSyncBlock, kSyncResolution}));
  for (FakeSoundWindow* other : Others()) {
    EXPECT_TRUE(other->reports.empty());
    EXPECT_TRUE(other->notify);
    EXPECT_FALSE(other->synchronising);
    EXPECT_EQ(other->resolution, 16);
    EXPECT_EQ(other->selLo, 10);
  }
}

TEST_F(FrameSyncTest, WithoutTimeSyncSamplePositionsAndTheViewAreCopied) {
  s->start = 3000;
  s->cursor = 3100;
  frame->Synchronize(s, kSyncCursor);
  for (FakeSoundWindow* other : Others()) {
    EXPECT_EQ(other->cursor, 3100);
    EXPECT_EQ(other->start, 3000);
  }
  // A window clamps what it cannot show: the end of a shorter file.
  s->cursor = 350000;
  frame->Synchronize(s, kSyncCursor);
  EXPECT_EQ(w->cursor, 350000);
  EXPECT_EQ(x->cursor, 299999);
}

TEST_F(FrameSyncTest, TimeSyncConvertsPositionsExactly) {
  TimeSync(true);
  struct Case {
    std::int64_t source;
    std::int64_t at22050;
    std::int64_t at11025;
  };
  const Case cases[] = {
      {44100, 22050, 11025},
      {44101, 22050, 11025},  // the next sample truncates to the same
      {714, 357, 178},        // through seconds in floating point 357 came out as 356
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    s->cursor = c.source;
    frame->Synchronize(s, kSyncCursor);
    EXPECT_EQ(w->cursor, c.at22050) << c.source;
    EXPECT_EQ(x->cursor, c.at11025) << c.source;
  }
  s->selLo = 714;
  s->selHi = 44101;
  frame->Synchronize(s, kSyncBlock);
  EXPECT_EQ(w->selLo, 357);
  EXPECT_EQ(w->selHi, 22050);
}

TEST_F(FrameSyncTest, TimeSyncCentresEveryWindowWhereACursorWouldBeHidden) {
  TimeSync(true);
  s->cursor = 200000;  // 100,000 at 22,050 Hz: far outside w's view
  frame->Synchronize(s, kSyncCursor);
  EXPECT_EQ(w->cursor, 100000);
  EXPECT_TRUE(w->IsPosVisible(w->cursor));
  EXPECT_TRUE(s->IsPosVisible(s->cursor));
  EXPECT_EQ(s->start, 200000 - 250);
  // The source was centred with its reporting off: it reported nothing into the run.
  EXPECT_TRUE(s->reports.empty());
  EXPECT_TRUE(s->notify);
  // A view change centres the others on the time at the middle of the source's view.
  s->start = 44100;
  frame->Synchronize(s, kSyncView);
  EXPECT_EQ(w->start, (44100 + 250) / 2 - 250);
  EXPECT_EQ(x->start, (44100 + 250) / 4 - 250);
}

TEST_F(FrameSyncTest, AClearedBlockClearsEverywhere) {
  s->SelectRange(100, 900);
  EXPECT_EQ(w->selLo, 100);
  s->ClearSelection();
  for (FakeSoundWindow* other : Others()) EXPECT_EQ(other->selLo, -1);
}

TEST_F(FrameSyncTest, MarkersAreSetRemovedAndCutToTheSourcesCount) {
  w->markers = {0, 500, 600, 700};  // a marker at position 0 is set too
  s->markers = {-1, 1000};
  frame->Synchronize(s, kSyncMarkers);
  EXPECT_EQ(w->markers, (std::vector<std::int64_t>{-1, 1000}));
  // By time an empty marker stays empty: it does not land on position 0.
  TimeSync(true);
  x->markers.clear();
  s->markers = {-1, 44100};
  frame->Synchronize(s, kSyncMarkers);
  EXPECT_EQ(x->markers, (std::vector<std::int64_t>{-1, 11025}));
}

TEST_F(FrameSyncTest, TogglesFlipTheirBitAndFullStillCoversThem) {
  SetSet(kSyncFullBit);
  frame->OnCommand(502);
  EXPECT_EQ(frame->Settings().syncSet, kSyncFullBit | 0x0002);
  EXPECT_TRUE(frame->IsSyncItemOn(kSyncResolution));
  s->SetResolution(64);
  EXPECT_EQ(w->resolution, 64);  // Full covers it, whatever the bit
  frame->OnCommand(502);
  EXPECT_EQ(frame->Settings().syncSet, kSyncFullBit);
  // Under Custom a toggle synchronises its item at once.
  SetSet(0);
  s->channel = 1;
  frame->OnCommand(506);
  EXPECT_EQ(frame->Settings().syncSet, 0x0040);
  EXPECT_EQ(w->channel, 1);
}

TEST_F(FrameSyncTest, ANewWindowTakesThePreviousOnesViewButAGroupRestoreTakesNothing) {
  frame->ActivateWindow(s);
  s->cursor = 777;
  s->resolution = 32;
  s->start = 512;
  FakeSoundWindow* y = Open(File("y.wav"));
  EXPECT_EQ(y->cursor, 777);
  EXPECT_EQ(y->resolution, 32);
  EXPECT_EQ(y->start, 512);
  // A window restored from a group keeps its own view.
  GroupWindowRecord record;
  ASSERT_TRUE(y->SaveState(record));
  y->close();
  Pump();
  FakeSoundWindow* restored = Fake(frame->OpenSoundWindow("", false, &record));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->cursor, 0);
  EXPECT_EQ(restored->resolution, 1);
}

TEST_F(FrameSyncTest, TheDialogEditsTheSet) {
  struct Step {
    std::function<void(CSyncDlg&)> act;
    std::uint16_t before;
    std::uint16_t after;
  };
  const auto click = [](CSyncDlg& d, unsigned id) { qobject_cast<QAbstractButton*>(d.GetDlgItem(id))->click(); };
  const Step steps[] = {
      // Full, items kept; Custom with cursor and block ticked.
      {[&](CSyncDlg& d) {
         EXPECT_TRUE(qobject_cast<QAbstractButton*>(d.GetDlgItem(CSyncDlg::kFullId))->isChecked());
         EXPECT_FALSE(d.GetDlgItem(104)->isEnabled());
         click(d, CSyncDlg::kCustomId);
         EXPECT_TRUE(d.GetDlgItem(104)->isEnabled());
         click(d, 104);
         click(d, 108);
         click(d, IDOK);
       },
       kSyncFullBit, 0x0011},
      // None keeps the ticks but disables the boxes.
      {[&](CSyncDlg& d) {
         click(d, CSyncDlg::kNoneId);
         EXPECT_FALSE(d.GetDlgItem(108)->isEnabled());
         click(d, IDOK);
       },
       0x0011, kSyncNoneBit | 0x0011},
      // Cancel leaves the set.
      {[&](CSyncDlg& d) {
         click(d, CSyncDlg::kFullId);
         click(d, IDCANCEL);
       },
       kSyncNoneBit | 0x0011, kSyncNoneBit | 0x0011},
  };
  for (const Step& step : steps) {
    SetSet(step.before);
    WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<CSyncDlg*>(modal);
      if (!dialog) return false;
      step.act(*dialog);
      return true;
    });
    frame->OnCommand(509);
    EXPECT_EQ(frame->Settings().syncSet, step.after);
  }
  // Under None nothing follows; after the dialog everything is synchronised to the active window.
  s->cursor = 4242;
  frame->Synchronize(s, kSyncCursor);
  EXPECT_EQ(w->cursor, 0);
  SetSet(kSyncFullBit);
  WhenModalShows([&](QWidget* modal) {
    auto* dialog = qobject_cast<CSyncDlg*>(modal);
    if (dialog) dialog->EndDialog(IDOK);
    return dialog != nullptr;
  });
  frame->OnCommand(509);
  EXPECT_EQ(w->cursor, 4242);
}

}  // namespace
}  // namespace shell_test
