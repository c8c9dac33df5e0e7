/*
 * Wraps CFftKernel for 1-based half-complex real transforms. It chooses between a caller's array
 * and its own, and refuses unsupported sizes before the kernel is prepared.
 */
#include "storage/RealFft.h"

#include <bit>

#include "platform/StringTable.h"
#include "platform/UserServices.h"

namespace {

constexpr unsigned kMsgTooManyPoints = 5300;

}  // namespace

// own_ gets kMaxSize + 1 floats, so every accepted n fits with element 0 unused.
CRealFft::CRealFft() : own_(kMaxSize + 1), data_(own_.data()) {
  kernel_.Allocate();
}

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
  kernel_.Prepare(n);
  n_ = n;
  log2n_ = static_cast<int>(std::bit_width(static_cast<unsigned>(n))) - 1;
  return true;
}

void CRealFft::Forward(float* data) {
  if (n_ == 0) return;
  float* x = data ? data : data_;
  // Passing x + 1 turns the 1-based layout into the kernel's 0-based one.
  kernel_.ForwardHalfComplex(x + 1, x + 1);
}

void CRealFft::Inverse(float* data) {
  if (n_ == 0) return;
  float* x = data ? data : data_;
  kernel_.InverseHalfComplex(x + 1, x + 1);
}
