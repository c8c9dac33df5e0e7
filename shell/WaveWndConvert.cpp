// The wave window's conversion commands (Stereo, Mono, CD format) and two-file tools
// (Split, Unite, Mix), and the frame hooks that reach them.

#include <QCoreApplication>
#include <string>

#include "platform/UserServices.h"
#include "shell/ConversionTools.h"
#include "shell/MainMDIFrame.h"
#include "shell/WaveWnd.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "toolbox/CDFormatDlg.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/MonoDlg.h"
#include "toolbox/Resampler.h"
#include "toolbox/StereoDlg.h"
#include "toolbox/TwoFileTools.h"
#include "ui/ProgressDlg.h"

namespace {

constexpr unsigned kMsgAlreadyStereo = 5351;
constexpr unsigned kMsgAlreadyMono = 5352;
constexpr unsigned kMsgAlreadyCd = 5356;
constexpr unsigned kMsgRegistrationRefused = 5400;

// A progress window over the window for one run; its callback stops on Abort.
struct RunProgress {
  explicit RunProgress(QWidget* owner) : dialog(owner) {}
  plat::ProgressCallback Callback() {
    return [this](double fraction) {
      const int stop = dialog.SetPercent(plat::FractionToPercent(fraction), true);
      dialog.repaint();
      return stop;
    };
  }
  CProgressDlg dialog;
};

// The run of a one-input conversion into the frame's destination name with the settings
// the dialog committed; the result registered (code, record) and shown.
template <typename Run>
int RunConversion(CWaveWnd& window, CMainMDIFrame& frame, const std::string& output, int code,
                  const CProcessRecord& record, Run run) {
  if (frame.CheckOverwrite(output, true) != 0) return -2;
  CWaveFile out;
  if (!out.Open(output, OF_CREATE | OF_READWRITE)) return -2;  // the file class has shown why
  CWaveFile source;
  if (!source.Open(window.GetPathName(), OF_READ)) return -2;
  int result;
  {
    RunProgress progress(&window);
    result = run(&source, &out, progress.Callback());
  }
  out.Close();
  // A window that shows the output reads it again in every case: the file changed.
  ISoundWindow* shown = frame.FindWindowByPath(output);
  if (shown) shown->ReloadFile();
  if (result != 0 && result != 1) return result;
  if (window.IsRegistered()) {
    std::uint8_t block[CProcessRecord::kBlockSize];
    record.Store(block);
    if (!RegisterDerivedFile(window.GetPathName(), output, code, block, true, nullptr)) ShowErrorId(kMsgRegistrationRefused);
  }
  if (!shown) shown = frame.OpenSoundWindow(output, false);
  if (shown) {
    frame.SetDestination(shown);
    frame.ActivateDestination();
  }
  return result;
}

}  // namespace

int CWaveWnd::DoStereo() {
  if (!frame_) return -2;
  if (IsStereo()) {
    ShowErrorId(kMsgAlreadyStereo);
    return -2;
  }
  CStereoDlg dialog(this);
  dialog.SetDestination(frame_->m_strProcDestName);
  if (dialog.DoModal() != IDOK) return -2;
  const CStereoRecord settings = RememberedStereoSettings();
  return RunConversion(*this, *frame_, dialog.GetDestination(), 18, settings,
                       [&](CWaveFile* s, CWaveFile* d, const plat::ProgressCallback& p) {
                         return MakeStereo(s, d, settings.PhaseInversion(), -1, -1, p);
                       });
}

int CWaveWnd::DoMono() {
  if (!frame_) return -2;
  if (!IsStereo()) {
    ShowErrorId(kMsgAlreadyMono);
    return -2;
  }
  CMonoDlg dialog(this);
  dialog.SetDestination(frame_->m_strProcDestName);
  if (dialog.DoModal() != IDOK) return -2;
  const CMonoRecord settings = RememberedMonoSettings();
  const CMonoRecord::Params v = settings.Get();
  return RunConversion(*this, *frame_, dialog.GetDestination(), 19, settings,
                       [&](CWaveFile* s, CWaveFile* d, const plat::ProgressCallback& p) {
                         return MakeMono(s, d, v.balance, v.invertLeft != 0, v.invertRight != 0, -1, -1, p);
                       });
}

int CWaveWnd::DoCDFormat() {
  if (!frame_) return -2;
  // Only 16-bit stereo at 44,100 Hz is in CD format; 8-bit stereo is converted.
  if (IsCdFormat(file_)) {
    ShowErrorId(kMsgAlreadyCd);
    return -2;
  }
  CCDFormatDlg dialog(this, IsStereo(), GetSampleRate());
  dialog.SetDestination(frame_->m_strProcDestName);
  if (dialog.DoModal() != IDOK) return -2;
  const CCDFormatRecord settings = RememberedCDFormatSettings();
  const CCDFormatRecord::Params v = settings.Get();
  return RunConversion(*this, *frame_, dialog.GetDestination(), 20, settings,
                       [&](CWaveFile* s, CWaveFile* d, const plat::ProgressCallback& p) {
                         const int r = ConvertToCDFormat(s, d, v.order, v.phaseInversion, -1, -1, p);
                         return r == kResampleDone || r == kResampleStopped ? r : -1;
                       });
}

void InstallConversionTools(CMainMDIFrame& frame) {
  FrameToolHooks& tools = frame.Tools();
  const auto onWave = [](auto body) {
    return [body](ISoundWindow& source) {
      if (auto* wave = dynamic_cast<CWaveWnd*>(&source)) body(*wave);
    };
  };
  tools.stereo = onWave([](CWaveWnd& w) { w.DoStereo(); });
  tools.mono = onWave([](CWaveWnd& w) { w.DoMono(); });
  tools.cdFormat = onWave([](CWaveWnd& w) { w.DoCDFormat(); });
}
