#pragma once
// CRealFft: an in-place FFT of n real values (n a power of two up to 2,048), for
// the noise engine and pattern search. Data are 1-based: x[1 .. n], element 0 unused, so a
// caller's array holds n + 1 floats. Forward leaves the half-complex layout
//   x[1]             Re X(0)
//   x[k + 1]         Re X(k)  for k = 1 .. n/2   (x[n/2 + 1] is Re X(n/2))
//   x[n + 1 - k]     Im X(k)  for k = 1 .. n/2 - 1
// with X(k) = sum over t of x[t + 1] e^(-2 pi i k t / n); Inverse takes that layout back to
// the samples (divided by n). Its owner makes one per run and transforms frame after
// frame; nothing is allocated after construction. One caller at a time.

#include <vector>

#include "storage/FftKernel.h"

class CRealFft {
 public:
  static constexpr int kMaxSize = 2048;  // [points]

  CRealFft();
  // Init(n, data); see there.
  CRealFft(int n, float* data);
  CRealFft(const CRealFft&) = delete;
  CRealFft& operator=(const CRealFft&) = delete;

  // Prepares n points on data (1-based, n + 1 floats), or on the object's own array when
  // data is null. n must be a power of two from 2 to 2,048. Sizes above 2,048 show "Too many
  // FFT points."; other sizes are refused without a message. A refused size answers false
  // and leaves the size 0, and the transforms then do nothing.
  bool Init(int n, float* data);

  // In place on data, or on the current array (the one Init chose) when data is null.
  void Forward(float* data);
  // In place on data, or on the current array; every value is divided by n.
  void Inverse(float* data);

  // The current array (1-based).
  float* Data() const { return data_; }
  int GetSize() const { return n_; }  // [points], 0 when not prepared
  int GetLog2Size() const { return log2n_; }

 private:
  CFftKernel kernel_;
  int n_ = 0;  // [points]
  int log2n_ = 0;
  std::vector<float> own_;  // kMaxSize + 1 values, element 0 unused
  float* data_ = nullptr;
};
