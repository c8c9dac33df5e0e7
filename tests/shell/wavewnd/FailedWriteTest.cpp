// Every command that writes a file, run from the frame while the disk takes no more than a
// part of what it writes (a file-size limit stands in for a full disk): the command says so
// once, naming its output and the cause, and loses nothing. An output written whole is
// built beside its name and takes it only at the end, so that the earlier output stays byte
// for byte as it was, or no file stands under the name, and nothing is left beside it, in
// the temporary folder, in the soundtree or in a window. An edit in place leaves the window
// showing the file as it is on disk; one that changed nothing, or is undone, leaves the file as
// it was and nothing in the temporary folder.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "analysis/Filter.h"
#include "analysis/FilterBuilderDlg.h"
#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterRegistry.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/ClickRunPlan.h"
#include "restore/DeClickDlg.h"
#include "restore/NoiseDlg.h"
#include "restore/NoisePrintDlg.h"
#include "restore/NoisePrintState.h"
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
#include "toolbox/ConvertSettings.h"
#include "toolbox/Crossfade.h"
#include "toolbox/CrossfadeDlg.h"
#include "toolbox/EqualizerDlg.h"
#include "toolbox/FadeDlg.h"
#include "toolbox/IirFilterDlg.h"
#include "toolbox/ResampleOrderDlg.h"
#include "toolbox/ScaleDlg.h"
#include "ui/AuditionDlg.h"
#include "ui/FileDialog.h"
#include "ui/OverViewLite.h"
#include "ui/SkinDialog.h"
#include "ui/SliderBar.h"

