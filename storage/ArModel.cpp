#include "storage/ArModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "platform/StringTable.h"
#include "platform/UserServices.h"

namespace {

constexpr unsigned kMsgOutOfMemory = 5281;

// A residual as a 16-bit sample: truncated toward zero and held to the sample range.
std::int16_t ToSample(float e) {
  if (std::isnan(e)) return 0;
  if (e >= 32767.0f) return 32767;
  if (e <= -32768.0f) return -32768;
  return static_cast<std::int16_t>(e);
}

void StoreResidual(std::int16_t* residual, int t, float e) {
  residual[t] = ToSample(e);
}
void StoreResidual(float* residual, int t, float e) {
  residual[t] = e;
}

}  // namespace

CArModel::CArModel(int method, int order, int frameLength, bool blend)
    : method_(method), order_(order), frameLength_(frameLength), blend_(blend) {
  if ((method != kLattice && method != kBurg) || order < 1 || frameLength <= order || !fft_.IsOk()) {
    // The own FFT has told the user when it ran out of memory.
    Free();
    return;
  }
  try {
    const auto n = static_cast<std::size_t>(frameLength);
    forward_.resize(n);
    backward_.resize(n);
    nextForward_.resize(n);
    nextBackward_.resize(n);
    const auto c = static_cast<std::size_t>(std::max(order, kBlendOrders) + 2);
    k_.assign(c, 0.0f);
    a_.assign(c, 0.0f);
    scratchA_.assign(c, 0.0f);
    scratchK_.assign(c, 0.0f);
    scratchR_.assign(c, 0.0f);
    spectrumIn_.resize(kMaxSpectrumPoints);
    spectrum_.resize(kMaxSpectrumPoints);
    ok_ = true;
  } catch (const std::bad_alloc&) {
    Free();
    plat::UserServices().MessageBox(plat::LoadString(kMsgOutOfMemory), plat::MB_OK | plat::MB_ICONSTOP);
  }
}

void CArModel::Free() {
  for (std::vector<float>* v : {&forward_, &backward_, &nextForward_, &nextBackward_, &k_, &a_, &scratchA_,
                                &scratchK_, &scratchR_, &spectrumIn_, &spectrum_}) {
    std::vector<float>().swap(*v);
  }
  fft_.Free();
  errorPower_ = 0.0f;
  ok_ = false;
}

bool CArModel::Degenerate() {
  std::fill(k_.begin(), k_.end(), 0.0f);
  std::fill(a_.begin(), a_.end(), 0.0f);
  errorPower_ = 0.0f;
  return false;
}

// Stage m turns the errors of order m-1 into those of order m over t = m .. N-1:
//   f_m[t] = f_(m-1)[t] + k_m b_(m-1)[t-1],  b_m[t] = b_(m-1)[t-1] + k_m f_(m-1)[t],
// with k_m from the normalised cross-correlation (lattice) or the cross-correlation over the
// mean of the two error powers (Burg). Order 0 is the frame itself.
template <typename T, typename R>
bool CArModel::EstimateLattice(const T* x, R* residual, float bound) {
  if (!ok_) return false;
  const int n = frameLength_;
  const int p = order_;
  float* fPrev = forward_.data();
  float* bPrev = backward_.data();
  float* fNext = nextForward_.data();
  float* bNext = nextBackward_.data();
  for (int t = 0; t < n; ++t) fPrev[t] = bPrev[t] = static_cast<float>(x[t]);
  for (int m = 1; m <= p; ++m) {
    float cross = 0.0f, fPower = 0.0f, bPower = 0.0f, both = 0.0f;
    for (int t = m; t < n; ++t) {
      const float f = fPrev[t];
      const float b = bPrev[t - 1];
      cross += f * b;
      if (method_ == kLattice) {
        fPower += f * f;
        bPower += b * b;
      } else {
        both += f * f + b * b;
      }
    }
    float km;
    if (method_ == kLattice) {
      const float denominator = fPower * bPower;
      if (!(denominator > 0.0f)) return Degenerate();
      km = -cross / std::sqrt(denominator);
    } else {
      if (!(both > 0.0f)) return Degenerate();
      km = -2.0f * cross / both;
    }
    if (!(km < bound && km > -bound)) return Degenerate();
    k_[static_cast<std::size_t>(m)] = km;
    if (m < p) {
      for (int t = m; t < n; ++t) {
        fNext[t] = fPrev[t] + km * bPrev[t - 1];
        bNext[t] = bPrev[t - 1] + km * fPrev[t];
      }
      std::swap(fPrev, fNext);
      std::swap(bPrev, bNext);
    } else {
      float sum = 0.0f;
      for (int t = p; t < n; ++t) {
        const float e = fPrev[t] + km * bPrev[t - 1];
        sum += e * e;
        if (residual) StoreResidual(residual, t, e);
      }
      errorPower_ = sum / static_cast<float>(n - p);
    }
  }
  if (!(errorPower_ > 0.0f)) return Degenerate();
  return true;
}

bool CArModel::EstimateShort(const std::int16_t* x, std::int16_t* residual) {
  // A coefficient of magnitude 1 puts a zero of A(z) on the unit circle: an infinite
  // spectrum, and a logarithm of 0 in the blending.
  if (!EstimateLattice(x, residual, 1.0f)) return false;
  if (blend_) {
    BlendOrdersCoarse();
    // Several coefficients just short of magnitude 1 can still drive the products of the
    // blend to 0 in single precision.
    if (!std::isfinite(errorPower_)) return Degenerate();
  }
  ReflectionToPredictor(nullptr);
  return true;
}

