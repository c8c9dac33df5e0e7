// The wave window's conversion commands (Stereo, Mono, CD format) and two-file tools
// (Split, Unite, Mix), and the frame hooks that reach them.

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <string>
#include <vector>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/app/ConversionTools.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "toolbox/CDFormatDlg.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/FileNames.h"
#include "toolbox/MixDlg.h"
#include "toolbox/MonoDlg.h"
#include "toolbox/RawConvert.h"
#include "toolbox/RawToWavDlg.h"
#include "toolbox/Resampler.h"
#include "toolbox/SplitDlg.h"
#include "toolbox/StereoDlg.h"
#include "toolbox/UniteDlg.h"
#include "toolbox/WavToRawDlg.h"
#include "storage/SoundTree.h"
#include "ui/FileDialog.h"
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
// the dialog committed; the result registered (code, record) and shown. The result is built
// beside the output and takes its name when the run ends, done or stopped by the user: a
// write that fails on the way keeps the earlier output as it was, and says so once.
template <typename Run>
int RunConversion(CWaveWnd& window, CMainMDIFrame& frame, const std::string& output, int code,
                  const CProcessRecord& record, Run run) {
  if (frame.CheckOverwrite(output, true) != 0) return -2;
  CWaveFile source;
  if (!source.Open(window.GetPathName(), OF_READ)) return -2;
  int result = -1;
  const bool replaced = WriteOutputBeside(output, [&](const std::string& beside) {
    CWaveFile out;
    if (!out.Open(beside, OF_CREATE | OF_READWRITE)) return false;  // the file class has shown why
    {
      RunProgress progress(&window);
      result = run(&source, &out, progress.Callback());
    }
    out.Close();
    return result == 0 || result == 1;
  });
  window.FinishWholeFileResult(output, replaced, code, record);
  return replaced ? result : -1;
}

}  // namespace

void CWaveWnd::FinishWholeFileResult(const std::string& output, bool wrote, int code, const CProcessRecord& record) {
  // An output that was not written is as it was, and so is a window that shows it.
  if (!frame_ || !wrote) return;
  ISoundWindow* shown = frame_->ReloadWrittenFile(output);
  if (registered_) {
    std::uint8_t block[CProcessRecord::kBlockSize];
    record.Store(block);
    if (!RegisterDerivedFile(path_, output, code, block, true, nullptr)) ShowErrorId(kMsgRegistrationRefused);
  }
  if (!shown) shown = frame_->OpenSoundWindow(output, false);
  if (shown) {
    frame_->SetDestination(shown);
    frame_->ActivateDestination();
  }
}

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

namespace {

// Shows an output of a two-file tool or a RAW to WAV copy that took its name: reloaded where
// a window shows it, else opened. An output that was not written is as it was, and so is a
// window that shows it: no older file of that name is shown as the result.
void ShowOutput(CMainMDIFrame& frame, const std::string& path, bool written) {
  if (!written || frame.ReloadWrittenFile(path)) return;
  if (FileExists(path)) frame.OpenSoundWindow(path, false);
}

// Runs a two-file engine with a progress window over the window.
template <typename Run>
int WithProgress(CWaveWnd& window, Run run) {
  PumpMessages();
  RunProgress progress(&window);
  return run(progress.Callback());
}

}  // namespace

