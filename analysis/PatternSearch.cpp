/*
 * Drives the detectors over a soundfile. The constructor creates one detector for mono or two for
 * stereo, all sharing one FFT of the detectors' transform size. SetPattern must be called before
 * Run, and SetSkippedHits before Run for it to take effect. Run checks the pattern and sets each
 * detector up, then reads chunk after chunk and scans each with every detector until a hit, the
 * file's end or a cancel in the progress dialog. FindPatternInWindow wraps one Run around a
 * window's cursor and marked block.
 */
#include "analysis/PatternSearch.h"

#include <algorithm>
#include <limits>
#include <new>

#include "analysis/AnalysisWindow.h"
#include "platform/UserServices.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"

namespace {
constexpr int kChunk = CPatternDetector::kChunk;
}

CPatternSearch::CPatternSearch(IAnalysisWindow*, CWaveFile* file) : file_(file) {
  WAVEFILEHEADER header;
  // Anything other than a readable two-channel header is treated as mono.
  channels_ = file_ && file_->GetHeader(&header) && header.channels == 2 ? 2 : 1;
  fft_.Init(CPatternDetector::kTransform, nullptr);
  if (channels_ == 1) {
    detectors_.push_back(std::make_unique<CPatternDetector>(&fft_));
  } else {
    detectors_.push_back(std::make_unique<CPatternDetectorStereo>(&fft_, 0));
    detectors_.push_back(std::make_unique<CPatternDetectorStereo>(&fft_, 1));
  }
}

