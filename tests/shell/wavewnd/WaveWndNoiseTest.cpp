// DeNoise, DeHiss and NoisePrint from the wave window, offscreen on generated soundfiles: the
// NoisePrint dialog over the library in the frame's settings folder, the DeNoise and DeHiss
// dialogs, and the commands through the frame's dispatch with scripted answers.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/NoiseDlg.h"
#include "restore/NoisePrintDlg.h"
#include "restore/NoisePrintNameDlg.h"
#include "restore/NoisePrintState.h"
#include "restore/WaveWindow.h"
#include "shell/app/NoiseHooks.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/FileServices.h"
#include "storage/RestoreRecords.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/AbortWhenProgressShows.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BitmapBox.h"
#include "ui/OverViewLite.h"
#include "ui/QtEventPoster.h"
#include "ui/SaverProgressDlg.h"

namespace {

namespace fs = std::filesystem;
using shell_test::OpenWaveWindow;
using shell_test::WhenModalShows;
using shell_test::WhenNestedModalShows;

constexpr int kRate = 44100;

// Stereo: secs seconds, the first leadIn seconds noise only, then noise under a 440 Hz tone.
std::vector<std::int16_t> NoisyTone(double secs, double leadIn, int channels = 2) {
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 400.0);
  std::vector<std::int16_t> v;
  const auto frames = static_cast<std::size_t>(secs * kRate);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double tone = t < leadIn ? 0.0 : 6000.0 * std::sin(6.283185307 * 440.0 * t);
    for (int c = 0; c < channels; ++c) v.push_back(static_cast<std::int16_t>(tone + noise(gen)));
  }
  return v;
}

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
  bool AskName(bool, std::string& name) override {
    if (names.empty()) return false;
    name = names.front();
    names.erase(names.begin());
    return !name.empty();
  }
};

bool Enabled(CSkinDialog& d, unsigned id) {
  QWidget* w = d.GetDlgItem(id);
  return w && w->isEnabled();
}

class WaveWndNoiseTest : public ::testing::Test {
 protected:
  WaveWndNoiseTest() {
    // Previews play on the program's fake device, whatever machine the tests run on.
    setenv("SONREST_AUDIO", "fake", 1);
    ui_test::EnsureApp();
    RegisterBitmapBoxClass();
    RegisterOverViewLiteClass();
    ResetNoisePrints();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    InstallNoiseHooks(*frame);
  }
  ~WaveWndNoiseTest() override {
    frame.reset();
    ResetNoisePrints();
    unsetenv("SONREST_AUDIO");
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

  std::string Settings(const std::string& name) const { return frame->SettingsFolder() + "/" + name; }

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
  combo->setCurrentIndex(0);
  dialog.OnLibrarySelect();
  EXPECT_EQ(NoisePrints().frameName, "Lead-in");
  dialog.OnRemove();
  EXPECT_EQ(dialog.Library().GetCount(), 1);
  EXPECT_EQ(NoisePrints().frameName, "Renamed");
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(testing_support::ReadFileBytes(Settings("sonrest.npl")).size(), 2u + 1498u + 4u);
}

// Escape and the close box end the NoisePrint dialog without saving: the entry added since it
// opened is dropped and so is the sample file Add copied for it, so the settings folder is as
// it was before Add (the library, its sample files and sample file 0, names and bytes). The
// noiseprint taken stays current.
TEST_F(WaveWndNoiseTest, EscapeAndTheCloseBoxLeaveNoSampleFileOfADroppedEntry) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(0, 2 * kRate - 1);
  {
    // A library with one stored noiseprint and its sample file.
    FileWindow fw(wave->GetFile());
    ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
    dialog.OnInitDialog();
    dialog.OnTake();
    dialog.names = {"Stored"};
    dialog.OnAdd();
    dialog.OnOK();
    ASSERT_EQ(dialog.result(), IDOK);
  }
  ASSERT_TRUE(fs::exists(Settings("1.nps")));
  struct Way {
    const char* name;
    std::function<void(QWidget*)> end;
  };
  const Way ways[] = {{"Escape", [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
                      {"close box", [](QWidget* dialog) { dialog->close(); }}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::vector<std::string> names;
    std::map<std::string, testing_support::Bytes> files;
    bool added = false;
    bool ended = false;
    WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<CNoisePrintDlg*>(modal);
      if (!dialog) return false;
      dialog->OnCommand(CNoisePrintDlg::kTakeId);
      names = testing_support::FolderListing(frame->SettingsFolder());
      files = testing_support::FolderFiles(frame->SettingsFolder());
      WhenNestedModalShows([](QWidget* named) {
        auto* ask = dynamic_cast<CNoisePrintNameDlg*>(named);
        if (!ask) return false;
        qobject_cast<QLineEdit*>(ask->GetDlgItem(CNoisePrintNameDlg::kNameId))->setText("Dropped");
        ask->OnCommand(IDOK);
        return true;
      });
      dialog->OnCommand(CNoisePrintDlg::kAddId);
      added = dialog->Library().GetCount() == 2 && fs::exists(Settings("2.nps"));
      way.end(dialog);
      ended = dialog->isHidden() && dialog->result() == IDCANCEL;
      return true;
    });
    frame->OnCommand(40055);
    EXPECT_TRUE(added);
    EXPECT_TRUE(ended);
    EXPECT_EQ(testing_support::FolderListing(frame->SettingsFolder()), names);
    EXPECT_EQ(testing_support::FolderFiles(frame->SettingsFolder()), files);
    EXPECT_TRUE(NoisePrints().current.present);
    EXPECT_EQ(NoisePrints().frameName, "Dropped");
  }
}

