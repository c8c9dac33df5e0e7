// DeClick, Test DeClick and ReTouch as the source wave window carries them out: the dialog,
// the range, the reconciliation of an existing result, the engine run, the reopening and
// registration of the results, and the compare panel of a ReTouch of part of the file.

#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/WriteFailureWatch.h"
#include "restore/ClickDialogModel.h"
#include "restore/ClickRunPlan.h"
#include "restore/DeClickDlg.h"
#include "restore/DeClickEngine.h"
#include "restore/DeClickStereoEngine.h"
#include "restore/DetFileScan.h"
#include "restore/ReTouchEngine.h"
#include "restore/ReTouchStereoEngine.h"
#include "restore/RestoreCompareDlg.h"
#include "restore/RunQuestionDlg.h"
#include "shell/binarywnd/BinaryWnd.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/BufferedFile.h"
#include "storage/DerivedFiles.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/RestoreRecords.h"
#include "storage/SoundInfo.h"
#include "ui/SaverProgressDlg.h"

namespace {

constexpr unsigned kMsgTooShort = 5006;
constexpr unsigned kMsgShortAlternative = 5597;  // "The run's result does not cover the range, ..."
constexpr unsigned kMsgTemporaryFile = 5179;
constexpr unsigned kMsgDiskSpace = 5180;
constexpr unsigned kMsgNoSuchFile = 5185;
constexpr unsigned kMsgPanelOpen = 5186;
constexpr unsigned kMsgBlocksTooLarge = 5187;
constexpr unsigned kMsgAlarmsTrimmed = 5188;
constexpr unsigned kMsgWarningCaption = 5193;
constexpr unsigned kMsgOutOfMemory = 5281;
constexpr unsigned kMsgNotRegistered = 5472;
constexpr unsigned kMsgRangeTooLong = 5473;
constexpr unsigned kMsgNotReplaced = 5891;  // "The result could not replace %s; ..."
constexpr unsigned kMsgRangeInPart = 5879;  // "The run could not write all of its range into %s: %s. ..."
constexpr unsigned kMsgUndoNotWidened = 5862;  // "ReTouch did not run: the undo copy of %s could not be made ..."
constexpr unsigned kMsgUndoFileUnread = 5865;  // "... as that file could not be read. ..."
constexpr std::int64_t kMinFrames = 2048;
constexpr int kCodeDeClick = 21;
constexpr int kCodeReTouch = 14;
constexpr std::uint16_t kStereoDetBits = 30;

// The program-wide ReTouch range choice (kRangeAll..kRangeAuto).
int g_reTouchRange = kRangeAll;

// The live click parameters are kept in the frame's setup block (what the setup and group
// files store): read from it at each use, written back after each change. A block that
// was never stored or is damaged reads as the defaults and is left alone until the user
// changes a value.
CClickParams LoadClickParams(const SetupSettings& settings) {
  CClickParams params;
  CClickDialogModel::DecodeStored(settings.clickParams.data(), params);
  return params;
}

void StoreClickParams(SetupSettings& settings, const CClickParams& params) {
  CClickParams stored = params;
  stored.m_wInit = 1;
  stored.m_bRange = 0;
  stored.m_nFirst = stored.m_nLast = 0;
  stored.EncodeInto(settings.clickParams);
}

// Through the file layer: a file the program created exclusively goes only while its name
// still holds it, and the layer knows it is gone.
void RemoveFile(const std::string& path) {
  if (!path.empty()) plat::DeletePath(path);
}

// A new empty detection file under a fresh name beside det, for a whole DeClick run to write
// its flags into; empty when it could not be made (reported).
std::string NewDetFileBeside(const std::string& det) {
  const std::string path = CreateFileBeside(det, "det");
  if (path.empty()) return path;
  CDetFile file;
  if (file.Open(path, OF_CREATE | OF_READWRITE) && file.Close() == 1) return path;
  RemoveFile(path);
  return {};
}

// Holds the frame's automatic strip off while a run opens and reloads its windows, so that
// they are stripped once, by StripNow, and not at every window; the setting is put back on
// every way out.
class AutoStripHold {
 public:
  explicit AutoStripHold(CMainMDIFrame& frame) : frame_(frame), kept_(frame.Settings().automaticStrip) {
    frame_.Settings().automaticStrip = 0;
  }
  ~AutoStripHold() { frame_.Settings().automaticStrip = kept_; }
  AutoStripHold(const AutoStripHold&) = delete;
  AutoStripHold& operator=(const AutoStripHold&) = delete;
  // Puts the setting back and strips the windows when it asks for that.
  void StripNow() {
    frame_.Settings().automaticStrip = kept_;
    frame_.AutoStrip();
  }

 private:
  CMainMDIFrame& frame_;
  int kept_;
};

// Renames a whole run's output over the file it replaces. When that fails the user is told
// which file was left as it was, and the output is removed so that no scratch file stays.
bool ReplaceWithRunOutput(const std::string& output, const std::string& destination) {
  if (ReplaceWithNewFile(output, destination) == 0) return true;
  ShowError(plat::FormatText(plat::LoadString(kMsgNotReplaced).c_str(), PathForText(destination).c_str()));
  RemoveFile(output);
  return false;
}

// The progress window of a whole restoration run: the screen-saver dialog. The setup's
// option decides only whether it blanks the screen by itself after a minute; its button
// blanks on request either way.
class SaverProgress : public plat::IProgress {
 public:
  explicit SaverProgress(QWidget* parent) : dialog_(new CSaverProgressDlg(parent)) {}
  ~SaverProgress() override { delete dialog_; }
  SaverProgress(const SaverProgress&) = delete;
  SaverProgress& operator=(const SaverProgress&) = delete;
  int SetPercent(int percent) override {
    if (dialog_) abort_ = dialog_->SetPercent(percent, true);
    return abort_;
  }
  void SetTitle(const std::string& title) override {
    if (dialog_) dialog_->setWindowTitle(QString::fromStdString(title));
  }
  void EnableAbort(bool enable) override {
    if (QWidget* abort = dialog_ ? dialog_->GetDlgItem(CProgressDlg::kAbortId) : nullptr)
      abort->setEnabled(enable);
  }
  void Close() override {
    if (dialog_) dialog_->hide();
  }

