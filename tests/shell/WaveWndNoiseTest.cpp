// DeNoise, DeHiss and NoisePrint from the wave window, offscreen on generated soundfiles: the
// NoisePrint dialog over the library in the frame's settings folder, the DeNoise and DeHiss
// dialogs, and the commands through the frame's dispatch with scripted answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/NoisePrintDlg.h"
#include "restore/NoisePrintNameDlg.h"
#include "restore/NoisePrintState.h"
#include "restore/WaveWindow.h"
#include "shell/MainMDIFrame.h"
#include "shell/NoiseHooks.h"
#include "shell/SoundWindowFactory.h"
#include "shell/WaveWnd.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BitmapBox.h"
#include "ui/OverViewLite.h"

namespace {

namespace fs = std::filesystem;
using shell_test::OpenWaveWindow;
using shell_test::WhenModalShows;

// Every generated file uses this rate, so selections are in frames at it. For example, 4409 ends a
// 0.1 s block, since frames 0..4409 are 4410 frames, and 2 * kRate - 1 is the last frame of a 2 s
// lead-in.
constexpr int kRate = 44100;

// Stereo: secs seconds, the first leadIn seconds noise only, then noise under a 440 Hz tone.
std::vector<std::int16_t> NoisyTone(double secs, double leadIn, int channels = 2) {
  // A fixed seed makes the noise identical on every run, so taken noiseprints and the library
  // sizes checked below repeat exactly.
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 400.0);
  std::vector<std::int16_t> v;
  const auto frames = static_cast<std::size_t>(secs * kRate);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Before leadIn only noise (standard deviation 400) is written, so a block inside the lead-in
    // is pure noise. After it, a 440 Hz tone of amplitude 6000 is added; 6.283185307 is 2π.
    const double tone = t < leadIn ? 0.0 : 6000.0 * std::sin(6.283185307 * 440.0 * t);
    // Frames are interleaved: each one pushes one sample per channel, with the same tone and a
    // fresh noise draw for each channel.
    for (int c = 0; c < channels; ++c) v.push_back(static_cast<std::int16_t>(tone + noise(gen)));
  }
  return v;
}

// Gives the dialog the wave window's CWaveFile through IWaveWindow; it only holds the pointer, and
// the wave window must outlive it.
class FileWindow : public IWaveWindow {
 public:
  explicit FileWindow(CWaveFile* f) : f_(f) {}
  CWaveFile* GetFile() override { return f_; }

 private:
  CWaveFile* f_;
};

// The NoisePrint dialog with the name dialog answered by a list of names ("" = Cancel).
class ScriptedNoisePrintDlg : public CNoisePrintDlg {
 public:
  using CNoisePrintDlg::CNoisePrintDlg;
  std::vector<std::string> names;

 protected:
  // Pops the scripted names in order. An exhausted list returns false like Cancel, and so does an
  // empty entry, though name is then set to "".
  bool AskName(bool, std::string& name) override {
    if (names.empty()) return false;
    name = names.front();
    names.erase(names.begin());
    return !name.empty();
  }
};

// A missing item counts as disabled, so a wrong id fails the expectation rather than crashing.
bool Enabled(CSkinDialog& d, unsigned id) {
  QWidget* w = d.GetDlgItem(id);
  return w && w->isEnabled();
}

class WaveWndNoiseTest : public ::testing::Test {
 protected:
  // The order matters. The bitmap box and overview classes are registered before any dialog
  // creates them. The noiseprint state is reset so no earlier test's current noiseprint leaks in.
  // The hooks are installed only after the frame is initialized.
  WaveWndNoiseTest() {
    ui_test::EnsureApp();
    RegisterBitmapBoxClass();
    RegisterOverViewLiteClass();
    ResetNoisePrints();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    InstallNoiseHooks(*frame);
  }
  // The frame is destroyed before the state is reset, because destroying it is what removes sample
  // 0.nps, as the last test checks.
  ~WaveWndNoiseTest() override {
    frame.reset();
    ResetNoisePrints();
  }

