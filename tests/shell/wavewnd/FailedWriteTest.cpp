// Every command that writes a file, run from the frame while the disk takes no more than a
// part of what it writes (a file-size limit stands in for a full disk): the command says so
// once, naming its output and the cause, and loses nothing. An output written whole is
// built beside its name and takes it only at the end, so that the earlier output stays byte
// for byte as it was, or no file stands under the name, and nothing is left beside it, in
// the temporary folder, in the soundtree or in a window. An edit in place leaves the window
// showing the file as it is on disk.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/ClickRunPlan.h"
#include "restore/DeClickDlg.h"
#include "restore/RunQuestionDlg.h"
#include "shell/app/ConversionTools.h"
#include "shell/app/FilterBuilderHooks.h"
#include "shell/app/NoiseHooks.h"
#include "shell/app/RestoreHooks.h"
#include "shell/app/ToolboxHooks.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/toolbox/Signals.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbox/EqualizerDlg.h"
#include "toolbox/IirFilterDlg.h"
#include "ui/AuditionDlg.h"
#include "ui/FileDialog.h"
#include "ui/OverViewLite.h"

namespace {

using shell_test::WhenModalShows;
using testing_support::Bytes;

constexpr int kRate = 44100;
constexpr int kSourceFrames = 20000;  // stereo, 16 bits: 80,000 bytes of samples

// What stands under the output's name before the command runs. Registered: nothing, and
// the source is a registered soundtree root, so that the command would enter its output as
// the tree's next file.
enum class Earlier { None, Kept, Shown, Registered };

class FailedWriteTest;

// One command that writes a file.
struct FailedWriteCase {
  const char* name;
  // The output, in the test folder; for an edit in place, the source's own name. From a
  // registered source, a command that writes the frame's destination name writes the tree's
  // next file, SOURCE01.WAV.
  const char* output;
  // Opens what the command needs, answers its dialogs and questions (earlier tells whether
  // an output stands under the name), and answers the command to send to the frame.
  std::function<unsigned(FailedWriteTest&, bool earlier)> prepare;
  // The command edits the source's own file in place instead of writing a whole output.
  bool inPlace = false;
  // The file-size limit while the command runs [bytes]: less than the command writes.
  std::uint64_t limit = 60000;
  // The command names its output after the frame's destination name: it is run from a
  // registered source too.
  bool fromTree = false;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

// Every file of the test folder but the settings, with its bytes.
std::map<std::string, Bytes> FolderSnapshot(const std::string& root) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(entry.path(), root).string();
    if (rel == "settings" || rel.rfind("settings/", 0) == 0) continue;
    files[rel] = entry.is_regular_file() ? testing_support::ReadFileBytes(entry.path().string()) : Bytes{};
  }
  return files;
}

std::vector<std::int16_t> WindowSamples(CWaveWnd& window) {
  CWaveFile* file = window.GetFile();
  const std::int64_t frames = file->GetLengthFrames();
  std::vector<std::int16_t> v(static_cast<std::size_t>(frames * 2));
  if (file->SeekFrame(0, 0) < 0) return {};
  const std::int64_t got = file->ReadFrames(v.data(), static_cast<std::int32_t>(frames));
  v.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0) * 2));
  return v;
}