// Take with nothing marked only asks for a block: the entry chosen from the library stays the
// current noiseprint under its name, chosen in the list, with Rename and Remove. A block that
// gives no usable noiseprint still leaves none chosen.
TEST_F(WaveWndNoiseTest, TakeWithoutABlockKeepsTheChosenEntryAndAFailedTakeChoosesNone) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
  dialog.OnInitDialog();
  for (const char* name : {"First", "Second"}) {
    wave->SelectRange(0, 2 * kRate - 1);
    dialog.OnTake();
    dialog.names = {name};
    dialog.OnAdd();
  }
  ASSERT_EQ(dialog.Library().GetCount(), 2);
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CNoisePrintDlg::kLibraryId));
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(0);
  dialog.OnLibrarySelect();
  ASSERT_EQ(NoisePrints().frameName, "First");

  wave->ClearSelection();
  user.Clear();
  dialog.OnTake();
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_TRUE(Said(5258));
  EXPECT_EQ(NoisePrints().frameName, "First");
  EXPECT_EQ(NoisePrints().selectedIndex, 0);
  EXPECT_TRUE(NoisePrints().current.present);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(dialog.GetItemText(CNoisePrintDlg::kNameId), "First");
  EXPECT_TRUE(Enabled(dialog, CNoisePrintDlg::kRenameId));
  EXPECT_TRUE(Enabled(dialog, CNoisePrintDlg::kRemoveId));
  EXPECT_TRUE(Enabled(dialog, CNoisePrintDlg::kAuditionId));
  dialog.OnOK();
  ASSERT_EQ(dialog.result(), IDOK);

  // Digital silence gives no noise model: the take drops the noiseprint and the choice.
  CWaveWnd* quiet = Open(WriteWav("quiet.wav", std::vector<std::int16_t>(2 * kRate * 2, 0)));
  ASSERT_NE(quiet, nullptr);
  FileWindow quietFile(quiet->GetFile());
  ScriptedNoisePrintDlg onQuiet(quiet, &quietFile, quiet, frame->SettingsFolder());
  onQuiet.OnInitDialog();
  auto* quietCombo = qobject_cast<QComboBox*>(onQuiet.GetDlgItem(CNoisePrintDlg::kLibraryId));
  ASSERT_NE(quietCombo, nullptr);
  quietCombo->setCurrentIndex(1);
  onQuiet.OnLibrarySelect();
  ASSERT_EQ(NoisePrints().frameName, "Second");
  quiet->SelectRange(0, kRate - 1);
  onQuiet.OnTake();
  EXPECT_FALSE(NoisePrints().current.present);
  EXPECT_EQ(NoisePrints().frameName, "none");
  EXPECT_EQ(quietCombo->currentIndex(), -1);
  EXPECT_FALSE(Enabled(onQuiet, CNoisePrintDlg::kRenameId));
  EXPECT_FALSE(Enabled(onQuiet, CNoisePrintDlg::kRemoveId));
}

TEST_F(WaveWndNoiseTest, CloseStaysOpenWhenTheLibraryCannotBeWritten) {
  const std::string blocked = dir.File("blocked");
  testing_support::WriteFileBytes(blocked, {1, 2, 3});
  CNoisePrintDlg dialog(nullptr, nullptr, nullptr, blocked + "/settings");
  dialog.OnInitDialog();
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_FALSE(user.Messages().empty());
}

// A library that is there but cannot be read (one byte over the stores' size limit, a folder
// or a named pipe in its place, no read permission) is reported as such when the dialog opens
// and is never written over: Close after a noiseprint was added refuses the save with a
// message of its own, ends the dialog all the same, and deletes the sample file Add copied,
// while the sample files that were there stay. The library keeps its inode, size, mode and
// time; a named pipe is never waited on.
TEST_F(WaveWndNoiseTest, AnUnreadableLibraryIsReportedAndCloseRefusesToWriteOverIt) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  const std::string path = Settings("sonrest.npl");
  const testing_support::Bytes theirs = testing_support::Pattern(3000);
  using U = testing_support::Unreadable;
  struct Case {
    U kind;
    const char* reason;
  };
  // The permission case comes last: it may have to skip.
  for (const Case& c :
       {Case{U::TooLarge, " cannot be read (268435457 bytes, more than the 268435456 a file of this kind may have)"},
        Case{U::Folder, " cannot be read (a folder stands in its place)"},
        Case{U::NamedPipe, " cannot be read (a named pipe stands in its place)"},
        Case{U::NoReadPermission, " cannot be read (no permission to read it)"}}) {
    SCOPED_TRACE(testing_support::UnreadableName(c.kind));
    user.Clear();
    fs::create_directories(frame->SettingsFolder());
    testing_support::WriteFileBytes(Settings("1.nps"), theirs);
    std::optional<testing_support::OtherUserScope> unprivileged;
    if (!testing_support::MakeUnreadable(c.kind, path, testing_support::Bytes(6, 0), dir.Path(),
                                         unprivileged))
      GTEST_SKIP() << unprivileged->Why();
    if (c.kind == U::TooLarge) fs::resize_file(path, 268435457);  // still sparse: one byte over the limit
    testing_support::PipeWaitGuard guard(path);
    const testing_support::FileIdentity before = testing_support::IdentityOf(path);
    {
      ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
      dialog.OnInitDialog();
      wave->SelectRange(0, 2 * kRate - 1);
      dialog.OnTake();
      dialog.names = {"Lead-in"};
      dialog.OnAdd();
      ASSERT_EQ(dialog.Library().GetCount(), 1);
      EXPECT_EQ(dialog.Library().GetEntry(0).sampleNumber, 2);
      EXPECT_TRUE(fs::exists(Settings("2.nps")));
      dialog.OnOK();
      EXPECT_EQ(dialog.result(), IDOK);
      EXPECT_FALSE(fs::exists(Settings("2.nps")));
    }
    unprivileged.reset();
    EXPECT_FALSE(guard.Waited());
    ASSERT_EQ(user.Messages().size(), 2u);  // told at opening, then the refusal
    const std::string& text = user.Messages()[0].text;
    EXPECT_EQ(text.rfind("The noiseprint library " + path + c.reason, 0), 0u) << text;
    const std::string& refusal = user.Messages()[1].text;
    EXPECT_EQ(refusal.rfind("Nothing was saved: " + path + c.reason, 0), 0u) << refusal;
    EXPECT_EQ(testing_support::IdentityOf(path), before);
    EXPECT_EQ(testing_support::ReadFileBytes(Settings("1.nps")), theirs);
  }
  fs::remove_all(path);
}