 private:
  QPointer<CSaverProgressDlg> dialog_;
  int abort_ = 0;
};

// The detection window as a binary window (null for any other window).
CBinaryWnd* BinaryOf(ISoundWindow* window) {
  return dynamic_cast<CBinaryWnd*>(window);
}

void SetPaintingAllowedOf(CBinaryWnd* window, bool allowed) {
  window->SetPaintingAllowed(allowed);
}

void SetVisibleBitsOf(ISoundWindow* window, std::uint16_t mask) {
  if (CBinaryWnd* binary = BinaryOf(window)) binary->SetVisibleBits(mask);
}

}  // namespace

std::function<int(unsigned dialog, const std::string& body)> CWaveWnd::s_runQuestion;

int& CWaveWnd::ReTouchRangeChoice() {
  return g_reTouchRange;
}

ProgressWindowFactory CWaveWnd::RestoreProgressFactory() {
  const bool autoBlank = frame_ ? frame_->Settings().screenSaver != 0 : true;
  QPointer<QWidget> parent(ClientWidget());
  return [autoBlank, parent](ProgressKind kind) -> std::unique_ptr<plat::IProgress> {
    if (kind != ProgressKind::ScreenSaver) return nullptr;
    CSaverProgressDlg::SetAutoBlank(autoBlank);
    return std::make_unique<SaverProgress>(parent ? parent->window() : nullptr);
  };
}

std::unique_ptr<CRestoreEngine> CWaveWnd::MakeClickEngine(bool declick) {
  ProgressWindowFactory progress = RestoreProgressFactory();
  if (declick) {
    if (stereo_) return std::make_unique<CDeClickStereoEngine>(std::move(progress));
    return std::make_unique<CDeClickEngine>(std::move(progress));
  }
  if (stereo_) return std::make_unique<CReTouchStereoEngine>(std::move(progress));
  return std::make_unique<CReTouchEngine>(std::move(progress));
}

int CWaveWnd::AskRunQuestion(unsigned dialog, const std::string& body) {
  if (s_runQuestion) return s_runQuestion(dialog, body);
  return CRunQuestionDlg::Ask(dialog, body, ClientWidget());
}

// ---------------------------------------------------------------------------------------
// IRestoreHost

bool CWaveWnd::ShowsFullPathNames() const {
  return frame_ && frame_->Settings().fullPathNames != 0;
}

void CWaveWnd::SetWorkingNames(const std::string& path) {
  if (frame_) frame_->SetWorkingNames(path);
}

void CWaveWnd::SetSelectionRange(std::int64_t lo, std::int64_t hi) {
  if (lo < 0)
    ClearSelection();
  else
    SelectRange(lo, hi);
}

// ---------------------------------------------------------------------------------------
// Commands

void CWaveWnd::OnDeClick() {
  runMode_ = 1;
  g_reTouchRange = kRangeAll;
  RunDeClick(-1, -1);
}

void CWaveWnd::OnDeClickTest() {
  runMode_ = 0x11;
  g_reTouchRange = kRangeAll;
  RunDeClick(-1, -1);
}

void CWaveWnd::OnReTouch() {
  g_reTouchRange = kRangeAll;
  RunReTouch(-1, -1);
}

bool CWaveWnd::CheckRestorable() {
  if (!keepFile_) {
    ShowErrorId(kMsgTemporaryFile);
    return false;
  }
  return true;
}

void CWaveWnd::RunDeClick(std::int64_t, std::int64_t) {
  if (!frame_ || !CheckRestorable()) return;
  if (length_ < kMinFrames) {
    ShowErrorId(kMsgTooShort);
    return;
  }
  const bool test = (runMode_ & CDeClickDlg::kTestBit) != 0;
  const std::string working = frame_->WorkingWaveName();
  const std::int64_t bytes = GetPlainFileLength(path_);
  const std::int64_t free = GetFreeDiskSpace(working);
  if (!test && free > 0 && bytes > free && AskYesNoId(kMsgDiskSpace) != plat::IDYES) return;

  // The preview files of a test run: made empty now, removed on every way out.
  std::string testResult, testDet;
  struct Cleanup {
    std::string* a;
    std::string* b;
    ~Cleanup() {
      RemoveFile(*a);
      RemoveFile(*b);
    }
  } cleanup{&testResult, &testDet};
  if (test) {
    CWaveFile result;
    WAVEFILEHEADER header;
    if (!file_.GetHeader(&header) || !result.OpenTemp()) return;
    result.SetHeader(header);
    result.WriteHeader();
    testResult = result.GetFileName();
    result.Close();
    CDetFile det;
    if (!det.OpenTemp()) return;
    testDet = det.GetFileName();
    det.Close();
  }

  CClickParams params = LoadClickParams(frame_->Settings());
  std::int64_t selLo = -1, selHi = -1;
  GetSelection(selLo, selHi);
  std::int64_t first = -1, last = -1;
  int answer = 0;
  {
    CDeClickDlg dialog(&params, this, runMode_, &deClickRange_, selLo < 0, &first, &last, testResult, testDet);
    activeParams_ = &params;
    answer = dialog.DoModal();
    activeParams_ = nullptr;
  }
  StoreClickParams(frame_->Settings(), params);
  if (answer != IDOK || test) return;

  std::int64_t visFirst = 0, visLast = 0;
  GetVisibleRange(visFirst, visLast);
  if (!DeClickRunRange(deClickRange_, visFirst, visLast, selLo, selHi, length_, first, last)) {
    ShowErrorId(kMsgRangeTooLong);
    return;
  }
  RunDeClickFiles(params, first, last);
}