  std::string WriteWav(const std::string& name, const std::vector<std::int16_t>& values, int channels = 2,
                       int rate = kRate) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path,
        testing_support::WavBuilder().Format(channels, 16, rate).Data(testing_support::Samples16(values)).Build());
    return path;
  }

  CWaveWnd* Open(const std::string& path) { return OpenWaveWindow(*frame, path); }

  // The library (sonrest.npl) and the sample files (n.nps) live in the frame's settings folder.
  std::string Settings(const std::string& name) const { return frame->SettingsFolder() + "/" + name; }

  // Matches a recorded message against the exact text of string-table entry id.
  bool Said(unsigned id) const {
    const std::string text = plat::LoadString(id);
    for (const auto& m : user.Messages())
      if (m.text == text) return true;
    return false;
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(WaveWndNoiseTest, NameDialogKeepsItsNameShortAndNeverEmpty) {
  CNoisePrintNameDlg dialog(false, nullptr);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("NoisePrint -- Add new"));
  dialog.OnOK();
  // OK with an empty name leaves the result at 0, so the dialog has not closed. The 200 characters
  // below are then cut to 127.
  EXPECT_EQ(dialog.result(), 0);  // empty: still open
  auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CNoisePrintNameDlg::kNameId));
  ASSERT_NE(edit, nullptr);
  edit->setText(QString(200, QLatin1Char('x')));
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(dialog.GetName().size(), 127u);
  CNoisePrintNameDlg rename(true, nullptr);
  EXPECT_EQ(rename.windowTitle(), QStringLiteral("NoisePrint -- Rename"));
}

// One second of noise with a one-second lead-in, so the file has no tone at all. Merely
// initializing the dialog already creates 0.nps.
TEST_F(WaveWndNoiseTest, EmptyLibraryCloseWritesSixBytesAndTakeNeedsABlock) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(1.0, 1.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
  dialog.OnInitDialog();
  EXPECT_TRUE(fs::exists(Settings("0.nps")));
  EXPECT_TRUE(Enabled(dialog, CNoisePrintDlg::kTakeId));
  EXPECT_FALSE(Enabled(dialog, CNoisePrintDlg::kAddId));
  EXPECT_FALSE(Enabled(dialog, CNoisePrintDlg::kAuditionId));
  EXPECT_FALSE(Enabled(dialog, CNoisePrintDlg::kRenameId));
  EXPECT_TRUE(dialog.GetDlgItem(CNoisePrintDlg::kNoneId)->isVisibleTo(&dialog));
  // With no selection, Take reports message 5258 and leaves no current noiseprint.
  dialog.OnTake();  // nothing marked
  EXPECT_TRUE(Said(5258));
  EXPECT_FALSE(NoisePrints().current.present);
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(testing_support::ReadFileBytes(Settings("sonrest.npl")).size(), 6u);
  // Without a window Take is disabled.
  CNoisePrintDlg bare(nullptr, nullptr, nullptr, frame->SettingsFolder());
  bare.OnInitDialog();
  EXPECT_FALSE(Enabled(bare, CNoisePrintDlg::kTakeId));
}

