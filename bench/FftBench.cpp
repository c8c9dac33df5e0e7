// Times the complex and the real FFT at the sizes the engines use (256 to 2,048 points)
// against a plain recursive radix-2 FFT of our own and, when the build found it, FFTW's
// single-precision real-input transform as the speed anchor; then the AR estimators at
// their frame sizes. Prints nanoseconds per transform and ratios, all from one run.
//
// Usage: bench_fft [rounds]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/UserServices.h"
#include "storage/ArModel.h"
#include "storage/ComplexFft.h"
#include "storage/RealFft.h"

#ifdef SONREST_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

using Complex = std::complex<float>;

std::vector<float> Tone(int n) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) {
    x[static_cast<std::size_t>(t)] = 8000.0f * std::sin(0.05f * static_cast<float>(t)) +
                                     3000.0f * std::sin(0.71f * static_cast<float>(t)) +
                                     static_cast<float>((t * 7919) % 401 - 200);
  }
  return x;
}

// The textbook recursive decimation in time: split into even and odd samples, transform
// each half, combine with twiddles computed on the spot. O(n log n), nothing precomputed.
void NaiveFft(const Complex* x, std::size_t stride, std::size_t n, Complex* out) {
  if (n == 1) {
    out[0] = x[0];
    return;
  }
  const std::size_t half = n / 2;
  NaiveFft(x, stride * 2, half, out);
  NaiveFft(x + stride, stride * 2, half, out + half);
  for (std::size_t k = 0; k < half; ++k) {
    const Complex w = std::polar(1.0f, -6.2831855f * static_cast<float>(k) / static_cast<float>(n));
    const Complex even = out[k];
    const Complex odd = w * out[k + half];
    out[k] = even + odd;
    out[k + half] = even - odd;
  }
}

// Nanoseconds per call: the best of several rounds of enough calls to last about 20 ms.
double NanosPerCall(int rounds, const std::function<void()>& call) {
  using Clock = std::chrono::steady_clock;
  int calls = 1;
  for (;;) {
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) call();
    if (Clock::now() - t0 > std::chrono::milliseconds(20) || calls >= (1 << 24)) break;
    calls *= 2;
  }
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) call();
    const std::chrono::duration<double, std::nano> dt = Clock::now() - t0;
    best = std::min(best, dt.count() / calls);
  }
  return best;
}

volatile float g_sink = 0;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  plat::RecordingUserServices quiet;  // no message boxes in a benchmark

#ifdef SONREST_BENCH_FFTW
  const char* anchor = "FFTW";
#else
  const char* anchor = "naive";
  std::printf("(built without FFTW: ratios are to our naive FFT; bench/run.sh installs FFTW)\n");
#endif
  std::printf("%-6s %-30s %12s %10s\n", "points", "transform", "ns/transform", "ratio");
  for (int n : {256, 512, 1024, 2048}) {
    const std::vector<float> tone = Tone(n);
    const auto size = static_cast<std::size_t>(n);

    std::vector<Complex> naiveIn(tone.begin(), tone.end()), naiveOut(size);
    const double naive = NanosPerCall(rounds, [&] {
      NaiveFft(naiveIn.data(), 1, size, naiveOut.data());
      g_sink = g_sink + naiveOut[1].real();
    });

    CComplexFft complexFft;
    complexFft.SetSize(n, false);
    const double complexNs = NanosPerCall(rounds, [&] {
      g_sink = g_sink + complexFft.TransformFloat(tone.data())[1].re;
    });

    // Forward and inverse in place, halved: the pair keeps the data bounded.
    std::vector<float> realData(size + 1);
    std::copy(tone.begin(), tone.end(), realData.begin() + 1);
    CRealFft realFft(n, realData.data());
    const double realNs = NanosPerCall(rounds, [&] {
      realFft.Forward(nullptr);
      realFft.Inverse(nullptr);
      g_sink = g_sink + realData[2];
    }) / 2;

    double base = naive;
#ifdef SONREST_BENCH_FFTW
    std::vector<float> fftwIn(tone);
    fftwf_complex* fftwOut = fftwf_alloc_complex(size / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, fftwIn.data(), fftwOut, FFTW_MEASURE);
    std::copy(tone.begin(), tone.end(), fftwIn.begin());  // planning may overwrite the input
    const double fftw = NanosPerCall(rounds, [&] {
      fftwf_execute(plan);
      g_sink = g_sink + fftwOut[1][0];
    });
    fftwf_destroy_plan(plan);
    fftwf_free(fftwOut);
    base = fftw;
    std::printf("%-6d %-30s %12.0f %10.2f\n", n, "FFTW real-input (anchor)", fftw, 1.0);
#endif
    std::printf("%-6d %-30s %12.0f %10.2f\n", n, "naive recursive complex", naive, naive / base);
    std::printf("%-6d %-30s %12.0f %10.2f\n", n, "CComplexFft::TransformFloat", complexNs, complexNs / base);
    std::printf("%-6d %-30s %12.0f %10.2f\n", n, "CRealFft (forward or inverse)", realNs, realNs / base);
  }
  std::printf("(ratio: time over %s at the same size, in this run)\n\n", anchor);

  std::printf("%-6s %-30s %12s\n", "frame", "estimate", "ns/frame");
  for (int n : {512, 2048}) {
    const std::vector<float> tone = Tone(n);
    const std::vector<std::int16_t> samples(tone.begin(), tone.end());
    CArModel burg(CArModel::kBurg, 20, n, true);
    const double burgNs = NanosPerCall(rounds, [&] {
      g_sink = g_sink + static_cast<float>(burg.EstimateShort(samples.data(), nullptr));
      g_sink = g_sink + static_cast<float>(burg.ComputeSpectrum(128, nullptr));
    });
    CArModel levinson(CArModel::kBurg, 4, n, false);
    const double levinsonNs = NanosPerCall(rounds, [&] {
      g_sink = g_sink + static_cast<float>(levinson.EstimateAutocorrelation(tone.data()));
    });
    std::printf("%-6d %-30s %12.0f\n", n, "Burg order 20 blended+spectrum", burgNs);
    std::printf("%-6d %-30s %12.0f\n", n, "autocorrelation order 4", levinsonNs);
  }
  return 0;
}