// Choosing a library entry copies its sound sample into the current sample file (0.nps). A
// named pipe standing under that name is refused at once, with the open message naming it,
// instead of taking the sample until it is full (64 KiB) and then waiting for ever: the entry
// becomes current without a sample to audition, and the pipe stays as it was.
TEST_F(WaveWndNoiseTest, ANamedPipeAsTheCurrentSampleFileIsRefusedWhenAnEntryIsChosen) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  wave->SelectRange(0, 2 * kRate - 1);
  {
    ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
    dialog.OnInitDialog();
    dialog.OnTake();
    dialog.names = {"Lead-in"};
    dialog.OnAdd();
    dialog.OnOK();
    ASSERT_EQ(dialog.result(), IDOK);
  }
  ASSERT_GT(testing_support::FileSize(Settings("1.nps")), 65536);  // more than a pipe holds
  ResetNoisePrints();  // nothing chosen yet
  const std::string sample = Settings("0.nps");
  fs::remove(sample);
  ASSERT_EQ(mkfifo(sample.c_str(), 0600), 0);
  user.Clear();
  testing_support::PipeDrainGuard guard(sample);
  ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
  dialog.OnInitDialog();
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CNoisePrintDlg::kLibraryId));
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(0);
  dialog.OnLibrarySelect();
  EXPECT_FALSE(guard.Waited());
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + sample + ".");
  EXPECT_EQ(NoisePrints().frameName, "Lead-in");
  EXPECT_FALSE(dialog.Library().HasAuditionSample());
  EXPECT_FALSE(Enabled(dialog, CNoisePrintDlg::kAuditionId));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(sample)));
  dialog.reject();
}

// The current sample file (0.nps) is a name of the program's own: the dialog's empty one, a
// Take's sample and a chosen entry's sample are each written beside the name and renamed
// over it. A symbolic link standing there, to a user's file or to nothing, is replaced by the
// program's own file: the user's file keeps its bytes, nothing is made at the end of a link
// to nothing, and the file the program made goes when the program ends.
TEST_F(WaveWndNoiseTest, ALinkAsTheCurrentSampleFileIsReplacedAndItsTargetIsNeverWritten) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  wave->SelectRange(0, 2 * kRate - 1);
  {
    ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
    dialog.OnInitDialog();
    dialog.OnTake();
    dialog.names = {"Lead-in"};
    dialog.OnAdd();
    dialog.OnOK();
    ASSERT_EQ(dialog.result(), IDOK);
  }
  const testing_support::Bytes stored = testing_support::ReadFileBytes(Settings("1.nps"));
  ASSERT_GT(stored.size(), 44u);
  const std::string sample = Settings("0.nps");
  const std::string theirs = dir.File("theirs.wav");
  const testing_support::Bytes their = testing_support::Pattern(3000);
  for (const bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "a link to nothing" : "a link to a user's file");
    ResetNoisePrints();  // nothing chosen yet
    fs::remove(sample);
    fs::remove(theirs);
    if (!dangling) testing_support::WriteFileBytes(theirs, their);
    fs::create_symlink(theirs, sample);
    user.Clear();
    {
      // Take first: its sample goes the same way.
      ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
      dialog.OnInitDialog();
      if (!dangling) {
        dialog.OnTake();
        EXPECT_TRUE(dialog.Library().HasAuditionSample());
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(sample)));
        fs::remove(sample);
        fs::create_symlink(theirs, sample);
      }
      auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CNoisePrintDlg::kLibraryId));
      ASSERT_NE(combo, nullptr);
      combo->setCurrentIndex(0);
      dialog.OnLibrarySelect();
      EXPECT_EQ(NoisePrints().frameName, "Lead-in");
      EXPECT_TRUE(dialog.Library().HasAuditionSample());
      dialog.reject();
    }
    EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(sample)));
    EXPECT_EQ(testing_support::ReadFileBytes(sample), stored);
    if (dangling) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(theirs)));
    } else {
      EXPECT_EQ(testing_support::ReadFileBytes(theirs), their);
    }
  }
  const std::string folder = frame->SettingsFolder();
  frame.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/0.nps")));
  EXPECT_EQ(testing_support::ReadFileBytes(theirs), their);
}

// While the library cannot be read its sample numbers are unknown: a noiseprint added then
// takes a number whose sample file does not exist, and the files already there stay as
// they are.
TEST_F(WaveWndNoiseTest, ANoisePrintAddedToAnUnreadableLibraryLeavesExistingSampleFilesAlone) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  fs::create_directories(Settings("sonrest.npl"));  // a folder in the library's place
  const testing_support::Bytes first = testing_support::Pattern(3000),
                               second = testing_support::Pattern(5000);
  testing_support::WriteFileBytes(Settings("1.nps"), first);
  testing_support::WriteFileBytes(Settings("2.nps"), second);
  wave->SelectRange(0, 2 * kRate - 1);
  ScriptedNoisePrintDlg dialog(wave, &fw, wave, frame->SettingsFolder());
  dialog.OnInitDialog();
  ASSERT_EQ(user.Messages().size(), 1u);
  dialog.OnTake();
  dialog.names = {"Lead-in"};
  dialog.OnAdd();
  ASSERT_EQ(dialog.Library().GetCount(), 1);
  EXPECT_EQ(dialog.Library().GetEntry(0).sampleNumber, 3);
  EXPECT_TRUE(fs::exists(Settings("3.nps")));
  EXPECT_EQ(testing_support::ReadFileBytes(Settings("1.nps")), first);
  EXPECT_EQ(testing_support::ReadFileBytes(Settings("2.nps")), second);
  EXPECT_EQ(NoisePrints().nextSampleNumber, 4);
}

