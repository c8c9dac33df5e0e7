/*
 * Runs the speech-mode pre-detector one sample at a time: each sample updates a DC estimate, a
 * fourth-order predictor and a residual power, and large residuals become alarms kept by window
 * position in two half-window lists. Prime adapts the predictor by full RLS over a run's first
 * samples and raises no alarms; Detect then adapts by a normalised gradient step and raises them.
 * EndOfSample runs the periodicity analysis whenever the 1,024-position window reaches its middle
 * or its end, and the analysis writes periodic flags into a 2,048-entry ring indexed like the
 * engine's samples.
 */
#include "restore/ClickPreDetector.h"

#include <cmath>

namespace {

constexpr float kDcFactor = 0.95f;  // DC := 0.95 DC + 0.05 y
constexpr float kDcNew = 0.05f;
constexpr float kPowerFactor = 0.95f;  // P := 0.95 P + 0.05 e^2
constexpr float kPowerNew = 0.05f;
constexpr float kAlarmRatio = 3.5f;    // e'^2 against the tracked power
constexpr float kMinEnergy = 1000.0f;  // regressor energy below which nothing adapts
constexpr float kStableLimit = 0.999f;
constexpr float kPrimeDiagonal = 1000.0f;
constexpr int kHalf = CClickPreDetector::kWindow / 2;

// Step-down test of the predictor polynomial: each reflection coefficient, read from the top term
// of the current polynomial, must lie within +-0.999, and the lower terms are then reduced by one
// order. The negated comparison also rejects a NaN coefficient.
bool StableOrder4(const std::array<float, 4>& b) {
  float cur[5] = {0.0f, -b[0], -b[1], -b[2], -b[3]};
  for (int m = 4; m >= 1; --m) {
    const float k = cur[m];
    if (!(std::fabs(k) <= kStableLimit)) return false;
    const float den = 1.0f - k * k;
    float next[5] = {};
    for (int i = 1; i < m; ++i) next[i] = (cur[i] - k * cur[m - i]) / den;
    for (int i = 1; i < m; ++i) cur[i] = next[i];
  }
  return true;
}

}  // namespace

void CClickPreDetector::Reset() {
  dc_ = power_ = 0.0f;
  b_.fill(0.0f);
  bStable_.fill(0.0f);
  d_.fill(0.0f);
  energy_ = 1.0f;
  primeP_.fill(0.0f);
  // Entries 0, 5, 10 and 15 are the diagonal of the row-major 4x4 matrix, so P starts as 1000 I.
  for (int i = 0; i < 4; ++i) primeP_[static_cast<std::size_t>(i * 5)] = kPrimeDiagonal;
  // The first sample of a run increments this to window position 0.
  windowPos_ = kWindowMask;
  listA_.count = listB_.count = 0;
  windowFlags_.fill(0);
  periodic_.fill(0);
  residual_.fill(0.0f);
  centered_.fill(0.0f);
  for (auto& ring : coefRing_) ring.fill(0.0f);
}

void CClickPreDetector::SeedStable(const float* coefficients) {
  for (int i = 0; i < 4; ++i) bStable_[static_cast<std::size_t>(i)] = coefficients[i];
}

// Answers true when the set is unstable. A stable set becomes the fallback; an unstable one is
// replaced by that fallback only when allowRevert is set, otherwise it stays in use.
bool CClickPreDetector::CheckStability(bool allowRevert) {
  if (StableOrder4(b_)) {
    bStable_ = b_;
    return false;
  }
  if (allowRevert) b_ = bStable_;
  return true;
}

void CClickPreDetector::KeepRings(int ringIndex, float residual, float centered) {
  const std::size_t r = Ring(ringIndex);
  residual_[r] = residual;
  centered_[r] = centered;
  for (int i = 0; i < 4; ++i) coefRing_[static_cast<std::size_t>(i)][r] = b_[static_cast<std::size_t>(i)];
}

