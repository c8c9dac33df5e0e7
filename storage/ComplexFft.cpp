#include "storage/ComplexFft.h"

#include <bit>
#include <cmath>
#include <new>
#include <utility>

#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgOutOfMemory = 5281;
constexpr unsigned kMsgFftTooLarge = 5197;
constexpr float kTwoPi = 6.2831855f;

// i with its lowest `bits` bits in reverse order.
unsigned ReverseBits(unsigned i, int bits) {
  unsigned r = 0;
  for (int b = 0; b < bits; ++b) {
    r = (r << 1) | (i & 1u);
    i >>= 1;
  }
  return r;
}

}  // namespace

CComplexFft::CComplexFft() {
  try {
    bufferA_.resize(kMaxSize);
    bufferB_.resize(kMaxSize);
    twiddles_.resize(kMaxSize / 2);
    ok_ = true;
  } catch (const std::bad_alloc&) {
    Free();
    ShowErrorId(kMsgOutOfMemory);
  }
}

void CComplexFft::Free() {
  std::vector<FftComplex>().swap(bufferA_);
  std::vector<FftComplex>().swap(bufferB_);
  std::vector<FftComplex>().swap(twiddles_);
  result_ = nullptr;
  n_ = 0;
  log2n_ = 0;
  ok_ = false;
}

bool CComplexFft::SetSize(int n, bool inverse) {
  n_ = 0;
  log2n_ = 0;
  result_ = nullptr;
  if (n > kMaxSize) {
    ShowErrorId(kMsgFftTooLarge);
    return false;
  }
  // The stages below need at least one butterfly and exact halving down to one.
  if (!ok_ || n < 2 || !std::has_single_bit(static_cast<unsigned>(n))) return false;
  const float sign = inverse ? 1.0f : -1.0f;
  for (int k = 0; k < n / 2; ++k) {
    const float theta = kTwoPi * static_cast<float>(k) / static_cast<float>(n);
    twiddles_[static_cast<std::size_t>(k)] = {
        static_cast<float>(std::cos(static_cast<double>(theta))),
        sign * static_cast<float>(std::sin(static_cast<double>(theta)))};
  }
  n_ = n;
  log2n_ = static_cast<int>(std::bit_width(static_cast<unsigned>(n))) - 1;
  return true;
}

const FftComplex* CComplexFft::TransformFloat(const float* x) {
  return Transform(x);
}

const FftComplex* CComplexFft::TransformShort(const std::int16_t* x) {
  return Transform(x);
}

// Decimation in time with the input in bit-reversed order: every stage reads pairs
// (2i, 2i+1) and writes the sum to i and the difference to n/2 + i, so all stages share
// one access pattern and ping-pong between the two buffers.
template <typename T>
const FftComplex* CComplexFft::Transform(const T* x) {
  if (n_ == 0) return nullptr;
  FftComplex* a = bufferA_.data();
  FftComplex* b = bufferB_.data();
  const int half = n_ / 2;
  for (int i = 0; i < n_; ++i) {
    a[i] = {static_cast<float>(x[ReverseBits(static_cast<unsigned>(i), log2n_)]), 0.0f};
  }
  for (int i = 0; i < half; ++i) {
    const FftComplex u = a[2 * i];
    const FftComplex v = a[2 * i + 1];
    b[i] = {u.re + v.re, u.im + v.im};
    b[half + i] = {u.re - v.re, u.im - v.im};
  }
  std::swap(a, b);
  for (int stage = 1, q = n_ / 4; stage < log2n_; ++stage, q /= 2) {
    for (int i = 0; i < half; ++i) {
      const FftComplex w = twiddles_[static_cast<std::size_t>(i / q * q)];
      const FftComplex u = a[2 * i];
      const FftComplex v = a[2 * i + 1];
      const FftComplex t = {w.re * v.re - w.im * v.im, w.re * v.im + w.im * v.re};
      b[i] = {u.re + t.re, u.im + t.im};
      b[half + i] = {u.re - t.re, u.im - t.im};
    }
    std::swap(a, b);
  }
  result_ = a;
  return result_;
}
