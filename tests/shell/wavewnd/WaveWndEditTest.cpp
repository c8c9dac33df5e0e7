// The wave window's editing, markers, frame range and Go to on real files through the
// frame's dispatch: cut, copy, the three pastes and their undo, Save as, Rename, the undo
// file, Save paste buffer; numbered and click markers, their group record and the clicks
// playback mixes in; the Go to parser and the Set/Remove Frame layout.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/wavewnd/FrameDlg.h"
#include "shell/soundwnd/GoToDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/MarkerDlg.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WavePlayback.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DerivedFiles.h"
#include "storage/DetFile.h"
#include "storage/GroupFile.h"
#include "storage/PathUtil.h"
#include "storage/SoundTree.h"
#include "storage/SoundWndState.h"
#include "storage/WaveFile.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileDialog.h"
#include "ui/SpinControl.h"

namespace {

using testing_support::Bytes;

constexpr unsigned kCut = 202, kCopy = 203, kPasteInsert = 205, kPasteOver = 206, kPasteFill = 207;
constexpr unsigned kSaveAs = 104, kCreateUndo = 105, kOpenUndo = 106, kSavePaste = 204;
constexpr unsigned kRename = 40058;
constexpr unsigned kUndo = 201, kGoTo = 40059, kNextMarker = 40077, kPreviousMarker = 40078;

Bytes Samples16(const std::vector<std::int16_t>& values) {
  Bytes out;
  for (std::int16_t v : values) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

std::vector<std::int16_t> Ramp(int n, int from = 0) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<std::int16_t>(from + i));
  return v;
}

// The 16-bit samples of a soundfile, channels interleaved; empty when it does not open.
std::vector<std::int16_t> ReadSamples(const std::string& path) {
  CWaveFile file;
  std::vector<std::int16_t> out;
  if (!file.Open(path, OF_READ)) return out;
  WAVEFILEHEADER h;
  file.GetHeader(&h);
  const std::int64_t frames = file.GetLengthFrames();
  out.resize(static_cast<std::size_t>(frames) * h.channels);
  if (frames > 0) file.ReadFrames(out.data(), static_cast<std::int32_t>(frames));
  file.Close();
  return out;
}

// Runs the device's notifications in the Qt loop.
class QueuedPoster : public plat::IEventPoster {
 public:
  void Post(std::function<void()> call) override {
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
  }

 private:
  QObject context_;
};

class WaveEditTest : public ::testing::Test {
 protected:
  WaveEditTest() {
    ui_test::EnsureApp();
    PlayGlobals() = {};
    fake.SetAutoAdvance(true);
    plat::InstallAudioSystem(&fake);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
  ~WaveEditTest() override {
    if (CMarkerDlg* d = CMarkerDlg::Instance()) delete d;
    if (CFrameDlg* d = CFrameDlg::Instance()) delete d;
    frame.reset();
    plat::InstallAudioSystem(nullptr);
    PlayGlobals() = {};
  }

  std::string Write(const std::string& name, const std::vector<std::int16_t>& values, int channels = 1,
                    std::uint32_t rate = 44100) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(channels, 16, rate).Data(Samples16(values)).Build());
    return path;
  }
  CWaveWnd* Open(const std::string& path) {
    CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, path);
    if (wave) {
      wave->SetResolution(1);
      frame->ActivateWindow(wave);
    }
    return wave;
  }
  // Selects a..b in the window and runs the command through the frame.
  void Run(unsigned id) { frame->OnCommand(id); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : user.Messages()) t.push_back(m.text);
    return t;
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files)) names.push_back(n.toStdString());
    return names;
  }

  // A folder in which the other user (OtherUserScope over dir) cannot build a file beside
  // its target: one of dir's that it may not write once LockFolder ran, or, sticky, a
  // folder of root's open to all, where it may add files but not rename over root's.
  std::string RefusingFolder(bool sticky) {
    if (!sticky) {
      const std::string folder = dir.File("locked" + std::to_string(++locked_));
      EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
      return folder;
    }
    shared_.push_back(std::make_unique<testing_support::TempDir>());
    EXPECT_EQ(chmod(shared_.back()->Path().c_str(), 01777), 0);
    return shared_.back()->Path();
  }
  static void LockFolder(const std::string& folder, bool sticky) {
    if (!sticky) {
      EXPECT_EQ(chmod(folder.c_str(), 0555), 0);
    }
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  QueuedPoster poster;
  plat::FakeAudioSystem fake{poster};
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
  std::vector<std::unique_ptr<testing_support::TempDir>> shared_;
  int locked_ = 0;
};

TEST_F(WaveEditTest, CutKeepsTheRestAndFillsThePasteBufferAndUndoPutsItBack) {
  const std::string path = Write("a.wav", Ramp(100));
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(0, 9);
  Run(kCut);
  EXPECT_EQ(ReadSamples(path), Ramp(90, 10));
  EXPECT_EQ(wave->GetLength(), 90);
  EXPECT_EQ(ReadSamples(frame->PasteBuffer().GetFileName()), Ramp(10));
  Run(kUndo);
  EXPECT_EQ(ReadSamples(path), Ramp(100));
  // Only the soundfile and the settings are left in the folder: no rebuild file stays.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>({"a.wav"}));
}

TEST_F(WaveEditTest, CuttingEverythingLeavesAValidEmptyFileAndSparesTheUsersTildeFile) {
  const std::string path = Write("a.wav", Ramp(50), 1, 22050);
  const std::string mine = Write("~sonrest.wav", Ramp(7));
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(0, 49);
  Run(kCut);
  CWaveFile file;
  ASSERT_TRUE(file.Open(path, OF_READ));
  WAVEFILEHEADER h;
  ASSERT_TRUE(file.GetHeader(&h));
  EXPECT_EQ(file.GetLengthFrames(), 0);
  EXPECT_EQ(h.sampleRate, 22050u);
  file.Close();
  EXPECT_EQ(ReadSamples(mine), Ramp(7));
}

