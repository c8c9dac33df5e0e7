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
#include <type_traits>

// One sample through `count` sections of the form above, with the coefficients doubled
// (a2 = 2 alpha, b2 = 2 beta, g2 = 2 gamma; scaling by 2 is exact) and the previous
// output's term added last, so one multiply and one add stand between consecutive
// outputs. w1 and w2 hold the previous two values of the count + 1 signals.
template <typename V, typename C>
inline V CascadeStep(V x, int count, const C* a2, const C* b2, const C* g2, const C* c, V* w1, V* w2) {
  V in = x;
  V in1 = w1[0];
  V in2 = w2[0];
  w2[0] = in1;
  w1[0] = in;
#pragma GCC unroll 20
  for (int k = 0; k < count; ++k) {
    const V y1 = w1[k + 1];
    const V y2 = w2[k + 1];
    const V y = (a2[k] * (in + c[k] * in1 + in2) - b2[k] * y2) + g2[k] * y1;
    w2[k + 1] = y1;
    w1[k + 1] = y;
    in = y;
    in1 = y1;
    in2 = y2;
  }
  return in;
}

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
  Real Step(Real x) { return CascadeStep(x, count_, a2_, b2_, g2_, c_, w1_, w2_); }

  // Frequency response of the cascade at w [rad/sample].
  std::complex<double> Response(double w) const;
  double Magnitude(double w) const { return std::abs(Response(w)); }

  // Coefficients of section k as a normalised biquad b0 + b1 z^-1 + b2 z^-2 over
  // 1 + a1 z^-1 + a2 z^-2 (for comparisons with other filter programs).
  void Biquad(int k, double b[3], double a[3]) const;
  // The coefficients of section k as the step uses them: 2 alpha, 2 beta, 2 gamma and c
  // (for engines that run several cascades side by side).
  void StepCoefficients(int k, Real out[4]) const {
    out[0] = a2_[k];
    out[1] = b2_[k];
    out[2] = g2_[k];
    out[3] = c_[k];
  }

 private:
  template <typename, int, typename>
  friend class CIirSectionsBlock;

  void SetSection(int k, double alpha, double beta, double gamma, double c);

  int count_ = 0;
  Real a2_[kMaxSections] = {};  // 2 alpha of each section
  Real b2_[kMaxSections] = {};  // 2 beta
  Real g2_[kMaxSections] = {};  // 2 gamma
  Real c_[kMaxSections] = {};
  Real w1_[kMaxSections + 1] = {};  // previous value of each signal
  Real w2_[kMaxSections + 1] = {};  // the value before that
};

extern template class CIirSections<float>;
extern template class CIirSections<double>;

// Two doubles processed side by side (two channels in one register).
using IirPair = double __attribute__((vector_size(16)));

// A cascade of N sections (N known when compiling) copied into local variables for one
// block of samples, so that the compiler keeps coefficients and delay lines in registers
// and the cascade becomes straight-line code. Save() writes the delay lines back. Used by
// the hot loops, which dispatch on the section count once per block. With V = IirPair it
// runs two cascades of the same design (two channels) at once, one in each lane.
template <typename Real, int N, typename V = Real>
class CIirSectionsBlock {
 public:
  explicit CIirSectionsBlock(const CIirSections<Real>& s) : CIirSectionsBlock(s, s) {}
  CIirSectionsBlock(const CIirSections<Real>& first, const CIirSections<Real>& second) {
    for (int k = 0; k < N; ++k) {
      a_[k] = Splat(first.a2_[k]);
      b_[k] = Splat(first.b2_[k]);
      g_[k] = Splat(first.g2_[k]);
      c_[k] = Splat(first.c_[k]);
    }
    for (int k = 0; k <= N; ++k) {
      w1_[k] = Lanes(first.w1_[k], second.w1_[k]);
      w2_[k] = Lanes(first.w2_[k], second.w2_[k]);
    }
  }
  void Save(CIirSections<Real>& s) const {
    static_assert(std::is_same_v<V, Real>);
    for (int k = 0; k <= N; ++k) {
      s.w1_[k] = w1_[k];
      s.w2_[k] = w2_[k];
    }
  }
  void Save(CIirSections<Real>& first, CIirSections<Real>& second) const {
    static_assert(!std::is_same_v<V, Real>);
    for (int k = 0; k <= N; ++k) {
      first.w1_[k] = w1_[k][0];
      first.w2_[k] = w2_[k][0];
      second.w1_[k] = w1_[k][1];
      second.w2_[k] = w2_[k][1];
    }
  }

  V Step(V x) { return CascadeStep(x, N, a_, b_, g_, c_, w1_, w2_); }

 private:
  static V Splat(Real x) {
    if constexpr (std::is_same_v<V, Real>) {
      return x;
    } else {
      return V{x, x};
    }
  }
  static V Lanes(Real first, Real second) {
    if constexpr (std::is_same_v<V, Real>) {
      return first;
    } else {
      return V{first, second};
    }
  }

  V a_[N], b_[N], g_[N], c_[N];  // 2 alpha, 2 beta, 2 gamma, c
  V w1_[N + 1], w2_[N + 1];
};
