#pragma once
// CFftKernel: the transform that CComplexFft and CRealFft share. It takes n real values
// (n a power of two from 2 to 2,048) as a complex sequence of n/2 points (even samples real,
// odd samples imaginary), transforms that with radix-4 Stockham passes on separate real and
// imaginary arrays, and untangles the two halves in one post-pass; the inverse runs the same
// steps backwards. Twiddles are computed once per size, in double precision. The arrays are
// contiguous and the inner loops plain, so the compiler vectorises them for the baseline
// instruction set. Allocate makes every buffer (and throws std::bad_alloc when memory runs
// out); Prepare and the transforms never allocate. One caller at a time.

#include <cstdint>
#include <vector>

// One complex value as the transforms store it: real part, then imaginary part.
struct FftComplex {
  float re;
  float im;
};

class CFftKernel {
 public:
  static constexpr int kMaxSize = 2048;  // [points]

  CFftKernel() = default;
  CFftKernel(const CFftKernel&) = delete;
  CFftKernel& operator=(const CFftKernel&) = delete;

  // Makes the buffers for every size up to kMaxSize; throws std::bad_alloc.
  void Allocate();
  // Prepares n points; n must be a power of two from 2 to kMaxSize (the owners check).
  void Prepare(int n);
  void Free();
  int GetSize() const { return n_; }

  // All n bins of sum x[t] e^(-2 pi i k t / n) for x[0 .. n-1], with every imaginary part
  // multiplied by imSign (-1 gives the transform with +i).
  template <typename T>
  void ForwardSpectrum(const T* x, FftComplex* out, float imSign);

  // The transform of x[0 .. n-1] in the half-complex layout y[k] = Re X(k) for k = 0 .. n/2,
  // y[n - k] = Im X(k) for k = 1 .. n/2 - 1; InverseHalfComplex takes that layout back to the
  // samples, each divided by n. Input and output may be the same array.
  void ForwardHalfComplex(const float* x, float* y);
  void InverseHalfComplex(const float* y, float* x);

 private:
  template <typename T>
  void Load(const T* x);
  // Transforms the n/2 points in ar_/ai_; answers which buffer pair holds the result.
  void Complex(float*& re, float*& im);

  int n_ = 0;     // [points] of the real transform
  int half_ = 0;  // n_ / 2: points of the complex transform
  std::vector<float> ar_, ai_, br_, bi_;  // ping-pong buffers, kMaxSize / 2 each
  // Radix-4 twiddles w^p, w^2p, w^3p, w = e^(-2 pi i / half_), p < half_ / 4; the pass of
  // length L reads entry p * (half_ / L).
  std::vector<float> w1r_, w1i_, w2r_, w2i_, w3r_, w3i_;
  // Post-pass twiddles e^(-2 pi i k / n_) for k < half_.
  std::vector<float> pr_, pi_;
};