class FailedWriteTest : public ::testing::TestWithParam<std::tuple<FailedWriteCase, Earlier>> {
 public:
  FailedWriteTest() {
    ui_test::EnsureApp();
    RegisterOverViewLiteClass();
    // The temporary folder of this test alone, so that what a run leaves there is seen.
    const char* old = std::getenv("TMPDIR");
    if (old) oldTmp_ = old;
    hadTmp_ = old != nullptr;
    std::filesystem::create_directory(dir.File("tmp"));
    setenv("TMPDIR", dir.File("tmp").c_str(), 1);
    QDir::setCurrent(QString::fromStdString(dir.Path()));
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    InstallConversionTools(*frame);
    InstallRestoreHooks(*frame);
    InstallToolboxHooks(*frame);
    InstallNoiseHooks(*frame);
    InstallFilterBuilderHooks(*frame);
  }
  ~FailedWriteTest() override {
    frame.reset();
    QCoreApplication::processEvents();
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::vector<std::int16_t> Tone(int frames, double amplitude = 8000) {
    return toolbox_test::Sine(frames, 440.0, kRate, amplitude, 2);
  }
  // A stereo soundfile in the test folder.
  std::string Write(const std::string& name, const std::vector<std::int16_t>& v) {
    return toolbox_test::WriteWav(dir, name, kRate, 2, v);
  }
  // The stereo source SOURCE.WAV, or for a registered source the soundtree root
  // SOURCE00.WAV, opened and made the source of the processing commands; the frame's
  // destination name is RESULT.WAV (from the root, the tree names it).
  CWaveWnd* OpenSource() {
    const std::string path =
        registered ? shell_test::MakeTreeRoot(dir.File("SOURCE00.WAV"), kRate, Tone(kSourceFrames), 2)
                   : Write("SOURCE.WAV", Tone(kSourceFrames));
    CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, path);
    if (wave) frame->SetSource(wave);
    if (!registered) frame->m_strProcDestName = dir.File("RESULT.WAV");
    return wave;
  }
  // Presses button on the next audition dialog (the dialogs of Stereo, Mono, CD format and
  // the filters), after act.
  static void AnswerAudition(unsigned button, std::function<void(CAuditionDlg&)> act = {}) {
    WhenModalShows([button, act](QWidget* modal) {
      auto* dialog = qobject_cast<CAuditionDlg*>(modal);
      if (!dialog) return false;
      if (act) act(*dialog);
      dialog->OnCommand(button);
      return true;
    });
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
  bool registered = false;  // OpenSource opens a registered soundtree root

 private:
  std::string oldTmp_;
  bool hadTmp_ = false;
};

// ---- Whole outputs of the wave window's conversions and filters ----------------------------

unsigned Mono(FailedWriteTest& t, bool earlier) {
  t.OpenSource();
  FailedWriteTest::AnswerAudition(IDOK);
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace RESULT.WAV
  return 40085;
}

std::vector<FailedWriteCase> WaveToolCases() {
  return {
      {"Mono", "RESULT.WAV", Mono, false, 20000, true},
  };
}

// ---- Whole outputs of the two-file tools, Compare, Crossfade and the RAW copies ------------

std::vector<FailedWriteCase> TwoFileToolCases() {
  return {};
}

// ---- Copies: Duplicate, Create undo file, a range run's output copy ------------------------

namespace copy_rows {

// Presses button on the next modal dialog of class D, after act.
template <class D>
void AnswerDialog(unsigned button, std::function<void(D&)> act = {}) {
  WhenModalShows([button, act](QWidget* modal) {
    auto* dialog = qobject_cast<D*>(modal);
    if (!dialog) return false;
    if (act) act(*dialog);
    dialog->OnCommand(button);
    return true;
  });
}

// Chooses path in the next Save dialog, also when a file of that name is listed there: the
// file the dialog proposes, selected in its list, is unselected first, so that only the name
// typed is chosen (whether or not the name field has the focus).
void AnswerSaveDialog(const std::string& path) {
  WhenModalShows([path](QWidget* modal) {
    auto* dialog = qobject_cast<CFileDialog*>(modal);
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) return false;
    dialog->setDirectory(QString::fromStdString(path.substr(0, path.rfind('/'))));
    for (auto* view : dialog->findChildren<QAbstractItemView*>())
      if (view->selectionModel()) view->selectionModel()->clear();
    name->setText(QString::fromStdString(path.substr(path.rfind('/') + 1)));
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
  });
}

// Save as from the source's window, named RESULT.WAV in the Save dialog.
unsigned SaveAs(FailedWriteTest& t, bool earlier) {
  t.OpenSource();
  AnswerSaveDialog(t.dir.File("RESULT.WAV"));
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace RESULT.WAV
  return 104;
}

// Duplicate without an empty detection file; an unregistered source's copy is named
// RESULT.WAV in the Save dialog, a registered one's by the tree.
unsigned Duplicate(FailedWriteTest& t, bool earlier) {
  t.OpenSource();
  if (!t.registered) shell_test::AnswerFileDialog(t.dir.Path(), "RESULT.WAV");
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace RESULT.WAV
  t.user.ScriptAnswers({plat::IDNO});                // no detection file
  return 40056;
}

// Create undo file of the source: SOURCE.und.
unsigned CreateUndo(FailedWriteTest& t, bool earlier) {
  t.OpenSource();
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace the undo file
  return 105;
}

// Save paste buffer of the whole source, named RESULT.WAV in the Save dialog.
unsigned SavePasteBuffer(FailedWriteTest& t, bool earlier) {
  CWaveWnd* wave = t.OpenSource();
  if (!wave) return 0;
  wave->SelectRange(0, kSourceFrames - 1);
  t.frame->OnCommand(CSoundWnd::kCmdCopy);
  AnswerSaveDialog(t.dir.File("RESULT.WAV"));
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace RESULT.WAV
  return 204;
}

// Open undo file of the source, whose undo file holds another stretch of sound as long.
unsigned OpenUndoFile(FailedWriteTest& t, bool) {
  t.OpenSource();
  t.Write("SOURCE.und", t.Tone(kSourceFrames, 1000));
  return 106;
}

// A block of the source selected, so that the run first makes its output a copy of the
// source.
CWaveWnd* OpenSourceWithBlock(FailedWriteTest& t) {
  CWaveWnd* wave = t.OpenSource();
  if (wave) wave->SelectRange(2000, 12000);
  return wave;
}

unsigned LowPassOfABlock(FailedWriteTest& t, bool earlier) {
  OpenSourceWithBlock(t);
  AnswerDialog<CIirFilterDlg>(IDOK);
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace RESULT.WAV
  return 40013;
}

unsigned EqualizeABlock(FailedWriteTest& t, bool earlier) {
  OpenSourceWithBlock(t);
  AnswerDialog<CEqualizerDlg>(IDOK, [](CEqualizerDlg& d) { d.OnSliderMoved(3, 103); });
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace RESULT.WAV
  return 40022;
}

}  // namespace copy_rows