int DoSplit(CMainMDIFrame& frame, CWaveWnd& window) {
  CWaveFile* input = window.GetFile();
  if (const unsigned refusal = CheckSplitInput(*input)) {
    ShowErrorId(refusal);
    return -2;
  }
  TwoFileToolSettings& s = RememberedTwoFileSettings();
  std::string left = s.splitFirst ? MakeCurrentDirPath("LEFT.WAV") : s.left;
  std::string right = s.splitFirst ? MakeCurrentDirPath("RIGHT.WAV") : s.right;
  s.splitFirst = false;
  CSplitDlg dialog(&window, window.GetPathName(), &left, &right,
                   [&frame](const std::string& in, const std::string& a, const std::string& b) {
                     return frame.CheckInputTwoOutputs(in, a, b, true, 0);
                   });
  if (dialog.DoModal() != IDOK) {
    s.splitFirst = true;
    return -2;
  }
  s.left = left;
  s.right = right;
  if (frame.CheckOverwrite(left, true) || frame.CheckOverwrite(right, true)) return -2;
  // Both outputs are built beside their names and take them, one after the other, only when
  // both are whole (done, or stopped by the user); a run that wrote nothing (too short an
  // input) keeps nothing.
  int result = -1;
  int created = 0;
  std::size_t replaced = 0;
  const bool written = WriteOutputsBeside(
      {left, right},
      [&](const std::vector<std::string>& beside) {
        result = WithProgress(window, [&](const plat::ProgressCallback& p) {
          return SplitStereoFile(input, beside[0], beside[1], p, &created);
        });
        return (result == 0 || result == 1) && created == 2;
      },
      &replaced);
  // A left output that took its name when the right one could not holds the new content: a
  // window that shows it reads it again, and none is opened on half a Split.
  if (!written && replaced > 0) frame.ReloadWrittenFile(left);
  ShowOutput(frame, left, written);
  ShowOutput(frame, right, written);
  return written || created == 0 ? result : -1;
}

int DoUnite(CMainMDIFrame& frame, CWaveWnd& left, CWaveWnd& right) {
  if (const unsigned refusal = CheckUniteInputs(*left.GetFile(), *right.GetFile())) {
    ShowErrorId(refusal);
    return -2;
  }
  TwoFileToolSettings& s = RememberedTwoFileSettings();
  std::string output = s.uniteFirst ? MakeCurrentDirPath("STEREO.WAV") : s.united;
  s.uniteFirst = false;
  CUniteDlg dialog(&left, left.GetPathName(), right.GetPathName(), &output,
                   [&frame](const std::string& a, const std::string& b, const std::string& out) {
                     return frame.CheckTwoInputsOutput(a, b, out, true, 0);
                   });
  if (dialog.DoModal() != IDOK) {
    s.uniteFirst = true;
    return -2;
  }
  s.united = output;
  if (frame.CheckOverwrite(output, true)) return -2;
  int result = -1;
  int created = 0;
  const bool written = WriteOutputBeside(output, [&](const std::string& beside) {
    result = WithProgress(left, [&](const plat::ProgressCallback& p) {
      return UniteMonoFiles(left.GetFile(), right.GetFile(), beside, p, &created);
    });
    return (result == 0 || result == 1) && created == 1;
  });
  ShowOutput(frame, output, written);
  return written || created == 0 ? result : -1;
}

int DoMix(CMainMDIFrame& frame, CWaveWnd& first, CWaveWnd& second) {
  if (const unsigned refusal = CheckMixInputs(*first.GetFile(), *second.GetFile())) {
    ShowErrorId(refusal);
    return -2;
  }
  TwoFileToolSettings& s = RememberedTwoFileSettings();
  if (s.mixFirst) {
    s.mixed = MakeCurrentDirPath("RESULT.WAV");
    s.balance = 50;
    s.invert1 = s.invert2 = 0;
  }
  s.mixFirst = false;
  std::string output = s.mixed;
  int balance = s.balance;
  int invert1 = s.invert1;
  int invert2 = s.invert2;
  CMixDlg dialog(&first, first.GetPathName(), second.GetPathName(), &output, &balance, &invert1, &invert2,
                 [&frame](const std::string& a, const std::string& b, const std::string& out) {
                   return frame.CheckTwoInputsOutput(a, b, out, true, 0);
                 });
  if (dialog.DoModal() != IDOK) {
    s.mixFirst = true;
    return -2;
  }
  s.mixed = output;
  s.balance = balance;
  s.invert1 = invert1;
  s.invert2 = invert2;
  if (frame.CheckOverwrite(output, true)) return -2;
  int result = -1;
  int created = 0;
  const bool written = WriteOutputBeside(output, [&](const std::string& beside) {
    result = WithProgress(first, [&](const plat::ProgressCallback& p) {
      return MixSoundfiles(first.GetFile(), second.GetFile(), beside, balance, invert1 != 0, invert2 != 0, p,
                           &created);
    });
    return (result == 0 || result == 1) && created == 1;
  });
  ShowOutput(frame, output, written);
  return written || created == 0 ? result : -1;
}

