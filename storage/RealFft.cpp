#include "storage/RealFft.h"

#include <bit>
#include <cmath>
#include <utility>

#include "platform/StringTable.h"
#include "platform/UserServices.h"

// The split-radix real-valued FFT of Sorensen, Jones, Heideman and Burrus (1987):
// decimation in time for the forward transform (bit reversal, length-2 butterflies, then
// L-shaped butterflies for the lengths 4, 8, ..., n), and the exact reverse for the inverse.
// Indices below are 1-based, as the layout is.

namespace {

constexpr unsigned kMsgTooManyPoints = 5300;
constexpr float kTwoPi = 6.2831855f;
constexpr float kSqrtHalf = 0.70710677f;

// The cosines and sines of j*e and 3*j*e for j = 1, 2, ... of one stage, by recurrence from
// the cosine and sine of e (the triple-angle formulas give the first values of 3*e).
class Rotation {
 public:
  explicit Rotation(float e)
      : cd1_(static_cast<float>(std::cos(static_cast<double>(e)))),
        sd1_(static_cast<float>(std::sin(static_cast<double>(e)))),
        cd3_(4.0f * cd1_ * cd1_ * cd1_ - 3.0f * cd1_),
        sd3_(3.0f * sd1_ - 4.0f * sd1_ * sd1_ * sd1_),
        cc1(cd1_),
        ss1(sd1_),
        cc3(cd3_),
        ss3(sd3_) {}

  void Advance() {
    const float c1 = cc1 * cd1_ - ss1 * sd1_;
    ss1 = cc1 * sd1_ + ss1 * cd1_;
    cc1 = c1;
    const float c3 = cc3 * cd3_ - ss3 * sd3_;
    ss3 = cc3 * sd3_ + ss3 * cd3_;
    cc3 = c3;
  }

 private:
  float cd1_, sd1_, cd3_, sd3_;  // the step: e and 3e

 public:
  float cc1, ss1, cc3, ss3;  // the current angles: j*e and 3*j*e
};

}  // namespace

CRealFft::CRealFft() : bitReverse_(kMaxSize), own_(kMaxSize + 1), data_(own_.data()) {}

CRealFft::CRealFft(int n, float* data) : CRealFft() {
  Init(n, data);
}

bool CRealFft::Init(int n, float* data) {
  n_ = 0;
  log2n_ = 0;
  data_ = data ? data : own_.data();
  if (n > kMaxSize) {
    plat::UserServices().MessageBox(plat::LoadString(kMsgTooManyPoints), plat::MB_OK | plat::MB_ICONSTOP);
    return false;
  }
  if (n < 2 || !std::has_single_bit(static_cast<unsigned>(n))) return false;
  n_ = n;
  log2n_ = static_cast<int>(std::bit_width(static_cast<unsigned>(n))) - 1;
  for (int i = 0; i < n; ++i) {
    int r = 0;
    for (int b = 0, v = i; b < log2n_; ++b, v >>= 1) r = (r << 1) | (v & 1);
    bitReverse_[static_cast<std::size_t>(i)] = r;
  }
  return true;
}

void CRealFft::Permute(float* x) const {
  for (int i = 0; i < n_; ++i) {
    const int j = bitReverse_[static_cast<std::size_t>(i)];
    if (i < j) std::swap(x[i + 1], x[j + 1]);
  }
}

void CRealFft::LengthTwoButterflies(float* x, int n) {
  for (int is = 1, id = 4; is < n; is = 2 * id - 1, id *= 4) {
    for (int i0 = is; i0 <= n; i0 += id) {
      const float r1 = x[i0];
      x[i0] = r1 + x[i0 + 1];
      x[i0 + 1] = r1 - x[i0 + 1];
    }
  }
}