TEST_F(WaveWndNoiseTest, NoisePrintCommandTakesThroughTheFrameAndTheEndRemovesSampleZero) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(0, 2 * kRate - 1);
  ASSERT_TRUE(frame->IsCommandEnabled(40055));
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
  testing_support::WriteFileBytes(Settings("1.nps"), {0});
  const std::string folder = frame->SettingsFolder();
  frame.reset();
  EXPECT_FALSE(fs::exists(folder + "/0.nps"));
  EXPECT_TRUE(fs::exists(folder + "/1.nps"));
}

// The DeNoise dialog with Change answered by a list of paths ("" = Cancel).
class ScriptedNoiseDlg : public CNoiseDlg {
 public:
  using CNoiseDlg::CNoiseDlg;
  std::vector<std::string> paths;

 protected:
  bool ChooseOutput(std::string& path) override {
    if (paths.empty()) return false;
    path = paths.front();
    paths.erase(paths.begin());
    return !path.empty();
  }
};

// Takes a noiseprint from the window's first two seconds through 40055.
void TakeLeadIn(CMainMDIFrame& frame, CWaveWnd* wave) {
  wave->SelectRange(0, 2 * kRate - 1);
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CNoisePrintDlg*>(modal);
    if (!dialog) return false;
    dialog->OnTake();
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
    return true;
  });
  frame.OnCommand(40055);
}

TEST_F(WaveWndNoiseTest, DialogFormsFollowTheNoisePrintTheSourceAndTheSelection) {
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  CNoiseSettings& settings = frame->GetDeNoiseSettings();
  EXPECT_FLOAT_EQ(settings.value, 1.0f);
  EXPECT_EQ(NoisePrints().frameName, "none");
  settings.rangeMode = 2;
  {
    // No noiseprint: Process disabled, "none"; no selection: Block disabled and All chosen.
    ScriptedNoiseDlg dialog(wave, &fw, &settings, false, false, wave);
    dialog.SetOutputPath(dir.File("out.wav"));
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("DeNoise"));
    EXPECT_FALSE(Enabled(dialog, IDOK));
    EXPECT_EQ(dialog.GetItemText(CNoisePrintDlg::kNameId), "none");
    EXPECT_FALSE(Enabled(dialog, CNoiseDlg::kBlockId));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(CNoiseDlg::kAllId))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.GetDlgItem(CNoiseDlg::kPresetId))->currentIndex(), 2);
    EXPECT_EQ(qobject_cast<QScrollBar*>(dialog.GetDlgItem(CNoiseDlg::kScrollId))->value(), 24);
    EXPECT_TRUE(dialog.GetDlgItem(CNoiseDlg::kChangeId)->isVisibleTo(&dialog));
    // Change: a wrong extension, then the source itself, then a good name.
    dialog.paths = {dir.File("out.txt"), wave->GetPathName(), dir.File("other.wav")};
    dialog.OnChange();
    EXPECT_TRUE(Said(5038));
    EXPECT_TRUE(Said(5206));
    EXPECT_EQ(dialog.GetOutputPath(), dir.File("other.wav"));
    dialog.OnPreset(4);
    EXPECT_FLOAT_EQ(dialog.GetValue(), 15.0f);
    dialog.OnScroll(60);
    EXPECT_FLOAT_EQ(dialog.GetValue(), 20.0f);
  }
  TakeLeadIn(*frame, wave);
  ASSERT_TRUE(NoisePrints().current.present);
  {
    ScriptedNoiseDlg dialog(wave, &fw, &settings, false, false, wave);
    dialog.OnInitDialog();
    EXPECT_TRUE(Enabled(dialog, IDOK));
    EXPECT_TRUE(Enabled(dialog, CNoiseDlg::kBlockId));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(CNoiseDlg::kBlockId))->isChecked());
  }
  // A noiseprint of another rate: 5280 and the dialog stays.
  CWaveWnd* other = Open(WriteWav("half.wav", NoisyTone(1.0, 1.0), 2, 22050));
  ASSERT_NE(other, nullptr);
  FileWindow ofw(other->GetFile());
  ScriptedNoiseDlg dialog(other, &ofw, &settings, false, false, other);
  dialog.SetOutputPath(dir.File("o2.wav"));
  dialog.OnInitDialog();
  dialog.OnOK();
  EXPECT_TRUE(Said(5280));
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(WaveWndNoiseTest, TestFormKeepsItsPreviewOnlyUntilAChange) {
  CQtEventPoster poster;
  plat::FakeAudioSystem audio{poster};
  audio.SetAutoAdvance(true);
  plat::InstallAudioSystem(&audio);
  struct Uninstall {
    ~Uninstall() { plat::InstallAudioSystem(nullptr); }
  } uninstall;
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  FileWindow fw(wave->GetFile());
  CNoiseSettings& settings = frame->GetDeHissSettings();
  wave->MoveCursorTo(kRate * 2);
  ScriptedNoiseDlg dialog(wave, &fw, &settings, true, true, wave);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("DeHiss - Test Run"));
  dialog.SetItemText(CNoiseDlg::kLocalTimeId, "0.5");
  // The first press processes the block, the second plays it.
  dialog.OnPlayResult();
  ASSERT_TRUE(dialog.HasTempResult());
  EXPECT_TRUE(audio.Played().empty());
  dialog.OnPlayResult();
  EXPECT_FALSE(audio.Played().empty());
  const std::string temp = dialog.TempResultPath();
  EXPECT_TRUE(fs::exists(temp));
  // Any combo change deletes it; the next Play result makes it again; Close deletes it.
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CNoiseDlg::kSmoothingId));
  combo->setCurrentIndex(0);
  emit combo->activated(0);
  EXPECT_FALSE(dialog.HasTempResult());
  EXPECT_FALSE(fs::exists(temp));
  dialog.OnPlayResult();
  ASSERT_TRUE(dialog.HasTempResult());
  const std::string again = dialog.TempResultPath();
  // An invalid local time: nothing is played, 5283.
  dialog.SetItemText(CNoiseDlg::kLocalTimeId, "0");
  dialog.OnPlaySource();
  EXPECT_TRUE(Said(5283));
  dialog.SetItemText(CNoiseDlg::kLocalTimeId, "0.5");
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_FALSE(fs::exists(again));
  EXPECT_EQ(settings.smoothingIndex, 0);
}