void CClickPreDetector::EndOfSample(float centered, int ringIndex) {
  d_[3] = d_[2];
  d_[2] = d_[1];
  d_[1] = d_[0];
  d_[0] = centered;
  // Positions 511 and 1023 come once every 512 samples; the analysis runs after this sample's
  // regressor update.
  if (windowPos_ == kHalf - 1 || windowPos_ == kWindow - 1) AnalysePeriodicity(windowPos_, ringIndex);
}

void CClickPreDetector::Prime(const float* samples, int count, bool keepRings, int allowRevertFrom,
                              float lambda) {
  for (int idx = 0; idx < count; ++idx) {
    const float y = samples[idx];
    windowPos_ = (windowPos_ + 1) & kWindowMask;
    dc_ = kDcFactor * dc_ + kDcNew * y;
    const float centered = y - dc_;
    const float e = centered - (b_[0] * d_[0] + b_[1] * d_[1] + b_[2] * d_[2] + b_[3] * d_[3]);
    if (keepRings) KeepRings(idx, e, centered);

    // Full RLS: k = P d / (d' P d + lambda), P := (P - k d' P) / lambda, b += k e.
    float pd[4];
    for (int i = 0; i < 4; ++i) {
      float sum = 0.0f;
      for (int j = 0; j < 4; ++j)
        sum += primeP_[static_cast<std::size_t>(i * 4 + j)] * d_[static_cast<std::size_t>(j)];
      pd[i] = sum;
    }
    // Starting the sum at lambda makes the gain denominator d'Pd + lambda.
    float dpd = lambda;
    for (int i = 0; i < 4; ++i) dpd += d_[static_cast<std::size_t>(i)] * pd[i];
    float k[4];
    for (int i = 0; i < 4; ++i) k[i] = pd[i] / dpd;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        float& p = primeP_[static_cast<std::size_t>(i * 4 + j)];
        p = (p - k[i] * pd[j]) / lambda;  // d' P = (P d)' for the symmetric P
      }
    }
    for (int i = 0; i < 4; ++i) b_[static_cast<std::size_t>(i)] += k[i] * e;
    energy_ = lambda * energy_ + d_[0] * d_[0] + d_[1] * d_[1] + d_[2] * d_[2] + d_[3] * d_[3];
    // Before ring index allowRevertFrom an unstable set is kept rather than reverted.
    CheckStability(idx >= allowRevertFrom);
    power_ = kPowerFactor * power_ + kPowerNew * e * e;
    EndOfSample(centered, idx);
  }
}

void CClickPreDetector::Detect(const Step& step) {
  windowPos_ = (windowPos_ + 1) & kWindowMask;
  dc_ = kDcFactor * dc_ + kDcNew * step.y;
  const float centered = step.y - dc_;
  const float e = centered - (b_[0] * d_[0] + b_[1] * d_[1] + b_[2] * d_[2] + b_[3] * d_[3]);
  if (step.keepRings) {
    if (step.marked) {
      KeepRings(step.ringIndex, 0.0f, 0.0f);
      d_[0] = 0.0f;
    } else {
      KeepRings(step.ringIndex, e, centered);
    }
  }
  // A marked sample adapts nothing and raises no alarm.
  if (!step.marked) {
    power_ = kPowerFactor * power_ + kPowerNew * e * e;
    energy_ = d_[0] * d_[0] + step.lambda * energy_;
    // The step is normalised by the regressor energy: with e = 10 and energy 2,000 each
    // coefficient moves by 0.005 times its regressor value. Below 1,000 nothing adapts, which
    // keeps quiet passages from producing large steps.
    if (energy_ > kMinEnergy) {
      const float stepSize = e / energy_;
      for (int i = 0; i < 4; ++i)
        b_[static_cast<std::size_t>(i)] += stepSize * d_[static_cast<std::size_t>(i)];
    }
    if (step.checkStability) CheckStability(step.allowRevert);
    // The power already includes this residual. With a tracked power of 100 the alarm needs e^2
    // above 350, that is |e| above about 18.7.
    if (e * e > kAlarmRatio * power_) AddAlarm(windowPos_, e > 0.0f ? 1 : -1);
  }
  EndOfSample(centered, step.ringIndex);
}

