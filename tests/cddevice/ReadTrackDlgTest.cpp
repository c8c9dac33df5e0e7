// The Read track command with its windows, offscreen on the emulated bus.

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "CdTestSupport.h"
#include "burnlet/ReadTrackDlg.h"
#include "burnlet/cddevice/GenericCdDrive.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using namespace cdtest;

// Copies the description so the caller's copy is left untouched, and forces the recorder category
// so the generic drive is built as a recorder; the object comes from new and is returned as a raw
// pointer.
CScsiDevice* MakeRecorder(const DEVICEDESC* desc) {
  DEVICEDESC d = *desc;
  d.category = kCategoryRecorder;
  return new CGenericCdDrive(d);
}

// Runs f on the modal dialog once it is up.
void WhenModal(std::function<void(CReadTrackDlg&)> f) {
  // Polls every 10 ms, because the dialog only appears once the command's modal loop runs. At the
  // first tick that finds a CReadTrackDlg as the active modal widget, the timer stops and
  // schedules its own deletion before calling f. That order keeps a later tick from running f a
  // second time.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    if (auto* dlg = qobject_cast<CReadTrackDlg*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      f(*dlg);
    }
  });
  timer->start();
}

// Selects the rows whose text is one of the names.
void SelectRows(CReadTrackDlg& dlg, std::initializer_list<const char*> names) {
  // Compares column 0 exactly. Rows that are not named keep their selection state, and a name that
  // matches no row is ignored.
  auto* list = qobject_cast<QTreeWidget*>(dlg.GetDlgItem(CReadTrackDlg::kListId));
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    for (const char* n : names)
      if (list->topLevelItem(r)->text(0) == QLatin1String(n)) list->topLevelItem(r)->setSelected(true);
}

class ReadTrackDlgTest : public CdWorld, public ui_test::AppFirst {
 protected:
  // Swaps MakeRecorder into creator slot 10 and keeps the old creator for the destructor. Empties
  // the prefix so the dialog supplies its default; the first test checks that this default
  // contains "/track".
  ReadTrackDlgTest() {
    previous_ = SetDeviceCreator(10, MakeRecorder);
    SetFileFlavor(FileFlavor::Burnlet);
    ReadTrackPrefix().clear();
  }
  // Puts back the saved creator, sets the flavor to Sonrest and empties the prefix again, so no
  // test leaks state into the next.
  ~ReadTrackDlgTest() override {
    SetDeviceCreator(10, previous_);
    SetFileFlavor(FileFlavor::Sonrest);
    ReadTrackPrefix().clear();
  }
  plat::RecordingUserServices services;
  testing_support::TempDir dir;
  DeviceCreator previous_ = nullptr;
};

// Track 1 has kind 1 and is left out, so only two rows appear. Track 3 runs 75*59 frames, which is
// 59 s at 75 frames per second.
TEST_F(ReadTrackDlgTest, ListsAudioTracksWithTheirTimesAndOffersSpeedsUpToTheDrive) {
  DISCLAYOUT layout;
  layout.trackCount = 3;
  layout.tracks[0].kind = 1;  // data: not listed
  layout.tracks[0].length = 5000;
  layout.tracks[1].length = 18113;  // 4:01.5 is listed as 4:02
  layout.tracks[2].length = 75 * 59;
  CReadTrackDlg dlg(nullptr);
  EXPECT_NE(ReadTrackPrefix().find("/track"), std::string::npos);
  dlg.SetDiscLayout(&layout, 3);
  dlg.OnInitDialog();
  auto* list = qobject_cast<QTreeWidget*>(dlg.GetDlgItem(CReadTrackDlg::kListId));
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Track 2");
  EXPECT_EQ(list->topLevelItem(0)->text(1), " 4:02");
  EXPECT_EQ(list->topLevelItem(1)->text(1), " 0:59");
  EXPECT_EQ(list->headerItem()->text(1), "Playing time");
  auto* speed = qobject_cast<QComboBox*>(dlg.GetDlgItem(CReadTrackDlg::kSpeedId));
  QStringList speeds;
  for (int i = 0; i < speed->count(); ++i) speeds << speed->itemText(i);
  EXPECT_EQ(speeds, (QStringList{"Auto", "1x", "2x", "4x", "6x"}));
  EXPECT_EQ(dlg.GetItemText(CReadTrackDlg::kPrefixId), ReadTrackPrefix() + "XX.wav");
  // Row 1 is Track 3, and it lands in selected[2]: the selection is indexed by the track's
  // zero-based position, not by row. speedChoice holds the combo index, here 2 ("2x").
  list->topLevelItem(1)->setSelected(true);
  speed->setCurrentIndex(2);
  dlg.OnOK();
  EXPECT_EQ(dlg.Selection().selected[2], 1);
  EXPECT_EQ(dlg.Selection().selected[1], 0);
  EXPECT_EQ(dlg.Selection().speedChoice, 2);
}

TEST_F(ReadTrackDlgTest, PrefixDropsTheExtension) {
  EXPECT_EQ(CReadTrackDlg::PrefixFromPath("/rip/take.wav"), "/rip/take");
  EXPECT_EQ(CReadTrackDlg::PrefixFromPath("/rip.d/take"), "/rip.d/take");
  EXPECT_EQ(CReadTrackDlg::PrefixFromPath("d:\\rip\\take.wav"), "d:\\rip\\take");
}

// The five tracks are 100, 80, 60, 40 and 120 sectors long. Track 2 starts at sector 100 and track
// 5 at 100+80+60+40 = 280. Each file's first 44 bytes, the WAV header, are skipped before the
// comparison.
TEST_F(ReadTrackDlgTest, CommandReadsTheChosenTracksThroughItsWindows) {
  EmulatedDisc disc = EmulatedDisc::Audio({100, 80, 60, 40, 120});
  AddDrive({0, 4, 0}, Config("CDD2000"), disc);
  ReadTrackPrefix() = dir.File("song");
  WhenModal([](CReadTrackDlg& dlg) {
    SelectRows(dlg, {"Track 2", "Track 5"});
    dlg.OnOK();
  });
  QWidget main;
  // Opens the dialog modally; the WhenModal callback selects the tracks and presses OK from inside
  // that loop. Afterwards no message may have been shown and no device may remain registered.
  EXPECT_EQ(RunReadTrackCommand(&main), ReadTrackResult::kDone);
  const auto two = testing_support::ReadFileBytes(dir.File("song02.wav"));
  EXPECT_TRUE(Bytes(two.begin() + 44, two.end()) == ImageBytes(disc, 100, 80));
  const auto five = testing_support::ReadFileBytes(dir.File("song05.wav"));
  EXPECT_TRUE(Bytes(five.begin() + 44, five.end()) == ImageBytes(disc, 280, 120));
  EXPECT_FALSE(std::filesystem::exists(dir.File("song01.wav")));
  EXPECT_TRUE(services.Messages().empty());
  EXPECT_EQ(RegisteredDeviceCount(), 0);
}

TEST_F(ReadTrackDlgTest, CancelReadsNothing) {
  AddDrive({0, 4, 0}, Config("CDD2000"), EmulatedDisc::Audio({100}));
  ReadTrackPrefix() = dir.File("song");
  WhenModal([](CReadTrackDlg& dlg) { dlg.OnCancel(); });
  EXPECT_EQ(RunReadTrackCommand(nullptr), ReadTrackResult::kCancelled);
  EXPECT_FALSE(std::filesystem::exists(dir.File("song01.wav")));
}

}  // namespace