TEST_F(WaveEditTest, PastesOverInsertAndFillWithTheirUndo) {
  struct Case {
    const char* what;
    unsigned command;
    std::int64_t cursor;
    std::int64_t selLo, selHi;  // -1: no selection
    std::vector<std::int16_t> expected;
  };
  std::vector<std::int16_t> over = Ramp(98);
  for (int i = 0; i < 3; ++i) over.push_back(static_cast<std::int16_t>(1000 + i));
  std::vector<std::int16_t> insert = {1000, 1001, 1002};
  for (std::int16_t v : Ramp(100)) insert.push_back(v);
  std::vector<std::int16_t> fill = Ramp(100);
  for (int i = 0; i < 9; ++i) fill[static_cast<std::size_t>(20 + i)] = static_cast<std::int16_t>(1000 + i % 3);
  const Case cases[] = {
      {"over past the end", kPasteOver, 98, -1, -1, over},
      {"insert at 0", kPasteInsert, 0, -1, -1, insert},
      {"fill 20..29 with 3 frames writes 20..28", kPasteFill, 0, 20, 29, fill},
  };
  const std::string source = Write("src.wav", Ramp(3, 1000));
  CWaveWnd* src = Open(source);
  ASSERT_NE(src, nullptr);
  src->SelectRange(0, 2);
  Run(kCopy);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(std::string("t") + std::to_string(c.command) + ".wav", Ramp(100));
    CWaveWnd* wave = Open(path);
    ASSERT_NE(wave, nullptr);
    if (c.selLo >= 0) wave->SelectRange(c.selLo, c.selHi);
    wave->SetCursorPos(c.cursor, true, true, false);
    Run(c.command);
    EXPECT_EQ(ReadSamples(path), c.expected);
    Run(kUndo);
    EXPECT_EQ(ReadSamples(path), Ramp(100));
    EXPECT_EQ(wave->GetLength(), 100);
  }
}

TEST_F(WaveEditTest, AnEmptyFileTakesTheBuffersFormatAndAStereoBufferIsRefusedByAMonoFile) {
  const std::string stereo = Write("st.wav", Ramp(20), 2, 48000);
  CWaveWnd* st = Open(stereo);
  ASSERT_NE(st, nullptr);
  st->SelectRange(0, 4);
  Run(kCopy);

  const std::string mono = Write("mono.wav", Ramp(30));
  Open(mono);
  user.Clear();
  Run(kPasteOver);
  EXPECT_EQ(Texts(), std::vector<std::string>({plat::LoadString(5007)}));
  EXPECT_EQ(ReadSamples(mono), Ramp(30));

  const std::string empty = Write("empty.wav", {});
  CWaveWnd* e = Open(empty);
  ASSERT_NE(e, nullptr);
  Run(kPasteOver);
  EXPECT_EQ(ReadSamples(empty), Ramp(10));
  EXPECT_TRUE(e->IsStereo());
  EXPECT_EQ(e->GetSampleRate(), 48000);
}

TEST_F(WaveEditTest, FillWithoutSelectionSaysSoAndCopyWithoutSelectionBeeps) {
  const std::string path = Write("a.wav", Ramp(40));
  CWaveWnd* wave = Open(path);
  wave->SelectRange(0, 3);
  Run(kCopy);
  wave->ClearSelection();
  user.Clear();
  wave->OnCommand(kPasteFill);
  EXPECT_EQ(Texts(), std::vector<std::string>({plat::LoadString(5325)}));
  wave->OnCommand(kCopy);
  EXPECT_EQ(user.Beeps().size(), 1u);
  EXPECT_EQ(ReadSamples(path), Ramp(40));
}

TEST_F(WaveEditTest, SaveAsContinuesOnTheCopyAndClosesAWindowOnTheTarget) {
  const std::string a = Write("a.wav", Ramp(20));
  const std::string b = Write("b.wav", Ramp(5, 500));
  CWaveWnd* wb = Open(b);
  CWaveWnd* wa = Open(a);
  ASSERT_TRUE(wa && wb);
  // The own name: nothing at all.
  EXPECT_TRUE(wa->SwitchToCopy(a));
  EXPECT_EQ(wa->GetPathName(), a);
  // Through the command and its dialog: the window goes on with the copy, the file stays.
  shell_test::AnswerFileDialog(dir.Path(), "c.wav");
  Run(kSaveAs);
  EXPECT_EQ(wa->GetPathName(), dir.File("c.wav"));
  EXPECT_EQ(ReadSamples(dir.File("c.wav")), Ramp(20));
  EXPECT_EQ(ReadSamples(a), Ramp(20));
  // Another open file: its window closes first.
  EXPECT_TRUE(wa->SwitchToCopy(b));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->CollectSoundWindows().size(), 1u);
  EXPECT_EQ(wa->GetPathName(), b);
  EXPECT_EQ(ReadSamples(b), Ramp(20));
  EXPECT_TRUE(user.Messages().empty());
}

// Save as gives the copy what other programs give a file they write: 0666 less the umask
// for a new file, the replaced file's permissions for one that replaces it.
TEST_F(WaveEditTest, SaveAsGivesTheCopyTheModeOtherProgramsGive) {
  const testing_support::UmaskScope mask(027);
  const std::string a = Write("a.wav", Ramp(20));
  const std::string shared = Write("shared.wav", Ramp(5, 500));
  ASSERT_EQ(chmod(shared.c_str(), 0604), 0);
  CWaveWnd* wa = Open(a);
  ASSERT_NE(wa, nullptr);
  shell_test::AnswerFileDialog(dir.Path(), "new.wav");
  Run(kSaveAs);
  EXPECT_EQ(wa->GetPathName(), dir.File("new.wav"));
  EXPECT_EQ(testing_support::FileMode(dir.File("new.wav")), 0640u);
  // Over a file the user shared (the copy Save as makes after "Overwrite?").
  EXPECT_TRUE(wa->SwitchToCopy(shared));
  EXPECT_EQ(wa->GetPathName(), shared);
  EXPECT_EQ(ReadSamples(shared), Ramp(20));
  EXPECT_EQ(testing_support::FileMode(shared), 0604u);
}

// A user who may not write a file (mode 0444, in a folder the user owns): Save as over it
// replaces it with the copy, which keeps that mode, and the window goes on with the copy,
// read-only as opening it would be. The edits that would rebuild it refuse it before anything
// changes: Cut, the pastes, Open undo file, and the undo of a cut once the file became
// read-only.
TEST_F(WaveEditTest, AReadOnlyFileTakesASaveAsAndRefusesTheEditsThatRebuildIt) {
  const std::string a = Write("a.wav", Ramp(20));
  const std::string locked = Write("locked.wav", Ramp(5, 500));
  Write("locked.und", Ramp(7, 900));
  const std::string cut = Write("cut.wav", Ramp(30));
  CWaveWnd* wc = Open(cut);
  ASSERT_NE(wc, nullptr);
  wc->SelectRange(0, 9);
  Run(kCut);
  ASSERT_EQ(ReadSamples(cut), Ramp(20, 10));
  ASSERT_EQ(chmod(cut.c_str(), 0444), 0);
  CWaveWnd* wa = Open(a);
  ASSERT_NE(wa, nullptr);
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  const auto refused = [this](const std::string& path) {
    return Texts() ==
           std::vector<std::string>({plat::FormatText(plat::LoadString(5860).c_str(), path.c_str())});
  };
  {
    testing_support::OtherUserScope other(dir.Path());
    if (!other.Active()) GTEST_SKIP() << other.Why();
    user.Clear();
    // The copy Save as and registration with Copy make once the name is chosen.
    EXPECT_TRUE(wa->SwitchToCopy(locked));
    EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
    EXPECT_EQ(ReadSamples(locked), Ramp(20));
    EXPECT_EQ(testing_support::FileMode(locked), 0444u);
    EXPECT_EQ(wa->GetPathName(), locked);
    EXPECT_TRUE(wa->IsOpened());
    for (const unsigned command : {kCut, kPasteInsert, kPasteOver, kPasteFill, kOpenUndo}) {
      SCOPED_TRACE(command);
      user.Clear();
      wa->SelectRange(2, 5);
      wa->SetCursorPos(3, true, true, false);
      Run(command);
      EXPECT_TRUE(refused(locked));
      EXPECT_EQ(ReadSamples(locked), Ramp(20));
      EXPECT_EQ(wa->GetLength(), 20);
    }
    frame->ActivateWindow(wc);
    user.Clear();
    Run(kUndo);
    EXPECT_TRUE(refused(cut));
    EXPECT_EQ(ReadSamples(cut), Ramp(20, 10));
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>({"a.wav", "cut.wav", "locked.und", "locked.wav"}));
}