TEST_F(WaveWndNoiseTest, DeNoiseAndDeHissThroughTheFrame) {
  const std::string src = WriteWav("song.wav", NoisyTone(4.0, 2.0));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  TakeLeadIn(*frame, wave);
  ASSERT_TRUE(NoisePrints().current.present);
  ASSERT_TRUE(frame->IsCommandEnabled(40047));
  // No to "Do you want to register this file?", then Process with All.
  user.ScriptAnswers({IDNO});
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog) return false;
    qobject_cast<QRadioButton*>(dialog->GetDlgItem(CNoiseDlg::kAllId))->setChecked(true);
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
    return true;
  });
  frame->OnCommand(40047);
  ISoundWindow* result = frame->GetDestinationWindow();
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result->GetPathName(), src);
  EXPECT_TRUE(fs::exists(result->GetPathName()));
  EXPECT_EQ(frame->GetDeNoiseSettings().rangeMode, 0);

  // The test cycle: Test, Play result, Close: the Process form is back without the question.
  const std::size_t asked = user.Messages().size();
  user.ScriptAnswers({IDNO});
  std::string temp;
  bool backToProcess = false;
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog) return false;
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(CNoiseDlg::kTestId); }, Qt::QueuedConnection);
    return true;
  });
  WhenModalShows([&temp](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog || dialog->windowTitle() != QStringLiteral("DeNoise - Test Run")) return false;
    QMetaObject::invokeMethod(dialog, [dialog, &temp] {
      dialog->SetItemText(CNoiseDlg::kLocalTimeId, "0.5");
      dialog->OnPlayResult();
      temp = dialog->TempResultPath();
      dialog->OnCommand(IDOK);
    }, Qt::QueuedConnection);
    return true;
  });
  WhenModalShows([&backToProcess](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog || dialog->windowTitle() != QStringLiteral("DeNoise")) return false;
    backToProcess = true;
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDCANCEL); }, Qt::QueuedConnection);
    return true;
  });
  frame->OnCommand(40047);
  EXPECT_TRUE(ui_test::RunUntil([&] { return backToProcess && QApplication::activeModalWidget() == nullptr; }));
  EXPECT_TRUE(backToProcess);
  EXPECT_FALSE(temp.empty());
  EXPECT_FALSE(fs::exists(temp));
  // The question once, on the way in; not when the test form brings the Process form back.
  ASSERT_EQ(user.Messages().size(), asked + 1);
  EXPECT_EQ(user.Messages().back().text, plat::LoadString(5154));
  EXPECT_EQ(g_noiseTestReturnCommand, -1);

  // DeHiss on the block: the source's window is the source again; No to the registration
  // question again.
  frame->ActivateWindow(wave);
  wave->SelectRange(kRate, 3 * kRate);
  user.ScriptAnswers({IDNO});
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog) return false;
    qobject_cast<QRadioButton*>(dialog->GetDlgItem(CNoiseDlg::kBlockId))->setChecked(true);
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
    return true;
  });
  frame->OnCommand(40050);
  EXPECT_EQ(frame->GetDeHissSettings().rangeMode, 2);
  ISoundWindow* hissed = frame->GetDestinationWindow();
  ASSERT_NE(hissed, nullptr);
  EXPECT_TRUE(fs::exists(hissed->GetPathName()));
}

TEST_F(WaveWndNoiseTest, AFailedWholeFileRunKeepsTheOldOutput) {
  // Too short for the engine's frames: the set-up or the run fails.
  CWaveWnd* wave = Open(WriteWav("tiny.wav", NoisyTone(0.001, 0.001)));
  ASSERT_NE(wave, nullptr);
  const std::string out = dir.File("old.wav");
  const std::string oldBytes = "not touched";
  testing_support::WriteFileBytes(out, testing_support::Bytes(oldBytes.begin(), oldBytes.end()));
  const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
  frame->m_strProcDestName = out;
  user.ScriptAnswers({IDYES, IDYES, IDYES});  // overwrite questions
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog) return false;
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
    return true;
  });
  wave->RunDeHiss();
  const testing_support::Bytes now = testing_support::ReadFileBytes(out);
  EXPECT_EQ(std::string(now.begin(), now.end()), oldBytes);
  EXPECT_EQ(frame->FindWindowByPath(out), nullptr);
  EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);  // nothing of the run is left
}

// The source as node 0 of a soundtree ("TAKEAA00.WAV", its info marked as the root).
std::string RegisteredSource(const testing_support::TempDir& dir, const std::vector<std::int16_t>& values,
                             int channels = 2) {
  return shell_test::MakeTreeRoot(dir.File("TAKEAA00.WAV"), kRate, values, channels);
}

CSoundInfo InfoOf(const std::string& path) {
  CSoundInfo info;
  std::string inf;
  if (GetInfoFileName(path, inf)) info.Load(inf);
  return info;
}

// Answers the next DeNoise or DeHiss Process form with the range radio button rangeId.
void AnswerProcess(unsigned rangeId, bool* changeShown = nullptr) {
  WhenModalShows([rangeId, changeShown](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog) return false;
    if (changeShown) *changeShown = dialog->GetDlgItem(CNoiseDlg::kChangeId)->isVisibleTo(dialog);
    qobject_cast<QRadioButton*>(dialog->GetDlgItem(rangeId))->setChecked(true);
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
    return true;
  });
}

