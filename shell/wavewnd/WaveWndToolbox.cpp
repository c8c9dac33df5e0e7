// The wave window's Toolbox commands: the five filter commands, the in-place edits (Mute,
// Reverse, Scale, Maximize, the fades), Compare, Duplicate and Crossfade. The engines live
// in toolbox/; here are the ranges, the questions, undo, progress and the results.

#include <QMdiSubWindow>
#include <algorithm>
#include <unistd.h>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveToolContext.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/DerivedFiles.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/FilterRecords.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/ToolRecords.h"
#include "toolbox/BandPassDlg.h"
#include "toolbox/BandStopDlg.h"
#include "toolbox/CrossfadeDlg.h"
#include "toolbox/FadeDlg.h"
#include "toolbox/HighPassDlg.h"
#include "toolbox/LowPassDlg.h"
#include "toolbox/NotchDlg.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "toolbox/ScaleDlg.h"
#include "toolbox/SimpleEdits.h"
#include "ui/FileDialog.h"
#include "ui/ProgressDlg.h"

namespace {

constexpr unsigned kCmdMaximize = 301;
constexpr unsigned kCmdScale = 302;
constexpr unsigned kCmdMute = 303;
constexpr unsigned kCmdReverse = 304;
constexpr unsigned kCmdFadeIn = 40034;
constexpr unsigned kCmdFadeOut = 40040;

constexpr unsigned kMsgRegistrationRefused = 5400;
constexpr unsigned kMsgChangeTitle = 5056;
constexpr unsigned kAskMuteAll = 5096;
constexpr unsigned kAskReverseAll = 5097;
constexpr unsigned kAskReverseDet = 5098;
constexpr unsigned kMsgChannelsDiffer = 5099;
constexpr unsigned kMsgBitsDiffer = 5100;
constexpr unsigned kMsgRatesDiffer = 5101;
constexpr unsigned kAskScaleAll = 5103;
constexpr unsigned kAskMaximizeAll = 5104;
constexpr unsigned kMsgAtFullScale = 5105;
constexpr unsigned kAskEmptyDetFile = 5260;
constexpr unsigned kMsgCompareTitle = 5285;
constexpr unsigned kMsgDetFileShort = 5890;
constexpr unsigned kCauseNotReadInFull = 5940;  // "%s could not be read in full"

// The progress dialog's answer as an engine's callback.
plat::ProgressCallback CallbackFor(CProgressDlg& progress) {
  return [&progress](double fraction) { return progress.SetPercent(plat::FractionToPercent(fraction), true); };
}

// The record's attenuation field: dB/oct by index, or the notch's band in Hz.
std::int16_t RecordedIndex(int type, int index) {
  if (type == kIirNotch) return static_cast<std::int16_t>(NotchBandwidth(index));
  static const std::int16_t kAttenuation[] = {20, 40, 80};
  return kAttenuation[index >= 0 && index <= 2 ? index : 0];
}

std::unique_ptr<CIirFilterRecord> FilterRecord(int type) {
  switch (type) {
    case kIirLowPass:
      return std::make_unique<CLowPassRecord>();
    case kIirHighPass:
      return std::make_unique<CHighPassRecord>();
    case kIirBandPass:
      return std::make_unique<CBandPassRecord>();
    case kIirNotch:
      return std::make_unique<CNotchRecord>();
    default:
      return std::make_unique<CBandStopRecord>();
  }
}

bool SameFormat(CWaveFile* a, CWaveFile* b, unsigned& message) {
  WAVEFILEHEADER x;
  WAVEFILEHEADER y;
  if (!a->GetHeader(&x) || !b->GetHeader(&y)) return false;
  message = x.channels != y.channels           ? kMsgChannelsDiffer
            : x.bitsPerSample != y.bitsPerSample ? kMsgBitsDiffer
            : x.sampleRate != y.sampleRate       ? kMsgRatesDiffer
                                                 : 0;
  return message == 0;
}

}  // namespace

bool CWaveWnd::IsToolboxCommand(unsigned id) {
  switch (id) {
    case kCmdMaximize:
    case kCmdScale:
    case kCmdMute:
    case kCmdReverse:
    case kCmdFadeIn:
    case kCmdFadeOut:
      return true;
    default:
      return false;
  }
}

bool CWaveWnd::OnToolboxCommand(unsigned id) {
  switch (id) {
    case kCmdMaximize:
      OnMaximize();
      return true;
    case kCmdScale:
      OnScale();
      return true;
    case kCmdMute:
      OnMute();
      return true;
    case kCmdReverse:
      OnReverse();
      return true;
    case kCmdFadeIn:
      OnFadeIn();
      return true;
    case kCmdFadeOut:
      OnFadeOut();
      return true;
    default:
      return false;
  }
}