void CWaveWnd::RunDeClickFiles(CClickParams params, std::int64_t first, std::int64_t last) {
  const std::string result = frame_->WorkingWaveName();
  const std::string det = frame_->WorkingDetName();
  const bool range = first >= 0;
  SetupSettings& settings = frame_->Settings();
  // What the run writes into the result and the detection file (in place for a range, by
  // renaming for a whole run) replaces the windows' edits: a ReTouch after it starts from
  // it, and Undo last edit no longer goes back to before it.
  const auto forgetEdits = [this, &result, &det] {
    frame_->ForgetEditsOf(result);
    frame_->ForgetEditsOf(det);
  };

  if (range) {
    const std::int64_t resultFrames = FileExists(result) ? GetWaveFileFrames(result) : -1;
    const std::int64_t detPositions = FileExists(det) ? GetDetFileLength(det) : -1;
    const ReconcilePlan plan = PlanReconcile(length_, resultFrames, detPositions, last);
    int resultAnswer = kAnswerNone;
    if (plan.askResult) {
      resultAnswer = AskRunQuestion(plan.askResult, ReconcileBody(result, resultFrames));
      if (resultAnswer == kAnswerCancel) return;
    }
    // The result is written here only after its own question (no question about the
    // detection file follows then) or when it was missing.
    if (ReconcileResultFile(path_, result, length_, resultFrames, resultAnswer) != 0) return;
    int detAnswer = resultAnswer;
    if (plan.askDet) {
      detAnswer = AskRunQuestion(plan.askDet, ReconcileBody(det, detPositions));
      if (detAnswer == kAnswerCancel) return;
    }
    // Every question is answered and the run goes ahead: only now do the windows' edits go,
    // so that Cancel at the detection file's question leaves their Undo as it was.
    forgetEdits();
    if (ReconcileDetFile(det, length_, detPositions, detAnswer) != 0) return;
  }
  // A whole run the user stopped replaces no earlier result: it is kept (and shown) only
  // when there was none, and never entered into the soundtree as a whole-file run.
  const bool hadResult = FileExists(result);

  // A whole-file run writes the result and the detection file afresh: the engine writes
  // into new files beside them and the old files are replaced only after a run that ended
  // well. The second output, when asked for, is written into a new file beside the working
  // RAW file. Each is created under a fresh name, so that nothing standing beside the
  // targets is written into.
  const std::string raw = frame_->WorkingRawName();
  std::string runResult = result, runDet = det, second;
  bool made = true;
  if (!range) {
    runResult = CreateFileBeside(result, "wav");
    runDet = runResult.empty() ? std::string() : NewDetFileBeside(det);
    made = !runDet.empty();
  }
  if (made && settings.declickOutputMode > 0) {
    second = CreateFileBeside(raw, "raw");
    made = !second.empty();
  }
  if (!made) {
    if (!range) {
      RemoveFile(runResult);
      RemoveFile(runDet);
    }
    return;
  }
  params.m_bRange = range ? 1 : 0;
  params.m_nFirst = static_cast<std::int32_t>(range ? first : 0);
  params.m_nLast = static_cast<std::int32_t>(range ? last : 0);
  params.m_bDetect = 1;
  params.m_bUnfiltered = settings.declickOutputMode > 0 ? 1 : 0;
  CClickRunStats stats;
  int code = kClickFailed;
  int writeError = 0;
  // A whole run's report is shown once its result and detection file have taken their
  // names, or after a stop that replaced nothing: never before a failure is said.
  std::string report;
  {
    // The engine and the file classes leave a failed write to the one message below, which
    // names the result instead of a file the run writes beside it.
    plat::WriteFailureWatch watch;
    std::unique_ptr<CRestoreEngine> engine = MakeClickEngine(true);
    if (!second.empty()) engine->SetSecondOutputName(second);
    if (!range) engine->HoldReport(&report);
    code = engine->Run(&params, &stats, path_.c_str(), runResult.c_str(), runDet.c_str());
    engine.reset();
    writeError = watch.Error();
  }
  if (code == kClickOutOfMemory) ShowErrorId(kMsgOutOfMemory);
  // A write that failed or stopped short fails the run, also one the user stopped.
  if (writeError != 0) code = kClickFailed;
  // The second output becomes the working RAW file after every run that ended well.
  const bool cutShort = !range && code == kClickInterrupted;
  if ((code != kClickDone && code != kClickInterrupted) || (cutShort && hadResult)) {
    if (!range) {
      RemoveFile(runResult);
      RemoveFile(runDet);
    }
    if (second != raw) RemoveFile(second);
    if (range) {
      // The range may have been written in part.
      if (ISoundWindow* shown = frame_->FindWindowByPath(result)) shown->ReloadFile();
      if (ISoundWindow* shown = frame_->FindWindowByPath(det)) shown->ReloadFile();
    }
    if (writeError != 0 && range) {
      ShowError(plat::FormatText(plat::LoadString(kMsgRangeInPart).c_str(), PathForText(result).c_str(),
                                 WriteFailureCause(writeError).c_str()));
    } else if (writeError != 0) {
      SayOutputNotWritten(result, WriteFailureCause(writeError), hadResult);
    } else if (cutShort && !report.empty()) {
      ShowInfo(report);
    }
    return;
  }
  if (!range && !ReplaceWithRunOutput(runResult, result)) {
    RemoveFile(runDet);
    if (second != raw) RemoveFile(second);
    return;
  }
  if (!range) forgetEdits();
  if (!range && !ReplaceWithRunOutput(runDet, det)) {
    if (second != raw) RemoveFile(second);
    if (ISoundWindow* shown = frame_->FindWindowByPath(result)) shown->ReloadFile();
    return;
  }
  if (!report.empty()) ShowInfo(report);
  // The engine writes the second output only with postfiltering on: the file made for it
  // stays empty otherwise. One that was written but cannot take the RAW file's name is
  // reported, as the result and detection file are.
  if (!second.empty()) {
    if (GetPlainFileLength(second) <= 0) {
      RemoveFile(second);
    } else if (ReplaceWithRunOutput(second, raw)) {
      frame_->ForgetEditsOf(raw);
    }
  }
  ReopenDeClickResults(params, stats, range, !cutShort);
}