TEST_F(WaveEditTest, AFailedCopyChangesNothing) {
  const std::string a = Write("a.wav", Ramp(20));
  CWaveWnd* wa = Open(a);
  ASSERT_NE(wa, nullptr);
  EXPECT_FALSE(wa->SwitchToCopy(dir.File("no such folder/b.wav")));
  EXPECT_EQ(wa->GetPathName(), a);
  wa->SelectRange(0, 1);
  Run(kCut);  // the window still works on its file
  EXPECT_EQ(ReadSamples(a), Ramp(18, 2));
}


// Save as into a folder where this user may create no file: no copy is made, the window stays
// on its file, and the message says so, naming the copy (as the user spells it) and why.
TEST_F(WaveEditTest, SaveAsIntoAFolderThatTakesNoFileSaysWhy) {
  const std::string a = Write("a.wav", Ramp(20));
  const std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  CWaveWnd* wa = Open(a);
  ASSERT_NE(wa, nullptr);
  const std::string copy = locked + "/\xC3\x89tude.wav";
  {
    testing_support::OtherUserScope other(dir.Path());
    if (!other.Active()) GTEST_SKIP() << other.Why();
    user.Clear();
    shell_test::AnswerFileDialog(locked, "\xC3\x89tude.wav");
    Run(kSaveAs);
  }
  EXPECT_EQ(Texts(), std::vector<std::string>({plat::FormatText(plat::LoadString(5861).c_str(),
                                                                PathForText(copy).c_str(),
                                                                "no new file can be created in its folder", a.c_str())}));
  EXPECT_EQ(wa->GetPathName(), a);
  EXPECT_TRUE(testing_support::FolderListing(locked).empty());
  wa->SelectRange(0, 1);
  Run(kCut);  // the window still works on its file
  EXPECT_EQ(ReadSamples(a), Ramp(18, 2));
}

// Save as over an earlier file, when the copy stops short (a file-size limit): the message says
// that the earlier file of that name is kept, as every other command's does, and that the
// window stays on its file; the earlier file is byte for byte as it was.
TEST_F(WaveEditTest, SaveAsOverAnEarlierFileThatFailsSaysTheEarlierFileIsKept) {
  const std::string a = Write("a.wav", Ramp(2000));
  const std::string b = Write("b.wav", Ramp(5));
  const auto earlier = testing_support::ReadFileBytes(b);
  CWaveWnd* wa = Open(a);
  ASSERT_NE(wa, nullptr);
  user.Clear();
  user.ScriptAnswers({plat::IDYES});  // replace b.wav
  // b.wav typed, with a.wav, which the dialog proposes, no longer selected in its list.
  shell_test::WhenModalShows([this](QWidget* modal) {
    auto* dialog = qobject_cast<CFileDialog*>(modal);
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) return false;
    dialog->setDirectory(QString::fromStdString(dir.Path()));
    for (auto* view : dialog->findChildren<QAbstractItemView*>())
      if (view->selectionModel()) view->selectionModel()->clear();
    name->setText(QStringLiteral("b.wav"));
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
  });
  {
    testing_support::FileSizeLimit limit(1000);
    Run(kSaveAs);
  }
  const std::vector<std::string> said = Texts();
  ASSERT_EQ(said.size(), 2u);  // the question, then the one message
  EXPECT_EQ(said[1], plat::FormatText(plat::LoadString(5868).c_str(), b.c_str(), plat::LoadString(5872).c_str()) +
                         " " + plat::FormatText(plat::LoadString(5916).c_str(), a.c_str()));
  EXPECT_EQ(testing_support::ReadFileBytes(b), earlier);
  EXPECT_EQ(wa->GetPathName(), a);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>({"a.wav", "b.wav"}));
}

