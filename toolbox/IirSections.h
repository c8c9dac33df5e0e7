#pragma once
// CIirSections: a cascade of second-order recursive sections, all of the one form
//
//   y[n] = 2 * (alpha * (x[n] + c * x[n-1] + x[n-2]) + gamma * y[n-1] - beta * y[n-2])
//
// with c = 2 for a low-pass, -2 for a high-pass and -2 cos(w0) for a notch section. It is
// the one recursive-filter engine of the Toolbox: the five IIR filter records, the
// equalizer bands and the resampler's zero-phase low-pass are parameter sets of it.
// Real is float for the Butterworth kinds (single-precision state) and double for the
// notch and the resampler. Owned by value by its filter; one thread at a time.
//
// The signals between sections are stored once: signal 0 is the input, signal k the
// output of section k-1, each with its previous two values, so a section's past outputs
// are the next section's past inputs.

#include <complex>

template <typename Real>
class CIirSections {
 public:
  static constexpr int kMaxSections = 20;
  enum class Kind { LowPass, HighPass };

  // Butterworth low-pass or high-pass at w = 2 pi f / fs [rad/sample], 0 < w < pi. An odd
  // order is rounded down; order / 2 sections, the first one with the largest damping.
  void DesignButterworth(Kind kind, int order, double w);
  // `sections` identical notch sections at w0 [rad/sample] with the quality q = f0 / B:
  // gain 1 at 0 Hz and at fs/2, 0 at w0, and a -3 dB rejection band B wide
  // (0 < w0 < pi, 0 < w0 / q < pi).
  void DesignNotch(int sections, double w0, double q);

  // Clears the delay lines; the coefficients stay.
  void Reset();
  int Count() const { return count_; }

  // Filters one sample through all sections.
  Real Step(Real x) {
    switch (count_) {
      case 1:
        return StepFixed<1>(x);
      case 2:
        return StepFixed<2>(x);
      case 3:
        return StepFixed<3>(x);
      case 4:
        return StepFixed<4>(x);
      case 7:
        return StepFixed<7>(x);
      default:
        return StepAny(x, count_);
    }
  }
  // The same for a section count known when compiling (the hot loops dispatch once per
  // block, so the cascade becomes straight-line code).
  template <int N>
  Real StepFixed(Real x) {
    Real in = x;
    Real in1 = w1_[0];
    Real in2 = w2_[0];
    w2_[0] = in1;
    w1_[0] = in;
    for (int k = 0; k < N; ++k) {
      const Real y1 = w1_[k + 1];
      const Real y2 = w2_[k + 1];
      const Real y = Real(2) * (alpha_[k] * (in + c_[k] * in1 + in2) + gamma_[k] * y1 - beta_[k] * y2);
      w2_[k + 1] = y1;
      w1_[k + 1] = y;
      in = y;
      in1 = y1;
      in2 = y2;
    }
    return in;
  }

  // Frequency response of the cascade at w [rad/sample].
  std::complex<double> Response(double w) const;
  double Magnitude(double w) const { return std::abs(Response(w)); }

  // Coefficients of section k as a normalised biquad b0 + b1 z^-1 + b2 z^-2 over
  // 1 + a1 z^-1 + a2 z^-2 (for comparisons with other filter programs).
  void Biquad(int k, double b[3], double a[3]) const;

 private:
  Real StepAny(Real x, int count);
  void SetSection(int k, double alpha, double beta, double gamma, double c);

  int count_ = 0;
  Real alpha_[kMaxSections] = {};
  Real beta_[kMaxSections] = {};
  Real gamma_[kMaxSections] = {};
  Real c_[kMaxSections] = {};
  Real w1_[kMaxSections + 1] = {};  // previous value of each signal
  Real w2_[kMaxSections + 1] = {};  // the value before that
};

extern template class CIirSections<float>;
extern template class CIirSections<double>;
