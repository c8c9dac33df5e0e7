// DeNoise, DeHiss and NoisePrint on the source window: the dialogs, the engine runs, the
// result opened or reloaded, made the destination and registered in the source's soundtree.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <algorithm>

#include "platform/FileApi.h"
#include "platform/SettingsDir.h"
#include "platform/StringTable.h"
#include "platform/WriteFailureWatch.h"
#include "restore/NoiseDlg.h"
#include "restore/NoiseEngine.h"
#include "restore/NoisePrintDlg.h"
#include "restore/NoisePrintLibrary.h"
#include "restore/NoisePrintState.h"
#include "restore/NoiseRunParams.h"
#include "restore/WaveWindow.h"
#include "shell/app/NoiseHooks.h"
#include "shell/app/RestoreHooks.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/RestoreRecords.h"
#include "toolbox/OutputFiles.h"

namespace {

// The engines' view of a window: its soundfile.
class FileWindow : public IWaveWindow {
 public:
  explicit FileWindow(CWaveFile* file) : file_(file) {}
  CWaveFile* GetFile() override { return file_; }

 private:
  CWaveFile* file_;
};

constexpr unsigned kMsgNone = 5273;
constexpr unsigned kMsgNotRegistered = 5561;  // "The result %s could not be registered ..."
constexpr unsigned kDeNoiseTestCommand = 40053;
constexpr unsigned kDeHissTestCommand = 40054;

}  // namespace

CNoiseSettings& CMainMDIFrame::GetDeNoiseSettings() {
  if (!deNoiseSettings_) {
    deNoiseSettings_ = std::make_unique<CNoiseSettings>();
    deNoiseSettings_->value = kDeNoiseFirstValue;
  }
  if (NoisePrints().frameName.empty()) NoisePrints().frameName = plat::LoadString(kMsgNone);
  return *deNoiseSettings_;
}

CNoiseSettings& CMainMDIFrame::GetDeHissSettings() {
  if (!deHissSettings_) deHissSettings_ = std::make_unique<CNoiseSettings>();
  return *deHissSettings_;
}

void CWaveWnd::RunDeNoise() { RunNoiseDialog(false, false); }
void CWaveWnd::RunDeHiss() { RunNoiseDialog(true, false); }
void CWaveWnd::RunDeNoiseTest() { RunNoiseDialog(false, true); }
void CWaveWnd::RunDeHissTest() { RunNoiseDialog(true, true); }

