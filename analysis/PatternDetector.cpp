/*
 * Implements the per-channel matcher declared beside it. Setup turns one pattern into several
 * resampled, normalised FFT kernels and sizes every buffer. ScanChunk then, for each chunk, loads
 * one channel, runs Correlate and Level for each version and folds the passing positions into a
 * score line. Setup must succeed before ScanChunk does anything (ready_), and the first call of a
 * search must pass first so that tails, level histories, scores and hit state start from zero.
 * Correlate and Level fill per-position arrays (acc_, levels_) that ScanChunk reads before the
 * next version overwrites them.
 */
#include "analysis/PatternDetector.h"

#include <algorithm>
#include <cmath>

#include "storage/RealFft.h"

// The index is clamped to 1..5, so 0 gives 0.95 and 9 gives 0.75; the same table serves both the
// shape threshold and the scale tolerance.
double PatternThreshold(int index) {
  static constexpr double kValues[] = {0.95, 0.9, 0.85, 0.8, 0.75};
  return kValues[std::clamp(index, 1, 5) - 1];
}

CPatternDetector::CPatternDetector(CRealFft* fft) : fft_(fft) {}

bool CPatternDetector::Setup(int direction, int shape, int scale, int length, const std::int16_t* samples, int n) {
  // Cleared first so that any refusal below leaves ScanChunk answering -1; the derived sizes are
  // still overwritten even when Setup then returns false.
  ready_ = false;
  direction_ = direction == 2 ? 2 : 1;
  shape_ = PatternThreshold(shape);
  const double t = PatternThreshold(scale);
  // A level ratio passes when ratio + 1/ratio is at most t + 1/t, which holds exactly for ratios
  // between t and 1/t: scale 3 gives t = 0.85, so windows from 0.85 to about 1.18 times the
  // pattern's level pass.
  tolerance_ = t + 1.0 / t;
  const int lengthIndex = std::clamp(length, 1, 5);
  // Length 3 gives 5 versions; the step grows with the pattern: 1 up to 200 samples, 2 up to 400
  // and 3 beyond.
  versions_ = 2 * lengthIndex - 1;
  step_ = n <= 200 ? 1 : n <= 400 ? 2 : 3;
  // Shifts reach ±(L − 1) d and the centre offset is (V − 1) d = 2 (L − 1) d, so the largest
  // offset is 3 (L − 1) d: L = 3 and d = 2 give 12.
  overhang_ = 3 * (lengthIndex - 1) * step_;
  n_ = n;
  if (!samples || n < kMinPattern || n > kMaxPattern || !fft_ || fft_->GetSize() != kTransform) return false;

  std::vector<double> p(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) p[i] = samples[i - 1];
  // The level a match must have is the pattern's own. (The resampled versions are
  // smoothed by their interpolation, so a broadband pattern's shortest version has a
  // lower level than the pattern, which let quieter copies pass as equal ones.)
  double patternMean = 0.0, patternSquares = 0.0;
  for (int i = 1; i <= n; ++i) patternMean += p[i];
  patternMean /= n;
  for (int i = 1; i <= n; ++i) patternSquares += (p[i] - patternMean) * (p[i] - patternMean);
  level_ = std::sqrt(patternSquares / n);
  lengths_.assign(static_cast<std::size_t>(versions_), 0);
  offsets_.assign(static_cast<std::size_t>(versions_), 0);
  spectra_.assign(static_cast<std::size_t>(versions_), std::vector<float>(kTransform + 1, 0.0f));
  int shift = 0;
  for (int j = 1; j <= versions_; ++j) {
    // Shifts run 0, d, −d, 2d, −2d, …, so the lengths are n, n + 2d, n − 2d, n + 4d, …. With n =
    // 100, d = 1 and V = 5 they are 100, 102, 98, 104, 96, with offsets 4, 3, 5, 2, 6. Every
    // length stays within 42..524 samples, so each fits the transform.
    if (j > 1) shift = (j % 2 == 0) ? shift + (j - 1) * step_ : shift - (j - 1) * step_;
    const int m = n + 2 * shift;
    lengths_[j - 1] = m;
    offsets_[j - 1] = (versions_ - 1) * step_ - shift;
    // The version: the pattern resampled to m samples by linear interpolation.
    std::vector<double> q(static_cast<std::size_t>(m) + 1);
    q[1] = p[1];
    q[m] = p[n];
    for (int i = 2; i < m; ++i) {
      // x maps slot i of the m-sample version onto the pattern's 1-based axis, and k is clamped to
      // 1..n − 1 so p[k + 1] stays in range: n = 100, m = 102, i = 51 gives x = 50, k = 50 and q =
      // p[50].
      const double x = static_cast<double>(i) * n / m;
      const int k = std::clamp(static_cast<int>(std::floor(x)), 1, n - 1);
      q[i] = p[k] * (k + 1 - x) + p[k + 1] * (x - k);
    }
    double mean = 0.0;
    for (int i = 1; i <= m; ++i) mean += q[i];
    mean /= m;
    double variance = 0.0;
    for (int i = 1; i <= m; ++i) variance += (q[i] - mean) * (q[i] - mean);
    variance /= m;
    if (!(variance > 0.0) || !(level_ > 0.0)) return false;  // a flat pattern matches everything
    const double sigma = std::sqrt(variance);
    std::vector<float>& z = spectra_[j - 1];
    for (int i = 1; i <= m; ++i) {
      // Forward, the version is stored time-reversed so the convolution in Correlate yields a
      // correlation; backward it stays in order because ScanChunk reverses the samples instead.
      // The subtracted mean makes the kernel sum to zero, so the window's own mean drops out of
      // the sum. The division by sigma · m is the kernel's share of the normalisation, which
      // ScanChunk completes by dividing by the window's level.
      const double v = direction_ == 1 ? q[m + 1 - i] : q[i];
      z[i] = static_cast<float>((v - mean) / (sigma * m));
    }
    // Transformed in place into the packed layout that Correlate multiplies by; slots m + 1 ..
    // kTransform stay zero as padding.
    fft_->Forward(z.data());
  }
  tails_.assign(static_cast<std::size_t>(versions_), {});
  histories_.assign(static_cast<std::size_t>(versions_), {});
  for (int j = 0; j < versions_; ++j) {
    // A tail holds the m − 1 convolution outputs that spill past a chunk's end; a history holds
    // the last m samples for the running level.
    tails_[j].assign(static_cast<std::size_t>(lengths_[j] - 1), 0.0f);
    histories_[j].assign(static_cast<std::size_t>(lengths_[j]), 0);
  }
  historyAt_.assign(static_cast<std::size_t>(versions_), 0);
  historySum_.assign(static_cast<std::size_t>(versions_), 0);
  historySquares_.assign(static_cast<std::size_t>(versions_), 0);
  // Scores reach index kChunk + overhang because position k is written at k + offset; acc_ has
  // room for a whole transform starting at any position up to count.
  scores_.assign(static_cast<std::size_t>(kChunk + overhang_ + 1), 0.0);
  input_.assign(kChunk + 1, 0.0f);
  acc_.assign(kChunk + 2 * kTransform + 2, 0.0f);
  block_.assign(kTransform + 1, 0.0f);
  levels_.assign(kChunk + 1, 0.0f);
  position_ = 0;
  peak_ = 0.0;
  peakAt_ = -1;
  belowZero_ = true;
  lastCount_ = 0;
  ready_ = true;
  return true;
}

