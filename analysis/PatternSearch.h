#pragma once
// CPatternSearch: one Find Pattern search through a soundfile, from a start position
// forwards or backwards in chunks of 10,000 frames, one detector per channel (the earlier
// hit of the two channels wins), with a progress dialog that can stop it; and
// FindPatternInWindow, the search from a wave window's cursor that selects the hit.
// Positions are 64-bit. User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/PatternDetector.h"
#include "storage/RealFft.h"

class CWaveFile;
class IAnalysisWindow;

struct FindPatternParams {
  int direction = 1;  // 1 forward, 2 backward
  int shape = 3;      // 1..5: the dialog's index + 1
  int scale = 3;
  int length = 3;
  const std::int16_t* samples = nullptr;
  int n = 0;
};

// Messages of the search and of taking a pattern (string table ids).
inline constexpr unsigned kMsgPatternNotFound = 5520;
inline constexpr unsigned kMsgBlockTooShort = 5521;
inline constexpr unsigned kMsgBlockTooLong = 5522;
inline constexpr unsigned kMsgFlatPattern = 5523;

class CPatternSearch {
 public:
  // The window is the one the search runs for; the file is its soundfile.
  CPatternSearch(IAnalysisWindow* window, CWaveFile* file);

  // Copies the pattern; 0, or -1 when the copy cannot be made.
  int SetPattern(const std::int16_t* samples, int n);
  // Hits at file positions lo .. hi are passed over (the marked block's own copy).
  void SetSkippedHits(std::int64_t lo, std::int64_t hi) {
    skipLo_ = lo;
    skipHi_ = hi;
  }
  // Searches from start in the direction; hits count only beyond limit (after it forward,
  // before it backward). Answers the file position one frame before the match, or -1 (not
  // found, stopped, or a pattern that cannot be searched for, each with its message except
  // the stop).
  std::int64_t Run(std::int64_t start, int direction, int shape, int scale, int length, std::int64_t limit);

 private:
  CWaveFile* file_;
  int channels_ = 1;
  CRealFft fft_;
  std::vector<std::unique_ptr<CPatternDetector>> detectors_;
  std::vector<std::int16_t> pattern_;
  std::vector<std::int16_t> frames_;
  std::int64_t skipLo_ = 0;
  std::int64_t skipHi_ = -1;
};

// One search from the window's cursor: forward from 500 frames before it (hits after the
// cursor + 10), backward from 500 after it (hits before the cursor - 10); a search started
// at the larger end of the marked block (as after taking the pattern from it) passes over
// the block's own copy, a hit within a quarter of the pattern of the block's start, and only
// that one. A hit h selects h .. h + n and moves the cursor to h. Answers h or -1.
std::int64_t FindPatternInWindow(IAnalysisWindow& window, const FindPatternParams& params);