namespace {

// Closes the window that shows path, if one does, before its file changes in place; answers
// whether one did.
bool CloseWindowShowing(CMainMDIFrame& frame, const std::string& path) {
  bool closed = false;
  if (ISoundWindow* shown = frame.FindWindowByPath(path)) {
    if (QMdiSubWindow* sub = shown->SubWindow()) closed = sub->close();
  }
  PumpMessages();
  return closed;
}

}  // namespace

int DoRawToWav(CMainMDIFrame& frame) {
  RawToWavSettings& s = RememberedRawToWavSettings();
  std::string input = s.lastRaw;
  for (;;) {
    if (!ShowOpenFileDialog(&input, &frame, plat::LoadString(5135).c_str(), nullptr, "raw", "",
                            {{"RAW files (*.RAW)", "*.raw"}, kAllFilesFilter}, 1, 0))
      return -2;
    if (!HasWavExtension(input)) break;
    ShowErrorId(5136);
  }
  s.lastRaw = input;
  std::int64_t bytes = RawFileBytes(input);
  if (bytes < 0) return -2;
  // In place only where the header can take the place of 44 bytes of the file.
  bool fast = frame.Settings().fastFormatConversion != 0 && bytes > 44;
  if (fast) bytes -= 44;
  std::string output = MakeWavName(input);
  int rate = s.rate, stereo = s.stereo, sixteen = s.sixteen;
  CRawToWavDlg dialog(
      &frame, input, &output, &rate, &stereo, &sixteen, bytes,
      [&frame](const std::string& in, const std::string& out) {
        const int problem = frame.CheckOutputName(out, true, 0);
        return problem ? problem : frame.CheckSourceDestination(in, out, true, 0);
      },
      [&frame, input](const WAVEFILEHEADER& format) {
        CWaveWnd preview(input, &format);
        preview.UseSettings(&frame.Settings());
        if (preview.IsOpened()) preview.PlayRange(0, -1);
      });
  if (dialog.DoModal() != IDOK) return -2;
  s.rate = rate;
  s.stereo = stereo;
  s.sixteen = sixteen;
  if (frame.CheckOverwrite(output, true) != 0) return -2;
  const int channels = stereo ? 2 : 1;
  const int bits = sixteen ? 16 : 8;
  int result = -1;
  // In place only where the rename can work, decided before anything is written: into a
  // folder on another file system the RAW file is copied (its data are the same, 44 bytes
  // being a whole number of frames in every format, so the checks above hold for the copy).
  if (fast && !CanConvertInPlace(input, output)) fast = false;
  // Whether the output took what the run wrote: in place only a conversion that ended well
  // renamed the RAW file to it; a copy is built beside the output and takes its name when it
  // ends, done or stopped by the user. An older file of that name is never shown as the
  // result, and after a failed copy a window that shows it goes on showing it.
  bool written = false;
  if (fast) {
    const bool closed = CloseWindowShowing(frame, output);
    result = RawToWavInPlace(input, output, rate, channels, bits);
    written = result == 0 || result == 1;
    // A conversion that failed left the earlier file of that name as it was: the window
    // closed for it shows it again.
    if (!written && closed) frame.OpenSoundWindow(output, false);
  } else {
    if (IsSameFile(input, output)) return -1;  // the copy would take the place of its input
    bool created = false;
    written = WriteOutputBeside(output, [&](const std::string& beside) {
      plat::UserServices().SetWaitCursor(true);
      CProgressDlg progress(&frame);
      result = RawToWavCopy(
          input, beside, rate, channels, bits,
          [&progress](double f) { return progress.SetPercent(plat::FractionToPercent(f), true); }, &created);
      plat::UserServices().SetWaitCursor(false);
      return (result == 0 || result == 1) && created;
    });
    if (!written && created) result = -1;  // too short a file writes nothing and answers 0
  }
  ShowOutput(frame, output, written);
  return result;
}

