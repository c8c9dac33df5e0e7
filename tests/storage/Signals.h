#pragma once
// Synthesised test signals and reference maths in double precision for the FFT and AR
// tests: DC, sine, Nyquist, impulse and seeded noise; a naive DFT; an AR process driven by
// seeded Gaussian noise.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace signals {

inline constexpr double kPi = 3.14159265358979323846;

struct Case {
  std::string name;
  std::vector<double> x;
};

inline std::vector<double> Dc(int n, double level) {
  return std::vector<double>(static_cast<std::size_t>(n), level);
}

// `cycles` whole periods over the n samples, starting at `phase` [rad].
inline std::vector<double> Sine(int n, double cycles, double amplitude, double phase = 0.0) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t)
    x[static_cast<std::size_t>(t)] = amplitude * std::sin(2 * kPi * cycles * t / n + phase);
  return x;
}

inline std::vector<double> Nyquist(int n, double amplitude) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) x[static_cast<std::size_t>(t)] = t % 2 ? -amplitude : amplitude;
  return x;
}

inline std::vector<double> Impulse(int n, int at, double amplitude) {
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  x[static_cast<std::size_t>(at)] = amplitude;
  return x;
}

// Standard normal values from a fixed seed (Box-Muller on mt19937, the same on every
// platform, unlike std::normal_distribution).
class Gaussian {
 public:
  explicit Gaussian(std::uint32_t seed) : engine_(seed) {}
  double Next() {
    const double u1 = (static_cast<double>(engine_()) + 1.0) / 4294967296.0;
    const double u2 = static_cast<double>(engine_()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
  }

 private:
  std::mt19937 engine_;
};

inline std::vector<double> Noise(int n, std::uint32_t seed, double amplitude) {
  Gaussian g(seed);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (double& v : x) v = amplitude * g.Next();
  return x;
}

// x[t] = e[t] - sum a_i x[t-i], e white with standard deviation sigma: the process whose
// prediction-error filter is A(z) = 1 + sum a_i z^-i. The first 1,000 values are dropped
// so that the start-up has died away.
inline std::vector<double> ArProcess(const std::vector<double>& a, double sigma, int n, std::uint32_t seed) {
  Gaussian g(seed);
  const int warmUp = 1000;
  std::vector<double> x(static_cast<std::size_t>(n + warmUp), 0.0);
  for (int t = 0; t < n + warmUp; ++t) {
    double v = sigma * g.Next();
    for (std::size_t i = 1; i <= a.size(); ++i) {
      if (t >= static_cast<int>(i)) v -= a[i - 1] * x[static_cast<std::size_t>(t) - i];
    }
    x[static_cast<std::size_t>(t)] = v;
  }
  return std::vector<double>(x.begin() + warmUp, x.end());
}

// X[k] = sum x[t] e^(sign 2 pi i k t / n).
inline std::vector<std::complex<double>> NaiveDft(const std::vector<double>& x, int sign = -1) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (std::size_t t = 0; t < n; ++t) {
      // k t mod n keeps the angle small, so the reference stays exact for large n.
      const double angle = sign * 2 * kPi * static_cast<double>((k * t) % n) / static_cast<double>(n);
      sum += x[t] * std::complex<double>(std::cos(angle), std::sin(angle));
    }
    out[k] = sum;
  }
  return out;
}

// The signals every transform test runs through at size n (n >= 2).
inline std::vector<Case> StandardCases(int n, double amplitude) {
  return {{"dc", Dc(n, amplitude)},
          {"sine", Sine(n, n >= 8 ? 3 : 1, amplitude, 0.3)},
          {"nyquist", Nyquist(n, amplitude)},
          {"impulse at 0", Impulse(n, 0, amplitude)},
          {"impulse at n/2+1", Impulse(n, n / 2 + 1 < n ? n / 2 + 1 : 1, amplitude)},
          {"noise", Noise(n, 7, amplitude / 3)}};
}

inline std::vector<float> ToFloat(const std::vector<double>& x) {
  return std::vector<float>(x.begin(), x.end());
}

inline std::vector<std::int16_t> ToShort(const std::vector<double>& x) {
  std::vector<std::int16_t> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = static_cast<std::int16_t>(std::lround(x[i]));
  return out;
}

// Sum of magnitudes: the scale of the rounding error a transform of x may make.
inline double L1(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += std::abs(v);
  return s;
}

inline double MaxAbs(const std::vector<double>& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::abs(v));
  return m;
}

}  // namespace signals