TEST_F(WaveWndNoiseTest, AWholeFileResultThatCannotReplaceTheOldOutputSaysSo) {
  CWaveWnd* wave = Open(WriteWav("song.wav", NoisyTone(4.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  TakeLeadIn(*frame, wave);
  wave->ClearSelection();
  // The old output is a file, so the run writes beside it; while the run is on, a non-empty
  // folder takes the file's place, and the finished result cannot be renamed over it
  // (whoever runs the test).
  const std::string out = dir.File("busy.wav");
  testing_support::WriteFileBytes(out, testing_support::Bytes{1, 2, 3});
  // The run's new file shows as a name the folder did not hold before.
  const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
  QTimer swap;
  swap.setInterval(0);
  QObject::connect(&swap, &QTimer::timeout, [&] {
    if (testing_support::FolderListing(dir.Path()) == listing) return;
    swap.stop();
    fs::remove(out);
    fs::create_directories(out);
    testing_support::WriteFileBytes(out + "/keep", testing_support::Bytes{1, 2, 3});
  });
  swap.start();
  frame->m_strProcDestName = out;
  user.ScriptAnswers({IDYES, IDYES, IDYES});  // overwrite questions
  AnswerProcess(CNoiseDlg::kAllId);
  frame->ActivateWindow(wave);
  wave->RunDeNoise();
  // The last message names the output and why; none speaks of the soundtree. What stands
  // under the name now is the folder, no file.
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_EQ(user.Messages().back().text,
            plat::FormatText(plat::LoadString(5869).c_str(), out.c_str(),
                             BesideStepText(BesideStep::kNameNotTaken).c_str()));
  for (const auto& m : user.Messages()) EXPECT_EQ(m.text.find("soundtree"), std::string::npos) << m.text;
  // Nor is the engine's report of a completed run shown: the result did not take its name.
  for (const auto& m : user.Messages()) EXPECT_EQ(m.text.find("Processing"), std::string::npos) << m.text;
  EXPECT_EQ(testing_support::ReadFileBytes(out + "/keep"), (testing_support::Bytes{1, 2, 3}));
  EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);  // the new file is gone
  EXPECT_EQ(frame->FindWindowByPath(out), nullptr);
}

// A whole-file DeNoise or DeHiss over an existing output writes its new file under a fresh
// name: whatever stands beside the output under the names once used for it is neither
// written into nor renamed over the output, and the run still replaces the output.
TEST_F(WaveWndNoiseTest, AWholeFileRunLeavesWhatStandsBesideTheOutputAlone) {
  CWaveWnd* wave = Open(WriteWav("song.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  TakeLeadIn(*frame, wave);
  wave->ClearSelection();
  const std::string out = dir.File("out.wav");
  frame->m_strProcDestName = out;
  for (const bool deHiss : {false, true}) {
    for (const testing_support::Planted kind : testing_support::kEveryPlanted) {
      SCOPED_TRACE(testing::Message()
                   << (deHiss ? "DeHiss, " : "DeNoise, ") << testing_support::PlantedText(kind));
      testing_support::WriteFileBytes(out, testing_support::Bytes{1, 2, 3});
      const testing_support::PlantedFiles planted(kind, dir.Path(), {"out.wav.~new", "out.wav.~new1"});
      const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
      user.Clear();
      user.ScriptAnswers({IDYES, IDYES, IDYES});  // overwrite questions
      AnswerProcess(CNoiseDlg::kAllId);
      frame->ActivateWindow(wave);
      if (deHiss)
        wave->RunDeHiss();
      else
        wave->RunDeNoise();
      EXPECT_EQ(GetWaveFileFrames(out), wave->GetLength());
      planted.ExpectUntouched();
      EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);
      for (ISoundWindow* w : frame->CollectSoundWindows())
        if (w != wave) w->SubWindow()->close();
      QCoreApplication::processEvents();
    }
  }
}

// A whole DeNoise or DeHiss run into a new output name, where a link to nothing stands,
// that fails: the source is too short for the engine's frames, or the file-size limit stops
// the write. The link stays as it was, pointing to nothing: nothing is made where it points,
// nothing is left in the folder and no window opens. A failed write is said once, naming the
// output and the cause.
TEST_F(WaveWndNoiseTest, AFailedWholeRunLeavesALinkToNothingUnderTheOutputNameAsItWas) {
  CWaveWnd* song = Open(WriteWav("song.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(song, nullptr);
  TakeLeadIn(*frame, song);
  ASSERT_TRUE(NoisePrints().current.present);
  song->ClearSelection();
  CWaveWnd* tiny = Open(WriteWav("tiny.wav", NoisyTone(0.001, 0.001)));
  ASSERT_NE(tiny, nullptr);
  // The frame names the result of an unregistered source RESULT.WAV, beside it.
  const std::string out = dir.File("RESULT.WAV");
  const testing_support::TempDir elsewhere;
  const std::string target = elsewhere.File("target.wav");
  fs::create_symlink(target, out);
  const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
  struct Case {
    const char* name;
    bool deHiss;
    bool tooShort;  // else the file-size limit stops the write
  };
  for (const Case c : {Case{"DeNoise, too short a source", false, true},
                       Case{"DeHiss, too short a source", true, true},
                       Case{"DeNoise, file-size limit", false, false},
                       Case{"DeHiss, file-size limit", true, false}}) {
    SCOPED_TRACE(c.name);
    user.Clear();
    CWaveWnd* source = c.tooShort ? tiny : song;
    frame->ActivateWindow(source);
    frame->SetSource(source);
    user.ScriptAnswers({IDNO});  // "Do you want to register this file?"
    AnswerProcess(CNoiseDlg::kAllId);
    {
      std::optional<testing_support::FileSizeLimit> limit;
      if (!c.tooShort) limit.emplace(60000);
      frame->OnCommand(c.deHiss ? 40050 : 40047);
    }
    QCoreApplication::processEvents();
    std::vector<std::string> said;
    for (const auto& m : user.Messages())
      if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
    if (c.tooShort) {
      // The engine's own words on the source, no word of a write.
      ASSERT_FALSE(said.empty());
      for (const std::string& text : said)
        EXPECT_TRUE(text == plat::LoadString(5301) || text == plat::LoadString(5302)) << text;
    } else {
      EXPECT_EQ(said, std::vector<std::string>{plat::FormatText(plat::LoadString(5869).c_str(), out.c_str(),
                                                                WriteFailureCause(EFBIG).c_str())});
    }
    ASSERT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(fs::read_symlink(out), fs::path(target));
    EXPECT_TRUE(testing_support::FolderListing(elsewhere.Path()).empty());
    EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);
    EXPECT_EQ(frame->FindWindowByPath(out), nullptr);
  }
}

TEST_F(WaveWndNoiseTest, RegisteredSourceRecordsDeNoiseAsProducerAndDeHissBlockAsLocalOperation) {
  const std::string src = RegisteredSource(dir, NoisyTone(4.0, 2.0));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  ASSERT_TRUE(wave->IsSource());
  TakeLeadIn(*frame, wave);
  ASSERT_TRUE(NoisePrints().current.present);
  wave->ClearSelection();

  // DeNoise All: node 1, the destination, produced by code 2 with the dialog's settings.
  bool changeShown = true;
  AnswerProcess(CNoiseDlg::kAllId, &changeShown);
  frame->OnCommand(40047);
  EXPECT_FALSE(changeShown);  // the soundtree names the output
  const std::string node1 = dir.File("TAKEAA01.WAV");
  ISoundWindow* result = frame->FindWindowByPath(node1);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(frame->GetDestinationWindow(), result);
  EXPECT_EQ(GetWaveFileFrames(node1), GetWaveFileFrames(src));
  CSoundInfo info = InfoOf(node1);
  EXPECT_EQ(info.producingCode, 2);
  EXPECT_TRUE(info.localOperations.empty());
  CDeNoiseRecord deNoise;
  deNoise.Load(info.producingBlock.data());
  const CNoiseRecord::Params made = deNoise.Get();
  EXPECT_FLOAT_EQ(made.value, 1.0f);
  EXPECT_EQ(made.smoothing, 2);
  EXPECT_EQ(made.carving, 3);
  EXPECT_EQ(made.frameSize, 2);
  EXPECT_EQ(made.overlay, 4);
  EXPECT_EQ(made.noisePrint, "Anonymous");
  EXPECT_GT(made.timeRatio, 0.0f);
  EXPECT_EQ(info.sourceFile, src);
  EXPECT_EQ(info.sourceIsRoot, 1);
  EXPECT_EQ(info.rootFlag, 0);
  {
    CSoundTree tree;
    ASSERT_EQ(tree.Open(src), 0);
    EXPECT_TRUE(tree.IsUsed(1));
    EXPECT_EQ(tree.Record().nodes[1].parent, 0);
  }
  // Nothing but the engine's report was said.
  for (const auto& m : user.Messages()) EXPECT_NE(m.text.find("Processing"), std::string::npos) << m.text;

  // DeHiss of a block into the destination: a local operation (code 3) of that file; the
  // producing record stays DeNoise's, the block outside the range stays DeNoise's output.
  const testing_support::Bytes before = testing_support::ReadFileBytes(node1);
  frame->ActivateWindow(wave);
  wave->SelectRange(kRate, 3 * kRate);
  user.ScriptAnswers({IDYES});  // overwrite the destination's file
  AnswerProcess(CNoiseDlg::kBlockId);
  frame->OnCommand(40050);
  EXPECT_EQ(frame->GetDestinationWindow(), frame->FindWindowByPath(node1));
  info = InfoOf(node1);
  EXPECT_EQ(info.producingCode, 2);
  EXPECT_EQ(info.localOperations, std::vector<std::uint8_t>{3});
  const testing_support::Bytes after = testing_support::ReadFileBytes(node1);
  ASSERT_EQ(after.size(), before.size());
  const std::size_t headerAndLeadIn = 44 + 4 * static_cast<std::size_t>(kRate / 2);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + headerAndLeadIn, after.begin()));
  EXPECT_NE(before, after);
  EXPECT_FALSE(fs::exists(dir.File("TAKEAA02.WAV")));
}

// A whole-file DeNoise or DeHiss of a registered source stopped with Abort. Over an earlier
// output nothing changes: the output keeps its bytes, no file is left beside it, its window
// is not read again and the soundtree is as it was. Without an earlier output the shorter
// result opens, and nothing is registered.
struct NoiseAbortCase {
  const char* name;
  bool deHiss;
  int channels;
  bool earlier;  // a finished run made the output first
};

class NoiseAbortTest : public WaveWndNoiseTest, public ::testing::WithParamInterface<NoiseAbortCase> {};

TEST_P(NoiseAbortTest, AStoppedWholeRunReplacesNoOutputAndRegistersNothing) {
  const NoiseAbortCase& c = GetParam();
  const std::string src = RegisteredSource(dir, NoisyTone(3.0, 2.0, c.channels), c.channels);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  if (!c.deHiss) {
    TakeLeadIn(*frame, wave);
    ASSERT_TRUE(NoisePrints().current.present);
  }
  wave->ClearSelection();
  const unsigned command = c.deHiss ? 40050 : 40047;
  const std::string node1 = dir.File("TAKEAA01.WAV");
  if (c.earlier) {
    AnswerProcess(CNoiseDlg::kAllId);
    frame->OnCommand(command);
    ASSERT_TRUE(fs::exists(node1));
  }
  auto* shown = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(node1));
  ASSERT_EQ(shown != nullptr, c.earlier);
  const std::int64_t columnsRead = shown ? shown->EnvelopeColumnsRead() : 0;
  const auto filesBefore = testing_support::FolderFiles(dir.Path());
  user.Clear();
  {
    shell_test::AbortWhenProgressShows abort;
    frame->ActivateWindow(wave);
    user.ScriptAnswers({IDYES, IDYES});  // overwrite the earlier output
    AnswerProcess(CNoiseDlg::kAllId);
    frame->OnCommand(command);
    ASSERT_GT(abort.pressed, 0);
  }
  bool interrupted = false;
  for (const auto& m : user.Messages())
    interrupted = interrupted || m.text.rfind("Processing interrupted", 0) == 0;
  EXPECT_TRUE(interrupted);
  CSoundTree tree;
  ASSERT_EQ(tree.Open(src), 0);
  if (c.earlier) {
    EXPECT_EQ(testing_support::FolderFiles(dir.Path()), filesBefore);
    EXPECT_EQ(frame->FindWindowByPath(node1), shown);
    EXPECT_EQ(shown->EnvelopeColumnsRead(), columnsRead);
    EXPECT_EQ(shown->GetLength(), 3 * kRate);
    EXPECT_TRUE(tree.IsUsed(1));
    return;
  }
  auto* opened = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(node1));
  ASSERT_NE(opened, nullptr);
  EXPECT_GT(opened->GetLength(), 0);
  EXPECT_LT(opened->GetLength(), 3 * kRate);
  EXPECT_FALSE(tree.IsUsed(1));
  EXPECT_FALSE(fs::exists(dir.File("TAKEAA01.INF")));
}