// --- Filters ---

void CWaveWnd::DoLowPass() { DoIirFilterCommand(kIirLowPass); }
void CWaveWnd::DoHighPass() { DoIirFilterCommand(kIirHighPass); }
void CWaveWnd::DoBandPass() { DoIirFilterCommand(kIirBandPass); }
void CWaveWnd::DoNotch() { DoIirFilterCommand(kIirNotch); }
void CWaveWnd::DoBandStop() { DoIirFilterCommand(kIirBandStop); }

void CWaveWnd::DoIirFilterCommand(int type) {
  std::string output = frame_ ? frame_->m_strProcDestName : std::string();
  CIirFilterParams params = RememberedIirParams(type);
  const CIirFilterDlg::Source source{path_, sampleRate_, GetCursor(), length_, registered_};
  CWaveToolContext context(*this, frame_);
  int answer = IDCANCEL;
  switch (type) {
    case kIirLowPass:
      answer = CLowPassDlg(context, source, &params, &output, this).DoModal();
      break;
    case kIirHighPass:
      answer = CHighPassDlg(context, source, &params, &output, this).DoModal();
      break;
    case kIirBandPass:
      answer = CBandPassDlg(context, source, &params, &output, this).DoModal();
      break;
    case kIirNotch:
      answer = CNotchDlg(context, source, &params, &output, this).DoModal();
      break;
    default:
      answer = CBandStopDlg(context, source, &params, &output, this).DoModal();
      break;
  }
  if (answer != IDOK) return;
  std::int64_t lo = -1;
  std::int64_t hi = -1;
  GetSelection(lo, hi);
  const bool wholeFile = lo < 0;
  // A run of fewer than two frames writes no output: nothing to register or show.
  const bool writes = wholeFile ? length_ >= 2 : hi > lo;
  const int result = ApplyIirFilter(type, &params, -1, -1, output.c_str());
  if (registered_ && writes && (result == 0 || result == 1)) {
    auto record = FilterRecord(type);
    CIirFilterRecord::Params p;
    p.frequency = params.frequency;
    p.higherFrequency = params.higherFrequency;
    p.attenuation = RecordedIndex(type, params.index);
    p.linearPhase = static_cast<std::int16_t>(params.linearPhase ? 1 : 0);
    record->Set(p);
    if (!RegisterDerivedFile(path_, output, record->GetCode(), record->Block(), wholeFile, nullptr))
      ShowErrorId(kMsgRegistrationRefused);
  }
  if (frame_) {
    if (ISoundWindow* shown = frame_->FindWindowByPath(output)) frame_->SetDestination(shown);
  }
}

// --- In-place edits ---

bool CWaveWnd::EditRange(std::int64_t& first, std::int64_t& last, unsigned question) {
  std::int64_t lo = -1;
  std::int64_t hi = -1;
  GetSelection(lo, hi);
  if (lo >= 0) {
    first = lo;
    last = hi;
    return true;
  }
  if (question && AskYesNoId(question, plat::MB_DEFBUTTON2) != IDYES) return false;
  first = 0;
  last = length_ - 1;
  return true;
}

bool CWaveWnd::SaveEditUndo(std::int64_t first, std::int64_t last) {
  ClearUndo();
  return PrepareEdit(first, last, kEditOverwrite);
}

void CWaveWnd::OnMute() {
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!EditRange(first, last, kAskMuteAll) || first > last || RefuseReadOnly()) return;
  if (!SaveEditUndo(first, std::min(last + 1, length_ - 1))) return;
  const int failed = WriteInPlace([&] {
    CProgressDlg progress(this);
    MuteRange(first, last, &file_, CallbackFor(progress));
    progress.close();
  });
  if (!failed || !EditWroteNothing()) ExtendBlock(first, last);
  ReloadFile();
  if (failed) SayEditFailed(failed);
}