std::string CWaveWnd::ReconcileBody(const std::string& file, std::int64_t have) const {
  char body[1024];
  std::snprintf(body, sizeof body, "%s has %lld positions; the source %s has %lld.", file.c_str(),
                static_cast<long long>(have), GetFileNameExt(path_).c_str(), static_cast<long long>(length_));
  return body;
}

void CWaveWnd::ReopenDeClickResults(const CClickParams& params, const CClickRunStats& stats, bool range,
                                    bool registerRun) {
  const std::string result = frame_->WorkingWaveName();
  const std::string det = frame_->WorkingDetName();
  SetupSettings& settings = frame_->Settings();
  AutoStripHold strip(*frame_);
  const std::uint16_t keepSync = settings.syncSet;
  settings.syncSet = 0;
  frame_->LockRedraw(true);
  if (ISoundWindow* shown = frame_->FindWindowByPath(result))
    shown->ReloadFile();
  else
    frame_->OpenSoundWindow(result, false);
  if (registered_ && registerRun) {
    CDeClickExRecord record;
    CDeClickRecord::Params r;
    r.mode = static_cast<std::int16_t>((stereo_ ? CDeClickRecord::kStereo : CDeClickRecord::kMono) |
                                       (params.m_bSpeechMode ? CDeClickRecord::kMusicAndSpeech
                                                             : CDeClickRecord::kMusic));
    r.smoothing = params.m_fSmoothing;
    r.postfiltering = params.m_fPostfilter;
    r.threshold = params.m_fThreshold;
    r.interventions = stats.m_nInterventions;
    r.timeRatio = stats.m_fTimeRatio;
    r.tuning = {params.m_fPostStepDown, params.m_fPostStepUp, params.m_fPreEmphasis};
    r.detectionOff = params.m_bNoDetection;
    r.smoothingOff = params.m_bSmoothingOff;
    r.postfilteringOff = params.m_bPostfilterOff;
    r.maxAlarmLength = params.m_nMaxAlarm;
    record.Set(r);
    if (!RegisterDerivedFile(path_, result, kCodeDeClick, record.Block(), !range, nullptr))
      ShowErrorId(kMsgNotRegistered);
  }
  if (ISoundWindow* shown = frame_->FindWindowByPath(det))
    shown->ReloadFile();
  else if (ISoundWindow* opened = frame_->OpenSoundWindow(det, true); opened && stereo_)
    SetVisibleBitsOf(opened, kStereoDetBits);
  if (settings.declickOutputMode > 0) {
    const std::string raw = frame_->WorkingRawName();
    if (ISoundWindow* shown = frame_->FindWindowByPath(raw)) {
      shown->ReloadFile();
    } else if (FileExists(raw)) {
      if (ISoundWindow* opened = frame_->OpenSoundWindow(raw, false)) {
        frame_->Synchronize(this, 9);
        if (settings.declickOutputMode == 1 && opened->SubWindow()) opened->SubWindow()->showMinimized();
      }
    }
  }
  if (frame_->IsSoundWindowOpen(this)) frame_->ActivateWindow(this);
  strip.StripNow();
  settings.syncSet = keepSync;
  frame_->Synchronize(this, 9);
  if (ISoundWindow* working = frame_->FindWindowByPath(result)) frame_->ActivateWindow(working);
  frame_->LockRedraw(false);
}