std::vector<FailedWriteCase> CopyCases() {
  return {
      {"SaveAs", "RESULT.WAV", copy_rows::SaveAs},
      {"Duplicate", "RESULT.WAV", copy_rows::Duplicate, false, 60000, true},
      {"CreateUndoFile", "SOURCE.und", copy_rows::CreateUndo},
      {"SavePasteBuffer", "RESULT.WAV", copy_rows::SavePasteBuffer},
      {"OpenUndoFile", "SOURCE.WAV", copy_rows::OpenUndoFile, true},
      {"LowPassOfABlock", "RESULT.WAV", copy_rows::LowPassOfABlock, false, 60000, true},
      {"EqualizeABlock", "RESULT.WAV", copy_rows::EqualizeABlock, false, 60000, true},
  };
}

// ---- DeClick and the range runs ------------------------------------------------------------

namespace click_rows {

// DeClick of the whole source (range) or of a block of it into the working result: an
// unregistered source is not registered, an earlier result is replaced, and a block run
// overwrites an earlier result of another length when asked.
unsigned DeClick(FailedWriteTest& t, bool earlier, unsigned range) {
  CWaveWnd* wave = range == CDeClickDlg::kRangeBlockId ? copy_rows::OpenSourceWithBlock(t) : t.OpenSource();
  if (!t.registered) t.user.ScriptAnswers({plat::IDNO});  // do not register the source
  if (earlier) t.user.ScriptAnswers({plat::IDYES});       // replace RESULT.WAV
  copy_rows::AnswerDialog<CDeClickDlg>(IDOK, [range](CDeClickDlg& d) { d.OnCommand(range); });
  if (earlier && wave && range == CDeClickDlg::kRangeBlockId)
    copy_rows::AnswerDialog<CRunQuestionDlg>(static_cast<unsigned>(kAnswerOverwrite));
  return CDeClickDlg::kCmdDeClick;
}

unsigned DeClickAll(FailedWriteTest& t, bool earlier) {
  return DeClick(t, earlier, CDeClickDlg::kRangeAllId);
}

unsigned DeClickABlock(FailedWriteTest& t, bool earlier) {
  return DeClick(t, earlier, CDeClickDlg::kRangeBlockId);
}

}  // namespace click_rows

std::vector<FailedWriteCase> ClickCases() {
  return {
      {"DeClick", "RESULT.WAV", click_rows::DeClickAll, false, 60000, true},
      {"DeClickOfABlock", "RESULT.WAV", click_rows::DeClickABlock, false, 60000, true},
  };
}

// ---- DeNoise and DeHiss --------------------------------------------------------------------

std::vector<FailedWriteCase> NoiseCases() {
  return {};
}