int CPatternSearch::SetPattern(const std::int16_t* samples, int n) {
  try {
    // A negative count copies nothing, which Run then refuses as too short.
    pattern_.assign(samples, samples + std::max(0, n));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

std::int64_t CPatternSearch::Run(std::int64_t start, int direction, int shape, int scale, int length,
                                 std::int64_t limit) {
  const int n = static_cast<int>(pattern_.size());
  // A pattern outside 50..500 samples is refused once, before any chunk is read.
  if (n < CPatternDetector::kMinPattern) {
    ShowErrorId(kMsgBlockTooShort);
    return -1;
  }
  if (n > CPatternDetector::kMaxPattern) {
    ShowErrorId(kMsgBlockTooLong);
    return -1;
  }
  if (!file_) return -1;
  const bool forward = direction != 2;
  // Backward, the mapping reverses order, so lo and hi swap: start 1000, n 100 and file positions
  // 500..520 become 380..400.
  for (auto& detector : detectors_) {
    // The detectors count from the start: forward a hit h is h - start, backward start - n - h.
    if (forward)
      detector->SetSkippedHits(skipLo_ - start, skipHi_ - start);
    else
      detector->SetSkippedHits(start - n - skipHi_, start - n - skipLo_);
    // The length was checked above, so a refusal here is reported as a flat pattern.
    if (!detector->Setup(direction, shape, scale, length, pattern_.data(), n)) {
      ShowErrorId(kMsgFlatPattern);
      return -1;
    }
  }
  const std::int64_t last = file_->GetLengthFrames() - 1;  // g
  frames_.assign(static_cast<std::size_t>(kChunk) * channels_, 0);
  std::unique_ptr<plat::IProgress> progress = plat::UserServices().CreateProgress("");
  PumpMessages();
  const int previousExpand = file_->SetExpand8Bit(1);
  std::int64_t result = -1;
  bool aborted = false;
  // f is the first frame of the chunk read; backward, the first chunk ends at start.
  std::int64_t f = forward ? start : start - kChunk;
  std::int64_t previous = start;
  for (bool first = true;; first = false) {
    int count;
    bool lastChunk;
    if (forward) {
      // Forward, a chunk stops at last: with last − f = 3000, count is 3000 and this is the last
      // chunk.
      count = static_cast<int>(f + kChunk > last ? last - f : kChunk);
      lastChunk = f + count >= last;
    } else {
      // Once f drops below zero, the chunk covers frame 0 up to the previous chunk's start: start
      // 25000 reads from 15000, then 5000, then 0 .. 4999; a start below 10,000 reads 0 .. start −
      // 1 at once.
      if (f < 0) {
        count = static_cast<int>(previous);
        f = 0;
      } else {
        count = kChunk;
      }
      lastChunk = f == 0;
    }
    // A zero-length chunk, as when searching backward from frame 0, ends the search without
    // scanning.
    if (count <= 0) break;
    std::int64_t percent = 0;
    if (forward && last > start) percent = (f - start) * 100 / (last - start);
    if (!forward && start > 0) percent = (start - f) * 100 / start;
    // A nonzero answer from the progress dialog stops the search, which then returns -1 without
    // the not-found message.
    if (progress && progress->SetPercent(static_cast<int>(percent)) != 0) {
      aborted = true;
      break;
    }
    int got = 0;
    if (file_->SeekFrame(f, 0) >= 0) got = std::max(0, file_->ReadFrames(frames_.data(), count));
    // Frames the file did not deliver are zeroed, so a short or failed read scans as silence.
    std::fill(frames_.begin() + static_cast<std::ptrdiff_t>(got) * channels_, frames_.end(), 0);
    // The limit applies only in the first chunk, converted to the detectors' count; later chunks
    // accept any position.
    const std::int64_t low = first ? (forward ? limit - start : start - limit) : -1;
    const std::int64_t high = std::numeric_limits<std::int64_t>::max();
    std::int64_t found = -1;
    for (auto& detector : detectors_) {
      const std::int64_t r = detector->ScanChunk(frames_.data(), count, first, low, high);
      // With two channels, the smaller (earlier) position wins.
      if (r != -1 && (found == -1 || r < found)) found = r;
    }
    if (found != -1) {
      result = forward ? start + found : start - n - found;
      break;
    }
    if (lastChunk) break;
    previous = f;
    f += forward ? kChunk : -kChunk;
  }
  // The setting saved above is restored however the loop ended.
  file_->SetExpand8Bit(previousExpand);
  if (progress) progress->SetPercent(101);
  progress.reset();
  if (result < 0 && !aborted) ShowErrorId(kMsgPatternNotFound);
  return aborted ? -1 : result;
}

std::int64_t FindPatternInWindow(IAnalysisWindow& window, const FindPatternParams& params) {
  CWaveFile* file = window.GetFile();
  if (!file) return -1;
  CPatternSearch search(&window, file);
  if (search.SetPattern(params.samples, params.n) != 0) return -1;
  const std::int64_t cursor = window.GetCursorPos();
  const std::int64_t length = window.GetLength();
  std::int64_t lo = -1, hi = -1;
  window.GetMarkedBlock(lo, hi);
  // The search is told which hit to pass over, not to pass over the first one: forward the
  // block's own copy lies before the limit and is no hit, so a skip would be spent on the
  // first real match.
  if (lo >= 0 && cursor == hi) {
    const std::int64_t own = lo - 1;  // a copy is found one frame before its start
    // The slack is a quarter of the pattern, at least 1: n = 100 skips hits from lo − 26 to lo +
    // 24.
    const std::int64_t slack = std::max(1, params.n / 4);
    search.SetSkippedHits(own - slack, own + slack);
  }
  const bool forward = params.direction != 2;
  std::int64_t start, limit, span;
  if (forward) {
    // Forward, the first chunk takes in up to 500 frames before the cursor, clamped at 0, and hits
    // must lie past cursor + 10; backward mirrors this at the file's last frame.
    start = std::max<std::int64_t>(0, cursor - 500);
    limit = cursor + 10;
    span = length - start;
  } else {
    start = std::min<std::int64_t>(cursor + 500, length - 1);
    limit = cursor - 10;
    span = start;
  }
  // A span of zero or less, as for an empty file, returns -1 with no message.
  if (span <= 0) return -1;
  const std::int64_t hit = search.Run(start, params.direction, params.shape, params.scale, params.length, limit);
  if (hit >= 0) {
    // The hit is one frame before the match, and the selection spans n frames from it.
    window.SelectBlock(hit, hit + params.n);
    window.MoveCursor(hit);
  }
  return hit;
}
