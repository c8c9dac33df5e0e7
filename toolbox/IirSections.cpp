#include "toolbox/IirSections.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

template <typename Real>
void CIirSections<Real>::SetSection(int k, double alpha, double beta, double gamma, double c) {
  // Stored as single or double values and doubled (exactly) for the recursion.
  a2_[k] = 2 * static_cast<Real>(alpha);
  b2_[k] = 2 * static_cast<Real>(beta);
  g2_[k] = 2 * static_cast<Real>(gamma);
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
std::complex<double> CIirSections<Real>::Response(double w) const {
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  std::complex<double> h = 1.0;
  for (int k = 0; k < count_; ++k) {
    const double a2 = a2_[k], b2 = b2_[k], g2 = g2_[k], c = c_[k];
    h *= (a2 * (1.0 + c * z1 + z2)) / (1.0 - g2 * z1 + b2 * z2);
  }
  return h;
}

template <typename Real>
void CIirSections<Real>::Biquad(int k, double b[3], double a[3]) const {
  const double a2 = a2_[k];
  b[0] = a2;
  b[1] = a2 * static_cast<double>(c_[k]);
  b[2] = a2;
  a[0] = 1;
  a[1] = -static_cast<double>(g2_[k]);
  a[2] = static_cast<double>(b2_[k]);
}

template class CIirSections<float>;
template class CIirSections<double>;
