// The Setup and Hardware dialogs through the frame's commands, and the window arrangements:
// the Strip and column layouts as pure functions and Cascade on real MDI children.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <algorithm>

#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "shell/common/CommandIds.h"
#include "shell/dialogs/HardwareDlg.h"
#include "shell/dialogs/SetupDlg.h"
#include "shell/frame/StripLayout.h"
#include "storage/SetupFile.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "ui/DialogTemplate.h"

namespace shell_test {
namespace {

void Type(QWidget* dialog, unsigned id, const char* text) {
  // Text is read as Latin-1, which is right only for the ASCII strings these tests type.
  SetControlText(FindControl(dialog, static_cast<int>(id)), QString::fromLatin1(text));
}

void Click(QWidget* dialog, unsigned id) {
  auto* button = qobject_cast<QAbstractButton*>(FindControl(dialog, static_cast<int>(id)));
  // An ASSERT in a void helper returns only from the helper: the failure is recorded and the click
  // is skipped.
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

class SetupDlgTest : public FrameFixture {};

TEST_F(SetupDlgTest, ValidationRefusesTheFirstBadEntryWithItsMessage) {
  struct Case {
    unsigned field;
    const char* text;
    unsigned message;  // 0: accepted
  };
  // A message of 0 means Validate passes and adds no message; any other value must add exactly
  // that one message. Spaces around " 12 " are accepted, while "40000", overflowing numbers, hex,
  // infinity, NaN and out-of-float-range times are refused.
  const Case cases[] = {
      {CSetupDlg::kUndoBufferSize, "0", 0},
      {CSetupDlg::kUndoBufferSize, "", 0},
      {CSetupDlg::kUndoBufferSize, "-1", 5018},
      {CSetupDlg::kUndoBufferSize, "99999999999", 5018},
      {CSetupDlg::kPlayBuffers, "0", 5065},
      {CSetupDlg::kPlayBuffers, "abc", 5065},
      {CSetupDlg::kRecordBuffers, "-3", 5065},
      {CSetupDlg::kRecordBuffers, "99999999999", 5065},
      {CSetupDlg::kPlayBuffers, "40000", 5065},
      {CSetupDlg::kPlayBuffers, " 12 ", 0},
      {CSetupDlg::kLocalPlayTime, "0.0", 5064},
      {CSetupDlg::kLocalPlayTime, "inf", 5064},
      {CSetupDlg::kLocalPlayTime, "1e40", 5064},
      {CSetupDlg::kLocalPlayTime, "nan", 5064},
      {CSetupDlg::kLocalPlayTime, "0x10", 5064},
      {CSetupDlg::kLocalPlayTime, "2.5", 0},
      {CSetupDlg::kLocalProcessingTime, "-1", 5064},
      {CSetupDlg::kLocalProcessingTime, "1e-3", 0},
      {CSetupDlg::kResponseDelay, "-1", 5357},
      {CSetupDlg::kResponseDelay, "12x", 5357},
      {CSetupDlg::kResponseDelay, "0", 0},
  };
  // A fresh SetupSettings and dialog for each case keeps one case's text from reaching the next.
  // OnInitDialog fills the fields before Type overwrites one of them.
  for (const Case& c : cases) {
    SetupSettings values;
    CSetupDlg dialog(frame.get(), values, frame.get());
    dialog.OnInitDialog();
    Type(&dialog, c.field, c.text);
    // Counting beforehand checks only the messages this Validate call adds.
    const std::size_t before = user.Messages().size();
    EXPECT_EQ(dialog.Validate(), c.message == 0) << c.field << " " << c.text;
    if (c.message == 0) {
      EXPECT_EQ(user.Messages().size(), before) << c.field << " " << c.text;
    } else {
      ASSERT_EQ(user.Messages().size(), before + 1) << c.field << " " << c.text;
      EXPECT_EQ(user.Messages().back().text, plat::LoadString(c.message)) << c.field << " " << c.text;
    }
  }
  // The order: the undo size is reported before the buffers, the buffers before the times.
  SetupSettings values;
  CSetupDlg dialog(frame.get(), values, frame.get());
  dialog.OnInitDialog();
  // The fields are spoiled in the opposite order from the one reported, so the result cannot come
  // from the typing order.
  Type(&dialog, CSetupDlg::kLocalPlayTime, "0");
  Type(&dialog, CSetupDlg::kPlayBuffers, "0");
  Type(&dialog, CSetupDlg::kUndoBufferSize, "-5");
  EXPECT_FALSE(dialog.Validate());
  EXPECT_EQ(user.Messages().back().text, plat::LoadString(5018));
}

TEST_F(SetupDlgTest, OkStoresTheValuesAndRefreshesTitlesAndFields) {
  FakeSoundWindow* window = Open(File("a.wav"));
  ASSERT_NE(window, nullptr);
  // The baseline and the cleared list make only the refreshes caused by OK count.
  const int titles = window->titleUpdates;
  window->toolBarFields.clear();
  WhenModalShows([](QWidget* dialog) {
    Type(dialog, CSetupDlg::kPlayBuffers, "0");
    Click(dialog, IDOK);  // refused: the dialog stays
    Type(dialog, CSetupDlg::kPlayBuffers, "20");
    Type(dialog, CSetupDlg::kLocalPlayTime, "2.5");
    // One click on each box gives 0 afterwards, so both must have started checked in the frame's
    // settings.
    Click(dialog, CSetupDlg::kFullPathNames);
    Click(dialog, CSetupDlg::kTimeScaleSeconds);
    Click(dialog, IDOK);
    return true;
  });
  frame->OnCommand(cmd::kSetup);
  // The single message comes from the refused first OK; the second OK adds none.
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5065));
  EXPECT_EQ(frame->Settings().playBuffersPerSecond, 20);
  EXPECT_FLOAT_EQ(frame->Settings().localPlayTime, 2.5f);
  EXPECT_EQ(frame->Settings().fullPathNames, 0);
  EXPECT_EQ(frame->Settings().timeScaleSeconds, 0);
  EXPECT_GT(window->titleUpdates, titles);
  EXPECT_EQ(window->toolBarFields, (std::vector<int>{1, 2, 4}));
}

TEST_F(SetupDlgTest, CancelChangesNothing) {
  const SetupSettings before = frame->Settings();
  WhenModalShows([](QWidget* dialog) {
    Type(dialog, CSetupDlg::kUndoBufferSize, "123");
    Click(dialog, CSetupDlg::kAutosave);
    Click(dialog, IDCANCEL);
    return true;
  });
  frame->OnCommand(cmd::kSetup);
  // The whole SetupSettings is compared at once, so any field that Cancel changed would fail.
  EXPECT_EQ(frame->Settings(), before);
}

TEST_F(SetupDlgTest, SaveSetupWritesEvenAnUncheckedValue) {
  // Save setup stores values that OK refuses and shows no message; "inf" is stored as 0.0.
  WhenModalShows([](QWidget* dialog) {
    Type(dialog, CSetupDlg::kPlayBuffers, "0");
    Type(dialog, CSetupDlg::kLocalPlayTime, "inf");
    Type(dialog, CSetupDlg::kResponseDelay, "-7");
    Click(dialog, CSetupDlg::kSaveSetup);
    return true;
  });
  frame->OnCommand(cmd::kSetup);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(frame->Settings().playBuffersPerSecond, 0);
  EXPECT_EQ(frame->Settings().localPlayTime, 0.0f);
  EXPECT_EQ(frame->Settings().responseDelay, -7);
  const auto bytes = testing_support::ReadFileBytes(SetupFilePath(frame->SettingsFolder()));
  ASSERT_EQ(bytes.size(), CSetupRecord::kSize);
  // Both fields are read little-endian: two bytes for play buffers, four signed bytes for the
  // response delay.
  EXPECT_EQ(bytes[1574] | bytes[1575] << 8, 0);  // play buffers per second, as typed
  EXPECT_EQ(static_cast<std::int32_t>(bytes[1776] | bytes[1777] << 8 | bytes[1778] << 16 | bytes[1779] << 24), -7);
}

// Save setup over the earlier setup file when the disk takes only part of it (a file-size
// limit): one message says which file was not saved, why, and that the earlier file is kept;
// that file is byte for byte as it was and nothing is left beside it.
TEST_F(SetupDlgTest, ASaveSetupThatFailsSaysWhichFileAndWhyAndKeepsTheEarlierFile) {
  const std::string path = SetupFilePath(frame->SettingsFolder());
  // Saving first leaves an earlier file to compare against. The listing shows afterwards that
  // nothing was left beside it.
  ASSERT_TRUE(SaveSetupFile(frame->Settings(), frame->SettingsFolder()));
  const auto earlier = testing_support::ReadFileBytes(path);
  const auto listing = testing_support::FolderListing(frame->SettingsFolder());
  user.Clear();
  user.ScriptAnswers({plat::IDYES});  // overwrite the current setup file
  WhenModalShows([](QWidget* dialog) {
    Type(dialog, CSetupDlg::kResponseDelay, "-7");
    // The limit lasts only for the click, because it ends when the handler returns.
    testing_support::FileSizeLimit limit(1000);
    Click(dialog, CSetupDlg::kSaveSetup);
    return true;
  });
  frame->OnCommand(cmd::kSetup);
  ASSERT_EQ(user.Messages().size(), 2u);  // the question, then why nothing was saved
  EXPECT_EQ(user.Messages()[1].text,
            plat::FormatText(plat::LoadString(5868).c_str(), path.c_str(), plat::LoadString(5872).c_str()));
  EXPECT_EQ(testing_support::ReadFileBytes(path), earlier);
  EXPECT_EQ(testing_support::FolderListing(frame->SettingsFolder()), listing);
}

class HardwareDlgTest : public FrameFixture {
 protected:
  // The fake audio system is installed for the test's lifetime and removed in the destructor.
  HardwareDlgTest() { plat::InstallAudioSystem(&fake); }
  ~HardwareDlgTest() override { plat::InstallAudioSystem(nullptr); }