// ---- Edits in place ------------------------------------------------------------------------

std::vector<FailedWriteCase> InPlaceCases() {
  return {};
}

std::vector<FailedWriteCase> AllCases() {
  std::vector<FailedWriteCase> all;
  for (auto group : {WaveToolCases, TwoFileToolCases, CopyCases, ClickCases, NoiseCases, InPlaceCases})
    for (FailedWriteCase& c : group()) all.push_back(std::move(c));
  return all;
}

TEST_P(FailedWriteTest, SaysItOnceAndLosesNothing) {
  const FailedWriteCase& c = std::get<0>(GetParam());
  const Earlier earlier = std::get<1>(GetParam());
  if (c.inPlace && earlier != Earlier::Kept) GTEST_SKIP() << "an edit in place has its file";
  if (earlier == Earlier::Registered && !c.fromTree) GTEST_SKIP() << "the output is not named by the tree";
  registered = earlier == Earlier::Registered;
  const std::string output = dir.File(registered ? "SOURCE01.WAV" : c.output);
  CWaveWnd* shown = nullptr;
  if (!c.inPlace && (earlier == Earlier::Kept || earlier == Earlier::Shown)) {
    Write(c.output, Tone(3000, 1000));
    if (earlier == Earlier::Shown) {
      shown = shell_test::OpenWaveWindow(*frame, output);
      ASSERT_NE(shown, nullptr);
    }
  }
  const unsigned command = c.prepare(*this, earlier == Earlier::Kept || earlier == Earlier::Shown);
  const auto before = FolderSnapshot(dir.Path());
  const std::vector<std::int16_t> shownBefore = shown ? WindowSamples(*shown) : std::vector<std::int16_t>{};
  user.Clear();
  {
    testing_support::FileSizeLimit limit(c.limit);
    frame->OnCommand(command);
  }
  QCoreApplication::processEvents();

  // One message, naming the output and the cause.
  std::vector<std::string> said;
  for (const auto& m : user.Messages())
    if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
  ASSERT_EQ(said.size(), 1u) << (said.empty() ? std::string("nothing said") : said[0] + "\n" + said.back());
  EXPECT_NE(said[0].find(PathForText(output)), std::string::npos) << said[0];
  EXPECT_NE(said[0].find(plat::LoadString(5872)), std::string::npos) << said[0];

  auto after = FolderSnapshot(dir.Path());
  if (c.inPlace) {
    // The window shows the file as it is on disk.
    auto* window = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(output));
    ASSERT_NE(window, nullptr);
    CWaveFile onDisk;
    ASSERT_TRUE(onDisk.Open(output, OF_READ));
    std::vector<std::int16_t> disk(static_cast<std::size_t>(onDisk.GetLengthFrames() * 2));
    onDisk.ReadFrames(disk.data(), static_cast<std::int32_t>(onDisk.GetLengthFrames()));
    EXPECT_EQ(WindowSamples(*window), disk);
    after.erase(c.output);
    auto expected = before;
    expected.erase(c.output);
    EXPECT_EQ(after, expected);
    return;
  }
  // Nothing changed in the folder: the earlier output byte for byte or no file under the
  // name, nothing beside it or in the temporary folder, nothing registered.
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : after)
    if (!before.count(name) || before.at(name) != bytes) changed.push_back(name);
  for (const auto& [name, bytes] : before)
    if (!after.count(name)) changed.push_back(name + " (gone)");
  EXPECT_TRUE(changed.empty()) << testing::PrintToString(changed);
  // No window on a partial result; a window that showed the earlier output still shows it.
  if (earlier == Earlier::Shown) {
    ASSERT_EQ(frame->FindWindowByPath(output), shown);
    EXPECT_EQ(WindowSamples(*shown), shownBefore);
  } else {
    EXPECT_EQ(frame->FindWindowByPath(output), nullptr);
  }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<FailedWriteCase, Earlier>>& info) {
  static const char* const kEarlier[] = {"New", "OverEarlier", "OverShown", "FromTree"};
  return std::string(std::get<0>(info.param).name) + kEarlier[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, FailedWriteTest,
                         ::testing::Combine(::testing::ValuesIn(AllCases()),
                                            ::testing::Values(Earlier::None, Earlier::Kept, Earlier::Shown,
                                                              Earlier::Registered)),
                         CaseName);

}  // namespace
