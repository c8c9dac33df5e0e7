/*
 * Repairs long marked spans by AR synthesis. OpenSpan sets three nested phases, and Advance ends
 * each one once the position passes its end: the fill phase stops kTail samples before the span
 * end, the span itself, and the guard kGuard samples after it, whose end also clears seen_. While
 * no span is open, StoreHistory records each sample, its residual against the current
 * coefficients, the coefficients and the periodic flag into rings, so a fill can copy the material
 * from before. At a span's first sample, Fill searches for the strongest period, fixes the copy
 * shift and loads the synthesis memory. InterpolateLevel fixes the two end levels at that same
 * sample.
 */
#include "restore/LargeBlockFill.h"

#include <limits>

void CLargeBlockFill::Reset() {
  spanActive_ = fillActive_ = guardActive_ = seen_ = false;
  spanStart_ = spanEnd_ = fillEnd_ = guardEnd_ = 0;
  nextMarkDistance_ = 0;
  shift_ = 0;
  memory_.fill(0.0f);
  level0_ = level1_ = 0.0f;
  residual_.fill(0.0f);
  sample_.fill(0.0f);
  periodic_.fill(0);
  for (auto& ring : coef_) ring.fill(0.0f);
}

void CLargeBlockFill::OpenSpan(std::int64_t position, int length, int nextMarkDistance) {
  spanStart_ = position;
  spanEnd_ = position + length - 1;
  // Example: position 1000 and length 40 give spanEnd 1039, fillEnd 1029 and guardEnd 1139.
  fillEnd_ = spanEnd_ - kTail;
  guardEnd_ = spanEnd_ + kGuard;
  spanActive_ = fillActive_ = guardActive_ = true;
  nextMarkDistance_ = nextMarkDistance;
}

void CLargeBlockFill::Advance(std::int64_t position) {
  // Phases end only once the position is strictly past their last sample.
  if (fillActive_ && position > fillEnd_) fillActive_ = false;
  if (spanActive_ && position > spanEnd_) spanActive_ = false;
  if (guardActive_ && position > guardEnd_) {
    guardActive_ = false;
    seen_ = false;
  }
}

void CLargeBlockFill::StoreHistory(int ringIndex, float x, bool periodic, const std::array<float, 4>& a) {
  float prediction = 0.0f;
  // The prediction reads the four entries just before ringIndex, so calls must come once per
  // sample, in ring order.
  for (int i = 0; i < 4; ++i) prediction += a[static_cast<std::size_t>(i)] * sample_[Ring(ringIndex - 1 - i)];
  const std::size_t r = Ring(ringIndex);
  residual_[r] = x - prediction;
  sample_[r] = x;
  periodic_[r] = periodic ? 1 : 0;
  for (int i = 0; i < 4; ++i) coef_[static_cast<std::size_t>(i)][r] = a[static_cast<std::size_t>(i)];
}

// Example: s[1]=5, s[2]=3, s[3]=4 and s[4]=2 descend at lags 2 and 4, and lag 4 wins with S=2.
// Index 0 of s is never read.
int CLargeBlockFill::BestLag(const float* s, int maxLag) {
  // s[l] for l = 1..maxLag. The best lag is the smallest S among the lags where S descends;
  // ties keep the smaller lag; 0 when S never descends.
  int best = 0;
  float bestValue = std::numeric_limits<float>::infinity();
  for (int l = 2; l <= maxLag; ++l) {
    if (s[l] < s[l - 1] && s[l] < bestValue) {
      best = l;
      bestValue = s[l];
    }
  }
  return best;
}

int CLargeBlockFill::Shift(int length, int bestLag, bool fromAfter) {
  // Rounds up to the smallest whole number of periods longer than the span. For example, length 40
  // and lag 15 give (2+1)*15 = 45, and lag 0 gives 40. The sign points the copy after (+) or
  // before (-) the span.
  const int magnitude = bestLag > 0 ? (length / bestLag + 1) * bestLag : length;
  return fromAfter ? magnitude : -magnitude;
}