int CWaveWnd::RunDeClickPreview(std::int64_t first, std::int64_t last, const std::string& result,
                                const std::string& detection) {
  if (first >= length_) first = length_ - 1;
  if (last > length_) last = length_;
  CClickParams params = activeParams_ ? *activeParams_ : (frame_ ? LoadClickParams(frame_->Settings()) : CClickParams{});
  params.m_bRange = first >= 0 ? 1 : 0;
  params.m_nFirst = static_cast<std::int32_t>(std::max<std::int64_t>(first, 0));
  params.m_nLast = static_cast<std::int32_t>(std::min<std::int64_t>(last, kMaxClickRangeSample));
  params.m_bDetect = 1;
  params.m_bUnfiltered = 0;  // a preview plays the result only
  {
    CWaveFile out;
    WAVEFILEHEADER header;
    if (!file_.GetHeader(&header) || !out.Open(result, OF_CREATE | OF_READWRITE)) return kClickFailed;
    out.SetHeader(header);
    out.WriteHeader();
    out.Close();
  }
  {
    // The detection file is emptied, not removed and made again by name: the engine writes
    // into the file the program created (in the temporary folder, where anyone may put a
    // link under a name that has just been given up), and one that another file has taken
    // the place of refuses the preview with its open message.
    CDetFile det;
    if (!det.Open(detection, OF_CREATE | OF_READWRITE)) return kClickFailed;
    det.Close();
  }
  CClickRunStats stats;
  std::unique_ptr<CRestoreEngine> engine = MakeClickEngine(true);
  const int code = engine->Run(&params, &stats, path_.c_str(), result.c_str(), detection.c_str());
  if (code == kClickOutOfMemory) ShowErrorId(kMsgOutOfMemory);
  return code;
}

// ---------------------------------------------------------------------------------------
// ReTouch

namespace {

// A new temporary soundfile with the header of like and count frames of from at first
// (none when from is null). Answers its name, empty when it could not be made.
std::string MakeTempWave(CWaveFile& like, CWaveFile* from, std::int64_t first, std::int64_t count) {
  CWaveFile temp;
  WAVEFILEHEADER header;
  if (!like.GetHeader(&header) || !temp.OpenTemp()) return {};
  temp.SetHeader(header);
  temp.WriteHeader();
  const std::string name = temp.GetFileName();
  const bool ok = !from || CopyWaveRange(from, &temp, first, count, 0) == 0;
  temp.Close();
  if (!ok) {
    RemoveFile(name);
    return {};
  }
  return name;
}

}  // namespace

