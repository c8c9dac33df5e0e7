// The Colors command through the frame's dispatch: the dialog recolours the open sound
// windows at once, Cancel puts the colours back, the presets are kept in the presets file,
// and a damaged presets file is reported once and kept.

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/SettingsDir.h"
#include "platform/StringTable.h"
#include "shell/dialogs/ColorSettingsDlg.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/ColorPresets.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ControlColors.h"
#include "ui/DialogTemplate.h"
#include "ui/PresetNameDlg.h"

namespace shell_test {
namespace {

void Click(QWidget* dialog, unsigned id) {
  auto* button = qobject_cast<QAbstractButton*>(FindControl(dialog, static_cast<int>(id)));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

bool IsChecked(QWidget* dialog, unsigned id) {
  auto* button = qobject_cast<QAbstractButton*>(FindControl(dialog, static_cast<int>(id)));
  return button && button->isChecked();
}

// Answers the next preset name dialog with name.
void AnswerName(const std::string& name) {
  WhenNestedModalShows([name](QWidget* dialog) {
    if (!dynamic_cast<CPresetNameDlg*>(dialog)) return false;
    SetControlText(FindControl(dialog, CPresetNameDlg::kNameId), QString::fromStdString(name));
    Click(dialog, IDOK);
    return true;
  });
}

class ColorSettingsTest : public ::testing::Test {
 protected:
  ColorSettingsTest() {
    ui_test::EnsureApp();
    ColorPresetsInMemory() = {};
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
  ~ColorSettingsTest() override {
    frame.reset();
    ColorPresetsInMemory() = {};
    ResetControlColors();
  }

  CWaveWnd* OpenWave() {
    const std::string path = dir.File("tone.wav");
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(1, 16, 44100).Data(testing_support::Bytes(20000, 0)).Build());
    return OpenWaveWindow(*frame, path);
  }

  // The colour of the wave window's plot well away from the trace and the axes.
  static QRgb Background(CWaveWnd* wave) {
    QImage image(wave->ClientWidth(), wave->ClientHeight(), QImage::Format_RGB32);
    QPainter painter(&image);
    wave->Render(painter);
    painter.end();
    return image.pixel(CSoundWnd::kLeftMargin + 40, 10);
  }

  std::string PresetsPath() const { return GetColorPresetsPath(frame->SettingsFolder()); }
  // The Colors command: adds a preset of the current colours under name, then OK.
  void AddPresetThroughTheDialog(const std::string& name) {
    WhenModalShows([name](QWidget* dialog) {
      AnswerName(name);
      Click(dialog, CColorSettingsDlg::kAdd);
      Click(dialog, IDOK);
      return true;
    });
    frame->OnCommand(cmd::kColors);
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(ColorSettingsTest, PaletteClickRecoloursAtOnceAndCancelRestores) {
  CWaveWnd* wave = OpenWave();
  ASSERT_NE(wave, nullptr);
  ASSERT_EQ(Background(wave), qRgb(0, 0, 0));
  QRgb during = 0;
  QColor sharedDuring;
  WhenModalShows([&](QWidget* dialog) {
    Click(dialog, 1204);  // 0xFF0000: blue, for element 0, the window background
    during = Background(wave);
    sharedDuring = SharedControlColors().background;
    Click(dialog, 1202);  // red
    Click(dialog, IDCANCEL);
    return true;
  });
  frame->OnCommand(cmd::kColors);
  EXPECT_EQ(during, qRgb(0, 0, 255));
  EXPECT_EQ(sharedDuring, QColor(0, 0, 255));
  EXPECT_EQ(Background(wave), qRgb(0, 0, 0));
  EXPECT_EQ(frame->Settings().colours, kDefaultColorSet);
  EXPECT_EQ(SharedControlColors().background, QColor(0, 0, 0));
}

TEST_F(ColorSettingsTest, OtherColourEqualToAPaletteColourSelectsItsButton) {
  bool grey = false;
  bool none = false;
  WhenModalShows([&](QWidget* dialog) {
    auto* list = qobject_cast<QListWidget*>(FindControl(dialog, CColorSettingsDlg::kElementList));
    list->setCurrentRow(2);  // grid, 0x808080: palette entry 8
    EXPECT_TRUE(IsChecked(dialog, 1210));
    WhenNestedModalShows([](QWidget* colours) {
      auto* chooser = qobject_cast<QColorDialog*>(colours);
      if (!chooser) return false;
      chooser->setCurrentColor(QColor(0, 128, 128));  // 0x808000: palette entry 15
      chooser->accept();
      return true;
    });
    Click(dialog, CColorSettingsDlg::kOther);
    grey = IsChecked(dialog, 1217);
    WhenNestedModalShows([](QWidget* colours) {
      auto* chooser = qobject_cast<QColorDialog*>(colours);
      if (!chooser) return false;
      chooser->setCurrentColor(QColor(1, 2, 3));
      chooser->accept();
      return true;
    });
    Click(dialog, CColorSettingsDlg::kOther);
    none = true;
    for (const PaletteEntry& entry : g_colorPalette) none = none && !IsChecked(dialog, entry.button);
    Click(dialog, IDOK);
    return true;
  });
  frame->OnCommand(cmd::kColors);
  EXPECT_TRUE(grey);
  EXPECT_TRUE(none);
  EXPECT_EQ(frame->Settings().colours[2], 0x030201u);
}

TEST_F(ColorSettingsTest, PresetsAreAddedRenamedRemovedAndWrittenOnOk) {
  int duplicateMessages = 0;
  WhenModalShows([&](QWidget* dialog) {
    Click(dialog, 1202);  // background red
    AnswerName("Warm");
    Click(dialog, CColorSettingsDlg::kAdd);
    AnswerName("Warm");
    Click(dialog, CColorSettingsDlg::kAdd);  // the name is taken: 5043, nothing added
    for (const auto& m : user.Messages()) duplicateMessages += m.text == plat::LoadString(5043);
    Click(dialog, CColorSettingsDlg::kDefault);
    AnswerName("Plain");
    Click(dialog, CColorSettingsDlg::kAdd);
    AnswerName("Default look");
    Click(dialog, CColorSettingsDlg::kRename);  // "Plain" is selected
    // Choosing "Warm" puts its colours into force.
    auto* combo = qobject_cast<QComboBox*>(FindControl(dialog, CColorSettingsDlg::kPresetCombo));
    EXPECT_EQ(combo->count(), 2);
    const int warm = combo->findText(QStringLiteral("Warm"));
    combo->setCurrentIndex(warm);
    emit combo->activated(warm);
    Click(dialog, IDOK);
    return true;
  });
  frame->OnCommand(cmd::kColors);
  EXPECT_EQ(duplicateMessages, 1);
  EXPECT_EQ(frame->Settings().colours[0], 0x0000FFu);
  ColorPresets stored;
  ASSERT_EQ(LoadColorPresets(PresetsPath(), &stored, nullptr), PresetsLoad::Loaded);
  EXPECT_EQ(stored.names, (std::vector<std::string>{"Warm", "Default look"}));
  ColorSet warm = kDefaultColorSet;
  warm[0] = 0x0000FF;
  EXPECT_EQ(stored.sets, (std::vector<ColorSet>{warm, kDefaultColorSet}));

  // The file is read once per run: a change on disk is not seen by the next opening.
  testing_support::WriteFileBytes(PresetsPath(), EncodeColorPresets({}));
  WhenModalShows([](QWidget* dialog) {
    auto* combo = qobject_cast<QComboBox*>(FindControl(dialog, CColorSettingsDlg::kPresetCombo));
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Warm")));
    Click(dialog, CColorSettingsDlg::kRemove);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentIndex(), -1);
    Click(dialog, IDCANCEL);
    return true;
  });
  frame->OnCommand(cmd::kColors);
  EXPECT_EQ(ColorPresetsInMemory().presets.names, (std::vector<std::string>{"Default look"}));
}

// OK with a new preset when the disk takes only part of the presets file (a file-size limit):
// one message says which file was not saved, why, and that the earlier file is kept, which
// stays byte for byte as it was, with nothing left beside it.
TEST_F(ColorSettingsTest, PresetsThatCannotBeSavedSayWhichFileAndWhyAndKeepTheEarlierFile) {
  AddPresetThroughTheDialog("First");
  ASSERT_TRUE(user.Messages().empty());
  const auto earlier = testing_support::ReadFileBytes(PresetsPath());
  ASSERT_FALSE(earlier.empty());
  const auto listing = testing_support::FolderListing(frame->SettingsFolder());
  WhenModalShows([](QWidget* dialog) {
    AnswerName("Second");
    Click(dialog, CColorSettingsDlg::kAdd);
    testing_support::FileSizeLimit limit(10);
    Click(dialog, IDOK);
    return true;
  });
  frame->OnCommand(cmd::kColors);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            plat::FormatText(plat::LoadString(5868).c_str(), PresetsPath().c_str(), plat::LoadString(5872).c_str()));
  EXPECT_EQ(testing_support::ReadFileBytes(PresetsPath()), earlier);
  EXPECT_EQ(testing_support::FolderListing(frame->SettingsFolder()), listing);
}

TEST_F(ColorSettingsTest, ADamagedPresetsFileIsReportedOnceAndKeptUntilPresetsChange) {
  const testing_support::Bytes damaged = {0x05, 0x00, 0x03, 'a', 'b'};
  plat::EnsureDirectory(frame->SettingsFolder());
  testing_support::WriteFileBytes(PresetsPath(), damaged);
  for (int run = 0; run < 2; ++run) {
    WhenModalShows([](QWidget* dialog) {
      Click(dialog, IDOK);
      return true;
    });
    frame->OnCommand(cmd::kColors);
  }
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_NE(user.Messages()[0].text.find("damaged"), std::string::npos);
  EXPECT_EQ(testing_support::ReadFileBytes(PresetsPath()), damaged);

  AddPresetThroughTheDialog("New");
  ColorPresets stored;
  ASSERT_EQ(LoadColorPresets(PresetsPath(), &stored, nullptr), PresetsLoad::Loaded);
  EXPECT_EQ(stored.names, (std::vector<std::string>{"New"}));
}

// One preset whose set count was damaged from 8 to 7: the last colour's bytes are left
// over. The file is refused with its reason and OK does not save defaults over it.
TEST_F(ColorSettingsTest, ADamagedSetCountIsRefusedAndOkKeepsTheFile) {
  ColorPresets mine{{"Mine"}, {{1, 2, 3, 4, 5, 6, 7, 8}}};
  testing_support::Bytes damaged = EncodeColorPresets(mine);
  damaged[2 + 5] = 7;
  plat::EnsureDirectory(frame->SettingsFolder());
  testing_support::WriteFileBytes(PresetsPath(), damaged);
  WhenModalShows([](QWidget* dialog) {
    Click(dialog, IDOK);
    return true;
  });
  frame->OnCommand(cmd::kColors);
  ASSERT_EQ(user.Messages().size(), 1u);
  const std::string& text = user.Messages()[0].text;
  EXPECT_NE(text.find(PresetsPath()), std::string::npos) << text;
  EXPECT_NE(text.find("4 bytes follow the last preset"), std::string::npos) << text;
  EXPECT_EQ(testing_support::ReadFileBytes(PresetsPath()), damaged);
}

// A presets file that is there but cannot be read (past the reader's 256 MiB limit, a folder or
// a named pipe in its place, no read permission) is reported with its reason at each opening,
// since each opening reads it again, and it is never written over: OK without a change writes
// nothing, and OK after a preset was added refuses the save with a message of its own and
// still ends the dialog. The file keeps its inode, size, mode and time; a named pipe is never
// waited on. Once the file can be read, the next opening shows its presets.
TEST_F(ColorSettingsTest, AnUnreadablePresetsFileIsReadAgainAtEachOpeningAndNeverWrittenOver) {
  const testing_support::Bytes presets = EncodeColorPresets(ColorPresets{{"Mine"}, {kDefaultColorSet}});
  for (const testing_support::UnreadableCase& c : testing_support::UnreadableWholeFileCases()) {
    SCOPED_TRACE(testing_support::UnreadableName(c.kind));
    ColorPresetsInMemory() = {};
    user.Clear();
    plat::EnsureDirectory(frame->SettingsFolder());
    std::optional<testing_support::OtherUserScope> unprivileged;
    if (!testing_support::MakeUnreadable(c.kind, PresetsPath(), presets, dir.Path(), unprivileged))
      GTEST_SKIP() << unprivileged->Why();
    testing_support::PipeWaitGuard guard(PresetsPath());
    const testing_support::FileIdentity before = testing_support::IdentityOf(PresetsPath());
    WhenModalShows([](QWidget* dialog) {
      Click(dialog, IDOK);
      return true;
    });
    frame->OnCommand(cmd::kColors);
    AddPresetThroughTheDialog("New");
    unprivileged.reset();
    EXPECT_FALSE(guard.Waited());
    // Told at both openings, then the refused save; nothing else.
    ASSERT_EQ(user.Messages().size(), 3u);
    for (const std::size_t opening : {0u, 1u}) {
      const std::string& text = user.Messages()[opening].text;
      EXPECT_NE(text.find(PresetsPath() + " cannot be read " + c.reason), std::string::npos) << text;
    }
    const std::string& refusal = user.Messages()[2].text;
    EXPECT_EQ(refusal.rfind("Nothing was saved: " + PresetsPath() + " cannot be read " + c.reason, 0), 0u) << refusal;
    EXPECT_NE(refusal.find("Make the file readable or move it away"), std::string::npos) << refusal;
    EXPECT_EQ(testing_support::IdentityOf(PresetsPath()), before);

    std::filesystem::remove_all(PresetsPath());
    testing_support::WriteFileBytes(PresetsPath(), presets);
    user.Clear();
    QStringList shown;
    WhenModalShows([&shown](QWidget* dialog) {
      auto* combo = qobject_cast<QComboBox*>(FindControl(dialog, CColorSettingsDlg::kPresetCombo));
      for (int i = 0; combo && i < combo->count(); ++i) shown << combo->itemText(i);
      Click(dialog, IDCANCEL);
      return true;
    });
    frame->OnCommand(cmd::kColors);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Mine")});
    EXPECT_TRUE(user.Messages().empty());
  }
  std::filesystem::remove_all(PresetsPath());
}

TEST(PresetNameDlg, AnEmptyNameKeepsTheDialogOpenAndLongNamesAreCut) {
  ui_test::EnsureApp();
  std::string name = "kept";
  CPresetNameDlg dialog(&name, nullptr, false);
  EXPECT_EQ(ControlText(FindControl(&dialog, CPresetNameDlg::kNameId)), QString());
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(name, "kept");
  SetControlText(FindControl(&dialog, CPresetNameDlg::kNameId), QString(300, QLatin1Char('n')));
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(name, std::string(127, 'n'));  // a 128-byte buffer with its terminating zero
  CPresetNameDlg rename(&name, nullptr, true);
  EXPECT_EQ(rename.windowTitle(), QStringLiteral("Rename preset"));
  // The edit is control 1091, under its prompt.
  EXPECT_EQ(CPresetNameDlg::kNameId, 1091u);
  const auto labels = rename.findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_EQ(labels.front()->text(), QStringLiteral("&Enter the new name of the preset:"));
  EXPECT_EQ(labels.front()->buddy(), FindControl(&rename, CPresetNameDlg::kNameId));
}

}  // namespace
}  // namespace shell_test
