/*
 * Sets up and drives one mono run of the click engine. Run allocates the work buffers, turns the
 * parameter record into a Config and opens a progress window unless a callback was set. It then
 * runs the sample loop, releases everything and maps the flags the loop left into a result code.
 * Allocate has to come before Configure and RunLoop. Free drops the blocks and rings but keeps the
 * model, so GetModel still answers after the run. Progress goes to the callback when one is set,
 * otherwise through the throttle to the window.
 */
#include "restore/ReTouchEngine.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "restore/DetFileScan.h"
#include "storage/DetFile.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"

namespace {

constexpr unsigned kMsgOutOfMemoryRestart = 5171;

// |value| of a stored range end, without overflow for the most negative value.
std::int64_t Magnitude(std::int32_t value) {
  // Widening before llabs keeps the most negative value representable: -2,147,483,648 gives
  // 2,147,483,648, which Configure then clamps to the int32 maximum.
  return std::llabs(static_cast<long long>(value));
}

}  // namespace

bool ClickSharedBlocks::Allocate() {
  try {
    // Result and second output hold interleaved frames of both channels, hence twice kFrames
    // samples. The detection block holds one byte per frame carrying both channels' bits. assign
    // replaces the earlier contents with zeros, so every run starts from cleared blocks.
    result.assign(2 * static_cast<std::size_t>(kFrames), 0);
    second.assign(2 * static_cast<std::size_t>(kFrames), 0);
    detection.assign(static_cast<std::size_t>(kFrames), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

CReTouchEngine::CReTouchEngine(ProgressWindowFactory progress) : progressFactory_(std::move(progress)) {}

CReTouchEngine::~CReTouchEngine() = default;

std::string CReTouchEngine::SecondOutputName(const std::string& result) {
  const std::size_t nameStart = FileNameStart(result);
  const std::size_t dot = result.rfind('.');
  // A dot before the file name's start belongs to a directory: "dir.x/take" gives "dir.x/takeraw",
  // while "take.wav" gives "take.raw".
  if (dot == std::string::npos || dot < nameStart) return result + "raw";
  return result.substr(0, dot + 1) + "raw";
}

void CReTouchEngine::SetProgressCallback(plat::ProgressCallback callback) {
  callback_ = std::move(callback);
  // reportFlag_ is true only without a callback; Run passes it into RunLoop's report argument when
  // no range is set.
  reportFlag_ = !callback_;
}

void CReTouchEngine::Configure(const CClickParams* params, CClickRunStats* stats, const char* source,
                               const char* result, const char* detection) {
  Config c;
  c.source = source ? source : "new.wav";
  c.result = result ? result : "renov.wav";
  // The caller's name from SetSecondOutputName wins, then the name derived from result, then the
  // fixed default.
  c.second = !secondName_.empty() ? secondName_ : result ? SecondOutputName(result) : "renov_f.wav";
  c.detection = detection ? detection : "detec.res";
  c.rangeResult = c.result;

  // Built-in values, used without a record.
  c.tuning.smoothing = 0.0f;
  c.tuning.threshold = 3.5f;
  c.tuning.periodicThreshold = 10.0f;
  c.tuning.varianceFactor = 0.98f;
  c.tuning.preEmphasis = 0.0f;
  c.tuning.postfilter = 0.4f;
  c.tuning.postStepDown = -0.005f;
  c.tuning.postStepUp = 0.0005f;
  c.tuning.holdA = 5;
  c.tuning.holdB = 10;
  c.maxAlarm = 50;
  c.speech = true;
  c.detect = true;
  c.postfilter = true;
  c.declick = true;
  c.largeChoice = 0;
  c.largeEnabled = true;

  if (params) {
    const CClickParams& p = *params;
    c.tuning.smoothing = p.m_bSmoothingOff ? 0.0f : p.m_fSmoothing;
    c.tuning.threshold = p.m_fThreshold;
    c.speech = p.m_bSpeechMode != 0;
    c.tuning.postfilter = p.m_bPostfilterOff ? 0.0f : p.m_fPostfilter;
    // A switched-off or zero postfilter disables postfiltering, and with it the second output on
    // the next line.
    c.postfilter = c.tuning.postfilter > 0.0f;
    c.tuning.preEmphasis = p.m_fPreEmphasis;
    c.secondOutput = p.m_bUnfiltered != 0 && c.postfilter;
    c.tuning.postStepDown = p.m_fPostStepDown;
    c.tuning.postStepUp = p.m_fPostStepUp;
    c.declick = p.m_bDetect != 0;
    c.largeChoice = p.m_nLargeBlocks;
    c.largeEnabled = p.m_nLargeBlocks >= 0;
    if (p.m_bRange) {
      c.range = true;
      // The record stores range ends with a sign; only the magnitude is kept here, and a negative
      // last marks a preview range instead.
      c.first = std::min<std::int64_t>(Magnitude(p.m_nFirst), std::numeric_limits<std::int32_t>::max());
      c.last = std::min<std::int64_t>(Magnitude(p.m_nLast), std::numeric_limits<std::int32_t>::max());
      c.previewRange = p.m_nLast < 0;
      c.recordFirstPositive = p.m_nFirst > 0;
    }
    if (p.m_bNoDetection) {
      c.detect = false;
      c.speech = false;
    }
    c.maxAlarm = p.m_nMaxAlarm;
  }
  // DeClick mode never fills large blocks, whatever the record asks.
  if (c.declick) c.largeEnabled = false;
  cfg_ = c;
  stats_ = stats;
  params_ = params;
}

int CReTouchEngine::Allocate() {
  try {
    if (!model_) model_ = std::make_unique<CClickModel>();
    if (!preDetector_) preDetector_ = std::make_unique<CClickPreDetector>();
    if (!fill_) fill_ = std::make_unique<CLargeBlockFill>();
    readBlock_.assign(static_cast<std::size_t>(kReadBlock + kBlockSlack), 0);
    detReadBlock_.assign(static_cast<std::size_t>(kReadBlock + kBlockSlack), 0);
    sampleRing_.assign(kRing, 0.0f);
    detRing_.assign(kRing, 0);
    levelRing_.assign(kRing, 0.0f);
    // With shared output the out pointers and stride are not set here; only a mono engine gets
    // blocks of its own, written with stride 1.
    if (!sharedOutput_) {
      ownResultBlock_.assign(static_cast<std::size_t>(kWriteBlock + kBlockSlack), 0);
      ownSecondBlock_.assign(static_cast<std::size_t>(kWriteBlock + kBlockSlack), 0);
      ownDetBlock_.assign(static_cast<std::size_t>(kWriteBlock + kBlockSlack), 0);
      outResult_ = ownResultBlock_.data();
      outSecond_ = ownSecondBlock_.data();
      outDet_ = ownDetBlock_.data();
      outStride_ = 1;
    }
  } catch (const std::bad_alloc&) {
    // The message is shown here, so the caller only has to return the out-of-memory code.
    ShowErrorId(kMsgOutOfMemoryRestart);
    return 1;
  }
  return 0;
}

void CReTouchEngine::Free() {
  // The model stays for the caller to inspect; the blocks and rings go.
  readBlock_ = {};
  detReadBlock_ = {};
  sampleRing_ = {};
  detRing_ = {};
  levelRing_ = {};
  // Shared blocks belong to the pair and outlive a channel's Free.
  if (!sharedOutput_) {
    ownResultBlock_ = {};
    ownSecondBlock_ = {};
    ownDetBlock_ = {};
    outResult_ = outSecond_ = nullptr;
    outDet_ = nullptr;
  }
}

int CReTouchEngine::Run(const CClickParams* params, CClickRunStats* stats, const char* source,
                        const char* result, const char* detection) {
  params_ = params;
  // Clearing the flags first makes the result code describe this run only.
  interrupted_ = failed_ = writeFailed_ = false;
  // On failure, Free releases whatever Allocate had already assigned.
  if (Allocate() != 0) {
    Free();
    return kClickOutOfMemory;
  }
  Configure(params, stats, source, result, detection);

  if (!callback_) {
    // A negative range end means a preview, which gets a plain window rather than the screen-saver
    // one.
    const bool preview = params && (params->m_nFirst < 0 || params->m_nLast < 0);
    ownProgress_ =
        OpenProgressWindow(progressFactory_, preview ? ProgressKind::Plain : ProgressKind::ScreenSaver);
    progress_ = ownProgress_.get();
    ownThrottle_ = ProgressThrottle(progress_);
    throttle_ = &ownThrottle_;
  }
  ReportProgress(0.0f);

  // RunLoop's own return value is not used; the outcome is read from failed_, writeFailed_ and
  // interrupted_ below.
  RunLoop(cfg_.first, cfg_.last, cfg_.first == -1 && reportFlag_);

  if (ownProgress_) ownProgress_->Close();
  ownProgress_.reset();
  progress_ = nullptr;
  throttle_ = nullptr;
  PumpMessages();
  Free();
  if (failed_ || writeFailed_) return kClickFailed;
  return interrupted_ ? kClickInterrupted : kClickDone;
}

int CReTouchEngine::ReportProgress(float fraction) {
  if (callback_) return callback_(static_cast<double>(fraction));
  if (!progress_) return 0;
  // At completion of a run without a range, 101 is sent straight to the window and 1 is returned,
  // bypassing the throttle.
  if (fraction == 1.0f && cfg_.first == -1) {
    progress_->SetPercent(101);
    return 1;
  }
  // Truncation, not rounding: 0.999 gives 99.
  const int percent = static_cast<int>(fraction * 100.0f);
  return throttle_ ? throttle_->Report(percent) : progress_->SetPercent(percent);
}

int CReTouchEngine::ScanDetFile(int first, int last, int maxAlarm, const char* detection) {
  // A mono scan checks the single bit pair {2, 4}, the alarm and mark bits of the mono engine's
  // defaults.
  return ScanDetectionFile(detection ? detection : "detec.res", first, last, maxAlarm, {{2, 4}}, 32768, 8192,
                           progressFactory_);
}