  // Runs Hardware, notes the lists and picks the given rows (none: leave them).
  void RunHardware(int playRow, int recordRow) {
    // A row of -1 or more is set, with -1 clearing the choice; -2 leaves the row the dialog chose.
    // playShown stays -2 if the handler never runs.
    WhenModalShows([this, playRow, recordRow](QWidget* dialog) {
      auto* play = qobject_cast<QComboBox*>(FindControl(dialog, CHardwareDlg::kPlayDevices));
      auto* record = qobject_cast<QComboBox*>(FindControl(dialog, CHardwareDlg::kRecordDevices));
      playItems.clear();
      for (int i = 0; i < play->count(); ++i) playItems.push_back(play->itemText(i).toStdString());
      recordItems = record->count();
      playShown = play->currentIndex();
      memoryText = ControlText(FindControl(dialog, CHardwareDlg::kFreeMemory)).toStdString();
      freeText = ControlText(FindControl(dialog, CHardwareDlg::kFreeSpace)).toStdString();
      if (playRow >= -1) play->setCurrentIndex(playRow);
      if (recordRow >= -1) record->setCurrentIndex(recordRow);
      Click(dialog, IDOK);
      return true;
    });
    frame->OnCommand(cmd::kHardware);
  }

  plat::QueuedEventPoster poster;
  // Two play devices and one record device; the dialog lists each after the wave mapper.
  plat::FakeAudioSystem fake{poster, {"Card A", "Card B"}, {"Mic"}};
  std::vector<std::string> playItems;
  int recordItems = 0;
  int playShown = -2;
  std::string memoryText;
  std::string freeText;
};

TEST_F(HardwareDlgTest, ListsTheDevicesAfterTheWaveMapperAndStoresTheChoice) {
  frame->Settings().waveOutDevice = 1;
  // The stored device 1 is shown at row 2 because the wave mapper takes row 0. Picking play row 1
  // stores 0, and record row 0, the wave mapper, stores -1.
  RunHardware(1, 0);
  EXPECT_EQ(playItems, (std::vector<std::string>{"Wave mapper", "Card A", "Card B"}));
  EXPECT_EQ(recordItems, 2);
  EXPECT_EQ(playShown, 2);
  EXPECT_EQ(frame->Settings().waveOutDevice, 0);
  EXPECT_EQ(frame->Settings().waveInDevice, -1);
  EXPECT_NE(memoryText.find(" MB"), std::string::npos);
  EXPECT_NE(freeText.find(" KB"), std::string::npos);
}

TEST_F(HardwareDlgTest, NoDevicesOrAStaleChoiceGiveTheWaveMapper) {
  // With no devices the play list holds only the wave mapper, yet no row is selected. The
  // out-of-range 5 and the input device 0 are both stored as -1.
  fake.SetDevices(plat::WaveDirection::kOutput, {});
  fake.SetDevices(plat::WaveDirection::kInput, {});
  frame->Settings().waveOutDevice = 5;  // a device that is gone
  frame->Settings().waveInDevice = 0;
  RunHardware(-2, -2);
  EXPECT_EQ(playItems, (std::vector<std::string>{"Wave mapper"}));
  EXPECT_EQ(playShown, -1);
  EXPECT_EQ(frame->Settings().waveOutDevice, -1);
  EXPECT_EQ(frame->Settings().waveInDevice, -1);
}

TEST(HardwareFacts, LargeFreeSpaceAndMemoryDoNotWrap) {
  // 5 << 40 bytes / 1,024 = 5 << 30 = 5,368,709,120 KB, past the 32-bit range.
  EXPECT_EQ(CHardwareDlg::FreeSpaceText(std::int64_t{5} << 40), "5368709120 KB");
  EXPECT_GT(CHardwareDlg::AvailableMemoryBytes(), 0u);
}

// --- Arrangement ---

ArrangedWindow Wave(int minHeight, bool iconic = false) {
  return {false, iconic, minHeight};
}
ArrangedWindow Binary(int minHeight, bool iconic = false) {
  return {true, iconic, minHeight};
}

std::vector<QRect> Rects(const ArrangeResult& result, std::size_t count) {
  std::vector<QRect> rects(count);
  // Places carry the window's index; windows left out keep an empty QRect.
  for (const ArrangeResult::Place& place : result.places) rects[static_cast<std::size_t>(place.index)] = place.rect;
  return rects;
}

TEST(StripLayout, BinaryWindowsAtTheBottomWaveWindowsShareTheRest) {
  // Strip order: wave windows first, then binary windows.
  const std::vector<ArrangedWindow> windows = {Wave(60), Wave(60), Wave(60), Binary(50), Binary(40)};
  // Worked numbers: the binaries go upward from the bottom in order, 600 - 50 = 550 and then 550 -
  // 40 = 510. The three wave windows share (600 - 50 - 40) / 3 = 170 pixels each.
  const ArrangeResult result = StripLayout(QSize(800, 600), windows);
  ASSERT_EQ(result.outcome, ArrangeResult::Outcome::Placed);
  const std::vector<QRect> rects = Rects(result, windows.size());
  EXPECT_EQ(rects[3], QRect(0, 550, 800, 50));
  EXPECT_EQ(rects[4], QRect(0, 510, 800, 40));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rects[static_cast<std::size_t>(i)], QRect(0, i * 170, 800, 170)) << i;
}