namespace {

using shell_test::WhenModalShows;
using testing_support::Bytes;

constexpr int kRate = 44100;
constexpr int kSourceFrames = 20000;  // stereo, 16 bits: 80,000 bytes of samples

// What stands under the output's name before the command runs. Registered: nothing, and
// the source is a registered soundtree root, so that the command would enter its output as
// the tree's next file.
enum class Earlier { None, Kept, Shown, Registered };

// What an edit in place leaves, checked after its message. Then::Nothing: the file as it now
// is, shown in its window. Then::FileAsItWas: the edit changed nothing, its undo copy is gone
// and Undo last edit has nothing to put back. Then::Undo: Edit > Undo last edit, run under the
// same limit, puts the file back byte for byte without a word, its undo copy goes, and a
// further Undo has nothing to put back.
enum class Then { Nothing, FileAsItWas, Undo };

// The causes a row's message names: the limit refused a file that would have grown past it,
// or a write inside a file that already lies past it.
constexpr unsigned kWouldGrowPastTheLimit = 5872;
constexpr unsigned kLiesPastTheLimit = 5931;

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
  // The cause the message names.
  unsigned cause = kWouldGrowPastTheLimit;
  // For an edit in place: what it leaves.
  Then then = Then::Nothing;
  // The command fails because it cannot read this file of the test folder in full, not
  // because of the limit: its message names that file as the cause.
  const char* unreadable = nullptr;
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
  static void AnswerAudition(unsigned button, std::function<void(CAuditionDlg&)> act = {}) {
    shell_test::AnswerAuditionDialog(button, std::move(act));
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

// Presses button on the next modal dialog of class D (the dialogs that are no audition
// dialogs: the filters, Equalize, the older Resample).
template <class D>
void AnswerDialog(unsigned button) {
  WhenModalShows([button](QWidget* modal) {
    auto* dialog = qobject_cast<D*>(modal);
    if (!dialog) return false;
    dialog->OnCommand(button);
    return true;
  });
}

// A mono source, as OpenSource opens the stereo one: Stereo and CD format refuse a file
// that has their format already.
CWaveWnd* OpenMonoSource(FailedWriteTest& t) {
  const std::vector<std::int16_t> mono = toolbox_test::Sine(kSourceFrames, 440.0, kRate, 8000, 1);
  const std::string path = t.registered
                               ? shell_test::MakeTreeRoot(t.dir.File("SOURCE00.WAV"), kRate, mono, 1)
                               : toolbox_test::WriteWav(t.dir, "SOURCE.WAV", kRate, 1, mono);
  CWaveWnd* wave = shell_test::OpenWaveWindow(*t.frame, path);
  if (wave) t.frame->SetSource(wave);
  if (!t.registered) t.frame->m_strProcDestName = t.dir.File("RESULT.WAV");
  return wave;
}

// A command on the stereo or mono source whose dialog (an audition dialog, or one of class
// D) is answered OK, replacing an earlier output when there is one.
template <unsigned command, class D = CAuditionDlg, bool mono = false>
unsigned RunWithDialog(FailedWriteTest& t, bool earlier) {
  if constexpr (mono) {
    OpenMonoSource(t);
  } else {
    t.OpenSource();
  }
  if constexpr (std::is_same_v<D, CAuditionDlg>) {
    FailedWriteTest::AnswerAudition(IDOK);
  } else {
    AnswerDialog<D>(IDOK);
  }
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace the output
  return command;
}

// Repeat last filter after a low-pass.
unsigned RepeatLastFilter(FailedWriteTest& t, bool earlier) {
  RunWithDialog<40013, CIirFilterDlg>(t, earlier);
  t.frame->SetLastFilterCommand(40013);
  return 40069;
}

// Equalize with every band raised as far as it goes: the run clips at once, and the warning
// about it must not follow a run whose output was not written.
unsigned Equalize(FailedWriteTest& t, bool earlier) {
  RegisterSliderBarClasses();
  t.frame->Settings().equalizerGains.fill(-15);
  return RunWithDialog<40022, CEqualizerDlg>(t, earlier);
}

// Compare of the source with a second soundfile of its format into RESULT.WAV, picked in
// the file dialog.
unsigned Compare(FailedWriteTest& t, bool earlier) {
  CWaveWnd* source = t.OpenSource();
  CWaveWnd* other = shell_test::OpenWaveWindow(*t.frame, t.Write("OTHER.WAV", t.Tone(kSourceFrames, 3000)));
  if (!source || !other) return 0;
  t.frame->SetSource(source);
  t.frame->SetDestination(other);
  t.frame->ActivateWindow(source);
  shell_test::AnswerFileDialog(t.dir.Path(), "RESULT.WAV", true);
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace RESULT.WAV
  return 40004;
}

std::vector<FailedWriteCase> WaveToolCases() {
  return {
      {"Mono", "RESULT.WAV", Mono, false, 20000, true},
      {"Stereo", "RESULT.WAV", RunWithDialog<40086, CAuditionDlg, true>, false, 20000, true},
      {"CdFormat", "RESULT.WAV", RunWithDialog<40087, CAuditionDlg, true>, false, 20000, true},
      {"Resample", "RESULT.WAV", RunWithDialog<40073>, false, 10000, true},
      {"TrimLength", "RESULT.WAV", RunWithDialog<40075>, false, 10000, true},
      {"OlderResample", "RESULT.WAV", RunWithDialog<40072, CResampleOrderDlg>, false, 10000, true},
      {"LowPass", "RESULT.WAV", RunWithDialog<40013, CIirFilterDlg>, false, 20000, true},
      {"HighPass", "RESULT.WAV", RunWithDialog<40016, CIirFilterDlg>, false, 20000, true},
      {"BandPass", "RESULT.WAV", RunWithDialog<40018, CIirFilterDlg>, false, 20000, true},
      {"Notch", "RESULT.WAV", RunWithDialog<40020, CIirFilterDlg>, false, 20000, true},
      {"BandStop", "RESULT.WAV", RunWithDialog<40052, CIirFilterDlg>, false, 20000, true},
      {"RepeatLastFilter", "RESULT.WAV", RepeatLastFilter, false, 20000, true},
      {"Equalize", "RESULT.WAV", Equalize, false, 20000, true},
      {"Compare", "RESULT.WAV", Compare, false, 20000, false},
  };
}

// ---- Whole outputs of the two-file tools, Compare, Crossfade and the RAW copies ------------

// Presses OK on the next dialog of a two-file tool or a RAW copy (no audition dialog).
void AnswerToolDialog() {
  shell_test::WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CSkinDialog*>(modal);
    if (!dialog || qobject_cast<CAuditionDlg*>(modal)) return false;
    dialog->OnCommand(IDOK);
    return true;
  });
}

// The source and a second window of the test folder's soundfile SECOND.WAV (channels as
// given), made the frame's destination, as the tools on two windows take them.
CWaveWnd* OpenSecond(FailedWriteTest& t, int channels) {
  const std::vector<std::int16_t> v = toolbox_test::Sine(kSourceFrames, 330.0, kRate, 6000, channels);
  CWaveWnd* second = shell_test::OpenWaveWindow(*t.frame, toolbox_test::WriteWav(t.dir, "SECOND.WAV", kRate, channels, v));
  if (second) t.frame->SetDestination(second);
  return second;
}

// The engines' first-run names: LEFT.WAV, RIGHT.WAV, STEREO.WAV, RESULT.WAV in the test folder.
void FreshTwoFileNames(FailedWriteTest& t, bool earlier) {
  RememberedTwoFileSettings() = TwoFileToolSettings{};
  AnswerToolDialog();
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace the earlier output
}

unsigned Split(FailedWriteTest& t, bool earlier) {
  t.OpenSource();
  FreshTwoFileNames(t, earlier);
  return 40028;
}

