#include "toolbox/IirSections.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

template <typename Real>
void CIirSections<Real>::SetSection(int k, double alpha, double beta, double gamma, double c) {
  alpha_[k] = static_cast<Real>(alpha);
  beta_[k] = static_cast<Real>(beta);
  gamma_[k] = static_cast<Real>(gamma);
  c_[k] = static_cast<Real>(c);
}

template <typename Real>
void CIirSections<Real>::DesignButterworth(Kind kind, int order, double w) {
  order = std::max(0, order) & ~1;
  count_ = std::min(order / 2, kMaxSections);
  const double s = std::sin(w);
  for (int i = 0; i < count_; ++i) {
    // Damping of the Butterworth pole pairs; section 0 gets the largest.
    const double d = 2 * std::sin((2 * i + 1) * kPi / (2 * order));
    const double q = s * d / 2;
    const double beta = (1 - q) / (2 * (1 + q));
    const double gamma = (beta + 0.5) * std::cos(w);
    // Low-pass sections have gain 1 at 0 Hz, high-pass sections at fs/2.
    if (kind == Kind::LowPass) {
      SetSection(count_ - 1 - i, (beta + 0.5 - gamma) / 4, beta, gamma, 2.0);
    } else {
      SetSection(count_ - 1 - i, (beta + 0.5 + gamma) / 4, beta, gamma, -2.0);
    }
  }
  Reset();
}

template <typename Real>
void CIirSections<Real>::DesignNotch(int sections, double w0, double q) {
  count_ = std::clamp(sections, 0, kMaxSections);
  // The section is y = ((1 + a) / 2) (x - 2 cos w0 x1 + x2) + (1 + a) cos w0 y1 - a y2 with
  // a = 2 beta; its -3 dB band is dw wide where tan(dw / 2) = (1 - a) / (1 + a). With
  // dw = w0 / q = 2 pi B / fs that makes (1 - a) / (1 + a) = tan(pi B / fs).
  const double t = std::tan(w0 / (2 * q));
  const double beta = (1 - t) / (2 * (1 + t));
  const double gamma = (beta + 0.5) * std::cos(w0);
  for (int k = 0; k < count_; ++k) SetSection(k, (beta + 0.5) / 2, beta, gamma, -2 * std::cos(w0));
  Reset();
}

template <typename Real>
void CIirSections<Real>::Reset() {
  std::fill(std::begin(w1_), std::end(w1_), Real(0));
  std::fill(std::begin(w2_), std::end(w2_), Real(0));
}

template <typename Real>
Real CIirSections<Real>::StepAny(Real x, int count) {
  Real in = x;
  Real in1 = w1_[0];
  Real in2 = w2_[0];
  w2_[0] = in1;
  w1_[0] = in;
  for (int k = 0; k < count; ++k) {
    const Real y1 = w1_[k + 1];
    const Real y2 = w2_[k + 1];
    const Real y =
        (Real(2) * alpha_[k] * (in + c_[k] * in1 + in2) - Real(2) * beta_[k] * y2) + Real(2) * gamma_[k] * y1;
    w2_[k + 1] = y1;
    w1_[k + 1] = y;
    in = y;
    in1 = y1;
    in2 = y2;
  }
  return in;
}

template <typename Real>
std::complex<double> CIirSections<Real>::Response(double w) const {
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  std::complex<double> h = 1.0;
  for (int k = 0; k < count_; ++k) {
    const double a = alpha_[k], b = beta_[k], g = gamma_[k], c = c_[k];
    h *= (2 * a * (1.0 + c * z1 + z2)) / (1.0 - 2 * g * z1 + 2 * b * z2);
  }
  return h;
}

template <typename Real>
void CIirSections<Real>::Biquad(int k, double b[3], double a[3]) const {
  const double alpha = alpha_[k];
  b[0] = 2 * alpha;
  b[1] = 2 * alpha * static_cast<double>(c_[k]);
  b[2] = 2 * alpha;
  a[0] = 1;
  a[1] = -2 * static_cast<double>(gamma_[k]);
  a[2] = 2 * static_cast<double>(beta_[k]);
}

template class CIirSections<float>;
template class CIirSections<double>;