void CWaveWnd::RunNoiseDialog(bool deHiss, bool testRun) {
  if (!frame_) return;
  QPointer<CMainMDIFrame> frame(frame_);
  CNoiseSettings& settings = deHiss ? frame_->GetDeHissSettings() : frame_->GetDeNoiseSettings();
  FileWindow window(&file_);
  std::string output;
  NoiseBlock range;
  {
    CNoiseDlg dialog(this, &window, &settings, deHiss, testRun, this);
    dialog.SetNoisePrintRunner([this](QWidget* owner) { RunNoisePrintDialog(owner); });
    dialog.SetProgressFactory(RestoreProgressFactory());
    if (!testRun) dialog.SetOutputPath(frame_->m_strProcDestName);
    const int answer = dialog.DoModal();
    if (!frame) return;
    if (answer == CNoiseDlg::kTestResult) {
      // The test form opens with the same settings; its Close brings the Process form back
      // without the registration question.
      SetSkipRegisterQuestion(true);
      PostFrameCommand(deHiss ? kDeHissTestCommand : kDeNoiseTestCommand);
      return;
    }
    if (testRun || answer != IDOK) return;
    output = dialog.GetOutputPath();
    range = dialog.GetRunRange();
  }
  const bool whole = settings.rangeMode == 0;
  ISoundWindow* shown = frame_->FindWindowByPath(output);
  if (!whole) {
    QCoreApplication::processEvents();
    if (!PrepareOutputCopy(output, &file_)) return;
  }
  CNoiseRunParams params;
  FillNoiseRunParams(params, settings, deHiss);
  params.parentWindow = &window;
  // The screen-saver progress while the setup's option is on (previews keep the plain one).
  params.progressParent = RestoreProgressFactory();
  params.resultName = output;
  params.keepResultOpen = shown ? 1 : 0;
  params.first = static_cast<int>(range.first);
  params.last = static_cast<int>(range.last);
  float ratio = 0.0f;
  bool interrupted = false;
  const auto run = [&params, &ratio, &interrupted]() {
    int done = 0;
    CNoiseEngine engine(&params);
    if (engine.IsOk()) done = engine.Run(&ratio);
    interrupted = engine.GetInterrupted() != 0;
    return done != 0;
  };
  if (!whole) {
    // A range run rewrites its range of the output copy in place; a failed one may have
    // written part of it, which a window showing the output reads again.
    const bool done = run();
    if (!frame) return;
    if (!done) {
      frame_->ReloadWrittenFile(output);
      return;
    }
  } else {
    // A whole-file run writes a file reserved beside the output, never the output's name
    // itself (nor what a link there points to), and gives it the output's name when the run
    // has ended. A run that failed or whose write stopped short leaves the output as it was,
    // or no file under its name, and is said once. A run the user stopped is no whole
    // result: it replaces no earlier output; without one it is kept, shown and registered
    // nowhere.
    // The engine's report of the run is shown only once the result has taken the output's
    // name, or when the user stopped a run that then replaced nothing: never before a
    // failure is said.
    const bool earlier = plat::PathExists(output);
    params.resultReserved = 1;
    params.holdReport = 1;
    bool ran = false;
    bool writeFailed = false;
    const bool replaced = WriteOutputBeside(output, [&](const std::string& beside) {
      params.resultName = beside;
      plat::WriteFailureWatch watch;
      ran = run();
      writeFailed = watch.Error() != 0;
      return ran && !(interrupted && earlier);
    });
    if (!frame) return;
    if (replaced || (ran && interrupted && earlier && !writeFailed)) {
      if (!params.report.empty()) ShowInfo(params.report);
    }
    if (!replaced) return;
  }
  const bool cutShort = whole && interrupted;
  shown = frame_->ReloadWrittenFile(output);
  if (!shown) shown = frame_->OpenSoundWindow(output, false);
  if (IsRegistered() && !cutShort) {
    CDeNoiseRecord deNoise;
    CDeHissRecord deHissRecord;
    CNoiseRecord& record = deHiss ? static_cast<CNoiseRecord&>(deHissRecord) : deNoise;
    record.Set(MakeNoiseRecordParams(settings, deHiss, NoisePrints().frameName, ratio));
    if (RegisterDerivedFile(path_, output, record.GetCode(), record.Block(), whole, nullptr)) {
      if (shown) shown->MarkRegistered();
    } else {
      ShowError(plat::FormatText(plat::LoadString(kMsgNotRegistered).c_str(), PathForText(output).c_str(),
                                 PathForText(path_).c_str()));
    }
  }
  if (shown) frame_->SetDestination(shown);
}

void CWaveWnd::RunNoisePrintDialog(QWidget* owner) {
  FileWindow window(&file_);
  const std::string folder = frame_ ? frame_->SettingsFolder() : plat::SettingsDirectory();
  CNoisePrintDlg dialog(this, &window, owner, folder);
  dialog.DoModal();
}

void CWaveWnd::OnNoisePrint() {
  RunNoisePrintDialog(this);
}

void RunNoisePrintDialog(CMainMDIFrame& frame, QWidget* owner) {
  if (auto* source = dynamic_cast<CWaveWnd*>(frame.GetSourceWindow())) {
    source->RunNoisePrintDialog(owner);
    return;
  }
  const CNoisePrintDlg::Player player = [&frame](const std::string& path, std::int64_t frames, QWidget* notify) {
    CWaveWnd sample(path);
    sample.UseSettings(&frame.Settings());
    sample.PlayRange(0, frames - 1, path.c_str(), notify);
  };
  CNoisePrintDlg dialog(nullptr, nullptr, owner, frame.SettingsFolder(), player);
  dialog.DoModal();
}

void InstallNoiseHooks(CMainMDIFrame& frame) {
  FrameToolHooks& tools = frame.Tools();
  tools.noisePrint = OnWaveSource(&CWaveWnd::OnNoisePrint);
  tools.deNoise = OnWaveSource(&CWaveWnd::RunDeNoise);
  tools.deNoiseTest = OnWaveSource(&CWaveWnd::RunDeNoiseTest);
  tools.deHiss = OnWaveSource(&CWaveWnd::RunDeHiss);
  tools.deHissTest = OnWaveSource(&CWaveWnd::RunDeHissTest);
  // Sample file 0 belongs to this run of the program; the numbered ones to the library.
  const std::string folder = frame.SettingsFolder();
  QObject::connect(&frame, &QObject::destroyed, [folder] { DeleteNoisePrintSampleFile(folder); });
}
