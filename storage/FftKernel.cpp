#include "storage/FftKernel.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

// The twiddles of one butterfly position: w^p, w^2p, w^3p.
struct Twiddles3 {
  float c1, s1, c2, s2, c3, s3;
};

// s radix-4 butterflies on contiguous runs: a..d in, y0..y3 out, one set of twiddles. kS,
// when not 0, is s known at compile time: the short runs of the second pass then become
// straight vector code without loop overhead.
template <int kS>
inline void Butterflies4(int runtimeS, const float* __restrict ar, const float* __restrict ai,
                         const float* __restrict br, const float* __restrict bi,
                         const float* __restrict cr, const float* __restrict ci,
                         const float* __restrict dr, const float* __restrict di, float* __restrict y0r,
                         float* __restrict y0i, float* __restrict y1r, float* __restrict y1i,
                         float* __restrict y2r, float* __restrict y2i, float* __restrict y3r,
                         float* __restrict y3i, Twiddles3 w) {
  const int s = kS != 0 ? kS : runtimeS;
  for (int q = 0; q < s; ++q) {
    const float apcr = ar[q] + cr[q], apci = ai[q] + ci[q];
    const float amcr = ar[q] - cr[q], amci = ai[q] - ci[q];
    const float bpdr = br[q] + dr[q], bpdi = bi[q] + di[q];
    const float jbmdr = di[q] - bi[q], jbmdi = br[q] - dr[q];
    const float t1r = amcr - jbmdr, t1i = amci - jbmdi;
    const float t2r = apcr - bpdr, t2i = apci - bpdi;
    const float t3r = amcr + jbmdr, t3i = amci + jbmdi;
    y0r[q] = apcr + bpdr;
    y0i[q] = apci + bpdi;
    y1r[q] = w.c1 * t1r - w.s1 * t1i;
    y1i[q] = w.c1 * t1i + w.s1 * t1r;
    y2r[q] = w.c2 * t2r - w.s2 * t2i;
    y2i[q] = w.c2 * t2i + w.s2 * t2r;
    y3r[q] = w.c3 * t3r - w.s3 * t3i;
    y3i[q] = w.c3 * t3i + w.s3 * t3r;
  }
}

// One radix-4 Stockham pass of length len over s interleaved sequences: reads x in the
// order of the previous pass and writes y in the order of the next, so no bit reversal is
// needed and the last pass leaves natural order. With s == 1 (the first pass) the loop runs
// along p; afterwards along q, where every array is contiguous and the twiddles are fixed.
void Radix4(int len, int s, int step, const float* __restrict xr, const float* __restrict xi,
            float* __restrict yr, float* __restrict yi, const float* __restrict w1r,
            const float* __restrict w1i, const float* __restrict w2r, const float* __restrict w2i,
            const float* __restrict w3r, const float* __restrict w3i) {
  const int m = len / 4;
  if (s == 1) {
    for (int p = 0; p < m; ++p) {
      const float ar = xr[p], ai = xi[p];
      const float br = xr[p + m], bi = xi[p + m];
      const float cr = xr[p + 2 * m], ci = xi[p + 2 * m];
      const float dr = xr[p + 3 * m], di = xi[p + 3 * m];
      const float apcr = ar + cr, apci = ai + ci;
      const float amcr = ar - cr, amci = ai - ci;
      const float bpdr = br + dr, bpdi = bi + di;
      const float jbmdr = di - bi, jbmdi = br - dr;  // i (b - d)
      const float t1r = amcr - jbmdr, t1i = amci - jbmdi;
      const float t2r = apcr - bpdr, t2i = apci - bpdi;
      const float t3r = amcr + jbmdr, t3i = amci + jbmdi;
      yr[4 * p] = apcr + bpdr;
      yi[4 * p] = apci + bpdi;
      yr[4 * p + 1] = w1r[p] * t1r - w1i[p] * t1i;
      yi[4 * p + 1] = w1r[p] * t1i + w1i[p] * t1r;
      yr[4 * p + 2] = w2r[p] * t2r - w2i[p] * t2i;
      yi[4 * p + 2] = w2r[p] * t2i + w2i[p] * t2r;
      yr[4 * p + 3] = w3r[p] * t3r - w3i[p] * t3i;
      yi[4 * p + 3] = w3r[p] * t3i + w3i[p] * t3r;
    }
    return;
  }
  const auto pass = [&]<int kS>() {
    for (int p = 0; p < m; ++p) {
      const int k = p * step;
      const int in = s * p, out = s * 4 * p, sm = s * m;
      Butterflies4<kS>(s, xr + in, xi + in, xr + in + sm, xi + in + sm, xr + in + 2 * sm, xi + in + 2 * sm,
                       xr + in + 3 * sm, xi + in + 3 * sm, yr + out, yi + out, yr + out + s, yi + out + s,
                       yr + out + 2 * s, yi + out + 2 * s, yr + out + 3 * s, yi + out + 3 * s,
                       {w1r[k], w1i[k], w2r[k], w2i[k], w3r[k], w3i[k]});
    }
  };
  if (s == 4) {
    pass.template operator()<4>();
  } else if (s == 16) {
    pass.template operator()<16>();
  } else {
    pass.template operator()<0>();
  }
}