unsigned Unite(FailedWriteTest& t, bool earlier) {
  const std::vector<std::int16_t> v = toolbox_test::Sine(kSourceFrames, 440.0, kRate, 8000, 1);
  CWaveWnd* left = shell_test::OpenWaveWindow(*t.frame, toolbox_test::WriteWav(t.dir, "SOURCE.WAV", kRate, 1, v));
  t.frame->SetSource(left);
  OpenSecond(t, 1);
  FreshTwoFileNames(t, earlier);
  return 40029;
}

unsigned Mix(FailedWriteTest& t, bool earlier) {
  t.OpenSource();
  OpenSecond(t, 2);
  FreshTwoFileNames(t, earlier);
  return 40025;
}

unsigned Crossfade(FailedWriteTest& t, bool earlier) {
  CWaveWnd* source = t.OpenSource();
  CWaveWnd* second = OpenSecond(t, 2);
  source->SetCursorPos(15000, false, false, false);
  second->SetCursorPos(5000, false, false, false);
  RememberedCrossfadeSettings() = CrossfadeSettings{};
  RememberedCrossfadeSettings().firstTime = false;
  RememberedCrossfadeSettings().samples = 1000;
  RememberedCrossfadeSettings().output = t.dir.File("RESULT.WAV");
  shell_test::WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CCrossfadeDlg*>(modal);
    if (!dialog) return false;
    dialog->OnCommand(IDOK);
    return true;
  });
  if (earlier) t.user.ScriptAnswers({plat::IDYES});
  return 40041;
}

// A copy, not the conversion in place that rewrites the header.
unsigned RawToWav(FailedWriteTest& t, bool earlier) {
  t.frame->Settings().fastFormatConversion = 0;
  RememberedRawToWavSettings() = RawToWavSettings{};
  testing_support::WriteFileBytes(t.dir.File("TAKE.raw"), testing_support::Pattern(80000));
  shell_test::AnswerFileDialog(t.dir.Path(), "TAKE.raw");
  AnswerToolDialog();
  if (earlier) t.user.ScriptAnswers({plat::IDYES});
  return 40033;
}

// Into SOURCE.PCM, chosen with Change: a window on a file named *.RAW would take it for a RAW
// file and offer to convert it.
unsigned WavToRaw(FailedWriteTest& t, bool earlier) {
  t.frame->Settings().fastFormatConversion = 0;
  t.OpenSource();
  const std::string folder = t.dir.Path();
  shell_test::WhenModalShows([folder](QWidget* modal) {
    auto* dialog = qobject_cast<CSkinDialog*>(modal);
    if (!dialog || qobject_cast<CAuditionDlg*>(modal)) return false;
    shell_test::WhenNestedModalShows([folder](QWidget* nested) {
      auto* files = qobject_cast<CFileDialog*>(nested);
      auto* name = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
      if (!name) return false;
      files->setDirectory(QString::fromStdString(folder));
      name->setText(QStringLiteral("SOURCE.PCM"));
      QMetaObject::invokeMethod(files, "accept");
      return true;
    });
    dialog->OnCommand(1090);  // Change
    dialog->OnCommand(IDOK);
    return true;
  });
  if (earlier) t.user.ScriptAnswers({plat::IDYES});
  return 40032;
}

std::vector<FailedWriteCase> TwoFileToolCases() {
  return {
      {"Split", "LEFT.WAV", Split, false, 30000},
      {"Unite", "STEREO.WAV", Unite},
      {"Mix", "RESULT.WAV", Mix},
      {"Crossfade", "RESULT.WAV", Crossfade},
      {"RawToWav", "TAKE.WAV", RawToWav},
      {"WavToRaw", "SOURCE.PCM", WavToRaw},
  };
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

// A whole DeNoise or DeHiss of the source into the frame's destination name. DeNoise takes
// its noiseprint first, from a window on a file of noise alone.
unsigned WholeNoiseRun(FailedWriteTest& t, bool earlier, bool deNoise) {
  ResetNoisePrints();
  if (deNoise) {
    const std::string noisePath = t.Write("NOISE.WAV", toolbox_test::Noise(32768, 2000));
    CWaveWnd* noise = shell_test::OpenWaveWindow(*t.frame, noisePath);
    if (!noise) return 0;
    t.frame->SetSource(noise);
    noise->SelectRange(0, 16383);
    WhenModalShows([](QWidget* modal) {
      auto* dialog = qobject_cast<CNoisePrintDlg*>(modal);
      if (!dialog) return false;
      dialog->OnTake();
      QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
      return true;
    });
    t.frame->OnCommand(40055);
    noise->SubWindow()->close();
    QCoreApplication::processEvents();
  }
  if (!t.OpenSource()) return 0;
  if (!t.registered) t.user.ScriptAnswers({plat::IDNO});  // "Do you want to register this file?"
  if (earlier) t.user.ScriptAnswers({plat::IDYES});       // replace the output
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog) return false;
    qobject_cast<QRadioButton*>(dialog->GetDlgItem(CNoiseDlg::kAllId))->setChecked(true);
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
    return true;
  });
  return deNoise ? 40047 : 40050;
}