TEST(StripLayout, IconicWindowsAreLeftOut) {
  const std::vector<ArrangedWindow> windows = {Wave(60), Wave(500, true), Binary(50, true)};
  // Both iconic windows are skipped, so the one wave window gets the whole 800 x 300 area.
  const ArrangeResult result = StripLayout(QSize(800, 300), windows);
  ASSERT_EQ(result.outcome, ArrangeResult::Outcome::Placed);
  ASSERT_EQ(result.places.size(), 1u);
  EXPECT_EQ(result.places[0].rect, QRect(0, 0, 800, 300));
}

TEST(StripLayout, TooManyWindowsGoToColumnsOrPlainTiling) {
  // Six wave windows of 120 pixels in 400: columns of three rows, two columns wide.
  const std::vector<ArrangedWindow> six(6, Wave(120));
  // StripLayout only reports that columns are needed, because 6 * 120 = 720 exceeds 400.
  // ColumnLayout places them: 800 / 3 = 266 wide and 400 / 2 = 200 high.
  EXPECT_EQ(StripLayout(QSize(800, 400), six).outcome, ArrangeResult::Outcome::Columns);
  const ArrangeResult columns = ColumnLayout(QSize(800, 400), six);
  ASSERT_EQ(columns.outcome, ArrangeResult::Outcome::Placed);
  const std::vector<QRect> rects = Rects(columns, six.size());
  // n / rows = 2, so three columns of two windows, each 266 wide and 200 high.
  EXPECT_EQ(rects[0], QRect(0, 0, 266, 200));
  EXPECT_EQ(rects[1], QRect(0, 200, 266, 200));
  EXPECT_EQ(rects[2], QRect(266, 0, 266, 200));
  EXPECT_EQ(rects[5], QRect(532, 200, 266, 200));
  // Columns under 200 pixels wide: plain tiling.
  EXPECT_EQ(ColumnLayout(QSize(300, 400), six).outcome, ArrangeResult::Outcome::SystemTile);
  // A wave window's share below the first one's smallest height also goes to columns.
  EXPECT_EQ(StripLayout(QSize(800, 300), {Wave(150), Wave(50), Binary(90)}).outcome,
            ArrangeResult::Outcome::Columns);
  // No window is taller than the area holds: plain tiling.
  EXPECT_EQ(ColumnLayout(QSize(800, 50), {Wave(60), Wave(60)}).outcome, ArrangeResult::Outcome::SystemTile);
}

