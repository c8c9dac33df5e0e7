// The wave window's rate tools: Resample, Trim Length and Adjust Sample Rate.

#include <chrono>
#include <functional>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/ResampleDlg.h"
#include "toolbox/ResampleOrderDlg.h"
#include "toolbox/Resampler.h"
#include "toolbox/TrimLengthDlg.h"

int CWaveWnd::ResampleInto(std::int64_t first, std::int64_t last, CWaveFile* destination, int rate, int order,
                           double* ratio) {
  const auto start = std::chrono::steady_clock::now();
  const int result = ResampleRange(&file_, destination, first, last, rate, order,
                                   RememberedResampleOrderSettings().noOptimization, nullptr);
  // Whole seconds of the wall clock.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  if (ratio)
    *ratio = last > first && sampleRate_ > 0
                 ? static_cast<double>(seconds) * sampleRate_ / static_cast<double>(last - first)
                 : -1.0;
  return result;
}

namespace {

// The box that tells how long a resampling run took for the time its output plays; a run
// of no frames tells nothing.
void ShowTimeRatio(double ratio) {
  if (ratio >= 0.0) ShowInfo(plat::FormatText("Processing time/play time ratio: %3.2f", ratio));
}

// A resampling run of the whole window into output, built beside it and given its name when
// the run ends, done or stopped by the user (then the time ratio is told); adjust changes
// the written header before it does. A run that failed, or whose write stopped short, keeps
// the earlier output as it was, and the failed write is said once, naming the output.
// Answers the run's result, kResampleWriteError for an output not written.
int ResampleBeside(CWaveWnd& window, const std::string& output, int rate, int order,
                   const std::function<void(CWaveFile&)>& adjust) {
  int result = kResampleWriteError;
  double ratio = -1.0;
  const bool replaced = WriteOutputBeside(output, [&](const std::string& beside) {
    CWaveFile out;
    if (!out.Open(beside, OF_CREATE | OF_READWRITE)) return false;  // the file class has shown why
    result = window.ResampleInto(0, window.GetLength(), &out, rate, order, &ratio);
    const bool wrote = result == kResampleDone || result == kResampleStopped;
    if (wrote && adjust) adjust(out);
    out.Close();
    return wrote;
  });
  if (!replaced) return result == kResampleDone || result == kResampleStopped ? kResampleWriteError : result;
  ShowTimeRatio(ratio);
  return result;
}

// The output of Resample and Trim Length: written beside it, then registered and shown when
// it took the output's name (done or stopped).
int RunRateTool(CWaveWnd& window, CMainMDIFrame& frame, const std::string& output, const CResampleRecord& settings,
                bool trim) {
  if (frame.CheckOverwrite(output, true) != 0) return -2;
  const CResampleRecord::Params p = settings.Get();
  const int result = ResampleBeside(window, output, p.destinationRate, p.order, [&](CWaveFile& out) {
    if (!trim) return;
    // The new length plays at the source's own rate.
    WAVEFILEHEADER own, h;
    if (window.GetFile()->GetHeader(&own) && out.GetHeader(&h)) {
      h.sampleRate = own.sampleRate;
      h.bytesPerSecond = own.bytesPerSecond;
      out.SetHeader(h);
      out.WriteHeader();
    }
  });
  window.FinishWholeFileResult(output, result == kResampleDone || result == kResampleStopped, 15, settings);
  return result;
}

}  // namespace

int CWaveWnd::DoResample() {
  if (!frame_) return -2;
  CResampleDlg dialog(this);
  dialog.SetDestination(frame_->m_strProcDestName);
  if (dialog.DoModal() != IDOK) return -2;
  return RunRateTool(*this, *frame_, dialog.GetDestination(), RememberedResampleSettings(), false);
}

int CWaveWnd::DoTrimLength() {
  if (!frame_) return -2;
  WAVEFILEHEADER h;
  if (!file_.GetHeader(&h)) return -2;
  // The file's bytes as far as its data reach (64 bits).
  CTrimLengthDlg dialog(this, file_.GetDataOffset() + length_ * h.blockAlign, file_.GetDataOffset(), h.blockAlign);
  dialog.SetDestination(frame_->m_strProcDestName);
  if (dialog.DoModal() != IDOK) return -2;
  return RunRateTool(*this, *frame_, dialog.GetDestination(), RememberedTrimLengthSettings(), true);
}

int CWaveWnd::DoAdjustSampleRate() {
  if (comparePanel_) {
    ShowErrorId(5186);  // "Close the 'Select source' window before processing."
    return -2;
  }
  CResampleDlg dialog(this, true);
  if (dialog.DoModal() != IDOK) return -2;
  WAVEFILEHEADER h;
  if (!file_.GetHeader(&h)) return -1;
  h.sampleRate = static_cast<std::uint32_t>(dialog.Rate());
  h.bytesPerSecond = h.sampleRate * h.blockAlign;
  bool written = false;
  const int failed = WriteInPlace([&] {
    file_.SetHeader(h);
    written = file_.WriteHeader() >= 0;
  });
  ReloadFile();
  // The header is no edit Undo last edit takes back.
  if (failed) SayWriteFailed(failed, false);
  return written && !failed ? 0 : -1;
}

int CWaveWnd::DoResampleOrder() {
  if (!frame_) return -2;
  CResampleOrderDlg dialog(sampleRate_, frame_->m_strProcDestName);
  if (dialog.DoModal() != IDOK) return -2;
  const std::string output = dialog.Output();
  // The name may have been edited: it passes the pick's checks again (never this window's
  // own file, which the result would replace), then the overwrite question.
  if (!IsSameFile(output, frame_->m_strProcDestName) &&
      frame_->CheckSourceDestination(GetPathName(), output, true, 0) != 0)
    return -2;
  if (frame_->CheckOverwrite(output, true) != 0) return -2;
  const int result = ResampleBeside(*this, output, dialog.Rate(), dialog.Order(), {});
  if (result != kResampleDone && result != kResampleStopped) return result;
  if (!frame_->ReloadWrittenFile(output)) frame_->OpenSoundWindow(output, false);
  return result;
}