unsigned DeNoise(FailedWriteTest& t, bool earlier) { return WholeNoiseRun(t, earlier, true); }
unsigned DeHiss(FailedWriteTest& t, bool earlier) { return WholeNoiseRun(t, earlier, false); }

std::vector<FailedWriteCase> NoiseCases() {
  return {
      {"DeNoise", "RESULT.WAV", DeNoise, false, 60000, true},
      {"DeHiss", "RESULT.WAV", DeHiss, false, 60000, true},
  };
}

// ---- Edits in place ------------------------------------------------------------------------

// Each edit writes its frames in steps. Its limit lets the disk take the first steps whole and
// refuses the next one from its first byte on, so that the edit stops part way and the window's
// file object meets a write that failed outright; its undo copy fits under the limit.

// Where frame frame of the source (stereo, 16 bits, canonical header) starts [bytes].
constexpr std::uint64_t SourceByte(std::int64_t frame) {
  return 44 + 4 * static_cast<std::uint64_t>(frame);
}

// An edit keeps its undo copy in the temporary folder, for Undo last edit: the rows of edits
// that keep one have it made in the temporary folder the test folder was made in, outside the
// test folder, which the check holds to be as it was. The window removes it as it closes.
void UndoCopiesOutsideTheFolder(FailedWriteTest& t) {
  setenv("TMPDIR", std::filesystem::path(t.dir.Path()).parent_path().c_str(), 1);
}

// Opens the source, makes it the active window and selects first..last in it.
CWaveWnd* SelectInSource(FailedWriteTest& t, std::int64_t first, std::int64_t last) {
  CWaveWnd* wave = t.OpenSource();
  if (!wave) return nullptr;
  t.frame->ActivateWindow(wave);
  wave->SelectRange(first, last);
  return wave;
}

// Mute writes 1,024 frames at a time: frames 14,000 to 15,023, then from 15,024 on.
unsigned MuteInPlace(FailedWriteTest& t, bool) {
  UndoCopiesOutsideTheFolder(t);
  SelectInSource(t, 14000, 15999);
  return 303;
}

// Reverse swaps frames 14,000 to 14,999 with 15,000 to 15,999: the first half is written, the
// second is not.
unsigned ReverseInPlace(FailedWriteTest& t, bool) {
  UndoCopiesOutsideTheFolder(t);
  SelectInSource(t, 14000, 15999);
  return 304;
}

// Scale and Maximize write 12,288 frames at a time: frames 2,000 to 14,287, then from 14,288 on.
unsigned ScaleInPlace(FailedWriteTest& t, bool) {
  UndoCopiesOutsideTheFolder(t);
  SelectInSource(t, 2000, 15999);
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CScaleDlg*>(modal);
    if (!dialog) return false;
    dialog->SetItemText(CScaleDlg::kFactor, "0.5");
    dialog->OnCommand(IDOK);
    return true;
  });
  return 302;
}

unsigned MaximizeInPlace(FailedWriteTest& t, bool) {
  UndoCopiesOutsideTheFolder(t);
  SelectInSource(t, 2000, 15999);
  return 301;
}

// Answers the next fade dialog with a fade of frames frames.
void AnswerFade(int frames) {
  WhenModalShows([frames](QWidget* modal) {
    auto* dialog = qobject_cast<CFadeDlg*>(modal);
    if (!dialog) return false;
    dialog->SetItemText(CFadeDlg::kSamples, std::to_string(frames));
    dialog->OnSamplesChange();
    dialog->OnCommand(IDOK);
    return true;
  });
}

// The fades write 8,192 frames at a time. A fade in starts at the first frame, so that its
// undo copy would be as long as what it writes: this source has a chunk of 20,000 bytes
// before its samples, which start at byte 20,052. A fade in of 10,000 frames writes frames 0
// to 8,191 and stops at 8,192; its undo copy takes 40,044 bytes.
constexpr std::uint64_t kFadeInLimit = 20052 + 4 * 8192;
unsigned FadeInInPlace(FailedWriteTest& t, bool) {
  UndoCopiesOutsideTheFolder(t);
  auto samples = t.Tone(kSourceFrames);
  Bytes data(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    data[2 * i] = static_cast<std::uint8_t>(samples[i] & 0xFF);
    data[2 * i + 1] = static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF);
  }
  const std::string path = t.dir.File("SOURCE.WAV");
  testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                            .Format(2, 16, kRate)
                                            .Chunk("LIST", Bytes(20000, 'x'))
                                            .Data(data)
                                            .Build());
  CWaveWnd* wave = shell_test::OpenWaveWindow(*t.frame, path);
  if (wave) t.frame->ActivateWindow(wave);
  AnswerFade(10000);
  return 40034;
}