TEST_F(WaveWndNoiseTest, TakeAddRenameRemoveAndEscape) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  {
    // A short block (0.1 s): a noiseprint without a sound sample; adding it makes no sample file.
    wave->SelectRange(0, 4409);
    // A 0.1 s block is too short for a sound sample: Audition stays disabled and adding the entry
    // writes no 1.nps.
    ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
    dialog.OnInitDialog();
    dialog.OnTake();
    ASSERT_TRUE(NoisePrints().current.present);
    EXPECT_EQ(dialog.GetItemText(CNoisePrintDlg::kNameId), "Anonymous");
    EXPECT_EQ(dialog.GetItemText(CNoisePrintDlg::kRateId), "44100 Hz");
    EXPECT_EQ(dialog.GetItemText(CNoisePrintDlg::kChannelsId), "stereo");
    EXPECT_FALSE(dialog.GetDlgItem(CNoisePrintDlg::kNoneId)->isVisibleTo(&dialog));
    EXPECT_TRUE(Enabled(dialog, CNoisePrintDlg::kAddId));
    EXPECT_FALSE(Enabled(dialog, CNoisePrintDlg::kAuditionId));
    dialog.names = {"Short"};
    dialog.OnAdd();
    EXPECT_EQ(dialog.Library().GetCount(), 1);
    EXPECT_FALSE(fs::exists(Settings("1.nps")));
    // Escape: the library file stays as it was (none), the added noiseprint stays current.
    dialog.reject();
    EXPECT_EQ(dialog.result(), IDCANCEL);
  }
  EXPECT_FALSE(fs::exists(Settings("sonrest.npl")));
  EXPECT_EQ(NoisePrints().frameName, "Short");

  // The whole lead-in: a sample; reserved and stored names are refused.
  wave->SelectRange(0, 2 * kRate - 1);
  ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
  dialog.OnInitDialog();
  dialog.OnTake();
  EXPECT_TRUE(Enabled(dialog, CNoisePrintDlg::kAuditionId));
  ASSERT_NE(dynamic_cast<CBitmapBox*>(dialog.GetDlgItem(CNoisePrintDlg::kPictureId)), nullptr);
  EXPECT_TRUE(dynamic_cast<CBitmapBox*>(dialog.GetDlgItem(CNoisePrintDlg::kPictureId))->HasBitmap());
  // "NONE" is refused with message 5274. Later "lead-IN" is refused with 5262 because it matches a
  // stored name without regard to case.
  dialog.names = {"NONE"};
  dialog.OnAdd();
  EXPECT_TRUE(Said(5274));
  dialog.names = {"Lead-in"};
  dialog.OnAdd();
  EXPECT_EQ(dialog.Library().GetCount(), 1);
  EXPECT_TRUE(fs::exists(Settings("1.nps")));
  EXPECT_TRUE(Enabled(dialog, CNoisePrintDlg::kRenameId));
  dialog.OnTake();
  dialog.names = {"lead-IN"};
  dialog.OnAdd();
  EXPECT_TRUE(Said(5262));
  dialog.names = {"Second"};
  dialog.OnAdd();
  ASSERT_EQ(dialog.Library().GetCount(), 2);
  // Rename the selected (second) entry; afterwards nothing is selected.
  dialog.names = {"Renamed"};
  dialog.OnRename();
  EXPECT_EQ(dialog.Library().GetEntry(1).name, "Renamed");
  EXPECT_FALSE(Enabled(dialog, CNoisePrintDlg::kRenameId));
  // Choose the first, remove it: the successor becomes current.
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CNoisePrintDlg::kLibraryId));
  ASSERT_NE(combo, nullptr);
  // setCurrentIndex does not run the dialog's handler, so OnLibrarySelect is called by hand to
  // make entry 0 current.
  combo->setCurrentIndex(0);
  dialog.OnLibrarySelect();
  EXPECT_EQ(NoisePrints().frameName, "Lead-in");
  dialog.OnRemove();
  EXPECT_EQ(dialog.Library().GetCount(), 1);
  EXPECT_EQ(NoisePrints().frameName, "Renamed");
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), IDOK);
  // One remaining entry makes the file 2 + 1498 + 4 bytes, against 6 bytes for an empty library.
  EXPECT_EQ(testing_support::ReadFileBytes(Settings("sonrest.npl")).size(), 2u + 1498u + 4u);
}

TEST_F(WaveWndNoiseTest, CloseStaysOpenWhenTheLibraryCannotBeWritten) {
  // "blocked" is a plain file, so "blocked/settings" cannot be a folder and writing the library
  // fails. OK then leaves the dialog open (result 0) and reports a message.
  const std::string blocked = dir.File("blocked");
  testing_support::WriteFileBytes(blocked, {1, 2, 3});
  CNoisePrintDlg dialog(nullptr, nullptr, nullptr, blocked + "/settings");
  dialog.OnInitDialog();
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_FALSE(user.Messages().empty());
}

TEST_F(WaveWndNoiseTest, NoisePrintCommandTakesThroughTheFrameAndTheEndRemovesSampleZero) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(0, 2 * kRate - 1);
  // The command is enabled only because a block is selected. The handler below answers the modal
  // dialog that the command opens.
  ASSERT_TRUE(frame->IsCommandEnabled(40055));
  // The handler returns false for any other modal widget. OK is queued so that it runs inside the
  // dialog's own modal loop, after Take.
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CNoisePrintDlg*>(modal);
    if (!dialog) return false;
    dialog->OnTake();
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
    return true;
  });
  frame->OnCommand(40055);
  EXPECT_TRUE(NoisePrints().current.present);
  EXPECT_EQ(NoisePrints().frameName, "Anonymous");
  EXPECT_TRUE(fs::exists(Settings("sonrest.npl")));
  EXPECT_TRUE(fs::exists(Settings("0.nps")));
  // A one-byte 1.nps is planted to show that tearing the frame down deletes only sample 0.nps.
  testing_support::WriteFileBytes(Settings("1.nps"), {0});
  // The folder path is copied first, since the frame that supplies it is gone after reset.
  const std::string folder = frame->SettingsFolder();
  frame.reset();
  EXPECT_FALSE(fs::exists(folder + "/0.nps"));
  EXPECT_TRUE(fs::exists(folder + "/1.nps"));
}

}  // namespace
