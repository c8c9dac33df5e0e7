/*
 * Builds and runs a stereo pair of channel engines. The constructor creates a left and a right
 * engine of the ReTouch or the DeClick kind, both pointing at the same shared blocks, and links
 * them as partners. Run allocates the shared blocks and each channel's buffers and configures both
 * from the same record. It opens one progress window and one throttle that both channels report
 * through. It then alternates the two channel loops until a result below kHalfBlock stops them or
 * no channel is left to call.
 */
#include "restore/ReTouchStereoEngine.h"

#include "restore/DeClickChannelEngine.h"
#include "restore/DetFileScan.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgOutOfMemoryRestart = 5171;

}  // namespace

CReTouchStereoEngine::CReTouchStereoEngine(ProgressWindowFactory progress)
    : CReTouchStereoEngine(std::move(progress), false) {}

CReTouchStereoEngine::CReTouchStereoEngine(ProgressWindowFactory progress, bool declick)
    : progressFactory_(std::move(progress)) {
  if (declick) {
    left_ = std::make_unique<CDeClickChannelEngine>(0, &shared_, progressFactory_);
    right_ = std::make_unique<CDeClickChannelEngine>(1, &shared_, progressFactory_);
  } else {
    left_ = std::make_unique<CReTouchChannelEngine>(0, &shared_, progressFactory_);
    right_ = std::make_unique<CReTouchChannelEngine>(1, &shared_, progressFactory_);
  }
  left_->SetPartner(right_.get());
  right_->SetPartner(left_.get());
}

CReTouchStereoEngine::~CReTouchStereoEngine() {
  // The right channel borrows the left one's files: it goes first.
  right_.reset();
  left_.reset();
}

void CReTouchStereoEngine::SetProgressCallback(plat::ProgressCallback callback) {
  left_->SetProgressCallback(callback);
  // The left engine gets a copy; the right one takes the moved original, which is not used again.
  right_->SetProgressCallback(std::move(callback));
}

void CReTouchStereoEngine::SetSecondOutputName(const std::string& path) {
  left_->SetSecondOutputName(path);
  right_->SetSecondOutputName(path);
}

void CReTouchStereoEngine::HoldReport(std::string* report) {
  left_->HoldReport(report);
  right_->HoldReport(report);
}

int CReTouchStereoEngine::ScanDetFile(int first, int last, int maxAlarm, const char* detection) {
  // A stereo scan checks both bit pairs, {2, 4} and {8, 16}.
  return ScanDetectionFile(detection ? detection : "detec.res", first, last, maxAlarm, {{2, 4}, {8, 16}},
                           16384, 4096, progressFactory_);
}

int CReTouchStereoEngine::Run(const CClickParams* params, CClickRunStats* stats, const char* source,
                              const char* result, const char* detection) {
  if (!shared_.Allocate()) {
    ShowErrorId(kMsgOutOfMemoryRestart);
    return kClickOutOfMemory;
  }
  for (CReTouchChannelEngine* channel : {left_.get(), right_.get()}) {
    // A pair runs more than once (ReTouch's Both: left, then right): each run starts afresh.
    channel->interrupted_ = channel->failed_ = channel->writeFailed_ = false;
    channel->started_ = channel->finished_ = false;
    channel->params_ = params;
    // On a failure both channels are freed, including one that was never allocated.
    if (channel->Allocate() != 0) {
      ShowErrorId(kMsgOutOfMemoryRestart);
      left_->Free();
      right_->Free();
      return kClickOutOfMemory;
    }
    channel->Configure(params, stats, source, result, detection);
  }

  std::unique_ptr<plat::IProgress> progress;
  ProgressThrottle throttle(nullptr);
  // SetProgressCallback gives both channels the same callback, so the left one's stands for the
  // pair.
  if (!left_->callback_) {
    const bool preview = params && (params->m_nFirst < 0 || params->m_nLast < 0);
    progress =
        OpenProgressWindow(progressFactory_, preview ? ProgressKind::Plain : ProgressKind::ScreenSaver);
    left_->progress_ = right_->progress_ = progress.get();
    throttle = ProgressThrottle(progress.get());
    left_->throttle_ = right_->throttle_ = &throttle;
  }
  shared_.progress = progress.get();
  right_->ReportProgress(0.0f);

  int last = 0;
  // Each pass calls left, then right, skipping finished channels. A result at or above kHalfBlock
  // keeps the schedule going; kLeftDone (11,000) does too. A lower one, such as 0 when the right
  // ends the run or 1 on failure, stops it.
  for (;;) {
    bool called = false;
    for (CReTouchChannelEngine* channel : {left_.get(), right_.get()}) {
      if (channel->finished_) continue;
      called = true;
      last = channel->RunLoop(channel->cfg_.first, channel->cfg_.last,
                              channel->cfg_.first == -1 && channel->reportFlag_);
      if (last < CReTouchChannelEngine::kHalfBlock) break;
    }
    if (!called || last < CReTouchChannelEngine::kHalfBlock) break;
  }

  if (progress) progress->Close();
  // The borrowed pointers are cleared before the window is destroyed, so none is left dangling.
  left_->progress_ = right_->progress_ = shared_.progress = nullptr;
  left_->throttle_ = right_->throttle_ = nullptr;
  progress.reset();
  PumpMessages();
  left_->Free();
  right_->Free();

  const bool failed = left_->failed_ || left_->writeFailed_ || right_->failed_ || right_->writeFailed_;
  if (failed) return kClickFailed;
  if (left_->interrupted_ || right_->interrupted_) return kClickInterrupted;
  // Without any flag set, only a final 0 (the right channel ending the run) counts as done; any
  // other last value gives kClickFailed.
  return last != 0 ? kClickFailed : kClickDone;
}