void CRealFft::Forward(float* data) {
  if (n_ == 0) return;
  float* x = data ? data : data_;
  const int n = n_;
  Permute(x);
  LengthTwoButterflies(x, n);
  int n2 = 2;
  for (int stage = 2; stage <= log2n_; ++stage) {
    n2 *= 2;
    const int n4 = n2 / 4;
    const int n8 = n2 / 8;
    for (int is = 0, id = 2 * n2; is < n; is = 2 * id - n2, id *= 4) {
      for (int i = is; i < n; i += id) {
        int i1 = i + 1, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
        float t1 = x[i4] + x[i3];
        x[i4] = x[i4] - x[i3];
        x[i3] = x[i1] - t1;
        x[i1] = x[i1] + t1;
        if (n4 == 1) continue;
        i1 += n8;
        i2 += n8;
        i3 += n8;
        i4 += n8;
        t1 = (x[i3] + x[i4]) * kSqrtHalf;
        const float t2 = (x[i3] - x[i4]) * kSqrtHalf;
        x[i4] = x[i2] - t1;
        x[i3] = -x[i2] - t1;
        x[i2] = x[i1] - t2;
        x[i1] = x[i1] + t2;
      }
    }
    Rotation r(kTwoPi / static_cast<float>(n2));
    for (int j = 2; j <= n8; ++j, r.Advance()) {
      for (int is = 0, id = 2 * n2; is < n; is = 2 * id - n2, id *= 4) {
        for (int i = is; i < n; i += id) {
          const int i1 = i + j, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
          const int i5 = i + n4 - j + 2, i6 = i5 + n4, i7 = i6 + n4, i8 = i7 + n4;
          float t1 = x[i3] * r.cc1 + x[i7] * r.ss1;
          float t2 = x[i7] * r.cc1 - x[i3] * r.ss1;
          float t3 = x[i4] * r.cc3 + x[i8] * r.ss3;
          float t4 = x[i8] * r.cc3 - x[i4] * r.ss3;
          const float t5 = t1 + t3;
          const float t6 = t2 + t4;
          t3 = t1 - t3;
          t4 = t2 - t4;
          t2 = x[i6] + t6;
          x[i3] = t6 - x[i6];
          x[i8] = t2;
          t2 = x[i2] - t3;
          x[i7] = -x[i2] - t3;
          x[i4] = t2;
          t1 = x[i1] + t5;
          x[i6] = x[i1] - t5;
          x[i1] = t1;
          t1 = x[i5] + t4;
          x[i5] = x[i5] - t4;
          x[i2] = t1;
        }
      }
    }
  }
}

void CRealFft::Inverse(float* data) {
  if (n_ == 0) return;
  float* x = data ? data : data_;
  const int n = n_;
  int n2 = 2 * n;
  for (int stage = 1; stage < log2n_; ++stage) {
    const int step = n2;
    n2 /= 2;
    const int n4 = n2 / 4;
    const int n8 = n4 / 2;
    for (int is = 0, id = step; is < n - 1; is = 2 * id - n2, id *= 4) {
      for (int i = is; i < n; i += id) {
        int i1 = i + 1, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
        float t1 = x[i1] - x[i3];
        x[i1] = x[i1] + x[i3];
        x[i2] = 2.0f * x[i2];
        x[i3] = t1 - 2.0f * x[i4];
        x[i4] = t1 + 2.0f * x[i4];
        if (n4 == 1) continue;
        i1 += n8;
        i2 += n8;
        i3 += n8;
        i4 += n8;
        t1 = (x[i2] - x[i1]) * kSqrtHalf;
        const float t2 = (x[i4] + x[i3]) * kSqrtHalf;
        x[i1] = x[i1] + x[i2];
        x[i2] = x[i4] - x[i3];
        x[i3] = 2.0f * (-t2 - t1);
        x[i4] = 2.0f * (-t2 + t1);
      }
    }
    Rotation r(kTwoPi / static_cast<float>(n2));
    for (int j = 2; j <= n8; ++j, r.Advance()) {
      for (int is = 0, id = 2 * n2; is < n - 1; is = 2 * id - n2, id *= 4) {
        for (int i = is; i < n; i += id) {
          const int i1 = i + j, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
          const int i5 = i + n4 - j + 2, i6 = i5 + n4, i7 = i6 + n4, i8 = i7 + n4;
          float t1 = x[i1] - x[i6];
          x[i1] = x[i1] + x[i6];
          float t2 = x[i5] - x[i2];
          x[i5] = x[i2] + x[i5];
          const float t3 = x[i8] + x[i3];
          x[i6] = x[i8] - x[i3];
          float t4 = x[i4] + x[i7];
          x[i2] = x[i4] - x[i7];
          const float t5 = t1 - t4;
          t1 = t1 + t4;
          t4 = t2 - t3;
          t2 = t2 + t3;
          x[i3] = t5 * r.cc1 + t4 * r.ss1;
          x[i7] = -t4 * r.cc1 + t5 * r.ss1;
          x[i4] = t1 * r.cc3 - t2 * r.ss3;
          x[i8] = t2 * r.cc3 + t1 * r.ss3;
        }
      }
    }
  }
  LengthTwoButterflies(x, n);
  Permute(x);
  const float scale = static_cast<float>(n);
  for (int i = 1; i <= n; ++i) x[i] /= scale;
}