// A fade out of the last 10,000 frames writes frames 10,000 to 18,191 and stops at 18,192.
unsigned FadeOutInPlace(FailedWriteTest& t, bool) {
  UndoCopiesOutsideTheFolder(t);
  t.frame->ActivateWindow(t.OpenSource());
  AnswerFade(10000);
  return 40040;
}

// The header's rate: 44 bytes at the start, of which the disk takes 30.
unsigned AdjustSampleRateInPlace(FailedWriteTest& t, bool) {
  t.OpenSource();
  FailedWriteTest::AnswerAudition(IDOK, [](CAuditionDlg& d) {
    auto* rates = qobject_cast<QComboBox*>(d.GetDlgItem(1182));
    if (rates) rates->setCurrentIndex(rates->findText("22050 Hz"));
  });
  return 40074;
}

// Copies frames 0 to frames - 1 of the source into the paste buffer; the source stays active.
CWaveWnd* CopyHead(FailedWriteTest& t, std::int64_t frames) {
  CWaveWnd* wave = SelectInSource(t, 0, frames - 1);
  if (!wave) return nullptr;
  t.frame->OnCommand(CSoundWnd::kCmdCopy);
  wave->ClearSelection();
  return wave;
}

// Paste over copies 14,336 frames at a time: 16,000 frames at frame 2,000 write frames 2,000
// to 16,335 and stop at 16,336. Taking the paste back writes the same steps and stops there
// too, where nothing was changed.
unsigned PasteOverInPlace(FailedWriteTest& t, bool) {
  UndoCopiesOutsideTheFolder(t);
  if (CWaveWnd* wave = CopyHead(t, 16000)) wave->SetCursorPos(2000, true, true, false);
  return 206;
}

// 2,000 frames pasted at frame 19,000 of 20,000, of which the disk takes part of the 1,000
// past the end: the frames overwritten come back and the tail is cut off again.
unsigned PasteOverPastTheEnd(FailedWriteTest& t, bool) {
  if (CWaveWnd* wave = CopyHead(t, 2000)) wave->SetCursorPos(kSourceFrames - 1000, true, true, false);
  return 206;
}

// Paste fill writes the 300 frames of the paste buffer again and again from frame 14,000:
// three times, then not from frame 14,900 on.
unsigned PasteFillInPlace(FailedWriteTest& t, bool) {
  UndoCopiesOutsideTheFolder(t);
  if (CWaveWnd* wave = CopyHead(t, 300)) wave->SelectRange(14000, 15999);
  return CSoundWnd::kCmdPasteFill;
}

// RESULT.WAV, a kept output of the source (its format and length), shown in a window; the
// source, with frames 14,000 to 15,999 selected, is the source of the processing commands,
// whose runs write that block into RESULT.WAV in place.
void KeptOutputShown(FailedWriteTest& t) {
  t.Write("RESULT.WAV", t.Tone(kSourceFrames, 1000));
  CWaveWnd* wave = SelectInSource(t, 14000, 15999);
  shell_test::OpenWaveWindow(*t.frame, t.dir.File("RESULT.WAV"));
  if (wave) t.frame->SetSource(wave);
  t.user.ScriptAnswers({plat::IDYES, plat::IDYES});  // write into RESULT.WAV
}

unsigned LowPassIntoKeptOutput(FailedWriteTest& t, bool) {
  KeptOutputShown(t);
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CIirFilterDlg*>(modal);
    if (!dialog) return false;
    dialog->OnCommand(IDOK);
    return true;
  });
  return 40013;
}

unsigned EqualizeIntoKeptOutput(FailedWriteTest& t, bool) {
  KeptOutputShown(t);
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CEqualizerDlg*>(modal);
    if (!dialog) return false;
    dialog->OnSliderMoved(3, 101 + 2);
    dialog->OnCommand(IDOK);
    return true;
  });
  return 40022;
}