INSTANTIATE_TEST_SUITE_P(Runs, NoiseAbortTest,
                         ::testing::Values(NoiseAbortCase{"DeNoiseMonoOverEarlier", false, 1, true},
                                           NoiseAbortCase{"DeNoiseStereoOverEarlier", false, 2, true},
                                           NoiseAbortCase{"DeHissMonoOverEarlier", true, 1, true},
                                           NoiseAbortCase{"DeHissStereoOverEarlier", true, 2, true},
                                           NoiseAbortCase{"DeNoiseMonoNew", false, 1, false},
                                           NoiseAbortCase{"DeNoiseStereoNew", false, 2, false},
                                           NoiseAbortCase{"DeHissMonoNew", true, 1, false},
                                           NoiseAbortCase{"DeHissStereoNew", true, 2, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// Which progress window a run shows: the screen-saver dialog for every Process run, which
// blanks the screen by itself only while the setup's option is on; a preview shows the
// plain one.
TEST_F(WaveWndNoiseTest, ProcessRunsShowTheScreenSaverProgressThatBlanksByItselfAsTheSetupSays) {
  const std::string src = WriteWav("song.wav", NoisyTone(3.0, 2.0));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  shell_test::SaverProgressWatch watch;
  struct Case {
    bool preview;
    int saverOption;
    bool saverShown;
  };
  for (const Case c : {Case{false, 1, true}, Case{false, 0, true}, Case{true, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "preview " << c.preview << ", option " << c.saverOption);
    frame->Settings().screenSaver = c.saverOption;
    watch.shown = 0;
    user.Clear();
    frame->m_strProcDestName = dir.File("out.wav");
    fs::remove(dir.File("out.wav"));
    if (c.preview) {
      WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CNoiseDlg*>(modal);
        if (!dialog) return false;
        QMetaObject::invokeMethod(dialog, [dialog] {
          dialog->SetItemText(CNoiseDlg::kLocalTimeId, "0.5");
          dialog->OnPlayResult();
          dialog->OnCommand(IDCANCEL);
        }, Qt::QueuedConnection);
        return true;
      });
      wave->RunDeHissTest();
    } else {
      AnswerProcess(CNoiseDlg::kAllId);
      wave->RunDeHiss();
      ASSERT_TRUE(fs::exists(dir.File("out.wav")));
    }
    EXPECT_EQ(watch.shown > 0, c.saverShown);
    if (c.saverShown) {
      EXPECT_EQ(watch.autoBlank, c.saverOption != 0);
    }
    EXPECT_EQ(user.Progresses().empty(), c.saverShown);
    for (ISoundWindow* w : frame->CollectSoundWindows())
      if (w != wave) w->SubWindow()->close();
    QCoreApplication::processEvents();
  }
}

// Without a wave window (no source), the NoisePrint dialog still plays the current
// noiseprint's sound sample: through a wave window object made for the sample file.
TEST_F(WaveWndNoiseTest, AuditionWithoutAWindowPlaysTheSoundSample) {
  CQtEventPoster poster;
  plat::FakeAudioSystem audio{poster};
  audio.SetAutoAdvance(true);
  plat::InstallAudioSystem(&audio);
  CWaveWnd* wave = Open(WriteWav("src.wav", NoisyTone(3.0, 2.0)));
  ASSERT_NE(wave, nullptr);
  TakeLeadIn(*frame, wave);
  ASSERT_TRUE(NoisePrints().entry.hasSample);
  wave->SubWindow()->close();
  QCoreApplication::processEvents();
  ASSERT_EQ(frame->GetSourceWindow(), nullptr);
  bool takeEnabled = true;
  bool auditionEnabled = false;
  WhenModalShows([&](QWidget* modal) {
    auto* dialog = qobject_cast<CNoisePrintDlg*>(modal);
    if (!dialog) return false;
    takeEnabled = Enabled(*dialog, CNoisePrintDlg::kTakeId);
    auditionEnabled = Enabled(*dialog, CNoisePrintDlg::kAuditionId);
    QMetaObject::invokeMethod(dialog, [dialog] {
      dialog->OnAudition();
      dialog->OnCommand(IDOK);
    }, Qt::QueuedConnection);
    return true;
  });
  RunNoisePrintDialog(*frame, frame.get());
  EXPECT_FALSE(takeEnabled);
  EXPECT_TRUE(auditionEnabled);
  // Half a second of the stereo 16-bit lead-in reached the device.
  std::size_t bytes = 0;
  for (const auto& buffer : audio.Played()) bytes += buffer.data.size();
  EXPECT_EQ(bytes, static_cast<std::size_t>(kRate / 2) * 4);
  plat::InstallAudioSystem(nullptr);
}

}  // namespace