int DoWavToRaw(CMainMDIFrame& frame, CWaveWnd& window) {
  const std::string input = window.GetPathName();
  // In place only for a soundfile whose data run from byte 44 to its end; any other is
  // copied.
  bool fast = frame.Settings().fastFormatConversion != 0 && IsCanonicalWav(input);
  const bool registered = window.IsRegistered();
  if (fast && registered && AskYesNoId(5304) != plat::IDYES) return -2;
  std::string output = ReplaceExtension(input, ".RAW");
  CWavToRawDlg dialog(&window, input, &output);
  if (dialog.DoModal() != IDOK) return -2;
  if (frame.CheckOverwrite(output, true) != 0) return -2;
  // In place only where the rename can work, decided before anything is written: into a
  // folder on another file system the soundfile is copied, and it stays as it is.
  if (fast && !CanConvertInPlace(input, output)) fast = false;
  if (!fast) {
    // The copy is built beside the output and takes its name when it ends, done or stopped
    // by the user; a failed one leaves the earlier file of that name as it was.
    if (IsSameFile(input, output)) return -1;
    int result = -1;
    bool created = false;
    const bool written = WriteOutputBeside(output, [&](const std::string& beside) {
      PumpMessages();
      CProgressDlg progress(&window);
      result = WavToRawCopy(
          window.GetFile(), beside,
          [&progress](double f) { return progress.SetPercent(plat::FractionToPercent(f), true); }, &created);
      return (result == 0 || result == 1) && created;
    });
    return written || !created ? result : -1;
  }
  CloseWindowShowing(frame, input);  // the window (this one) goes: its file changes name
  const int result = WavToRawInPlace(input, output);
  // A conversion that failed (said, naming the file) left the soundfile under its name: a
  // window opens on it again.
  if (result != 0) frame.OpenSoundWindow(input, false);
  if (result == 0 && registered) {
    CSoundTree tree;
    if (tree.Open(input) == 0) {
      tree.Verify();
      tree.Close();
    }
  }
  return result;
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
  tools.resample = onWave([](CWaveWnd& w) { w.DoResample(); });
  tools.resampleOrder = onWave([](CWaveWnd& w) { w.DoResampleOrder(); });
  tools.trimLength = onWave([](CWaveWnd& w) { w.DoTrimLength(); });
  tools.adjustSampleRate = onWave([](CWaveWnd& w) { w.DoAdjustSampleRate(); });
  tools.equalize = onWave([](CWaveWnd& w) { w.DoEqualize(); });
  tools.wavToRaw = onWave([&frame](CWaveWnd& w) { DoWavToRaw(frame, w); });
  tools.rawToWav = [&frame] { DoRawToWav(frame); };
  tools.split = onWave([&frame](CWaveWnd& w) { DoSplit(frame, w); });
  tools.unite = onWave([&frame](CWaveWnd& w) {
    if (auto* right = dynamic_cast<CWaveWnd*>(frame.GetDestinationWindow())) DoUnite(frame, w, *right);
  });
  tools.mix = onWave([&frame](CWaveWnd& w) {
    if (auto* second = dynamic_cast<CWaveWnd*>(frame.GetDestinationWindow())) DoMix(frame, w, *second);
  });
}