void CLargeBlockFill::BeginFill(int ringIndex, const std::array<float, 4>& state, const Sources& src) {
  // This is end - start, one less than the number of samples in the span.
  const int length = static_cast<int>(spanEnd_ - spanStart_);
  float s[kMaxLag + 1] = {};
  for (int l = 1; l <= kMaxLag; ++l) {
    float sum = 0.0f;
    if (fromAfter_) {
      // The period is measured on the pre-detector's centred signal in the kLagSpan samples that
      // follow the span.
      const int first = ringIndex + length + 1;  // the sample after the span's last
      for (int t = first; t < first + kLagSpan; ++t) {
        const float diff = src.preDetector->Centered(t) - src.preDetector->Centered(t + l);
        sum += diff * diff;
      }
    } else {
      // Compares the stored samples in the kLagSpan samples before the span with those l earlier.
      // This reaches back up to kLagSpan + kMaxLag = 700 entries, within the 2,048-entry ring.
      for (int t = ringIndex - kLagSpan; t < ringIndex; ++t) {
        const float diff = sample_[Ring(t)] - sample_[Ring(t - l)];
        sum += diff * diff;
      }
    }
    s[l] = sum;
  }
  shift_ = Shift(length, BestLag(s, kMaxLag), fromAfter_);
  // The synthesis starts from the model's state at the span's first sample.
  memory_ = state;
}

void CLargeBlockFill::Fill(std::int64_t position, int ringIndex, const std::array<float, 4>& state,
                           float level, const Sources& src, float& sample, bool& periodic) {
  if (!spanActive_) return;
  // Shift and memory are set only when the span's first position is passed in, so Fill must be
  // called there.
  if (position == spanStart_) BeginFill(ringIndex, state, src);
  // Reads one sample behind the shifted position, using the residual and coefficients that
  // produced the source sample.
  const int q = ringIndex + shift_ - 1;
  float x = 0.0f;
  if (fromAfter_) {
    x = src.preDetector->Residual(q);
    for (int i = 0; i < 4; ++i)
      x += src.preDetector->Coefficient(i, q) * memory_[static_cast<std::size_t>(i)];
    periodic = src.preDetector->Periodic(ringIndex + shift_);
  } else {
    x = residual_[Ring(q)];
    for (int i = 0; i < 4; ++i)
      x += coef_[static_cast<std::size_t>(i)][Ring(q)] * memory_[static_cast<std::size_t>(i)];
    periodic = periodic_[Ring(q)] != 0;
  }
  // memory_ holds level-free values; the level is added only to the output sample.
  x += level;
  memory_[3] = memory_[2];
  memory_[2] = memory_[1];
  memory_[1] = memory_[0];
  memory_[0] = x - level;
  sample = x;
}

void CLargeBlockFill::InterpolateLevel(std::int64_t position, int ringIndex, const Sources& src,
                                       float& level) {
  if (!spanActive_) return;
  // Both end levels are fixed at the span's first sample; later calls only ramp between them.
  if (position == spanStart_) {
    level0_ = level;
    // When another mark follows within kLevelSpan samples, the level after the span would include
    // it, so the level is held flat instead.
    if (nextMarkDistance_ > 0 && nextMarkDistance_ <= kLevelSpan) {
      level1_ = level0_;
    } else {
      const int last = ringIndex + static_cast<int>(spanEnd_ - spanStart_);
      float sum = 0.0f;
      for (int i = 0; i < kLevelSpan; ++i) sum += src.samples[Ring(last + i)];
      // Multiplying by 0.01 divides by kLevelSpan, which is 100.
      level1_ = sum * 0.01f;
    }
  }
  // Example: start 1000, end 1040, level0 0.2 and level1 0.6 give 0.4 at position 1020.
  level = level0_ + (level1_ - level0_) * static_cast<float>(position - spanStart_) /
                        static_cast<float>(spanEnd_ - spanStart_);
}