std::vector<FailedWriteCase> InPlaceCases() {
  // Every file but the one PasteOverPastTheEnd lengthens lies past the limit already.
  const unsigned past = kLiesPastTheLimit;
  return {
      {"Mute", "SOURCE.WAV", MuteInPlace, true, SourceByte(15024), false, past},
      {"Reverse", "SOURCE.WAV", ReverseInPlace, true, SourceByte(15000), false, past},
      {"Scale", "SOURCE.WAV", ScaleInPlace, true, SourceByte(14288), false, past},
      {"Maximize", "SOURCE.WAV", MaximizeInPlace, true, SourceByte(14288), false, past},
      {"FadeIn", "SOURCE.WAV", FadeInInPlace, true, kFadeInLimit, false, past},
      {"FadeOut", "SOURCE.WAV", FadeOutInPlace, true, SourceByte(18192), false, past},
      {"AdjustSampleRate", "SOURCE.WAV", AdjustSampleRateInPlace, true, 30, false, past},
      {"PasteOver", "SOURCE.WAV", PasteOverInPlace, true, SourceByte(16336), false, past},
      {"PasteOverPastTheEnd", "SOURCE.WAV", PasteOverPastTheEnd, true, SourceByte(20500)},
      {"PasteFill", "SOURCE.WAV", PasteFillInPlace, true, SourceByte(14900), false, past},
      {"LowPassIntoKeptOutput", "RESULT.WAV", LowPassIntoKeptOutput, true, SourceByte(15000) + 2, false, past},
      {"EqualizeIntoKeptOutput", "RESULT.WAV", EqualizeIntoKeptOutput, true, SourceByte(15000) + 2, false, past},
  };
}

// ---- Undo after a failed edit, and a failed undo copy --------------------------------------

// The same edits with their undo copies in the test's own temporary folder, where the check
// sees them: a copy left behind is found.
template <unsigned (*prepare)(FailedWriteTest&, bool)>
unsigned UndoCopyInTheFolder(FailedWriteTest& t, bool earlier) {
  const unsigned command = prepare(t, earlier);
  setenv("TMPDIR", t.dir.File("tmp").c_str(), 1);
  return command;
}

// A Mute of frames 16,000 to 17,999, wholly past a limit at frame 15,024: its first write
// fails, and the file is as it was.
unsigned MuteWhollyPastTheLimit(FailedWriteTest& t, bool) {
  SelectInSource(t, 16000, 17999);
  return 303;
}

// Each edit that keeps an undo copy, under a limit the copy (more than 8,000 bytes) passes:
// the edit is not done.
constexpr std::uint64_t kUndoCopyLimit = 4000;

std::vector<FailedWriteCase> UndoCases() {
  const unsigned past = kLiesPastTheLimit;
  const unsigned grows = kWouldGrowPastTheLimit;
  return {
      // The edits that stopped part way, undone under the same limit: only what they wrote is
      // written back.
      {"UndoAfterAFailedMute", "SOURCE.WAV", UndoCopyInTheFolder<MuteInPlace>, true, SourceByte(15024), false,
       past, Then::Undo},
      {"UndoAfterAFailedReverse", "SOURCE.WAV", UndoCopyInTheFolder<ReverseInPlace>, true, SourceByte(15000),
       false, past, Then::Undo},
      {"UndoAfterAFailedScale", "SOURCE.WAV", UndoCopyInTheFolder<ScaleInPlace>, true, SourceByte(14288), false,
       past, Then::Undo},
      {"UndoAfterAFailedFadeOut", "SOURCE.WAV", UndoCopyInTheFolder<FadeOutInPlace>, true, SourceByte(18192),
       false, past, Then::Undo},
      // Edits that leave the file as it was: nothing written, or a paste taken back.
      {"MuteWhollyPastTheLimit", "SOURCE.WAV", MuteWhollyPastTheLimit, true, SourceByte(15024), false, past,
       Then::FileAsItWas},
      {"PasteOverTakenBack", "SOURCE.WAV", UndoCopyInTheFolder<PasteOverInPlace>, true, SourceByte(16336), false,
       past, Then::FileAsItWas},
      {"PasteOverPastTheEndTakenBack", "SOURCE.WAV", PasteOverPastTheEnd, true, SourceByte(20500), false, grows,
       Then::FileAsItWas},
      // The undo copy that the temporary folder cannot take.
      {"UndoCopyOfMute", "SOURCE.WAV", UndoCopyInTheFolder<MuteInPlace>, true, kUndoCopyLimit, false, grows,
       Then::FileAsItWas},
      {"UndoCopyOfReverse", "SOURCE.WAV", UndoCopyInTheFolder<ReverseInPlace>, true, kUndoCopyLimit, false,
       grows, Then::FileAsItWas},
      {"UndoCopyOfScale", "SOURCE.WAV", UndoCopyInTheFolder<ScaleInPlace>, true, kUndoCopyLimit, false, grows,
       Then::FileAsItWas},
      {"UndoCopyOfMaximize", "SOURCE.WAV", UndoCopyInTheFolder<MaximizeInPlace>, true, kUndoCopyLimit, false,
       grows, Then::FileAsItWas},
      {"UndoCopyOfFadeIn", "SOURCE.WAV", UndoCopyInTheFolder<FadeInInPlace>, true, kUndoCopyLimit, false, grows,
       Then::FileAsItWas},
      {"UndoCopyOfFadeOut", "SOURCE.WAV", UndoCopyInTheFolder<FadeOutInPlace>, true, kUndoCopyLimit, false,
       grows, Then::FileAsItWas},
      {"UndoCopyOfPasteOver", "SOURCE.WAV", UndoCopyInTheFolder<PasteOverInPlace>, true, kUndoCopyLimit, false,
       grows, Then::FileAsItWas},
      {"UndoCopyOfPasteFill", "SOURCE.WAV", UndoCopyInTheFolder<PasteFillInPlace>, true, kUndoCopyLimit, false,
       grows, Then::FileAsItWas},
  };
}