// Save paste buffer and Open undo file whose file cannot be built beside its target: in a
// folder where this user may create no file, or in a folder open to all (sticky) where the
// target is another user's, so that the finished copy cannot take its name. Each says so,
// naming the file and why, and nothing is lost: the target and the undo file are as they were,
// the window stays on its file, the paste buffer still holds its frames (and saves where it
// can), and no scratch file is left.
TEST_F(WaveEditTest, SavePasteBufferAndOpenUndoFileThatCannotBuildTheirFileSayWhy) {
  struct Case {
    const char* what;
    unsigned command;
    bool sticky;  // else a folder this user may not write
  };
  const Case cases[] = {
      {"Save paste buffer, no new file in the folder", kSavePaste, false},
      {"Save paste buffer, the copy cannot take the name", kSavePaste, true},
      {"Open undo file, no new file in the folder", kOpenUndo, false},
      {"Open undo file, the copy cannot take the name", kOpenUndo, true},
  };
  CWaveWnd* source = Open(Write("source.wav", Ramp(20)));
  ASSERT_NE(source, nullptr);
  source->SelectRange(2, 5);
  Run(kCopy);
  const std::string pasteFile = frame->PasteBuffer().GetFileName();
  ASSERT_EQ(ReadSamples(pasteFile), Ramp(4, 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = RefusingFolder(c.sticky);
    const std::string target = folder + "/" + (c.command == kSavePaste ? "saved.wav" : "a.wav");
    const std::string undo = folder + "/a.und";
    if (c.command == kOpenUndo || c.sticky) {
      testing_support::WriteFileBytes(
          target, testing_support::WavBuilder().Format(1, 16, 44100).Data(Samples16(Ramp(10, 700))).Build());
      ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    }
    if (c.command == kOpenUndo)
      testing_support::WriteFileBytes(
          undo, testing_support::WavBuilder().Format(1, 16, 44100).Data(Samples16(Ramp(30))).Build());
    const auto targetBefore = testing_support::ReadFileBytes(target);
    CWaveWnd* window = c.command == kOpenUndo ? Open(target) : source;
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> listing = testing_support::FolderListing(folder);
    LockFolder(folder, c.sticky);
    {
      testing_support::OtherUserScope other(dir.Path());
      if (!other.Active()) GTEST_SKIP() << other.Why();
      user.Clear();
      if (c.command == kSavePaste) {
        if (c.sticky) user.ScriptAnswers({plat::IDYES});  // replace saved.wav
        shell_test::AnswerFileDialog(folder, "saved.wav");
      }
      Run(c.command);
    }
    const std::string why = BesideStepText(c.sticky ? BesideStep::kNameNotTaken : BesideStep::kNoNewFile);
    const std::string said =
        c.command == kSavePaste
            ? plat::FormatText(plat::LoadString(5863).c_str(), target.c_str(), why.c_str())
            : plat::FormatText(plat::LoadString(5864).c_str(), undo.c_str(), target.c_str(), why.c_str());
    std::vector<std::string> expected = {said};
    if (c.command == kSavePaste && c.sticky) expected.insert(expected.begin(), plat::LoadString(5027));
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(testing_support::FolderListing(folder), listing);
    EXPECT_EQ(testing_support::ReadFileBytes(target), targetBefore);
    EXPECT_EQ(ReadSamples(pasteFile), Ramp(4, 2));
    if (c.command == kOpenUndo) {
      EXPECT_EQ(ReadSamples(undo), Ramp(30));
      EXPECT_EQ(window->GetPathName(), target);
      EXPECT_EQ(window->GetLength(), 10);
      window->SubWindow()->close();
      QCoreApplication::processEvents();
    }
  }
  // The paste buffer still saves where a file can be made.
  frame->ActivateWindow(source);
  user.Clear();
  shell_test::AnswerFileDialog(dir.Path(), "kept.wav");
  Run(kSavePaste);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(ReadSamples(dir.File("kept.wav")), Ramp(4, 2));
}

// Cut and Paste insert build the edited file beside the window's file. Where that cannot be
// done (no new file in a folder this user may not write, or, in a folder open to all, a
// finished copy that cannot take the name of another user's file), each says so, naming the
// file and why, and the file, its folder and the window are as they were.
TEST_F(WaveEditTest, ACutOrInsertThatCannotBuildItsFileSaysWhy) {
  struct Case {
    const char* what;
    unsigned command;
    bool sticky;  // else a folder this user may not write
  };
  const Case cases[] = {
      {"Cut, no new file in the folder", kCut, false},
      {"Cut, the edited file cannot take the name", kCut, true},
      {"Paste insert, no new file in the folder", kPasteInsert, false},
      {"Paste insert, the edited file cannot take the name", kPasteInsert, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = RefusingFolder(c.sticky);
    const std::string path = folder + "/a.wav";
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(1, 16, 44100).Data(Samples16(Ramp(12))).Build());
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const auto before = testing_support::ReadFileBytes(path);
    CWaveWnd* window = Open(path);
    ASSERT_NE(window, nullptr);
    window->SelectRange(3, 6);
    Run(kCopy);
    // Cut copies the block into the paste buffer first: the other user may write it.
    if (const passwd* nobody = getpwnam("nobody"); nobody && geteuid() == 0) {
      ASSERT_EQ(chown(frame->PasteBuffer().GetFileName().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    window->SetCursorPos(5, true, true, false);
    window->SelectRange(3, 6);
    const std::vector<std::string> listing = testing_support::FolderListing(folder);
    LockFolder(folder, c.sticky);
    {
      testing_support::OtherUserScope other(dir.Path());
      if (!other.Active()) GTEST_SKIP() << other.Why();
      user.Clear();
      Run(c.command);
    }
    const std::string why = BesideStepText(c.sticky ? BesideStep::kNameNotTaken : BesideStep::kNoNewFile);
    EXPECT_EQ(Texts(),
              std::vector<std::string>{plat::FormatText(plat::LoadString(5867).c_str(), path.c_str(), why.c_str())});
    EXPECT_EQ(testing_support::FolderListing(folder), listing);
    EXPECT_EQ(testing_support::ReadFileBytes(path), before);
    EXPECT_EQ(window->GetLength(), 12);
    window->SubWindow()->close();
    QCoreApplication::processEvents();
  }
}

// A paste that cannot finish (the file may not grow past a size limit) is taken back whole:
// the frames it overwrote come back, a tail it added goes, an empty window stays empty, and
// there is nothing left to undo.
TEST_F(WaveEditTest, APasteThatFailsPartWayLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    unsigned command;
    int frames;              // of the window's file
    std::int64_t cursor;
    std::uint64_t maxFrames;  // the size limit [frames after the header]
  };
  const Case cases[] = {
      {"over, running past the end", kPasteOver, 1000, 700, 1100},
      {"over, into an empty window", kPasteOver, 0, 0, 100},
      {"insert", kPasteInsert, 1000, 500, 1100},
  };
  const std::string source = Write("src.wav", Ramp(600, 5000));
  CWaveWnd* src = Open(source);
  ASSERT_NE(src, nullptr);
  src->SelectRange(0, 599);
  Run(kCopy);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(std::string("t") + std::to_string(c.frames) + std::to_string(c.command) + ".wav",
                                   Ramp(c.frames));
    CWaveWnd* wave = Open(path);
    ASSERT_NE(wave, nullptr);
    wave->SetCursorPos(c.cursor, true, true, false);
    {
      testing_support::FileSizeLimit full(WAVEFILEHEADER::kSize + 2 * c.maxFrames);
      Run(c.command);
    }
    EXPECT_EQ(ReadSamples(path), Ramp(c.frames));
    EXPECT_EQ(wave->GetLength(), c.frames);
    user.Clear();
    Run(kUndo);
    EXPECT_EQ(user.Beeps().size(), 1u);
    EXPECT_EQ(ReadSamples(path), Ramp(c.frames));
  }
}

// A Paste over that runs past the end of the file and stops part way, in a folder where no new
// file can be made: the frames it overwrote come back and the tail it added is cut off in
// place, so that the file is as it was byte for byte, and one message says so, naming the
// file and the cause.
TEST_F(WaveEditTest, APasteOverPastTheEndThatFailsWhereNoFileCanBeMadeCutsItsTailInPlace) {
  const std::string source = Write("src.wav", Ramp(200, 5000));
  CWaveWnd* src = Open(source);
  ASSERT_NE(src, nullptr);
  src->SelectRange(0, 199);
  Run(kCopy);
  // The other user reads the paste buffer.
  if (const passwd* nobody = getpwnam("nobody"); nobody && geteuid() == 0) {
    ASSERT_EQ(chown(frame->PasteBuffer().GetFileName().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const std::string folder = RefusingFolder(false);
  const std::string path = folder + "/a.wav";
  testing_support::WriteFileBytes(
      path, testing_support::WavBuilder().Format(1, 16, 44100).Data(Samples16(Ramp(1000))).Build());
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  const auto before = testing_support::ReadFileBytes(path);
  CWaveWnd* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SetCursorPos(900, true, true, false);
  const std::vector<std::string> listing = testing_support::FolderListing(folder);
  LockFolder(folder, false);
  {
    testing_support::OtherUserScope other(dir.Path());
    if (!other.Active()) GTEST_SKIP() << other.Why();
    user.Clear();
    testing_support::FileSizeLimit full(WAVEFILEHEADER::kSize + 2 * 1050);
    Run(kPasteOver);
  }
  EXPECT_EQ(Texts(), std::vector<std::string>{plat::FormatText(plat::LoadString(5867).c_str(), path.c_str(),
                                                               plat::LoadString(5872).c_str())});
  EXPECT_EQ(testing_support::ReadFileBytes(path), before);
  EXPECT_EQ(testing_support::FolderListing(folder), listing);
  EXPECT_EQ(window->GetLength(), 1000);
  window->SubWindow()->close();
  QCoreApplication::processEvents();
}

// Rename of a registered file drops its node from a soundtree that exists; with only an
// info file beside it, no tree file is made.
TEST_F(WaveEditTest, RenameOfARegisteredFileTouchesOnlyATreeThatExists) {
  for (const bool withTree : {true, false}) {
    SCOPED_TRACE(withTree ? "with its tree file" : "info file only");
    const std::string stem = withTree ? "SONG__" : "TAKE__";
    const std::string root = shell_test::MakeTreeRoot(dir.File(stem + "00.WAV"), 44100, Ramp(100));
    const std::string node = Write(stem + "01.WAV", Ramp(50));
    RegisterDerivedFile(root, node, 12, nullptr, true, nullptr);
    const std::string tree = GetSoundTreePath(root);
    ASSERT_GT(testing_support::FileSize(tree), 0);
    if (!withTree) std::remove(tree.c_str());
    CWaveWnd* wave = Open(node);
    ASSERT_NE(wave, nullptr);
    ASSERT_TRUE(wave->IsRegistered());
    user.ScriptAnswers({plat::IDYES});  // 5305: it leaves its soundtree
    shell_test::AnswerFileDialog(dir.Path(), stem + "renamed.wav");
    Run(kRename);
    EXPECT_EQ(wave->GetPathName(), dir.File(stem + "renamed.wav"));
    if (withTree) {
      CSoundTree family;
      ASSERT_EQ(family.Open(root), 0);
      EXPECT_TRUE(family.IsUsed(0));
      EXPECT_FALSE(family.IsUsed(1));
    } else {
      EXPECT_EQ(testing_support::FileSize(tree), -1);
    }
  }
}

// A Rename the system refuses: into a folder where this user may not make a name, or over
// another user's file in a folder open to all (sticky), after Yes to replacing it. The message
// names the file, the new name and why; both files keep their names and frames, and the
// window stays on its file.
TEST_F(WaveEditTest, ARefusedRenameSaysWhy) {
  // A sticky folder of root's, holding root's b.wav.
  testing_support::TempDir shared;
  ASSERT_EQ(chmod(shared.Path().c_str(), 01777), 0);
  const std::string theirs = shared.File("b.wav");
  testing_support::WriteFileBytes(
      theirs, testing_support::WavBuilder().Format(1, 16, 44100).Data(Samples16(Ramp(5, 500))).Build());
  ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
  const std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  const std::string a = Write("a.wav", Ramp(20));
  CWaveWnd* wa = Open(a);
  ASSERT_NE(wa, nullptr);
  testing_support::OtherUserScope other(dir.Path());
  if (!other.Active()) GTEST_SKIP() << other.Why();
  for (const std::string& folder : {locked, shared.Path()}) {
    SCOPED_TRACE(folder);
    const bool replacing = folder == shared.Path();
    user.Clear();
    if (replacing) user.ScriptAnswers({plat::IDYES});  // replace b.wav
    shell_test::AnswerFileDialog(folder, "b.wav");
    Run(kRename);
    std::vector<std::string> expected = {
        plat::FormatText(plat::LoadString(5866).c_str(), a.c_str(), (folder + "/b.wav").c_str(),
                         "this user may not change the names in that folder")};
    if (replacing) expected.insert(expected.begin(), plat::LoadString(5027));
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(wa->GetPathName(), a);
    EXPECT_EQ(ReadSamples(a), Ramp(20));
  }
  EXPECT_TRUE(testing_support::FolderListing(locked).empty());
  EXPECT_EQ(ReadSamples(theirs), Ramp(5, 500));
}

TEST_F(WaveEditTest, RenameReplacesTheTargetOnlyAfterYes) {
  const std::string a = Write("a.wav", Ramp(20));
  const std::string b = Write("B.wav", Ramp(5, 500));
  CWaveWnd* wa = Open(a);
  user.ScriptAnswers({plat::IDNO});
  EXPECT_FALSE(wa->RenameFile(b.c_str(), true));
  EXPECT_EQ(ReadSamples(b), Ramp(5, 500));
  user.ScriptAnswers({plat::IDYES});
  EXPECT_TRUE(wa->RenameFile(b.c_str(), true));
  EXPECT_EQ(wa->GetPathName(), b);  // the user's letter case
  EXPECT_EQ(ReadSamples(b), Ramp(20));
  EXPECT_EQ(testing_support::FileSize(a), -1);
}

TEST_F(WaveEditTest, UndoFileRoundTripAndADetectionUndoFileIsNotTaken) {
  const std::string a = Write("a.wav", Ramp(20));
  CWaveWnd* wa = Open(a);
  Run(kCreateUndo);
  wa->SelectRange(0, 9);
  Run(kCut);
  ASSERT_EQ(ReadSamples(a), Ramp(10, 10));
  Run(kOpenUndo);
  EXPECT_EQ(ReadSamples(a), Ramp(20));
  EXPECT_EQ(wa->GetLength(), 20);
  // An undo file that is not a soundfile (the detection file's) is left alone.
  testing_support::WriteFileBytes(dir.File("a.und"), Bytes(64, 1));
  user.Clear();
  Run(kOpenUndo);
  EXPECT_EQ(Texts(), std::vector<std::string>({plat::LoadString(5092)}));
  EXPECT_EQ(ReadSamples(a), Ramp(20));
}

TEST_F(WaveEditTest, SavePasteBufferOverAnOpenFileReloadsItsWindow) {
  const std::string a = Write("a.wav", Ramp(20));
  const std::string b = Write("b.wav", Ramp(50, 300));
  CWaveWnd* wb = Open(b);
  CWaveWnd* wa = Open(a);
  wa->SelectRange(2, 5);
  Run(kCopy);
  user.ScriptAnswers({plat::IDYES});
  shell_test::AnswerFileDialog(dir.Path(), "b.wav");
  Run(kSavePaste);
  EXPECT_EQ(ReadSamples(b), Ramp(4, 2));
  EXPECT_EQ(wb->GetLength(), 4);
}

TEST_F(WaveEditTest, NumberedMarkersByIndexWithNextAndPrevious) {
  CWaveWnd* wave = Open(Write("a.wav", Ramp(1000)));
  wave->SetMarker(300, 0, 4, false);
  ASSERT_EQ(wave->GetMarkerCount(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(wave->GetMarker(i, false), -1);
  wave->RemoveMarker(4, false);
  EXPECT_EQ(wave->GetMarkerCount(), 0);

  wave->SetMarker(100, 0, 0, false);
  wave->SetMarker(200, 0, 1, false);
  wave->SetMarker(200, 0, 2, false);  // same place: the lower number wins
  wave->SetCursorPos(100, true, true, false);
  Run(kNextMarker);
  EXPECT_EQ(wave->GetCursor(), 200);
  Run(kPreviousMarker);
  EXPECT_EQ(wave->GetCursor(), 100);
  user.Clear();
  Run(kPreviousMarker);
  EXPECT_EQ(wave->GetCursor(), 100);
  EXPECT_EQ(user.Beeps().size(), 1u);
  wave->RemoveAllMarkers(false);
  EXPECT_EQ(wave->GetMarkerCount(), 0);
}

TEST_F(WaveEditTest, GroupKeepsMarkersAtTheirNumbersClickSlotsAndTheFrame) {
  const std::string a = Write("a.wav", Ramp(2000));
  CWaveWnd* wave = Open(a);
  wave->SetMarker(50, 0, 0, false);
  wave->SetMarker(70, 0, 2, false);  // marker 2 empty
  for (int slot = 0; slot < CWaveWnd::kClickSlots; ++slot) wave->SetMarker(10 + slot, 100 + slot, slot, true);
  wave->SetMarker(900, 32768, 7, true);
  wave->SetFrameRange(400, 600);
  const std::string group = dir.File("g.sqb");
  ASSERT_TRUE(frame->WriteGroupFile(group));
  wave->SubWindow()->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(frame->ReadGroupFile(group));
  auto* r = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(a));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetMarkerCount(), 3);
  EXPECT_EQ(r->GetMarker(0, false), 50);
  EXPECT_EQ(r->GetMarker(1, false), -1);
  EXPECT_EQ(r->GetMarker(2, false), 70);
  for (int slot = 0; slot < CWaveWnd::kClickSlots; ++slot) {
    if (slot == 7) continue;
    EXPECT_EQ(r->GetMarker(slot, true), 10 + slot);
    EXPECT_EQ(r->GetClickAmplitude(slot), 100 + slot);
  }
  EXPECT_EQ(r->GetMarker(7, true), 900);
  EXPECT_EQ(r->GetClickAmplitude(7), 32768);
  EXPECT_EQ(r->FrameStart(), 400);
  EXPECT_EQ(r->FrameEnd(), 600);
}

TEST_F(WaveEditTest, PlaybackMixesEachClickOnceAtItsFrameSaturated) {
  struct Case {
    const char* what;
    int channels;
    int bits;
    int shown;  // shown channel of a stereo window
  };
  const Case cases[] = {{"16-bit mono", 1, 16, 0}, {"8-bit mono", 1, 8, 0}, {"16-bit stereo, left only", 2, 16, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int frames = 2000;
    Bytes data;
    for (int i = 0; i < frames; ++i) {
      for (int ch = 0; ch < c.channels; ++ch) {
        if (c.bits == 8) {
          data.push_back(static_cast<std::uint8_t>(i % 2 ? 200 : 100));
        } else {
          const std::int16_t v = static_cast<std::int16_t>(i % 2 ? 30000 : -30000);
          data.push_back(static_cast<std::uint8_t>(v & 0xFF));
          data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
      }
    }
    const std::string path = dir.File(std::string("c") + std::to_string(c.bits) + std::to_string(c.channels) + ".wav");
    testing_support::WriteFileBytes(path,
                                    testing_support::WavBuilder().Format(c.channels, c.bits, 8000).Data(data).Build());
    CWaveWnd* wave = Open(path);
    ASSERT_NE(wave, nullptr);
    if (c.shown) wave->SetShownChannel(c.shown);
    const int big = c.bits == 8 ? 250 : 65535;
    wave->SetMarker(10, big, 0, true);   // frame 10: below the centre, pushed up and saturated
    wave->SetMarker(11, big, 1, true);   // frame 11: above, pushed down and saturated
    wave->SetMarker(11, 5, 2, true);     // the same frame: no second click
    wave->SetMarker(1500, 50, 3, true);  // a second buffer
    const std::size_t before = fake.Played().size();
    wave->PlayRange(0, frames - 1);
    Bytes played;
    for (std::size_t i = before; i < fake.Played().size(); ++i)
      played.insert(played.end(), fake.Played()[i].data.begin(), fake.Played()[i].data.end());
    const int outChannels = c.shown ? 1 : c.channels;
    const auto sample = [&](int at16) {
      const std::size_t at = static_cast<std::size_t>(at16 * outChannels) * (c.bits / 8);
      return c.bits == 8 ? static_cast<int>(played[at])
                         : static_cast<int>(static_cast<std::int16_t>(played[at] | (played[at + 1] << 8)));
    };
    ASSERT_EQ(played.size(), static_cast<std::size_t>(frames * outChannels * (c.bits / 8)));
    if (c.bits == 8) {
      EXPECT_EQ(sample(10), 255);
      EXPECT_EQ(sample(11), 0);
      EXPECT_EQ(sample(1500), 150);
      EXPECT_EQ(sample(12), 100);
    } else {
      EXPECT_EQ(sample(10), 32767);
      EXPECT_EQ(sample(11), -32768);
      EXPECT_EQ(sample(1500), -29950);
      EXPECT_EQ(sample(12), -30000);
    }
    EXPECT_EQ(sample(9), c.bits == 8 ? 200 : 30000);
    wave->SubWindow()->close();
    QCoreApplication::processEvents();
  }
}

TEST(GoToParse, FormsOfTheText) {
  struct Case {
    const char* text;
    int mode;
    int result;  // 0 accepted, a message id, or -1 silently refused
    GoToAnswer::Kind kind;
    double value;
  };
  const Case cases[] = {
      {"50%", 0, 0, GoToAnswer::Percent, 50},
      {"150%", 0, 0, GoToAnswer::Percent, 100},
      {"-5%", 0, 0, GoToAnswer::Percent, 0},
      {"x%", 0, 5309, GoToAnswer::Percent, 0},
      {"M3", 0, 0, GoToAnswer::NumberedMarker, 2},
      {"mc", 0, 0, GoToAnswer::ClickMarker, 2},
      {"m0", 0, -1, GoToAnswer::Sample, 0},
      {"mx", 0, -1, GoToAnswer::Sample, 0},
      {"12abc", 0, 0, GoToAnswer::Sample, 12},
      {"abc", 0, 5310, GoToAnswer::Sample, 0},
      {"", 0, 5310, GoToAnswer::Sample, 0},
      {"", 1, 0, GoToAnswer::TimeMs, 0},
      {"99999999999999999999999", 0, 0, GoToAnswer::Sample, 9223372036854775807.0},
      {"1:02:03.5", 1, 0, GoToAnswer::TimeMs, 3723500},
      {"90", 1, 0, GoToAnswer::TimeMs, 90000},
  };
  for (const Case& c : cases) {
    GoToAnswer answer;
    EXPECT_EQ(CGoToDlg::Parse(c.text, c.mode, answer), c.result) << c.text;
    if (c.result != 0) continue;
    EXPECT_EQ(answer.kind, c.kind) << c.text;
    const double got = answer.kind == GoToAnswer::Percent ? answer.percent : static_cast<double>(answer.value);
    EXPECT_DOUBLE_EQ(got, c.value) << c.text;
  }
}

TEST(FrameLayoutTable, FramesAroundTheCursor) {
  struct Case {
    const char* what;
    std::int64_t cursor, n, l;
    bool usable;
    std::int64_t spanStart, first, second;
  };
  const Case cases[] = {
      {"middle", 10000, 20000, 1000, true, 8000, 9250, 9750},
      {"exactly four frame lengths", 2000, 4000, 1000, true, 0, 1250, 1750},
      {"near the end", 19900, 20000, 1000, true, 16000, 18500, 19000},
      {"N < 3 L", 100, 2500, 1000, false, 0, 0, 500},
      {"L = 0", 100, 2500, 0, false, 100, 100, 100},
  };
  for (const Case& c : cases) {
    const FrameLayout layout = CFrameDlg::Layout(c.cursor, c.n, c.l, 0.5);
    EXPECT_EQ(layout.usable, c.usable) << c.what;
    EXPECT_EQ(layout.spanStart, c.spanStart) << c.what;
    EXPECT_EQ(layout.first, c.first) << c.what;
    EXPECT_EQ(layout.second, c.second) << c.what;
  }
}

TEST_F(WaveEditTest, SetRemoveFrameRefusesAShortFileAndSetsTheCommonPart) {
  CWaveWnd* shortWave = Open(Write("short.wav", Ramp(4 * 1000 - 1), 1, 1000));
  frame->OnCommand(40035);
  EXPECT_EQ(Texts(), std::vector<std::string>({plat::LoadString(5021)}));
  EXPECT_EQ(CFrameDlg::Instance(), nullptr);
  shortWave->SubWindow()->close();
  QCoreApplication::processEvents();

  CWaveWnd* wave = Open(Write("long.wav", std::vector<std::int16_t>(4000, 0), 1, 1000));
  wave->SetCursorPos(2000, true, true, false);
  frame->OnCommand(40035);
  CFrameDlg* dialog = CFrameDlg::Instance();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Window(), wave);
  dialog->OnCommand(CFrameDlg::kSet);
  EXPECT_EQ(wave->FrameStart(), 1750);
  EXPECT_EQ(wave->FrameEnd(), 2250);
  // Holding the upper right arrow stops where the frame's end meets the span's end.
  for (int i = 0; i < 100; ++i) dialog->StepArrow(CFrameDlg::kFirstRight);
  EXPECT_EQ(dialog->FirstStart() + dialog->FrameLength(), dialog->SpanStart() + dialog->Span());
  dialog->OnCommand(CFrameDlg::kSet);  // no overlap any more: no frame
  EXPECT_EQ(wave->FrameStart(), -1);
  // Closing the window leaves the dialog without one.
  wave->SubWindow()->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(CFrameDlg::Instance(), nullptr);
  EXPECT_EQ(CFrameDlg::Instance()->Window(), nullptr);
  CFrameDlg::Instance()->OnCommand(2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(CFrameDlg::Instance(), nullptr);
}

TEST_F(WaveEditTest, ThroughTheDispatchSelectCutInsertUndoGoToAndTheMarkersDialog) {
  const std::string path = Write("a.wav", Ramp(1000));
  CWaveWnd* wave = Open(path);
  wave->SelectRange(100, 199);
  Run(kCut);
  wave->SetCursorPos(0, true, true, false);
  Run(kPasteInsert);
  std::vector<std::int16_t> moved = Ramp(100, 100);
  for (std::int16_t v : Ramp(100)) moved.push_back(v);
  for (std::int16_t v : Ramp(800, 200)) moved.push_back(v);
  EXPECT_EQ(ReadSamples(path), moved);
  Run(kUndo);
  std::vector<std::int16_t> afterCut = Ramp(100);
  for (std::int16_t v : Ramp(800, 200)) afterCut.push_back(v);
  EXPECT_EQ(ReadSamples(path), afterCut);

  // G: 50% of 900 frames.
  shell_test::WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CGoToDlg*>(modal);
    if (!dialog) return false;
    dialog->findChild<QLineEdit*>()->setText("50%");
    dialog->OnOK();
    return true;
  });
  Run(kGoTo);
  EXPECT_EQ(wave->GetCursor(), 450);

  // The markers dialog: Set puts marker 1 at the cursor; Go to comes back to it.
  frame->OnCommand(211);
  CMarkerDlg* markers = CMarkerDlg::Instance();
  ASSERT_NE(markers, nullptr);
  EXPECT_FALSE(frame->IsCommandEnabled(211));
  markers->OnCommand(CMarkerDlg::kSet);
  EXPECT_EQ(wave->GetMarker(0, false), 450);
  EXPECT_EQ(markers->SelectedIndex(), 1);  // the next free number
  wave->SetCursorPos(10, true, true, false);
  Run(kNextMarker);  // '.'
  EXPECT_EQ(wave->GetCursor(), 450);
  wave->SetCursorPos(10, true, true, false);
  markers->findChild<QLineEdit*>()->setText("1");
  markers->OnCommand(CMarkerDlg::kSet);  // marker 1 is set: Set moves it to the cursor
  EXPECT_EQ(wave->GetMarker(0, false), 10);
  markers->OnCommand(CMarkerDlg::kGoTo);
  markers->OnOK();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(CMarkerDlg::Instance(), nullptr);
}

}  // namespace

namespace {

TEST_F(WaveEditTest, SaveAsGivesARawFileAWaveHeader) {
  const std::string raw = dir.File("take.raw");
  testing_support::WriteFileBytes(raw, Samples16(Ramp(64)));
  WAVEFILEHEADER format;
  format.channels = 1;
  format.sampleRate = 32000;
  format.bitsPerSample = 16;
  format.blockAlign = 2;
  format.bytesPerSecond = 64000;
  CWaveWnd wave(raw, &format);
  ASSERT_TRUE(wave.IsRawFile());
  const std::string wav = dir.File("take.wav");
  ASSERT_TRUE(wave.SwitchToCopy(wav));
  EXPECT_FALSE(wave.IsRawFile());
  EXPECT_EQ(ReadSamples(wav), Ramp(64));
  EXPECT_EQ(wave.GetSampleRate(), 32000);
  EXPECT_EQ(testing_support::FileSize(raw), 128);  // the RAW file stays as it was
}

}  // namespace

namespace {

TEST_F(WaveEditTest, ClickMarkersDialogSetsSpinsToTheTopAndRemovesAll) {
  CWaveWnd* wave = Open(Write("a.wav", Ramp(5000)));
  CMarkerDlg::Memory() = {};
  wave->SetCursorPos(1234, true, true, false);
  frame->OnCommand(40006);
  CMarkerDlg* dialog = CMarkerDlg::Instance();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->IsClickDialog());
  EXPECT_EQ(dialog->SelectedIndex(), 0);
  dialog->OnCommand(CMarkerDlg::kSet);
  EXPECT_EQ(wave->GetMarker(0, true), 1234);
  EXPECT_EQ(wave->GetClickAmplitude(0), CMarkerDlg::Memory().clickAmplitude);
  EXPECT_EQ(dialog->SelectedIndex(), 1);  // the first empty slot
  // Back on A: the spin doubles its amplitude up to 32,768 and no further.
  dialog->findChild<QComboBox*>()->setCurrentIndex(0);
  for (int i = 0; i < 5; ++i) dialog->OnAmplitudeSpin(SB_LINEUP);
  EXPECT_EQ(wave->GetClickAmplitude(0), 32768);
  EXPECT_EQ(CMarkerDlg::Memory().clickAmplitude, 32768);
  dialog->OnAmplitudeSpin(SB_LINEDOWN);
  EXPECT_EQ(wave->GetClickAmplitude(0), 16384);
  // Remove all after Yes empties slots A to H.
  wave->SetMarker(10, 100, 5, true);
  user.ScriptAnswers({plat::IDYES});
  dialog->OnCommand(CMarkerDlg::kRemoveAll);
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(wave->GetMarker(slot, true), -1);
  EXPECT_EQ(wave->HighestClickSlot(), -1);
}

}  // namespace

namespace {

TEST_F(WaveEditTest, GoToInABinaryWindowRefusesMarkersAndTakesAPercentage) {
  const std::string det = dir.File("take.det");
  {
    CDetFile file;
    ASSERT_TRUE(file.Open(det, OF_CREATE | OF_READWRITE));
    const std::vector<std::uint8_t> flags(1000, 0);
    file.Write(flags.data(), static_cast<std::int32_t>(flags.size()));
    file.Close();
  }
  ISoundWindow* binary = frame->OpenSoundWindow(det, true);
  ASSERT_NE(binary, nullptr);
  ASSERT_EQ(binary->GetKind(), kBinaryWindowKind);
  frame->ActivateWindow(binary);
  bool stayedOpen = false;
  shell_test::WhenModalShows([&stayedOpen](QWidget* modal) {
    auto* dialog = qobject_cast<CGoToDlg*>(modal);
    if (!dialog) return false;
    auto* edit = dialog->findChild<QLineEdit*>();
    edit->setText("m1");
    dialog->OnOK();  // a marker: refused without a message, the dialog stays
    stayedOpen = dialog->isVisible();
    edit->setText("25%");
    dialog->OnOK();
    return true;
  });
  frame->OnCommand(kGoTo);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(binary->GetCursor(), 250);
}

}  // namespace

// Coarse views drawn from the window's summary of its file stay equal to a full read
// through a paste over, its undo, and a cut.
TEST_F(WaveEditTest, CoarseViewsFollowEditsAndTheirUndo) {
  std::vector<std::int16_t> values;
  for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::int16_t>((i * 7919) % 20001 - 10000));
  const std::string path = Write("long.wav", values);
  CWaveWnd* src = Open(Write("src.wav", std::vector<std::int16_t>(3000, 30000)));
  ASSERT_NE(src, nullptr);
  src->SelectRange(0, 2999);
  Run(kCopy);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  const int resolution = 500;
  const auto expectFullRead = [&](const char* when) {
    SCOPED_TRACE(when);
    wave->SetResolution(resolution);
    wave->SetDisplayStart(100, 0);
    // The summary, once there, answers the next fill of the view.
    for (int i = 0; i < 300 && !wave->GetFile()->GetSummary(); ++i) QTest::qWait(10);
    wave->SetDisplayStart(0, 0);
    CWaveFile reference;
    ASSERT_TRUE(reference.Open(path, OF_READ));
    const auto columns = static_cast<std::int32_t>((reference.GetLengthFrames() + resolution - 1) / resolution);
    std::vector<std::int16_t> mins(static_cast<std::size_t>(columns)), maxs(mins.size());
    ASSERT_EQ(reference.ReadEnvelope(0, columns, resolution, mins.data(), maxs.data(), 0), columns);
    for (int column = 0; column < std::min(columns, wave->GetColumnCount()); ++column) {
      ASSERT_EQ(wave->CachedMin(column, 0), mins[static_cast<std::size_t>(column)]) << column;
      ASSERT_EQ(wave->CachedMax(column, 0), maxs[static_cast<std::size_t>(column)]) << column;
    }
  };
  expectFullRead("before");
  ASSERT_NE(wave->GetFile()->GetSummary(), nullptr);
  wave->SetCursorPos(20100, true, true, false);
  Run(kPasteOver);
  expectFullRead("after a paste over");
  Run(kUndo);
  expectFullRead("after its undo");
  wave->SelectRange(5000, 9999);
  Run(kCut);
  expectFullRead("after a cut");
}