bool CArModel::EstimateFloat(const float* x, float* residual) {
  if (!EstimateLattice(x, residual, kStabilityBound)) return false;
  if (blend_) BlendOrdersFine();
  return true;
}

bool CArModel::EstimateAutocorrelation(const float* x) {
  if (!ok_) return false;
  const int n = frameLength_;
  const int p = order_;
  float* r = scratchR_.data();
  for (int lag = 0; lag <= p; ++lag) {
    float sum = 0.0f;
    for (int t = 1; t <= n - 2 - lag; ++t) sum += x[t] * x[t + lag];
    r[lag] = sum;
  }
  // Levinson-Durbin into the scratch arrays; the model changes only when it succeeds.
  float* a = scratchA_.data();
  float* k = scratchK_.data();
  float power = r[0];
  if (!(power > 0.0f)) return false;
  a[0] = 1.0f;
  for (int i = 1; i <= p; ++i) {
    float acc = 0.0f;
    for (int j = 0; j < i; ++j) acc += a[j] * r[i - j];
    const float ki = -acc / power;
    // a_j += k_i a_(i-j) for j = 1 .. i-1, in pairs so that both use the old values.
    for (int j = 1, l = i - 1; j <= l; ++j, --l) {
      const float aj = a[j];
      const float al = a[l];
      a[j] = aj + ki * al;
      if (j != l) a[l] = al + ki * aj;
    }
    a[i] = ki;
    k[i] = ki;
    power = (1.0f - ki * ki) * power;
    if (!(power > 0.0f)) return false;
  }
  std::copy(k + 1, k + p + 1, k_.begin() + 1);
  std::copy(a + 1, a + p + 1, a_.begin() + 1);
  errorPower_ = power;
  return true;
}

void CArModel::BlendOrdersCoarse() {
  Blend(4, 0);
}

void CArModel::BlendOrdersFine() {
  Blend(1, 1);
}

// Each candidate order m gets the weight e^(c_min - c_m), normalised; k_i is scaled by the
// total weight of the candidates that contain it (m >= i), so the blended model is the
// weighted mean of the candidate models in the reflection domain.
void CArModel::Blend(int step, int lag) {
  // The candidates are the models of orders up to 20: a model of another order has no
  // such family to mix (below 20 the missing coefficients would count as zeros, above it
  // the higher ones would be left out of the weights).
  if (!ok_ || order_ != kBlendOrders) return;
  constexpr int kTop = kBlendOrders;
  float product[kTop + 1];  // P_m = prod over i <= m of (1 - k_i^2)
  float fit[kTop + 1] = {};
  float weight[kTop + 1] = {};
  product[0] = 1.0f;
  for (int m = 1; m <= kTop; ++m) {
    const float km = k_[static_cast<std::size_t>(m)];
    product[m] = product[m - 1] * (1.0f - km * km);
  }
  const float n = static_cast<float>(frameLength_);
  float best = std::numeric_limits<float>::infinity();
  for (int m = step; m <= kTop; m += step) {
    fit[m] = static_cast<float>(m - lag) / n + 0.5f * std::log(product[m]);
    best = std::min(best, fit[m]);
  }
  float total = 0.0f;
  for (int m = step; m <= kTop; m += step) {
    weight[m] = std::exp(best - fit[m]);
    total += weight[m];
  }
  for (int m = step; m <= kTop; m += step) weight[m] /= total;
  float tail = 0.0f;
  for (int m = kTop; m >= step; m -= step) {
    tail += weight[m];
    for (int i = m - step + 1; i <= m; ++i) k_[static_cast<std::size_t>(i)] *= tail;
  }
  float blended = 1.0f;
  for (int i = 1; i <= kTop; ++i) {
    const float ki = k_[static_cast<std::size_t>(i)];
    blended *= 1.0f - ki * ki;
  }
  errorPower_ *= blended / product[kTop];
}

void CArModel::ReflectionToPredictor(const float* k) {
  if (!ok_) return;
  float* a = a_.data();
  float* next = scratchA_.data();
  for (int j = 1; j <= order_; ++j) {
    const float kj = k ? k[j - 1] : k_[static_cast<std::size_t>(j)];
    for (int i = 1; i < j; ++i) next[i] = a[i] + kj * a[j - i];
    for (int i = 1; i < j; ++i) a[i] = next[i];
    a[j] = kj;
  }
}

int CArModel::ComputeSpectrum(int m, const float* a) {
  if (!ok_ || !fft_.SetSize(m, false)) return 0;
  float* u = spectrumIn_.data();
  const int last = std::min(order_, m - 1);
  u[0] = 1.0f;
  for (int i = 1; i < m; ++i) u[i] = i > last ? 0.0f : (a ? a[i - 1] : a_[static_cast<std::size_t>(i)]);
  const FftComplex* z = fft_.TransformFloat(u);
  // A zero of A(z) on a bin (|U|^2 = 0) has an infinite peak there: it is held at a huge
  // finite value, so that no infinity or NaN reaches the callers' sums and logs.
  constexpr float kLargest = std::numeric_limits<float>::max();
  for (int i = 0; i < m; ++i) {
    const float response = z[i].re * z[i].re + z[i].im * z[i].im;
    const float s = errorPower_ / std::max(response, std::numeric_limits<float>::min());
    spectrum_[static_cast<std::size_t>(i)] = std::clamp(s, -kLargest, kLargest);
  }
  return m;
}
