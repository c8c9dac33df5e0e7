/*
 * Runs one channel of a stereo ReTouch pass as a CReTouchEngine that shares the result, second and
 * detection blocks with its partner through ClickSharedBlocks. The left channel (0) opens the
 * files, and the right one borrows them. RunLoop stops at each filled half block and resumes there
 * on its next call. Only the right channel writes a shared half block out and ends an
 * uninterrupted run.
 */
#include "restore/ReTouchChannelEngine.h"

#include <algorithm>

#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"

namespace {

constexpr unsigned kMsgNumericalError = 5174;

}  // namespace

CReTouchChannelEngine::CReTouchChannelEngine(int channel, ClickSharedBlocks* shared,
                                             ProgressWindowFactory progress)
    : CReTouchEngine(std::move(progress)) {
  // Any non-zero channel counts as the right one. Each channel owns three detection bits: left 2,
  // 4 and 64, right 8, 16 and 128. clearMask_ is the complement of those bits (0xFF ^ 0x46 = 0xB9,
  // 0xFF ^ 0x98 = 0x67), so it clears only this channel's bits.
  channel_ = channel == 0 ? 0 : 1;
  const bool left = channel_ == 0;
  alarmBit_ = left ? 2 : 8;
  markBit_ = left ? 4 : 16;
  periodicBit_ = left ? 64 : 128;
  clearMask_ = left ? 0xB9 : 0x67;
  framesPerBlock_ = kHalfFrames;
  stride_ = 2;
  sharedOutput_ = true;
  shared_ = shared;
  outStride_ = 2;
}

CReTouchChannelEngine::~CReTouchChannelEngine() {
  // The right channel's files are its partner's.
  if (channel_ == 1) files_ = {};
}

// This only keeps the parameters; the work happens in RunLoop.
int CReTouchChannelEngine::Run(const CClickParams* params, CClickRunStats*, const char*, const char*,
                               const char*) {
  params_ = params;
  return 0;
}

int CReTouchChannelEngine::Allocate() {
  if (const int failed = CReTouchEngine::Allocate()) return failed;
  outResult_ = shared_->result.data();
  outSecond_ = shared_->second.data();
  outDet_ = shared_->detection.data();
  return 0;
}

int CReTouchChannelEngine::OpenFiles(float* buffer, int count, std::int64_t start) {
  if (channel_ == 0 || !partner_) return CReTouchEngine::OpenFiles(buffer, count, start);
  // The right channel reads through its partner's files. Without a source it reads nothing and
  // answers 0.
  files_ = partner_->files_;
  if (!files_.source) return 0;
  return ReadInitialSamples(buffer, count, start);
}

bool CReTouchChannelEngine::WriteHalfBlock() {
  if (!WriteOutput(kHalfFrames)) return false;
  if (writesDet_ && !WriteDetection(outDet_, kHalfFrames)) return false;
  // What was emitted beyond the half block moves to the front of each block.
  std::copy_n(outResult_ + 2 * kHalfFrames, 2 * kMoved, outResult_);
  std::copy_n(outSecond_ + 2 * kHalfFrames, 2 * kMoved, outSecond_);
  std::copy_n(outDet_ + kHalfFrames, kMoved, outDet_);
  return true;
}

int CReTouchChannelEngine::LeaveLoop(std::int64_t first, bool report) {
  finished_ = pos_ >= end_;
  started_ = false;
  interrupted_ = pos_ < end_;
  if (channel_ == 0 && !interrupted_) return kLeftDone;  // the right channel writes both
  if (channel_ == 0) writeIndex_ = detIndex_ = 0;        // its last half block is dropped
  EndRun(first, report, EndKind::Normal);
  return 0;
}

int CReTouchChannelEngine::RunLoop(std::int64_t first, std::int64_t last, bool report) {
  if (!started_) {
    // The right channel takes the partner's detExisted_ before InitRun.
    if (channel_ == 1 && partner_) detExisted_ = partner_->detExisted_;
    if (!InitRun(first, last)) {
      failed_ = true;
      return 1;
    }
    BeginLoop(first, last);
    started_ = true;
    finished_ = false;
    resume_ = 0;
    tailPending_ = false;
    if (channel_ == 0) {
      shared_->progressDone = 0;
      // The total counts the frames of both channels.
      shared_->progressTotal = 2 * (end_ - firstOut_);
    }
  } else {
    // WriteHalfBlock moved the tail to the front, so the indices step back a half block. In the
    // moved detection bytes, only this channel's bits are cleared; the partner's stay.
    if (resume_ == 1) {
      if (writesDet_) {
        detIndex_ -= kHalfFrames;
        for (int i = std::max(detIndex_, 0); i < kHalfFrames + kMoved; ++i) {
          outDet_[static_cast<std::size_t>(i)] =
              static_cast<std::uint8_t>(outDet_[static_cast<std::size_t>(i)] & clearMask_);
        }
      }
      writeIndex_ -= kHalfFrames;
    } else if (resume_ == 2) {
      writeIndex_ -= kHalfFrames;
    }
    // The sample whose step filled the half block is finished only now.
    if (tailPending_) {
      tailPending_ = false;
      if (!FinishSample()) return LeaveLoop(first, report);
    }
  }

  while (pos_ < end_) {
    if (!StepSample()) {
      ShowErrorId(kMsgNumericalError);
      // After a numerical error the left channel drops its unwritten output before the run ends.
      if (channel_ == 0) writeIndex_ = detIndex_ = 0;
      EndRun(first, report, EndKind::NumericalError);
      failed_ = true;
      started_ = false;
      return 1;
    }
    if (writeIndex_ >= kHalfFrames) {
      resume_ = rangeResult_ ? 2 : 1;
      // The right channel writes the shared half block for both channels. A failed write ends the
      // loop as an interrupted run.
      if (channel_ == 1 && !WriteHalfBlock()) return LeaveLoop(first, report);
      tailPending_ = true;
      return rangeResult_ ? kHalfBlockRange : kHalfBlock;
    }
    // A failed FinishSample leaves the loop early, so LeaveLoop sees pos_ short of end_ and treats
    // the run as interrupted.
    if (!FinishSample()) break;
  }
  return LeaveLoop(first, report);
}