// ---- The Filter Builder's whole run --------------------------------------------------------

namespace filter_rows {

// MyFilter over the whole source into the frame's destination name, with a filter of the
// steps given (by class) stored as the current one: a run that fails leaves the dialog open,
// and it is closed.
unsigned MyFilter(FailedWriteTest& t, bool earlier, const std::vector<const char*>& steps) {
  CFilterBuilderDoc doc;
  doc.DeleteContents();
  CFilter* filter = doc.GetFilter(doc.AddFilter("Steps"));
  int at = 1;
  for (const char* step : steps) at = filter->InsertItemPair(at, FindFilterClass(step)) + 1;
  doc.SetCurrent(0);
  if (!doc.SaveFile(CFilterBuilderDoc::GetFilePath(t.frame->SettingsFolder()))) return 0;
  if (!t.OpenSource()) return 0;
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace the output
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CFilterBuilderDlg*>(modal);
    if (!dialog) return false;
    dialog->OnCommand(CFilterBuilderDlg::kProcessId);
    if (dialog->isVisible()) dialog->OnCommand(IDCANCEL);
    return true;
  });
  return 40084;
}

// The LowPass, the last step, writes the result beside the output.
unsigned LowPass(FailedWriteTest& t, bool earlier) {
  return MyFilter(t, earlier, {"CFilterLowPass"});
}

// The DeClick writes its output into a scratch file of the temporary folder, which the
// LowPass reads, and its flags beside the output's detection file: its write fails first.
unsigned DeClickThenLowPass(FailedWriteTest& t, bool earlier) {
  return MyFilter(t, earlier, {"CFilterDeClick", "CFilterLowPass"});
}

}  // namespace filter_rows

std::vector<FailedWriteCase> FilterBuilderCases() {
  return {
      {"FilterBuilder", "RESULT.WAV", filter_rows::LowPass, false, 20000, true},
      {"FilterBuilderThroughAScratchFile", "RESULT.WAV", filter_rows::DeClickThenLowPass, false, 60000, true},
  };
}

// ---- Reads that stop short ---------------------------------------------------------------

namespace read_rows {

// A soundfile of the test folder whose samples a LIST chunk follows, so that a window that
// opened it goes on taking all its frames for samples when the file is cut short on disk
// meanwhile: its reads then stop short.
std::string WriteWithTrailingChunk(FailedWriteTest& t, const std::string& name, const std::vector<std::int16_t>& v) {
  const std::string path = t.dir.File(name);
  testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                            .Format(2, 16, kRate)
                                            .Data(testing_support::Samples16(v))
                                            .Chunk("LIST", Bytes(100, 'x'))
                                            .Build());
  return path;
}

// Compare of the source with OTHER.WAV into RESULT.WAV, after the source (cutSource) or
// OTHER.WAV was cut short in the middle of its samples while its window was open.
template <bool cutSource>
unsigned CompareOfAFileCutShort(FailedWriteTest& t, bool earlier) {
  const std::vector<std::int16_t> tone = t.Tone(kSourceFrames);
  const std::vector<std::int16_t> other = t.Tone(kSourceFrames, 3000);
  const std::string sourcePath =
      cutSource ? WriteWithTrailingChunk(t, "SOURCE.WAV", tone) : t.Write("SOURCE.WAV", tone);
  const std::string otherPath =
      cutSource ? t.Write("OTHER.WAV", other) : WriteWithTrailingChunk(t, "OTHER.WAV", other);
  CWaveWnd* source = shell_test::OpenWaveWindow(*t.frame, sourcePath);
  CWaveWnd* second = shell_test::OpenWaveWindow(*t.frame, otherPath);
  if (!source || !second) return 0;
  std::filesystem::resize_file(cutSource ? sourcePath : otherPath, SourceByte(kSourceFrames / 2));
  t.frame->SetSource(source);
  t.frame->SetDestination(second);
  t.frame->ActivateWindow(source);
  shell_test::AnswerFileDialog(t.dir.Path(), "RESULT.WAV", true);
  if (earlier) t.user.ScriptAnswers({plat::IDYES});  // replace RESULT.WAV
  return 40004;
}

}  // namespace read_rows

