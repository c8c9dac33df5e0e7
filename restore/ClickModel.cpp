/*
 * Carries out the per-sample steps of the click model. PredictSample gives the innovation.
 * ShiftState, PredictCovariance, UpdateGain and CorrectState then carry the state and the
 * ring-indexed covariance forward; the covariance shifts by moving origin_, not by copying. c_
 * feeds the outlier test and the trackers, and the newest state correction drives the RLS
 * coefficient step.
 */
#include "restore/ClickModel.h"

#include <cmath>

namespace {

constexpr float kStableLimit = 0.999f;  // largest |reflection coefficient| of a stable set
constexpr float kLatticeFloor = 1e-6f;  // smallest lattice denominator
constexpr float kForgetting = 0.98f;    // RLS forgetting once D1 is small
constexpr float kForgetBelow = 0.01f;   // D1 below which the RLS forgets
constexpr float kInitialD = 1000.0f;
constexpr float kFastTracker = 0.866f;  // F := 0.866 F + 0.134 v
constexpr float kFastTrackerNew = 0.134f;
constexpr float kChangeTracker = 0.95f;  // E := 0.95 E + 0.05 q
constexpr float kChangeTrackerNew = 0.05f;
constexpr float kChangeFloor = 500.0f;

float Sqrt(float v) {
  return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

// One lattice stage over pairs (b[i-1], f[i]), i = from..n-1: the reflection coefficient.
float LatticeStage(const float* f, const float* b, int from, int n) {
  // The sums run over i = from..n-1, so f[from..n-1] and b[from-1..n-2] must be valid. A near-zero
  // energy product gives 0 instead of a division.
  float fb = 0.0f, bb = 0.0f, ff = 0.0f;
  for (int i = from; i < n; ++i) {
    fb += f[i] * b[i - 1];
    bb += b[i - 1] * b[i - 1];
    ff += f[i] * f[i];
  }
  const float den = Sqrt(bb * ff);
  if (den <= kLatticeFloor) return 0.0f;
  return -fb / den;
}

}  // namespace

CClickModel::CClickModel() {
  ResetRun();
}

void CClickModel::ResetRun() {
  D_.fill(kInitialD);
  U_.fill(0.0f);
  b_.fill(0.0f);
  invAlpha4_ = 0.0f;
  lambda_ = 1.0f;
  a_.fill(0.0f);
  aStable_.fill(0.0f);
  V_ = F_ = 0.0f;
  holdA_ = holdB_ = 0;
  updateFlag_ = true;
  level_ = 0.0f;
  g_ = 0.0f;
  N_ = 1.0f;
  E_ = 0.0f;
  d_.fill(0.0f);
  yPrev_ = zPrev_ = 0.0f;
  prediction_ = e_ = correction_ = 0.0f;
  c_ = 1.0f;
  k_.fill(0.0f);
  ResetKalman();
}

void CClickModel::ResetKalman() {
  s_.fill(0.0f);
  sPred_.fill(0.0f);
  cov_.fill(0.0f);
  alarmWindow_.fill(0);
  alarmIndex_ = 0;
  alarmSum_ = 0;
  origin_ = 1;
}

void CClickModel::EstimateInitialAr(const float* x, float* out) {
  constexpr int n = 100;
  float f[n], b[n], k[kOrder];
  k[0] = LatticeStage(x, x, 1, n);
  for (int i = 1; i < n; ++i) {
    f[i] = x[i] + k[0] * x[i - 1];
    b[i] = x[i - 1] + k[0] * x[i];
  }
  // Stage m's errors exist only from i = m onward. The last stage's errors are never used, hence
  // the break.
  for (int m = 2; m <= kOrder; ++m) {
    k[m - 1] = LatticeStage(f, b, m, n);
    if (m == kOrder) break;
    // New errors from the top down, so that b[i - 1] is still the previous stage's.
    for (int i = n - 1; i >= m; --i) {
      const float fi = f[i];
      f[i] = fi + k[m - 1] * b[i - 1];
      b[i] = b[i - 1] + k[m - 1] * fi;
    }
  }
  ReflectionToDirect(k, out);
}

// Levinson step-up: k[i] becomes a[i], and each earlier term adds k[i] times the mirrored previous
// set. Example with k = {0.5, 0.2, ...}: after i = 1, a = {0.5 + 0.2*0.5, 0.2} = {0.6, 0.2}.
void CClickModel::ReflectionToDirect(const float* k, float* out) {
  float a[kOrder] = {};
  for (int i = 0; i < kOrder; ++i) {
    float prev[kOrder];
    for (int j = 0; j < i; ++j) prev[j] = a[j];
    a[i] = k[i];
    for (int j = 0; j < i; ++j) a[j] = prev[j] + k[i] * prev[i - 1 - j];
  }
  for (int i = 0; i < kOrder; ++i) out[i] = a[i];
}

void CClickModel::SeedStable(const float* coefficients) {
  for (int i = 0; i < kOrder; ++i) aStable_[static_cast<std::size_t>(i)] = coefficients[i];
}

void CClickModel::PredictSample(float x) {
  float p = 0.0f;
  for (int i = 0; i < kOrder; ++i) p += a_[static_cast<std::size_t>(i)] * s_[static_cast<std::size_t>(i)];
  prediction_ = p;
  e_ = x - p;
}

void CClickModel::ShiftState(int L) {
  sPred_[0] = prediction_;
  for (int i = 1; i <= L; ++i) sPred_[static_cast<std::size_t>(i)] = s_[static_cast<std::size_t>(i - 1)];
}

// q holds row 0 of the new covariance, a' P. It is read with the old origin, so it must be
// computed before the decrement. Decrementing origin_ relabels every stored element one index
// higher without moving data, so only row and column 0 are then written. P[0][0] gets a' q plus 1,
// and c_ adds the noise r.
void CClickModel::PredictCovariance(int L) {
  float q[kRing];
  for (int j = 0; j < L; ++j) {
    float sum = 0.0f;
    for (int i = 0; i < kOrder; ++i) sum += a_[static_cast<std::size_t>(i)] * P(i, j);
    q[j] = sum;
  }
  origin_ = (origin_ - 1) & kRingMask;  // old element j is now element j + 1
  for (int j = 0; j < L; ++j) SetP(0, j + 1, q[j]);
  float p00 = 0.0f;
  for (int j = 0; j < kOrder; ++j) p00 += a_[static_cast<std::size_t>(j)] * q[j];
  p00 += 1.0f;
  SetP(0, 0, p00);
  c_ = p00 + tuning_.smoothing;
}

// The gain is column 0 of P over c_, taken before the downdate. Each row writes only j <= i, and
// SetP mirrors the value, so each symmetric pair is updated once.
void CClickModel::UpdateGain(int L) {
  for (int i = 0; i < L; ++i) k_[static_cast<std::size_t>(i)] = P(i, 0) / c_;
  for (int i = 0; i < L; ++i) {
    const float pi0 = P(i, 0);
    for (int j = 0; j <= i; ++j) SetP(i, j, P(i, j) - k_[static_cast<std::size_t>(j)] * pi0);
  }
}

void CClickModel::CorrectState(int L, bool missing) {
  // Inside an alarm, a missing sample takes the prediction unchanged. Its correction of 0 also
  // leaves the coefficients unmoved.
  if (missing) {
    for (int i = 0; i < L; ++i) s_[static_cast<std::size_t>(i)] = sPred_[static_cast<std::size_t>(i)];
    correction_ = 0.0f;
    return;
  }
  for (int i = 0; i < L; ++i) {
    const auto u = static_cast<std::size_t>(i);
    s_[u] = sPred_[u] + k_[u] * e_;
  }
  correction_ = s_[0] - sPred_[0];
}

bool CClickModel::TestOutlier(bool periodic, bool& outlier) const {
  outlier = false;
  // Example: V = 4, c = 1 and T = 3.5 give a limit of 2 * 3.5 = 7, so e = 8 is an outlier (64 >
  // 49).
  const float s2 = V_ * c_;
  if (!std::isfinite(s2) || s2 < 0.0f || !std::isfinite(e_)) return false;
  const float t = Sqrt(s2) * (periodic ? tuning_.periodicThreshold : tuning_.threshold);
  outlier = e_ * e_ > t * t;
  return true;
}

bool CClickModel::IsOutlier(float e, float c, bool periodic) const {
  const float T = periodic ? tuning_.periodicThreshold : tuning_.threshold;
  return e * e > T * T * V_ * c;
}

void CClickModel::TrackVarianceLimited(bool periodic) {
  const float T = periodic ? tuning_.periodicThreshold : tuning_.threshold;
  Track(std::fmin(e_ * e_ / c_, T * T * V_));
}

void CClickModel::Track(float v) {
  V_ = tuning_.varianceFactor * V_ + (1.0f - tuning_.varianceFactor) * v;
  F_ = kFastTracker * F_ + kFastTrackerNew * v;
}

void CClickModel::UpdateHold(bool alarmOpen) {
  // Example with holdA = 5, starting from 0: holdA_ reads 4, 3, 2, 1, 0 after successive calls, so
  // the flag is set on every fifth call. An open alarm reloads holdB_, and the decrement keeps it
  // above 0 for holdB - 2 calls after the alarm closes.
  updateFlag_ = false;
  if (alarmOpen) holdB_ = tuning_.holdB;
  if (holdA_ == 0) holdA_ = tuning_.holdA;
  if (holdA_ > 0) --holdA_;
  if (holdB_ > 0) --holdB_;
  updateFlag_ = holdA_ == 0 || holdB_ > 0;
}

void CClickModel::UpdateRls() {
  auto U = [this](int i, int j) -> float& { return U_[static_cast<std::size_t>(i * kOrder + j)]; };
  const float phi1 = s_[0], phi2 = s_[1], phi3 = s_[2], phi4 = s_[3];
  // Forgetting applies only once D1 has fallen below 0.01. Until then lambda_ is 1, so TrackLevel
  // holds the level fixed.
  lambda_ = D_[0] < kForgetBelow ? kForgetting : 1.0f;
  const float mu = 1.0f / lambda_;

  // f = U' phi and g = D f / lambda, so alpha[3] = lambda + phi' U D U' phi / lambda.
  const float f1 = phi1;
  const float f2 = U(0, 1) * phi1 + phi2;
  const float f3 = U(0, 2) * phi1 + U(1, 2) * phi2 + phi3;
  const float f4 = U(0, 3) * phi1 + U(1, 3) * phi2 + U(2, 3) * phi3 + phi4;
  const float f[kOrder] = {f1, f2, f3, f4};
  float g[kOrder];
  for (int i = 0; i < kOrder; ++i) g[i] = f[i] * mu * D_[static_cast<std::size_t>(i)];

  float alpha[kOrder];
  alpha[0] = f1 * g[0] + lambda_;
  for (int i = 1; i < kOrder; ++i) alpha[i] = alpha[i - 1] + f[i] * g[i];

  D_[0] = mu * D_[0] / alpha[0];
  for (int i = 1; i < kOrder; ++i) {
    const auto u = static_cast<std::size_t>(i);
    D_[u] = mu * alpha[i - 1] * D_[u] / alpha[i];
  }

  // b starts as g; after the column sweep it holds U g, using the old U. UpdateCoefficients scales
  // it by 1 / alpha4 and the state correction.
  float b[kOrder] = {g[0], g[1], g[2], g[3]};
  for (int j = 1; j < kOrder; ++j) {
    const float pj = -f[j] / alpha[j - 1];
    for (int i = 0; i < j; ++i) {
      const float old = U(i, j);
      U(i, j) = old + pj * b[i];
      b[i] = b[i] + old * g[j];
    }
  }
  for (int i = 0; i < kOrder; ++i) b_[static_cast<std::size_t>(i)] = b[i];
  invAlpha4_ = 1.0f / alpha[kOrder - 1];
}

void CClickModel::UpdateCoefficients() {
  for (int i = 0; i < kOrder; ++i) {
    const auto u = static_cast<std::size_t>(i);
    a_[u] += b_[u] * invAlpha4_ * correction_;
  }
}

bool CClickModel::IsStable(const float* c, int order) {
  // cur[1..order] in 11 slots allows orders up to 10. The negated comparison also rejects NaN.
  float cur[11] = {};
  for (int i = 1; i <= order; ++i) cur[i] = c[i - 1];
  for (int m = order; m >= 1; --m) {
    const float k = cur[m];
    if (!(std::fabs(k) <= kStableLimit)) return false;
    const float den = 1.0f - k * k;
    float next[11] = {};
    for (int i = 1; i < m; ++i) next[i] = (cur[i] - k * cur[m - i]) / den;
    for (int i = 1; i < m; ++i) cur[i] = next[i];
  }
  return true;
}

void CClickModel::CheckStability(bool replace) {
  float c[kOrder];
  for (int i = 0; i < kOrder; ++i) c[i] = -a_[static_cast<std::size_t>(i)];
  if (IsStable(c, kOrder)) {
    aStable_ = a_;
  } else if (replace) {
    a_ = aStable_;
  }
}

void CClickModel::PushAlarm(bool alarm) {
  const std::uint8_t v = alarm ? 1 : 0;
  // The entry being overwritten is subtracted, so alarmSum_ counts the alarms among the last six
  // calls.
  alarmSum_ += v - alarmWindow_[static_cast<std::size_t>(alarmIndex_)];
  alarmWindow_[static_cast<std::size_t>(alarmIndex_)] = v;
  alarmIndex_ = (alarmIndex_ + 1) % static_cast<int>(alarmWindow_.size());
}

void CClickModel::SaveAlarmStart(int L) {
  savedL_ = L;
  for (int i = 0; i < L; ++i) {
    savedPred_[static_cast<std::size_t>(i)] = sPred_[static_cast<std::size_t>(i)];
    for (int j = 0; j < L; ++j) savedCov_[static_cast<std::size_t>(i * kRing + j)] = P(i, j);
  }
}

void CClickModel::RestoreAlarmStart() {
  // With origin_ at 0, the saved L x L block returns to rows and columns 0..L-1, wherever the ring
  // had rotated.
  origin_ = 0;
  for (int i = 0; i < savedL_; ++i) {
    sPred_[static_cast<std::size_t>(i)] = savedPred_[static_cast<std::size_t>(i)];
    for (int j = 0; j < savedL_; ++j) At(i, j) = savedCov_[static_cast<std::size_t>(i * kRing + j)];
  }
}

CClickModel::Output CClickModel::Emit(int j, float level, bool postfilter, bool trackChange) {
  const float* s = s_.data() + j;
  const float y = s[0] + level + tuning_.preEmphasis * yPrev_;
  yPrev_ = y;
  if (!postfilter) return {y, y};
  const float g = g_;
  // Horner form: weights g^1..g^4 on s[-1..-4] and on the previous raw outputs d, and weight 1 on
  // s[0]. Dividing by N_ makes the nine weights sum to 1. This needs j >= 4.
  float w = ((((s[-4] + d_[3]) * g + s[-3] + d_[2]) * g + s[-2] + d_[1]) * g + s[-1] + d_[0]) * g + s[0];
  w = w / N_;
  d_[3] = d_[2];
  d_[2] = d_[1];
  d_[1] = d_[0];
  d_[0] = s[0];
  const float z = w + level + tuning_.preEmphasis * zPrev_;
  zPrev_ = z;
  if (trackChange) {
    // The 500 floor keeps the ratio finite while F_ is near 0.
    const float q = std::fabs(w - s[0]) / Sqrt(F_ + kChangeFloor);
    E_ = kChangeTracker * E_ + kChangeTrackerNew * q;
  }
  return {y, z};
}

void CClickModel::AdaptPostfilter() {
  // Strength falls in large steps while the tracked change exceeds the target and rises in small
  // steps otherwise, clamped to 0..1. Example: g = 0.5 gives N = 1 + 2(0.5 + 0.25 + 0.125 +
  // 0.0625) = 2.875.
  if (tuning_.postfilter < E_) {
    g_ += tuning_.postStepDown;
    if (g_ <= 0.0f) g_ = 0.0f;
  } else {
    g_ += tuning_.postStepUp;
    if (g_ >= 1.0f) g_ = 1.0f;
  }
  const float g2 = g_ * g_;
  N_ = 1.0f + 2.0f * (g_ + g2 + g2 * g_ + g2 * g2);
}

std::int16_t CClickModel::ToSample(float value) {
  if (value > kClipLimit) return 32767;
  if (value < -kClipLimit) return -32767;
  if (!(value == value)) return 0;  // NaN
  return static_cast<std::int16_t>(value);
}

// U has a unit diagonal and a zero lower part, so P[i][j] = sum over m >= max(i, j) of U[i][m]
// D[m] U[j][m], summed in double precision.
std::array<float, 16> CClickModel::RlsCovariance() const {
  std::array<float, 16> p{};
  for (int i = 0; i < kOrder; ++i) {
    for (int j = 0; j < kOrder; ++j) {
      double sum = 0.0;
      for (int m = 0; m < kOrder; ++m) {
        const double uim = m == i ? 1.0 : (m > i ? U_[static_cast<std::size_t>(i * kOrder + m)] : 0.0);
        const double ujm = m == j ? 1.0 : (m > j ? U_[static_cast<std::size_t>(j * kOrder + m)] : 0.0);
        sum += uim * D_[static_cast<std::size_t>(m)] * ujm;
      }
      p[static_cast<std::size_t>(i * kOrder + j)] = static_cast<float>(sum);
    }
  }
  return p;
}