void CWaveWnd::RunReTouch(std::int64_t, std::int64_t) {
  if (!frame_ || !CheckRestorable()) return;
  const std::string result = frame_->WorkingWaveName();
  const std::string det = frame_->WorkingDetName();
  if (!FileExists(result) || !FileExists(det)) {
    ShowErrorId(kMsgNoSuchFile);
    return;
  }
  auto* resultWnd = dynamic_cast<CWaveWnd*>(frame_->FindWindowByPath(result));
  if (resultWnd && resultWnd->comparePanel_) {
    ShowErrorId(kMsgPanelOpen);
    return;
  }
  auto* detWnd = dynamic_cast<CSoundWnd*>(frame_->FindWorkingDetWindow());

  std::unique_ptr<CRestoreEngine> engine = MakeClickEngine(false);
  std::int64_t selLo = -1, selHi = -1;
  GetSelection(selLo, selHi);
  std::int64_t detLo = -1, detHi = -1;
  if (detWnd) detWnd->GetBlock(detLo, detHi);
  const ReTouchCandidates candidates =
      MakeReTouchCandidates(length_, GetDisplayStart(), GetColumnCount(), GetResolution(), selLo, selHi, detLo, detHi);

  CClickParams params = LoadClickParams(frame_->Settings());
  const std::int16_t keptLarge = params.m_nLargeBlocks;
  std::int64_t first = -1, last = -1;
  int flags = 0;
  int answer = 0;
  {
    CDeClickDlg dialog(&params, this, engine.get(), candidates, &first, &last, &flags, &g_reTouchRange);
    answer = dialog.DoModal();
  }
  StoreClickParams(frame_->Settings(), params);
  if (answer != IDOK) return;
  if (flags & kScanBlockTooLarge) {
    ShowErrorId(kMsgBlocksTooLarge);
    return;
  }
  if ((flags & kScanAlarmTooLong) &&
      plat::UserServices().MessageBox(plat::LoadString(kMsgAlarmsTrimmed),
                                      plat::MB_OKCANCEL | plat::MB_ICONINFORMATION) != plat::IDOK)
    return;

  const bool whole = first < 0 && last < 0;
  if (!whole) {
    first = std::clamp<std::int64_t>(first, 0, length_ - 1);
    last = std::clamp<std::int64_t>(last, first, length_);
  }
  // The undo copies that Reject restores and ReEdit's next run starts from. In re-edit mode
  // only the result goes back to its state before the last ReTouch; the detection flags keep
  // what the user painted since ReEdit, which this run is for. The copies are kept as those
  // of an overwrite of the range, so that bits painted inside it (which prepare the undo of
  // both windows) use them instead of replacing them.
  if (!whole && resultWnd && detWnd) {
    if (resultWnd->reEdit_) {
      resultWnd->RestoreUndoRange(first, last, false);
      // Outside the copies the files are as they were before the last ReTouch: a run over a
      // wider range takes those frames into the copies too, so that Reject puts back every
      // frame this run changes.
      // The copies live in the temporary folder. When it cannot take a wider one, or the file
      // cannot be read for it, the run does not start, and one message says which instead of
      // the file classes' own (about a scratch name in that folder).
      const int shown = g_showFileErrors;
      g_showFileErrors = 0;
      bool fileUnread = false;
      CSoundWnd* notWidened = !resultWnd->WidenUndo(first, last, &fileUnread)
                                  ? static_cast<CSoundWnd*>(resultWnd)
                              : !detWnd->WidenUndo(first, last, &fileUnread) ? detWnd
                                                                             : nullptr;
      g_showFileErrors = shown;
      if (notWidened) {
        const std::string file = PathForText(notWidened->GetPathName());
        ShowError(fileUnread ? plat::FormatText(plat::LoadString(kMsgUndoFileUnread).c_str(), file.c_str())
                             : plat::FormatText(plat::LoadString(kMsgUndoNotWidened).c_str(), file.c_str(),
                                                PathForText(plat::TempDirectory()).c_str()));
        return;
      }
    } else {
      resultWnd->ClearUndo();
      detWnd->ClearUndo();
      if (!resultWnd->PrepareEdit(first, last, kEditOverwrite) || !detWnd->PrepareEdit(first, last, kEditOverwrite))
        return;
    }
  }

  SetupSettings& settings = frame_->Settings();
  AutoStripHold strip(*frame_);

  // Outputs: the range into T0 (T3 for the right-hand run of Both); a whole run beside the
  // result, renamed over it once it ended well. Every temporary is removed on the way out
  // unless the compare panel takes it.
  std::vector<std::string> temps;
  struct TempGuard {
    std::vector<std::string>* names;
    ~TempGuard() {
      for (const std::string& n : *names) RemoveFile(n);
    }
  } tempGuard{&temps};
  std::string t0;
  if (whole) {
    t0 = CreateFileBeside(result, "wav");
    if (t0.empty()) return;
  } else {
    t0 = MakeTempWave(file_, nullptr, 0, 0);
    if (t0.empty()) return;
  }
  temps.push_back(t0);

  params.m_bRange = whole ? 0 : 1;
  params.m_nFirst = static_cast<std::int32_t>(whole ? 0 : first);
  params.m_nLast = static_cast<std::int32_t>(whole ? 0 : last);
  params.m_bDetect = 0;
  params.m_bUnfiltered = 0;
  const std::int16_t keptSpeech = params.m_bSpeechMode;
  const bool both = params.m_nLargeBlocks == 2;
  if (both) params.m_nLargeBlocks = 0;
  params.m_bSpeechMode = 1;
  int code = kClickFailed;
  std::string t1, t2, t3;
  int writeError = 0;
  // A whole run's report follows its rename (or a stop, which replaces nothing).
  std::string report;
  if (whole) engine->HoldReport(&report);
  {
    // The engine and the file classes leave a failed write to one message naming the result
    // instead of the scratch files the run writes.
    plat::WriteFailureWatch watch;
    code = engine->Run(&params, nullptr, path_.c_str(), t0.c_str(), det.c_str());
    if (code == kClickDone && !whole) {
      CWaveFile resultFile, sourceFile;
      const std::int64_t count = last - first - 1;
      if (resultFile.Open(result, OF_READ)) t1 = MakeTempWave(file_, &resultFile, first, count);
      resultFile.Close();
      t2 = MakeTempWave(file_, &file_, first, count);
      temps.push_back(t1);
      temps.push_back(t2);
      if (t1.empty() || t2.empty()) code = kClickFailed;
      if (code == kClickDone && both) {
        params.m_nLargeBlocks = 1;
        t3 = MakeTempWave(file_, nullptr, 0, 0);
        temps.push_back(t3);
        code =
            t3.empty() ? kClickFailed : engine->Run(&params, nullptr, path_.c_str(), t3.c_str(), det.c_str());
      }
    }
    engine.reset();
    writeError = watch.Error();
  }
  // A write that failed or stopped short fails the run, also one the user stopped; the result
  // is as it was.
  if (writeError != 0) {
    code = kClickFailed;
    SayOutputNotWritten(result, WriteFailureCause(writeError), true);
  }
  params.m_bSpeechMode = keptSpeech;
  params.m_nLargeBlocks = both ? 2 : params.m_nLargeBlocks;
  if (flags & (kScanNoMarkedBlock | kScanBlocksTooClose)) params.m_nLargeBlocks = keptLarge;
  StoreClickParams(settings, params);
  if (code == kClickOutOfMemory) ShowErrorId(kMsgOutOfMemory);
  if (whole && code == kClickDone && !ReplaceWithRunOutput(t0, result)) code = kClickFailed;
  // A whole run wrote the result anew: the copies of an earlier ReTouch no longer fit it.
  if (whole && code == kClickDone) frame_->ForgetEditsOf(result);
  if ((code == kClickDone || code == kClickInterrupted) && !report.empty()) ShowInfo(report);

  // Windows to open (or a whole result to show anew) are placed and drawn with the frame's
  // redraw locked. A range run into open result and detection windows changes no more than
  // those two: the detection window reloads and the result window draws the compared
  // columns again when the panel shows an alternative; nothing else is drawn again.
  resultWnd = dynamic_cast<CWaveWnd*>(frame_->FindWindowByPath(result));
  const bool lockFrame = whole || !resultWnd || !frame_->FindWorkingDetWindow();
  if (lockFrame) frame_->LockRedraw(true);
  if (code == kClickDone) {
    // A range run left the result file alone (the compare panel shows its alternatives in
    // it next); a whole run replaced it.
    if (!resultWnd)
      resultWnd = dynamic_cast<CWaveWnd*>(frame_->OpenSoundWindow(result, false));
    else if (whole)
      resultWnd->ReloadFile();
  }
  if (resultWnd) resultWnd->reEdit_ = false;
  if (ISoundWindow* shown = frame_->FindWorkingDetWindow()) {
    // Back to normal mode: no bit painting goes on under the compare panel.
    if (CBinaryWnd* binary = BinaryOf(shown)) binary->SetPaintMode(0);
    shown->ReloadFile();
  } else if (code == kClickDone) {
    frame_->OpenSoundWindow(det, true);
  }
  strip.StripNow();

  if (code == kClickDone && resultWnd) {
    if (!whole) {
      const int large = params.m_nLargeBlocks;
      const bool three = large == -1;
      const std::string afterLeft = (large == -1 || large == 0 || large == 2) ? t0 : std::string();
      const std::string afterRight = large == 1 ? t0 : large == 2 ? t3 : std::string();
      // The panel owns the alternatives from here on, and deletes them when it cannot open.
      temps.clear();
      if (!resultWnd->ShowComparePanel(first, t2, t1, afterLeft, afterRight, three, path_))
        code = kClickFailed;
    }
    if (code == kClickDone && registered_ &&
        !RegisterDerivedFile(path_, resultWnd->GetPathName(), kCodeReTouch, nullptr, false, nullptr))
      ShowErrorId(kMsgNotRegistered);
  }
  if (ISoundWindow* working = frame_->FindWindowByPath(result)) frame_->ActivateWindow(working);
  if (lockFrame) frame_->LockRedraw(false);
  PumpMessages();
}