class ArrangeTest : public FrameFixture {};

TEST_F(ArrangeTest, StripThroughTheFramePlacesWindowsInNameOrder) {
  // With automaticStrip at 0, the geometry measured is the one the kStrip command gives.
  frame->Settings().automaticStrip = 0;
  FakeSoundWindow* b = Open(File("b.wav"));
  FakeSoundWindow* a = Open(File("a.wav"));
  FakeSoundWindow* det = Open(File("a.det"), true);
  ASSERT_TRUE(a && b && det);
  frame->OnCommand(cmd::kStrip);
  const QSize area = frame->MdiArea()->viewport()->size();
  EXPECT_EQ(det->geometry(), QRect(0, area.height() - 60, area.width(), 60));
  // Both wave windows split what remains above the 60-pixel binary, a above b by name.
  const int share = (area.height() - 60) / 2;
  EXPECT_EQ(a->geometry(), QRect(0, 0, area.width(), share));
  EXPECT_EQ(b->geometry(), QRect(0, share, area.width(), share));
}

// Strip puts the windows in strip order, top first, whatever order they stood in (only the
// ones out of place are raised), and a window moved since the last strip is put back.
TEST_F(ArrangeTest, StripOrdersWindowsFromAnyStackingAndPutsMovedOnesBack) {
  frame->Settings().automaticStrip = 0;
  std::vector<FakeSoundWindow*> opened = {Open(File("b.wav")), Open(File("a.wav")), Open(File("a.det"), true),
                                          Open(File("c.det"), true)};
  for (FakeSoundWindow* w : opened) ASSERT_NE(w, nullptr);
  // Wave windows by name, then binary windows by name descending.
  const std::vector<ISoundWindow*> stripOrder = {opened[1], opened[0], opened[3], opened[2]};
  // The vector starts sorted, so next_permutation visits all 24 raise orders before returning
  // false.
  std::vector<int> raises = {0, 1, 2, 3};
  do {
    for (int i : raises) opened[static_cast<std::size_t>(i)]->raise();
    frame->OnCommand(cmd::kStrip);
    EXPECT_EQ(frame->CollectSoundWindows(), stripOrder) << raises[0] << raises[1] << raises[2] << raises[3];
  } while (std::next_permutation(raises.begin(), raises.end()));
  const QRect place = opened[0]->geometry();
  // Shrinking the window by 10 pixels on each side counts as moving it; the next Strip restores
  // the earlier rectangle.
  opened[0]->setGeometry(place.adjusted(10, 10, -10, -10));
  frame->OnCommand(cmd::kStrip);
  EXPECT_EQ(opened[0]->geometry(), place);
}

