// The wave window's driver of the IIR filter engine: chooses the frames of a run, prepares
// the output file, reports progress through a progress dialog and shows the result.

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "toolbox/IirFilterEngine.h"
#include "toolbox/OutputFiles.h"
#include "ui/ProgressDlg.h"

namespace {

// The frames before a selection read to settle the filters, and after it (linear phase)
// filtered but not written [frames].
constexpr std::int64_t kIirMargin = 100;

constexpr unsigned kMsgOutputIsInput = 5053;

}  // namespace

int CWaveWnd::ApplyIirFilter(int type, const CIirFilterParams* params, std::int64_t first, std::int64_t last,
                             const char* outputPath) {
  if (!params || !outputPath) return -1;
  CWaveFile* source = GetFile();
  WAVEFILEHEADER header;
  if (!source->GetHeader(&header)) return -1;
  PumpMessages();
  plat::UserServices().SetWaitCursor(true);
  struct CursorGuard {
    ~CursorGuard() { plat::UserServices().SetWaitCursor(false); }
  } cursorGuard;

  const bool preview = first >= 0;
  const bool linear = params->linearPhase != 0;
  if (!preview && type >= kIirLowPass && type <= kIirBandStop) RememberedIirParams(type) = *params;

  IirRunRange range;
  range.backwardPassStops = true;  // the progress dialog answers each press of Stop once
  bool selection = false;
  if (preview) {
    range.first = first;
    range.end = last + 1;
    range.finishAfterStop = false;
  } else {
    std::int64_t selLo = -1;
    std::int64_t selHi = -1;
    GetSelection(selLo, selHi);
    if (selLo >= 0) {
      selection = true;
      first = selLo;
      last = selHi;
      range.warmUp = kIirMargin;
      range.tail = linear ? kIirMargin : 0;
      range.outputFirst = first;
      range.forwardWritesOutput = false;
      range.finishAfterStop = false;
    } else {
      first = 0;
      last = source->GetLengthFrames() - 1;
    }
    range.first = first;
    range.end = last + 1;
  }
  // Fewer than two frames: nothing is filtered, no output is created or shown.
  if (first >= last) return 0;
  // An output that is the source under another spelling would be written over, or replaced,
  // while it is read.
  if (IsSameFile(source->GetFileName(), outputPath)) {
    ShowErrorId(kMsgOutputIsInput);
    return -1;
  }

  // A range run into a kept output writes into it in place: a write that fails there is
  // said once, naming the output, and a window that shows it reads it as it then is.
  const bool inPlace = selection && IsKeptOutputCopy(outputPath, header);
  if (selection && !PrepareOutputCopy(outputPath, source)) return -1;
  int result = -1;
  bool opened = false;
  // The run into path: the output itself for a selection (written into its copy of the file
  // in place) and for a preview, else the file reserved beside the output.
  const auto run = [&](const std::string& path) {
    CWaveFile output;
    if (!output.Open(path, selection ? OF_READWRITE : (OF_CREATE | OF_READWRITE))) return false;
    opened = true;
    if (!selection) output.SetHeader(header);
    CProgressDlg progress(this);
    // A stop in the forward pass of a whole-file linear-phase run lets the backward pass
    // finish over the part done; the dialog's abort flag is cleared for it.
    const bool finishAfterStop = linear && range.finishAfterStop;
    const plat::ProgressCallback callback = [&](double fraction) {
      const int answer = progress.SetPercent(plat::FractionToPercent(fraction), true);
      progress.repaint();
      if (answer && finishAfterStop) progress.SetAbort(0);
      return answer;
    };
    result = RunIirFilter(type, *params, source, &output, range, callback);
    output.Close();
    progress.close();
    return result >= 0;
  };
  int failed = 0;
  if (preview || selection) {
    std::optional<plat::WriteFailureWatch> watch;
    if (inPlace) watch.emplace();
    run(outputPath);
    failed = watch ? watch->Error() : 0;
    if (failed) result = -1;
  } else if (!WriteOutputBeside(outputPath, run)) {
    // The whole output is built beside its name and takes it when the run ends (done or
    // stopped): a failed run keeps the earlier output and its window as they were.
    return -1;
  }

  // A window that shows the output reads it again also after an error in a selection's run:
  // the file on disk may have changed under it.
  if (!preview && opened && frame_ && !frame_->ReloadWrittenFile(outputPath) && result >= 0)
    frame_->OpenSoundWindow(outputPath, false);
  if (failed) SayWriteFailed(outputPath, failed, false);
  return result;
}