// ---------------------------------------------------------------------------------------
// The compare panel (on the result window)

bool CWaveWnd::ShowComparePanel(std::int64_t first, const std::string& sourceCopy, const std::string& before,
                                const std::string& afterLeft, const std::string& afterRight, bool threeChoice,
                                const std::string& sourcePath) {
  CloseComparePanel();
  altCount_ = 0;
  bool opened = true;
  for (const std::string* name : {&sourceCopy, &before, &afterLeft, &afterRight}) {
    if (name->empty()) continue;
    auto& alt = alternatives_[altCount_];
    alt = std::make_unique<CWaveFile>();
    if (!alt->Open(*name, OF_READ)) {  // reported by the file
      alt.reset();
      RemoveFile(*name);
      opened = false;
      continue;
    }
    alt->SetCloseBetweenAccesses(1);
    alt->SetDeleteOnClose(true);
    ++altCount_;
  }
  compareFirst_ = first;
  compareLength_ = alternatives_[0] ? alternatives_[0]->GetLengthFrames() : 0;
  compareSource_ = sourcePath;
  // Every alternative must cover what a switch copies, so that no switch stops part-way
  // with the window's file half changed.
  // The alternatives are scratch files the user never sees: the message says what went
  // wrong with the run instead of naming one of them.
  for (int i = 0; i < altCount_ && opened; ++i) {
    if (alternatives_[i]->GetLengthFrames() < compareLength_ - 1) {
      ShowErrorId(kMsgShortAlternative);
      opened = false;
    }
  }
  if (!opened || altCount_ < 3) {
    CloseComparePanel();
    return false;
  }
  int failed = 0;
  if (!AuditionSwitch(3, &failed)) {
    // The range as it was before the run; a write that failed on the way is said once.
    int putBackFailed = 0;
    const bool putBack = AuditionSwitch(2, &putBackFailed);
    CloseComparePanel();
    if (failed && putBack) SayNotChanged(failed);
    if (failed && !putBack) SayWriteFailed(failed, true);
    return false;
  }
  int disabled = 0;
  if (afterLeft.empty()) disabled |= CRestoreCompareDlg::kNoAfterLeft;
  if (afterRight.empty()) disabled |= CRestoreCompareDlg::kNoAfterRight;
  // A command for a window that has gone by the time it is delivered is dropped.
  QPointer<CWaveWnd> self(this);
  comparePanel_ = new CRestoreCompareDlg(
      [self](unsigned id) {
        QMetaObject::invokeMethod(
            qApp, [self, id] { if (self) self->OnCompareCommand(id); }, Qt::QueuedConnection);
      },
      disabled, threeChoice);
  QWidget* main = frame_ ? static_cast<QWidget*>(frame_) : nullptr;
  comparePanel_->Create(main, main);
  // The detection window going away ends the comparison as well.
  if (auto* det = frame_ ? dynamic_cast<CSoundWnd*>(frame_->FindWorkingDetWindow()) : nullptr)
    connect(det, &QObject::destroyed, this, [self] { if (self) self->CloseComparePanel(); });
  if (auto* bin = BinaryOf(frame_ ? frame_->FindWorkingDetWindow() : nullptr)) SetPaintingAllowedOf(bin, false);
  return true;
}

bool CWaveWnd::AuditionSwitch(int index, int* writeError) {
  if (writeError) *writeError = 0;
  const int slot = std::min(index, altCount_) - 1;
  if (slot < 0 || !alternatives_[slot]) return false;
  // length - 1 frames, as the alternatives are one frame longer than what they replace.
  bool copied = false;
  const int failed = WriteInPlace([&] {
    copied = CopyWaveRange(alternatives_[slot].get(), &file_, 0, compareLength_ - 1, compareFirst_) == 0;
  });
  if (failed) copied = false;
  if (writeError) *writeError = failed;
  if (copied) ExtendBlock(compareFirst_, compareFirst_ + compareLength_);
  // The file keeps its length: the envelope is read again, the view stays where it is and
  // only the compared columns are drawn again.
  cacheResolution_ = -1;
  RepaintPositions(compareFirst_, compareFirst_ + compareLength_);
  return copied;
}

void CWaveWnd::CloseComparePanel() {
  if (comparePanel_) {
    comparePanel_->hide();
    comparePanel_->deleteLater();
    comparePanel_ = nullptr;
  }
  for (auto& alt : alternatives_)
    if (alt) {
      alt->Close();
      RemoveFile(alt->GetFileName());
      alt.reset();
    }
  altCount_ = 0;
  if (frame_)
    if (auto* bin = BinaryOf(frame_->FindWorkingDetWindow())) SetPaintingAllowedOf(bin, true);
  PumpMessages();
}