TEST_F(ArrangeTest, CascadeKeepsWindowsLarge) {
  frame->Settings().automaticStrip = 0;
  FakeSoundWindow* a = Open(File("a.wav"));
  FakeSoundWindow* b = Open(File("b.wav"));
  ASSERT_TRUE(a && b);
  frame->OnCommand(cmd::kCascade);
  const QSize area = frame->MdiArea()->viewport()->size();
  for (FakeSoundWindow* w : {a, b}) {
    // Each cascaded window keeps at least two thirds of the area's width and height.
    EXPECT_GE(w->width(), area.width() * 2 / 3);
    EXPECT_GE(w->height(), area.height() * 2 / 3);
  }
  EXPECT_NE(a->pos(), b->pos());
  // Each rectangle is the area less 200 in each direction, 700 x 400, stepped by 20. Window 10
  // sits at 200, 200. Window 11 would reach 220 + 700 = 920 > 900, so it starts again at 0, 0.
  const std::vector<QRect> rects = CascadeLayout(QSize(900, 600), 12, 20);
  EXPECT_EQ(rects[0], QRect(0, 0, 700, 400));
  EXPECT_EQ(rects[10], QRect(200, 200, 700, 400));
  EXPECT_EQ(rects[11], QRect(0, 0, 700, 400));
}

}  // namespace
}  // namespace shell_test