// Mono frames are single samples, copied as they are to x[1 .. count].
void CPatternDetector::LoadChannel(const std::int16_t* frames, int count, float* x) const {
  for (int k = 1; k <= count; ++k) x[k] = frames[k - 1];
}

void CPatternDetectorStereo::LoadChannel(const std::int16_t* frames, int count, float* x) const {
  // Frames are interleaved pairs; channel_ 0 or 1 picks the first or second sample of each pair.
  for (int k = 1; k <= count; ++k) x[k] = frames[2 * (k - 1) + channel_];
}

void CPatternDetector::Correlate(int version, int count) {
  const int m = lengths_[version];
  // The block length keeps each block's linear convolution (take + m − 1 samples) within the
  // transform, so the circular product never wraps: m = 100 gives blocks of 925.
  const int block = kTransform - m + 1;
  std::fill(acc_.begin(), acc_.begin() + count + 2 * kTransform + 1, 0.0f);
  // The previous chunk's spill-over goes in at positions 1 .. m − 1 before the blocks are
  // overlap-added onto it.
  std::copy(tails_[version].begin(), tails_[version].end(), acc_.begin() + 1);
  const std::vector<float>& h = spectra_[version];
  constexpr int half = kTransform / 2;
  for (int b = 1; b <= count; b += block) {
    const int take = std::min(block, count - b + 1);
    std::copy(input_.begin() + b, input_.begin() + b + take, block_.begin() + 1);
    std::fill(block_.begin() + 1 + take, block_.end(), 0.0f);
    fft_->Forward(block_.data());
    // Bin by bin product in the packed layout: [1] the 0 Hz value, [half + 1] the
    // half-rate value (both real), Re X(f) at [f + 1] and Im X(f) at [n + 1 - f].
    block_[1] *= h[1];
    block_[half + 1] *= h[half + 1];
    for (int f = 1; f < half; ++f) {
      const float a = block_[f + 1], bi = block_[kTransform + 1 - f];
      const float c = h[f + 1], d = h[kTransform + 1 - f];
      block_[f + 1] = a * c - bi * d;
      block_[kTransform + 1 - f] = a * d + bi * c;
    }
    fft_->Inverse(block_.data());
    // Each block's full output is added from its first position, so acc_[k] is the correlation of
    // the m samples ending at position k, the same window that Level measures.
    for (int l = 1; l <= kTransform; ++l) acc_[b + l - 1] += block_[l];
  }
  // Outputs count + 1 .. count + m − 1 belong to the next chunk's first positions and are kept as
  // its tail.
  std::copy(acc_.begin() + count + 1, acc_.begin() + count + m, tails_[version].begin());
}