namespace {

constexpr unsigned kMsgSwitchWrittenInPart = 5894;  // "%s was not changed in full: %s. ... Reject ..."
constexpr unsigned kMsgAcceptedWithoutUndo = 5893;  // "The change to %s is accepted, but ..."

}  // namespace

void CWaveWnd::SwitchAlternative(int index) {
  int failed = 0;
  if (AuditionSwitch(index, &failed) || !failed) return;
  // The range holds part of the alternative: the window shows it, and Reject puts back the
  // range as it was before the run.
  ShowError(plat::FormatText(plat::LoadString(kMsgSwitchWrittenInPart).c_str(), PathForText(path_).c_str(),
                             InPlaceWriteCause(path_, failed).c_str()));
}

void CWaveWnd::OnCompareCommand(unsigned id) {
  if (!comparePanel_ && id != CRestoreCompareDlg::kPlay) return;
  const std::int64_t r = sampleRate_;
  const std::int64_t from = std::max<std::int64_t>(compareFirst_ - r / 2, 0);
  const std::int64_t to = std::min<std::int64_t>(compareFirst_ + compareLength_ + r / 2, length_ - 1);
  auto* detWnd = frame_ ? dynamic_cast<CSoundWnd*>(frame_->FindWorkingDetWindow()) : nullptr;
  const std::int64_t first = compareFirst_;
  const std::int64_t end = compareFirst_ + compareLength_;
  const bool keepSelection = g_reTouchRange == kRangeBlock;
  switch (id) {
    case CRestoreCompareDlg::kBefore: SwitchAlternative(2); return;
    case CRestoreCompareDlg::kAfterLeft: SwitchAlternative(3); return;
    case CRestoreCompareDlg::kAfterRight: SwitchAlternative(4); return;
    case CRestoreCompareDlg::kOriginal: return;
    case CRestoreCompareDlg::kPlay: PlayRange(from, to); return;
    case CRestoreCompareDlg::kPlayOriginal:
      if (auto* source = frame_ ? dynamic_cast<CWaveWnd*>(frame_->FindWindowByPath(compareSource_)) : nullptr)
        source->PlayRange(from, to);
      return;
    case CRestoreCompareDlg::kAccept: {
      CloseComparePanel();
      reEdit_ = false;
      if (detWnd) detWnd->ClearBlock();
      // The undo copies go to the temporary folder: a write that fails there is said once,
      // naming the file the user knows, instead of the file classes' words about a scratch
      // file. The ReTouch mark goes into the info file, saved whole, which says a failed save
      // of its own and is not seen by this watch.
      int failed;
      bool copied;
      {
        plat::WriteFailureWatch watch;
        ClearUndo();
        copied = SaveUndoRange(first, end);
        if (detWnd) {
          detWnd->ClearUndo();
          copied = detWnd->SaveUndoRange(first, end) && copied;
        }
        if (!keepSelection) ClearSelection();
        MarkRetouched();
        failed = watch.Error();
      }
      if (failed && !copied) {
        ShowError(plat::FormatText(plat::LoadString(kMsgAcceptedWithoutUndo).c_str(), PathForText(path_).c_str(),
                                   PathForText(plat::TempDirectory()).c_str(), WriteFailureCause(failed).c_str()));
      }
      return;
    }
    case CRestoreCompareDlg::kReEdit:
      CloseComparePanel();
      if (!keepSelection) ClearSelection();
      reEdit_ = true;
      return;
    case CRestoreCompareDlg::kReject:
      CloseComparePanel();
      RestoreUndoRange(first, end, true);
      ClearBlock();
      ClearUndo();
      ReloadFile();
      if (detWnd) {
        detWnd->RestoreUndoRange(first, end, true);
        detWnd->ClearBlock();
        detWnd->ClearUndo();
        detWnd->ReloadFile();
      }
      reEdit_ = false;
      if (!keepSelection) ClearSelection();
      return;
    default: return;
  }
}

namespace {

// Undo last edit, Cut, the three pastes, Open undo file, Save as and Rename; Maximize,
// Scale, Mute, Reverse, Fade in and Fade out.
constexpr unsigned kEditsUnderPanel[] = {CSoundWnd::kCmdUndo, CSoundWnd::kCmdCut, 205, 206, 207, 106, 104, 40058,
                                         301, 302, 303, 304, 40034, 40040};

}  // namespace

bool CWaveWnd::EditBlockedByComparePanel(unsigned id) {
  if (!comparePanel_ || std::find(std::begin(kEditsUnderPanel), std::end(kEditsUnderPanel), id) ==
                            std::end(kEditsUnderPanel))
    return false;
  plat::UserServices().Beep(0xFFFFFFFF);
  return true;
}

void CWaveWnd::GreyEditsUnderComparePanel(IMenuState& menu) const {
  if (!comparePanel_) return;
  for (unsigned id : kEditsUnderPanel) menu.EnableItem(id, false);
}

void CWaveWnd::MarkRetouched() {
  CSoundInfo info;
  if (!FileExists(ReplaceFileNameExt(path_, "INF")) || !ReadInfoFile(info)) return;
  // The ReTouch flag of the first layout's DeClick statistics (an int16 at byte 14).
  info.firstLayoutStatistics[14] = 1;
  info.firstLayoutStatistics[15] = 0;
  WriteInfoFile(info);
}