void CWaveWnd::OnReverse() {
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!EditRange(first, last, kAskReverseAll) || first >= last || RefuseReadOnly()) return;
  if (!SaveEditUndo(first, last)) return;
  int result = -1;
  const int failed = WriteInPlace([&] {
    plat::UserServices().SetWaitCursor(true);
    CProgressDlg progress(this);
    result = ReverseSampleRange(first, last, &file_, CallbackFor(progress));
    progress.close();
    plat::UserServices().SetWaitCursor(false);
  });
  if (result == 0) ExtendBlock(first, last);
  ReloadFile();
  if (failed) SayEditFailed(failed);
  // The detection flags follow their samples, but only when the samples moved and the
  // detection file covers the whole range.
  const std::string detPath = GetDetFileName();
  if (result != 0 || failed || !FileExists(detPath) || AskYesNoId(kAskReverseDet) != IDYES) return;
  CDetFile det;
  if (!det.Open(detPath, OF_READWRITE)) return;
  if (det.GetLength() <= last) {
    det.Close();
    ShowErrorId(kMsgDetFileShort);
    return;
  }
  auto* detWindow = dynamic_cast<CSoundWnd*>(FindDetWindow());
  if (detWindow && !(detWindow->ClearUndo(), detWindow->PrepareEdit(first, last, kEditOverwrite))) return;
  int detResult;
  int detFailed;
  {
    plat::WriteFailureWatch watch;
    CProgressDlg progress(this);
    detResult = ReverseSampleRange(first, last, &det, CallbackFor(progress));
    progress.close();
    detFailed = watch.Error();
  }
  det.Close();
  if (detWindow) {
    if (detResult == 0) detWindow->ExtendBlock(first, last);
    detWindow->ReloadFile();
  }
  // Said once, of the detection file; its window (when one shows it) has the undo copy.
  if (detFailed) SayWriteFailed(detPath, detFailed, detWindow != nullptr);
}

void CWaveWnd::OnScale() {
  std::int64_t lo = -1;
  std::int64_t hi = -1;
  GetSelection(lo, hi);
  const std::int64_t peakFirst = lo >= 0 ? lo : 0;
  const std::int64_t peakLast = lo >= 0 ? hi : length_ - 1;
  float factor = 1.0f;
  CScaleDlg dialog(&factor, bits8_, [&] {
    CProgressDlg progress(this);
    const int peak = FindPeak(peakFirst, peakLast, &file_, CallbackFor(progress));
    progress.close();
    return peak;
  }, this);
  if (dialog.DoModal() != IDOK) return;
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!EditRange(first, last, kAskScaleAll) || first >= last || RefuseReadOnly()) return;
  if (!SaveEditUndo(first, last)) return;
  const int failed = WriteInPlace([&] {
    plat::UserServices().SetWaitCursor(true);
    CProgressDlg progress(this);
    ScaleSamples(first, last, &file_, factor, CallbackFor(progress));
    progress.close();
    plat::UserServices().SetWaitCursor(false);
  });
  ReloadFile();
  if (failed) SayEditFailed(failed);
}

void CWaveWnd::OnMaximize() {
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!EditRange(first, last, kAskMaximizeAll) || first >= last || RefuseReadOnly()) return;
  if (!SaveEditUndo(first, last)) return;
  int peak;
  {
    CProgressDlg progress(this);
    peak = FindPeak(first, last, &file_, CallbackFor(progress));
    progress.close();
  }
  if (peak == 0) peak = 1;
  int failed = 0;
  if (peak > 32766 || peak < 0) {
    if (peak != -1) ShowErrorId(kMsgAtFullScale);
  } else {
    failed = WriteInPlace([&] {
      plat::UserServices().SetWaitCursor(true);
      CProgressDlg scaling(this);
      ScaleSamples(first, last, &file_, MaximizeFactor(peak, bits8_), CallbackFor(scaling));
      scaling.close();
      plat::UserServices().SetWaitCursor(false);
    });
  }
  ReloadFile();
  if (failed) SayEditFailed(failed);
}

void CWaveWnd::OnFadeIn() { DoFade(kFadeIn); }
void CWaveWnd::OnFadeOut() { DoFade(kFadeOut); }

void CWaveWnd::DoFade(int direction) {
  if (RefuseReadOnly()) return;
  CWaveToolContext context(*this, frame_);
  CFadeDlg::Target target{&file_, path_,
                          [this](std::int64_t first, std::int64_t last) { return SaveEditUndo(first, last); },
                          [this](const std::function<void()>& write) { return WriteInPlace(write); }};
  CFadeDlg dialog(context, std::move(target), direction, this);
  if (dialog.DoModal() != IDOK || dialog.ProcessResult() == 2) return;
  ReloadFile();
  if (dialog.WriteError()) SayEditFailed(dialog.WriteError());
}

// --- Two-file tools and Duplicate ---