void CPatternDetector::Level(int version, int count) {
  const int m = lengths_[version];
  std::vector<std::int16_t>& history = histories_[version];
  int at = historyAt_[version];
  std::int64_t sum = historySum_[version];
  std::int64_t squares = historySquares_[version];
  // Integer sums of integer samples: exact however long the search runs.
  for (int k = 1; k <= count; ++k) {
    const std::int64_t v = static_cast<std::int64_t>(input_[k]);
    // The history starts as zeros, so until m samples have arrived the level is that of a window
    // padded with silence.
    const std::int64_t old = history[at];
    sum += v - old;
    squares += v * v - old * old;
    history[at] = static_cast<std::int16_t>(v);
    if (++at == m) at = 0;
    const double mean = static_cast<double>(sum) / m;
    // Variance is the mean square minus the squared mean; a zero or negative result gives level 0,
    // which ScanChunk skips.
    const double variance = static_cast<double>(squares) / m - mean * mean;
    levels_[k] = variance > 0.0 ? static_cast<float>(std::sqrt(variance)) : 0.0f;
  }
  historyAt_[version] = at;
  historySum_[version] = sum;
  historySquares_[version] = squares;
}

std::int64_t CPatternDetector::ScanChunk(const std::int16_t* frames, int count, bool first, std::int64_t low,
                                std::int64_t high) {
  // Refused when Setup has not succeeded or when the chunk is larger than the buffers.
  if (!ready_ || count < 0 || count > kChunk) return -1;
  if (first) {
    // A new search clears every carry-over, so nothing from an earlier search reaches this one.
    std::fill(scores_.begin(), scores_.end(), 0.0);
    for (int j = 0; j < versions_; ++j) {
      std::fill(tails_[j].begin(), tails_[j].end(), 0.0f);
      std::fill(histories_[j].begin(), histories_[j].end(), 0);
      historyAt_[j] = 0;
      historySum_[j] = historySquares_[j] = 0;
    }
    position_ = 0;
    peak_ = 0.0;
    peakAt_ = -1;
    belowZero_ = true;
  } else {
    // Scores of the last chunk's positions that the longer versions wrote beyond its
    // end belong to this chunk's first positions: all of them move down.
    for (int i = 1; i <= overhang_; ++i) scores_[i] = scores_[lastCount_ + i];
  }
  // Slots past the carried ones are cleared to receive this chunk's scores.
  std::fill(scores_.begin() + overhang_ + 1, scores_.end(), 0.0);
  lastCount_ = count;

  LoadChannel(frames, count, input_.data());
  // Backward, the chunk is reversed in place; because Run hands over chunks from later to earlier
  // file positions, consecutive reversed chunks form one stream running backwards through the
  // file.
  if (direction_ == 2) std::reverse(input_.begin() + 1, input_.begin() + count + 1);
  // Zero padding beyond count, so the last block that Correlate reads ends in silence.
  std::fill(input_.begin() + count + 1, input_.end(), 0.0f);

  for (int j = 0; j < versions_; ++j) {
    Correlate(j, count);
    Level(j, count);
    const int offset = offsets_[j];
    for (int k = 1; k <= count; ++k) {
      const double r = levels_[k];
      // Silent windows (level 0) are skipped, which also keeps the divisions below finite.
      if (!(r > 0.0)) continue;
      const double ratio = r / level_;
      const double similarity = acc_[k] / r;
      // Each passing version adds 3000 × similarity at its own offset, so versions of different
      // lengths line up on one score slot.
      if (ratio + 1.0 / ratio <= tolerance_ && similarity >= shape_) scores_[k + offset] += 3000.0 * similarity;
    }
  }

  const int base = (versions_ - 1) * step_;
  // Scores are read at the unshifted version's offset. The first chunk starts at k = n because no
  // earlier window is filled with real samples, and position_ counts only the positions read.
  for (int k = first ? n_ : 1; k <= count; ++k) {
    ++position_;
    // Truncation only drops slots that no version passed, since any pass adds at least 2250 (3000
    // × 0.75).
    const std::int64_t score = static_cast<std::int64_t>(scores_[base + k]);
    if (score > 0) {
      belowZero_ = false;
      if (static_cast<double>(score) > peak_) {
        peak_ = static_cast<double>(score);
        // Forward, the peak is kept two positions back, one sample before the window's start;
        // backward it is kept unchanged.
        peakAt_ = direction_ == 1 ? position_ - 2 : position_;
      }
    } else if (!belowZero_) {
      if (low < peakAt_ && peakAt_ < high) {
        if (peakAt_ < skipLo_ || peakAt_ > skipHi_) return peakAt_;
      }
      peak_ = 0.0;
      belowZero_ = true;
    }
  }
  return -1;
}