void CClickPreDetector::AddAlarm(int windowPos, int sign) {
  // Positions 0..511 go to the first list and 512..1023 to the second; a list that already holds
  // 256 alarms drops new ones.
  const Alarm a{static_cast<std::int16_t>(windowPos & kWindowMask), static_cast<std::int8_t>(sign)};
  (a.pos < kHalf ? listA_ : listB_).Add(a);
}

void CClickPreDetector::AnalysePeriodicity(int windowPos, int newestRingIndex) {
  // Oldest first: at the middle of the window the upper half is older, at its end the lower.
  const bool middle = windowPos < kHalf;
  const List& older = middle ? listB_ : listA_;
  const List& newer = middle ? listA_ : listB_;
  int n = 0;
  for (int i = 0; i < older.count; ++i)
    merged_[static_cast<std::size_t>(n++)] = older.items[static_cast<std::size_t>(i)];
  for (int i = 0; i < newer.count; ++i)
    merged_[static_cast<std::size_t>(n++)] = newer.items[static_cast<std::size_t>(i)];

  windowFlags_.fill(0);
  votes_.fill(0);
  pairCount_.fill(0);
  int candidateCount = 0;
  for (int i = 0; i < n; ++i) {
    const Alarm ai = merged_[static_cast<std::size_t>(i)];
    for (int j = i + 1; j < n; ++j) {
      const Alarm aj = merged_[static_cast<std::size_t>(j)];
      int d = aj.pos - ai.pos;
      // A pair that spans the window's wrap still gets its forward distance: from position 1000 to
      // position 20 it is 20 - 1000 + 1024 = 44.
      if (d < 0) d += kWindow;
      if (d > kMaxDistance) break;  // the list is in time order: later alarms are further
      if (d < kMinDistance) continue;
      const auto u = static_cast<std::size_t>(d);
      if (ai.sign != aj.sign) {
        // Pairs of opposite sign at a distance count against that distance.
        --votes_[u];
        continue;
      }
      ++votes_[u];
      // Votes count every pair, but only the first 40 pairs per distance are recorded for
      // flagging; a distance enters the candidate list with its first recorded pair.
      if (pairCount_[u] < kMaxPairs) {
        if (pairCount_[u] == 0) candidates_[static_cast<std::size_t>(candidateCount++)] = d;
        auto& rec = pairs_[u];
        rec[static_cast<std::size_t>(2 * pairCount_[u])] = ai.pos;
        rec[static_cast<std::size_t>(2 * pairCount_[u] + 1)] = aj.pos;
        ++pairCount_[u];
      }
    }
  }
  for (int c = 0; c < candidateCount; ++c) {
    const auto u = static_cast<std::size_t>(candidates_[static_cast<std::size_t>(c)]);
    // A distance needs a net count of at least 5 equal-sign votes before its recorded alarms are
    // flagged.
    if (votes_[u] < kVotes) continue;
    for (int p = 0; p < 2 * pairCount_[u]; ++p)
      windowFlags_[static_cast<std::size_t>(pairs_[u][static_cast<std::size_t>(p)])] = 1;
  }
  (middle ? listB_ : listA_).count = 0;

  // Into the ring aligned with the samples: the older half OR-ed in, the newer half assigned.
  for (int back = 0; back < kWindow; ++back) {
    // Window position and ring index step back together, so each window position maps to the
    // sample it was taken at.
    const auto q = static_cast<std::size_t>((windowPos - back) & kWindowMask);
    const std::size_t r = Ring(newestRingIndex - back);
    if (back < kHalf) {
      // The newest 512 positions were in no earlier analysis, so their entries, which still hold
      // flags from 2,048 samples ago, are overwritten; the older 512 keep the flags of the
      // previous analysis and gain this one's.
      periodic_[r] = windowFlags_[q];
    } else {
      periodic_[r] = static_cast<std::uint8_t>(periodic_[r] | windowFlags_[q]);
    }
  }
}