std::vector<FailedWriteCase> ReadCases() {
  constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 30;
  return {
      {"CompareOfAnInputCutShort", "RESULT.WAV", read_rows::CompareOfAFileCutShort<false>, false, kNoLimit, false,
       kWouldGrowPastTheLimit, Then::Nothing, "OTHER.WAV"},
      {"CompareOfASourceCutShort", "RESULT.WAV", read_rows::CompareOfAFileCutShort<true>, false, kNoLimit, false,
       kWouldGrowPastTheLimit, Then::Nothing, "SOURCE.WAV"},
  };
}

// ---- Files saved whole --------------------------------------------------------------------

// Group Save as, named GROUP.SQB in the Save dialog, with the source open.
unsigned GroupSaveAs(FailedWriteTest& t, bool) {
  t.OpenSource();
  copy_rows::AnswerSaveDialog(t.dir.File("GROUP.SQB"));
  return 604;
}

std::vector<FailedWriteCase> SavedWholeCases() {
  return {
      {"GroupSaveAs", "GROUP.SQB", GroupSaveAs, false, 2000},
  };
}

std::vector<FailedWriteCase> AllCases() {
  std::vector<FailedWriteCase> all;
  for (auto group : {WaveToolCases, TwoFileToolCases, CopyCases, ClickCases, NoiseCases, InPlaceCases,
                     FilterBuilderCases, ReadCases, SavedWholeCases, UndoCases})
    for (FailedWriteCase& c : group()) all.push_back(std::move(c));
  return all;
}

TEST_P(FailedWriteTest, SaysItOnceAndLosesNothing) {
  const FailedWriteCase& c = std::get<0>(GetParam());
  const Earlier earlier = std::get<1>(GetParam());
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
  const std::string cause = c.unreadable ? plat::FormatText(plat::LoadString(5940).c_str(),
                                                            PathForText(dir.File(c.unreadable)).c_str())
                                         : plat::LoadString(c.cause);
  EXPECT_NE(said[0].find(cause), std::string::npos) << said[0];

  auto after = FolderSnapshot(dir.Path());
  if (c.inPlace) {
    // The window shows the file as it is on disk.
    auto* window = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(output));
    ASSERT_NE(window, nullptr);
    const auto showsTheFile = [&] {
      CWaveFile onDisk;
      ASSERT_TRUE(onDisk.Open(output, OF_READ));
      std::vector<std::int16_t> disk(static_cast<std::size_t>(onDisk.GetLengthFrames() * 2));
      onDisk.ReadFrames(disk.data(), static_cast<std::int32_t>(onDisk.GetLengthFrames()));
      EXPECT_EQ(WindowSamples(*window), disk);
    };
    showsTheFile();
    if (c.then != Then::Nothing) {
      // Undo last edit, run by the frame under the same limit as the edit, says nothing.
      const auto undo = [&] {
        user.Clear();
        {
          testing_support::FileSizeLimit limit(c.limit);
          frame->OnCommand(CSoundWnd::kCmdUndo);
        }
        QCoreApplication::processEvents();
        for (const auto& m : user.Messages()) ADD_FAILURE() << "Undo said: " << m.text;
      };
      if (c.then == Then::Undo) {
        EXPECT_TRUE(window->HasUndo());
        undo();
        EXPECT_TRUE(user.Beeps().empty());
        showsTheFile();
      }
      // No undo copy is left, and Undo last edit has nothing (more) to put back: it beeps.
      EXPECT_FALSE(window->HasUndo());
      undo();
      EXPECT_EQ(user.Beeps().size(), 1u);
      // The file byte for byte as it was, and nothing else changed in the folder, its
      // temporary folder included.
      EXPECT_EQ(FolderSnapshot(dir.Path()), before);
      return;
    }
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
  const FailedWriteCase& c = std::get<0>(info.param);
  return std::string(c.name) + (c.inPlace ? "" : kEarlier[static_cast<int>(std::get<1>(info.param))]);
}

// Each command with what may stand under its output's name: an edit in place has its own
// file, and only a command that names its output after the frame's destination name is run
// from a registered source.
std::vector<std::tuple<FailedWriteCase, Earlier>> AllRuns() {
  std::vector<std::tuple<FailedWriteCase, Earlier>> runs;
  for (const FailedWriteCase& c : AllCases()) {
    if (c.inPlace) {
      runs.emplace_back(c, Earlier::Kept);
      continue;
    }
    for (Earlier e : {Earlier::None, Earlier::Kept, Earlier::Shown}) runs.emplace_back(c, e);
    if (c.fromTree) runs.emplace_back(c, Earlier::Registered);
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, FailedWriteTest, ::testing::ValuesIn(AllRuns()), CaseName);

}  // namespace