void CWaveWnd::DoCompare() {
  auto* destination = frame_ ? dynamic_cast<CWaveWnd*>(frame_->GetDestinationWindow()) : nullptr;
  if (!destination) return;
  unsigned mismatch = 0;
  if (!SameFormat(&file_, destination->GetFile(), mismatch)) {
    if (mismatch) ShowErrorId(mismatch);
    return;
  }
  std::string output = "result.wav";
  if (!ShowSaveFileDialog(nullptr, this, plat::LoadString(kMsgCompareTitle).c_str(), output, "wav", "",
                          OutputFileFilters(false), 1))
    return;
  // Neither input may be the output, under any spelling: it would be replaced.
  if (frame_->CheckTwoInputsOutput(path_, destination->GetPathName(), output, true, 0x200) != 0) return;
  if (frame_->CheckOverwrite(output, true) != 0) return;
  WAVEFILEHEADER header;
  if (!file_.GetHeader(&header)) return;
  plat::UserServices().SetWaitCursor(true);
  // The difference is built beside the output and takes its name when the run ends, done or
  // stopped by the user (the output then holds the blocks written). A run that failed keeps
  // the earlier output as it was and opens nothing: a write that failed is said once by
  // WriteOutputBeside, a read that stopped short below, naming the input cut short.
  std::string unreadPath;
  const bool replaced = WriteOutputBeside(output, [&](const std::string& beside) {
    CWaveFile out;
    // An output that cannot be made is reported by the file class and nothing opens.
    if (!out.Open(beside, OF_CREATE | OF_READWRITE)) return false;
    out.SetExpand8Bit(0);
    out.SetHeader(header);
    int status;
    CWaveFile* unread = nullptr;
    {
      CProgressDlg progress(this);
      status = CompareFiles(&file_, destination->GetFile(), &out, CallbackFor(progress), &unread);
      progress.close();
    }
    out.Close();
    if (unread) unreadPath = unread == &file_ ? path_ : destination->GetPathName();
    return status >= 0;
  });
  plat::UserServices().SetWaitCursor(false);
  if (!replaced) {
    if (!unreadPath.empty()) {
      const std::string why = plat::FormatText(plat::LoadString(kCauseNotReadInFull).c_str(),
                                               PathForText(unreadPath).c_str());
      SayOutputNotWritten(output, why, FileExists(output));
    }
    return;
  }
  if (!frame_->ReloadWrittenFile(output)) frame_->OpenSoundWindow(output, false);
}

void CWaveWnd::OnDuplicate() {
  if (!frame_) return;
  if (!registered_) {
    std::string name = frame_->WorkingWaveName();
    if (!ShowSaveFileDialog(nullptr, this, plat::LoadString(kMsgChangeTitle).c_str(), name, "wav", "",
                            OutputFileFilters(false), 1))
      return;
    if (frame_->CheckSourceDestination(path_, name, true, 0) != 0) return;
    if (frame_->CheckOverwrite(name, true) != 0) return;
    frame_->SetWorkingNames(name);
  }
  const std::string copy = frame_->WorkingWaveName();
  const std::string detCopy = frame_->WorkingDetName();
  if (IsSameFile(copy, path_)) return;
  const bool emptyDet = AskYesNoId(kAskEmptyDetFile) == IDYES;
  // The copy is made beside the target and renamed over it only when complete, so a copy
  // that fails leaves an existing file as it was; one message names the copy and why.
  const auto write = [this](const std::string& beside) { return CopyFileWithProgress(path_, beside) == 0; };
  if (!WriteOutputBeside(copy, write)) return;
  // A window that already shows the copy or its detection file reads the new one.
  if (!frame_->ReloadWrittenFile(copy)) frame_->OpenSoundWindow(copy, false);
  ISoundWindow* detWindow = nullptr;
  // The empty detection file is built beside its name too: a write that fails leaves no part
  // of it, keeps an earlier detection file as it was, and is said once, naming it.
  const bool detMade = emptyDet && WriteOutputBeside(detCopy, [this](const std::string& beside) {
                         return WriteDetFileZeros(beside, length_, -1) == length_;
                       });
  if (detMade) {
    detWindow = frame_->ReloadWrittenFile(detCopy);
    if (!detWindow) detWindow = frame_->OpenSoundWindow(detCopy, true);
  }
  if (registered_) {
    CDuplicateRecord record;
    record.SetEmptyDetFileCreated(detMade);
    if (!RegisterDerivedFile(path_, copy, record.GetCode(), record.Block(), true, nullptr))
      ShowErrorId(kMsgRegistrationRefused);
  }
  if (ISoundWindow* shown = frame_->FindWindowByPath(copy)) {
    frame_->SetDestination(shown);
    shown->ReloadFile();
    if (detWindow && frame_->IsSoundWindowOpen(detWindow)) detWindow->ReloadFile();
  }
}

void CWaveWnd::DoCrossfade() {
  auto* destination = frame_ ? dynamic_cast<CWaveWnd*>(frame_->GetDestinationWindow()) : nullptr;
  if (!destination) return;
  CWaveToolContext context(*this, frame_);
  CCrossfadeDlg dialog(context, {&file_, path_, GetCursor()},
                       {destination->GetFile(), destination->GetPathName(), destination->GetCursor()}, this);
  dialog.DoModal();
}
