/*
 * Wraps an FFT kernel with a spectrum buffer sized for the largest transform, both made once in
 * the constructor. SetSize prepares the kernel for one size, and both transforms then write into
 * that buffer and answer it.
 */
#include "storage/ComplexFft.h"

#include <bit>
#include <new>

#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgOutOfMemory = 5281;
constexpr unsigned kMsgFftTooLarge = 5197;

}  // namespace

CComplexFft::CComplexFft() {
  try {
    kernel_.Allocate();
    spectrum_.resize(kMaxSize);
    ok_ = true;
  } catch (const std::bad_alloc&) {
    Free();
    ShowErrorId(kMsgOutOfMemory);
  }
}

void CComplexFft::Free() {
  kernel_.Free();
  // Swapping with an empty vector gives the memory back, which clear would keep.
  std::vector<FftComplex>().swap(spectrum_);
  result_ = nullptr;
  n_ = 0;
  log2n_ = 0;
  ok_ = false;
}

bool CComplexFft::SetSize(int n, bool inverse) {
  // Cleared first, so every refusal below leaves the transforms answering null.
  n_ = 0;
  log2n_ = 0;
  result_ = nullptr;
  if (n > kMaxSize) {
    ShowErrorId(kMsgFftTooLarge);
    return false;
  }
  if (!ok_ || n < 2 || !std::has_single_bit(static_cast<unsigned>(n))) return false;
  kernel_.Prepare(n);
  sign_ = inverse ? 1.0f : -1.0f;
  n_ = n;
  // For a power of two, bit width less one is the exponent: 1024 has 11 bits, so 10.
  log2n_ = static_cast<int>(std::bit_width(static_cast<unsigned>(n))) - 1;
  return true;
}

// The input is real and the +i transform of real input is the conjugate of the -i one, so
// the kernel's forward transform serves both directions.
const FftComplex* CComplexFft::TransformFloat(const float* x) {
  if (n_ == 0) return nullptr;
  kernel_.ForwardSpectrum(x, spectrum_.data(), -sign_);
  result_ = spectrum_.data();
  return result_;
}

const FftComplex* CComplexFft::TransformShort(const std::int16_t* x) {
  if (n_ == 0) return nullptr;
  kernel_.ForwardSpectrum(x, spectrum_.data(), -sign_);
  result_ = spectrum_.data();
  return result_;
}