// The closing radix-2 pass of length 2 when log2 of the size is odd: no twiddles.
void Radix2(int s, const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
            float* __restrict yi) {
  for (int q = 0; q < s; ++q) {
    const float ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
    yr[q] = ar + br;
    yi[q] = ai + bi;
    yr[q + s] = ar - br;
    yi[q + s] = ai - bi;
  }
}

}  // namespace

void CFftKernel::Allocate() {
  constexpr std::size_t kHalf = kMaxSize / 2 + 1;
  for (auto* v : {&ar_, &ai_, &br_, &bi_, &pr_, &pi_}) v->resize(kHalf);
  for (auto* v : {&w1r_, &w1i_, &w2r_, &w2i_, &w3r_, &w3i_}) v->resize(kMaxSize / 8);
}

void CFftKernel::Free() {
  for (auto* v : {&ar_, &ai_, &br_, &bi_, &pr_, &pi_, &w1r_, &w1i_, &w2r_, &w2i_, &w3r_, &w3i_}) {
    std::vector<float>().swap(*v);
  }
  n_ = 0;
  half_ = 0;
}

void CFftKernel::Prepare(int n) {
  n_ = n;
  half_ = n / 2;
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  for (int p = 0; p < half_ / 4; ++p) {
    const double theta = -kTwoPi * p / half_;
    const auto i = static_cast<std::size_t>(p);
    w1r_[i] = static_cast<float>(std::cos(theta));
    w1i_[i] = static_cast<float>(std::sin(theta));
    w2r_[i] = static_cast<float>(std::cos(2.0 * theta));
    w2i_[i] = static_cast<float>(std::sin(2.0 * theta));
    w3r_[i] = static_cast<float>(std::cos(3.0 * theta));
    w3i_[i] = static_cast<float>(std::sin(3.0 * theta));
  }
  for (int k = 0; k < half_; ++k) {
    const double theta = -kTwoPi * k / n_;
    pr_[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(theta));
    pi_[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(theta));
  }
}

template <typename T>
void CFftKernel::Load(const T* x) {
  float* __restrict zr = ar_.data();
  float* __restrict zi = ai_.data();
  for (int k = 0; k < half_; ++k) {
    zr[k] = static_cast<float>(x[2 * k]);
    zi[k] = static_cast<float>(x[2 * k + 1]);
  }
}

void CFftKernel::Complex(float*& re, float*& im) {
  float* xr = ar_.data();
  float* xi = ai_.data();
  float* yr = br_.data();
  float* yi = bi_.data();
  int len = half_;
  int s = 1;
  for (; len >= 4; len /= 4, s *= 4) {
    Radix4(len, s, half_ / len, xr, xi, yr, yi, w1r_.data(), w1i_.data(), w2r_.data(), w2i_.data(),
           w3r_.data(), w3i_.data());
    std::swap(xr, yr);
    std::swap(xi, yi);
  }
  if (len == 2) {
    Radix2(s, xr, xi, yr, yi);
    std::swap(xr, yr);
    std::swap(xi, yi);
  }
  re = xr;
  im = xi;
}

