#pragma once
// CComplexFft: an FFT of n real values (n a power of two up to 2,048) giving n complex
// values in natural order, unscaled (the kernel computes bins 0 .. n/2; the rest follow by
// conjugate symmetry). The spectrum tools and the AR model's
// spectrum use it. Its owner creates one per run (the constructor makes every buffer, so a
// transform never allocates), calls SetSize, then transforms frame after frame; the result
// stays in the object until the next transform. Free releases the buffers early; the
// object is not usable afterwards. One caller at a time.

#include <cstdint>
#include <vector>

#include "storage/FftKernel.h"

class CComplexFft {
 public:
  static constexpr int kMaxSize = 2048;  // [points]

  // Makes the buffers; when memory runs out shows "Out of memory." and is not ok.
  CComplexFft();
  CComplexFft(const CComplexFft&) = delete;
  CComplexFft& operator=(const CComplexFft&) = delete;

  bool IsOk() const { return ok_; }
  void Free();

  // Prepares an n-point transform: forward computes sum x[t] e^(-2 pi i k t / n), inverse
  // the same with +i (not divided by n). n must be a power of two from 2 to 2,048. Sizes
  // above 2,048 show "The size of the FFT window is too large !"; other sizes are refused
  // without a message. A refused size answers false and leaves the size 0, and the
  // transforms then answer null.
  bool SetSize(int n, bool inverse);

  // Transform n values from x[0 .. n-1]; answer the n results (also Result()), or null when
  // no size is prepared.
  const FftComplex* TransformFloat(const float* x);
  const FftComplex* TransformShort(const std::int16_t* x);

  const FftComplex* Result() const { return result_; }
  int GetSize() const { return n_; }  // [points], 0 when not prepared
  int GetLog2Size() const { return log2n_; }

 private:
  CFftKernel kernel_;
  std::vector<FftComplex> spectrum_;  // kMaxSize values
  float sign_ = -1.0f;                // of the exponent: -1 forward, +1 inverse
  const FftComplex* result_ = nullptr;
  int n_ = 0;  // [points]
  int log2n_ = 0;
  bool ok_ = false;
};
