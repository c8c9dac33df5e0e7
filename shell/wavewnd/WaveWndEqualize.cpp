// The wave window's equalizer: the run over its file with a progress dialog, and the
// Equalize command with its dialog.

#include <algorithm>
#include <array>
#include <optional>

#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "toolbox/EqualizerBank.h"
#include "toolbox/EqualizerDlg.h"
#include "toolbox/OutputFiles.h"
#include "ui/ProgressDlg.h"

namespace {

constexpr unsigned kMsgClipped = 5284;
constexpr unsigned kMsgOutputIsInput = 5053;

// Where the set of a band count starts among the remembered 27 settings.
std::size_t SetOffset(int bandCount) {
  return bandCount >= 10 ? 0 : bandCount == 9 ? 10 : 19;
}

// The Equalize command's linear-phase choice, for the program's run.
int g_equalizerLinear = 0;

}  // namespace

int CWaveWnd::RunEqualizer(int bandCount, const int* settings, std::int64_t first, std::int64_t last, bool linear,
                           const std::string& outputPath) {
  if (!settings || bandCount < 8 || bandCount > 10) return -1;
  if (frame_) {
    auto& gains = frame_->Settings().equalizerGains;
    std::copy(settings, settings + bandCount, gains.begin() + static_cast<std::ptrdiff_t>(SetOffset(bandCount)));
  }
  CWaveFile* source = GetFile();
  WAVEFILEHEADER header;
  if (!source->GetHeader(&header)) return -1;
  const bool preview = first >= 0;
  IirRunRange range;
  range.backwardPassStops = true;  // the progress dialog answers each press of Stop once
  bool selection = false;
  if (preview) {
    range.first = first;
    range.end = last + 1;
    range.finishAfterStop = false;
  } else {
    std::int64_t lo = -1, hi = -1;
    GetSelection(lo, hi);
    if (lo >= 0) {
      selection = true;
      range.first = lo;
      range.end = hi + 1;
      range.warmUp = kEqualizerMargin;
      range.tail = linear ? kEqualizerMargin : 0;
      range.outputFirst = lo;
      range.forwardWritesOutput = false;
      range.finishAfterStop = false;
    } else {
      range.first = 0;
      range.end = source->GetLengthFrames();
    }
  }
  if (range.end - range.first < 2) return 0;  // nothing to filter, nothing written
  if (IsSameFile(source->GetFileName(), outputPath)) {
    ShowErrorId(kMsgOutputIsInput);
    return -1;
  }
  PumpMessages();
  plat::UserServices().SetWaitCursor(true);
  // A range run into a kept output writes into it in place: a write that fails there is
  // said once, naming the output, and a window that shows it reads it as it then is.
  const bool inPlace = selection && IsKeptOutputCopy(outputPath, header);
  if (selection && !PrepareOutputCopy(outputPath, source)) {
    plat::UserServices().SetWaitCursor(false);
    return -1;
  }
  std::optional<plat::WriteFailureWatch> watch;
  if (inPlace) watch.emplace();
  bool clipped = false;
  int result = -1;
  bool opened = false;
  // The run into path: the output itself for a selection (written into its copy of the file
  // in place) and for a preview, else the file reserved beside the output. A failed open is
  // shown by the file class; nothing is shown or registered.
  const auto run = [&](const std::string& path) {
    CWaveFile output;
    if (!output.Open(path, selection ? OF_READWRITE : (OF_CREATE | OF_READWRITE))) return false;
    opened = true;
    if (!selection) output.SetHeader(header);
    CProgressDlg progress(this);
    const bool finishAfterStop = linear && range.finishAfterStop;
    result = RunEqualizerFile(bandCount, settings, linear, source, &output, range,
                              [&](double fraction) {
                                const int stop = progress.SetPercent(plat::FractionToPercent(fraction), true);
                                progress.repaint();
                                if (stop && finishAfterStop) progress.SetAbort(0);
                                return stop;
                              },
                              &clipped);
    output.Close();
    return result == 0 || result == 1;
  };
  // The whole output is built beside its name and takes it when the run ends (done or
  // stopped): a failed run keeps the earlier output and its window as they were.
  const bool whole = !preview && !selection;
  const bool wrote = whole ? WriteOutputBeside(outputPath, run) : run(outputPath);
  plat::UserServices().SetWaitCursor(false);
  if (whole && !wrote) return -1;
  const int failed = watch ? watch->Error() : 0;
  watch.reset();
  if (failed) result = -1;
  // The warning about clipping belongs to an output that was written.
  if (clipped && wrote && !failed) {
    ShowInfoId(kMsgClipped);
    PumpMessages();
  }
  // A window that shows the output reads it again also after an error in a selection's run:
  // the file on disk may have changed under it.
  if (!preview && opened && frame_) {
    if (!frame_->ReloadWrittenFile(outputPath) && wrote && !failed) frame_->OpenSoundWindow(outputPath, false);
  }
  if (failed) SayWriteFailed(outputPath, failed, false);
  return result;
}

int CWaveWnd::DoEqualize() {
  if (!frame_) return -2;
  const int rate = GetSampleRate();
  const int bands = EqualizerBandCount(rate);
  std::array<int, kMaxEqualizerBands> settings{};
  const auto& gains = frame_->Settings().equalizerGains;
  for (int k = 0; k < bands; ++k)
    settings[static_cast<std::size_t>(k)] =
        std::clamp(gains[SetOffset(bands) + static_cast<std::size_t>(k)], -kEqualizerSetting, kEqualizerSetting);
  int linear = g_equalizerLinear;
  std::string output = frame_->m_strProcDestName;
  CEqualizerDlg::PresetsFolder() = frame_->SettingsFolder();
  CEqualizerDlg dialog(this, settings.data(), &linear, &output, GetPathName(), bands, IsRegistered(),
                       [this, bands, &settings](std::int64_t first, std::int64_t last, bool lin, const std::string& path) {
                         return RunEqualizer(bands, settings.data(), first, last, lin, path);
                       });
  if (dialog.DoModal() != IDOK) return -2;
  g_equalizerLinear = linear;
  std::int64_t lo = -1, hi = -1;
  GetSelection(lo, hi);
  const bool wholeFile = lo < 0;
  // A run of fewer than two frames writes no output: nothing to register.
  const bool writes = wholeFile ? GetFile()->GetLengthFrames() >= 2 : hi > lo;
  const int result = RunEqualizer(bands, settings.data(), -1, -1, linear != 0, output);
  if (result != 0 && result != 1) return result;
  if (IsRegistered() && writes) {
    std::uint8_t block[24] = {};
    block[0] = static_cast<std::uint8_t>(bands);
    for (int k = 0; k < bands; ++k) {
      const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(settings[static_cast<std::size_t>(k)]));
      block[2 + 2 * k] = static_cast<std::uint8_t>(v & 0xFF);
      block[3 + 2 * k] = static_cast<std::uint8_t>(v >> 8);
    }
    block[22] = linear ? 1 : 0;
    if (!RegisterDerivedFile(GetPathName(), output, 4, block, wholeFile, nullptr)) ShowErrorId(5400);
  }
  if (ISoundWindow* shown = frame_->FindWindowByPath(output)) frame_->SetDestination(shown);
  return result;
}