// With z[t] = x[2t] + i x[2t+1] and Z its transform, the transforms of the even and the odd
// samples are E = (Z[k] + conj Z[N-k]) / 2 and O = (Z[k] - conj Z[N-k]) / 2i, and
// X[k] = E[k] + e^(-2 pi i k / n) O[k]. Each untangling loop writes its own layout directly;
// they are free functions so that the compiler sees the arrays apart and vectorises them.
namespace {

// Bins 1 .. h-1: real parts to re[k], imaginary parts to im[kImStep * k] (the half-complex
// layout stores them backwards from its end).
template <int kImStep>
void Untangle(int h, const float* __restrict zr, const float* __restrict zi, const float* __restrict wr,
              const float* __restrict wi, float* __restrict re, float* __restrict im) {
  for (int k = 1; k < h; ++k) {
    const float ar = zr[k], ai = zi[k], br = zr[h - k], bi = -zi[h - k];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    const float orr = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
    re[k] = er + wr[k] * orr - wi[k] * oi;
    im[kImStep * k] = ei + wr[k] * oi + wi[k] * orr;
  }
}

// Bins 0 .. h from re, im to out[k] with the imaginary parts times c, and their conjugates
// to out[n - k] for k = 1 .. h-1.
void Spread(int h, const float* __restrict re, const float* __restrict im, FftComplex* __restrict out,
            float c) {
  for (int k = 0; k <= h; ++k) out[k] = {re[k], c * im[k]};
  const int n = 2 * h;
  for (int j = h + 1; j < n; ++j) out[j] = {re[n - j], -c * im[n - j]};
}

// The reverse for points 1 .. h-1: E = X[k] + conj X[N-k], O = (X[k] - conj X[N-k])
// e^(2 pi i k / n), and the conjugate of Z = (E + i O) * scale into zr, zi.
void TangleHalfComplex(int h, float scale, const float* __restrict re, const float* __restrict imRev,
                       const float* __restrict wr, const float* __restrict wi, float* __restrict zr,
                       float* __restrict zi) {
  for (int k = 1; k < h; ++k) {
    const float ar = re[k], ai = imRev[-k], br = re[h - k], bi = -imRev[k - h];
    const float er = ar + br, ei = ai + bi;
    const float dr = ar - br, di = ai - bi;
    const float orr = dr * wr[k] + di * wi[k];
    const float oi = di * wr[k] - dr * wi[k];
    zr[k] = (er - oi) * scale;
    zi[k] = -(ei + orr) * scale;
  }
}

// Interleaves z back into samples, undoing the conjugation of TangleHalfComplex.
void StoreConjugate(int h, const float* __restrict zr, const float* __restrict zi, float* __restrict x) {
  for (int t = 0; t < h; ++t) {
    x[2 * t] = zr[t];
    x[2 * t + 1] = -zi[t];
  }
}

}  // namespace

template <typename T>
void CFftKernel::ForwardSpectrum(const T* x, FftComplex* out, float imSign) {
  Load(x);
  float *zr = nullptr, *zi = nullptr;
  Complex(zr, zi);
  // The bins go to whichever buffer pair the transform left free, then out.
  float* re = zr == ar_.data() ? br_.data() : ar_.data();
  float* im = zr == ar_.data() ? bi_.data() : ai_.data();
  const int h = half_;
  Untangle<1>(h, zr, zi, pr_.data(), pi_.data(), re, im);
  const float first = zr[0] + zi[0];
  const float middle = zr[0] - zi[0];
  re[0] = first;
  im[0] = 0.0f;
  re[h] = middle;
  im[h] = 0.0f;
  Spread(h, re, im, out, imSign);
}

template void CFftKernel::ForwardSpectrum(const float*, FftComplex*, float);
template void CFftKernel::ForwardSpectrum(const std::int16_t*, FftComplex*, float);

void CFftKernel::ForwardHalfComplex(const float* x, float* y) {
  Load(x);
  float *zr = nullptr, *zi = nullptr;
  Complex(zr, zi);
  const int h = half_;
  const float first = zr[0] + zi[0];
  const float middle = zr[0] - zi[0];
  Untangle<-1>(h, zr, zi, pr_.data(), pi_.data(), y, y + n_);
  y[0] = first;
  y[h] = middle;
}

// The inverse transform of Z is taken as the conjugate of the forward transform of its
// conjugate, so the loaded values are conjugated and the results conjugated back.
void CFftKernel::InverseHalfComplex(const float* y, float* x) {
  const int h = half_;
  const float scale = 1.0f / static_cast<float>(n_);
  float* zr = ar_.data();
  float* zi = ai_.data();
  zr[0] = (y[0] + y[h]) * scale;
  zi[0] = -(y[0] - y[h]) * scale;
  TangleHalfComplex(h, scale, y, y + n_, pr_.data(), pi_.data(), zr, zi);
  Complex(zr, zi);
  StoreConjugate(h, zr, zi, x);
}
