// Runs the Toolbox engines on soundfiles and measures their results, for bench/toolbox.sh,
// which times them against sox on the same input and prints the figures side by side.
//
// Usage:
//   bench_toolbox lowpass <in.wav> <out.wav> <cutoff Hz>  order-8 low-pass (four sections)
//   bench_toolbox coeffs <rate> <cutoff Hz>               the same four sections as sox biquads
//   bench_toolbox resample <in.wav> <out.wav> <rate> [order]  resampling (order 8 unless given)
//   bench_toolbox equalizer <in.wav> <out.wav> <v1> ... <v10>  the 10-band equalizer, settings
//                                                         -15..15 (gain -v dB per band)
//   bench_toolbox mono <in.wav> <out.wav>                 Mono, balance 50 %
//   bench_toolbox cdformat <in.wav> <out.wav>             CD format, order 8
//   bench_toolbox null <a.wav> <b.wav>                    residual of b against a
//   bench_toolbox level <in.wav> <f Hz>                   level of a tone [dBFS]
//   bench_toolbox seams <in.wav> <f Hz>                   deviation of a steady tone from a sine
//   bench_toolbox offset <source.wav> <result.wav> <f Hz>  time offset of a resampled tone
//                                                         against its source [result frames]
// Timed commands print their own processing time / play time ratio on stderr.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "storage/WaveFile.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/EqualizerBank.h"
#include "toolbox/IirFilter.h"
#include "toolbox/IirFilterEngine.h"
#include "toolbox/Resampler.h"
#include "toolbox/SimpleEdits.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Sound {
  std::vector<double> left;  // the first channel [samples]
  int rate = 0;
};

bool Load(const char* path, Sound* s) {
  CWaveFile f;
  if (!f.Open(path, OF_READ)) return false;
  WAVEFILEHEADER h;
  f.GetHeader(&h);
  const auto frames = static_cast<std::int32_t>(f.GetLengthFrames());
  std::vector<std::int16_t> v(static_cast<std::size_t>(frames) * h.channels);
  f.SeekFrame(0, 0);
  const std::int32_t got = f.ReadFrames(v.data(), frames);
  s->rate = static_cast<int>(h.sampleRate);
  s->left.resize(static_cast<std::size_t>(std::max(0, got)));
  for (std::size_t i = 0; i < s->left.size(); ++i) s->left[i] = v[i * h.channels];
  return true;
}

double DbFs(double amplitude) {
  return 20 * std::log10(std::max(amplitude, 1e-12) / 32768.0);
}

// Amplitude and phase of the tone at f over [from, to) by least squares on sin and cos.
void FitTone(const Sound& s, double f, std::size_t from, std::size_t to, double* a, double* b) {
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double ph = 2 * kPi * f * static_cast<double>(i) / s.rate;
    const double sn = std::sin(ph), cs = std::cos(ph);
    ss += sn * sn;
    cc += cs * cs;
    sc += sn * cs;
    ys += s.left[i] * sn;
    yc += s.left[i] * cs;
  }
  const double det = ss * cc - sc * sc;
  *a = (ys * cc - yc * sc) / det;
  *b = (yc * ss - ys * sc) / det;
}

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int OpenPair(const char* in, const char* out, CWaveFile* source, CWaveFile* destination) {
  if (!source->Open(in, OF_READ) || !destination->Open(out, OF_CREATE | OF_READWRITE)) return 1;
  WAVEFILEHEADER h;
  source->GetHeader(&h);
  destination->SetHeader(h);
  return 0;
}

void ReportRatio(const char* what, double seconds, CWaveFile& source) {
  WAVEFILEHEADER h;
  source.GetHeader(&h);
  const double play = static_cast<double>(source.GetLengthFrames()) / h.sampleRate;
  std::fprintf(stderr, "%s: %.3f s for %.1f s of sound, ratio %.5f\n", what, seconds, play, seconds / play);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  // The in-place edits on a file (a fresh copy; the caller makes it): maximize <file>,
  // scale <file> <factor>, reverse <file>; each over the whole file.
  if ((cmd == "maximize" && argc == 3) || (cmd == "scale" && argc == 4) || (cmd == "reverse" && argc == 3)) {
    CWaveFile file;
    if (!file.Open(argv[2], OF_READWRITE)) return 1;
    const std::int64_t last = file.GetLengthFrames() - 1;
    WAVEFILEHEADER h;
    file.GetHeader(&h);
    int result;
    if (cmd == "reverse") {
      result = ReverseSampleRange(0, last, &file, nullptr);
    } else {
      float factor = cmd == "scale" ? static_cast<float>(std::atof(argv[3])) : 1.0f;
      if (cmd == "maximize") {
        const int peak = FindPeak(0, last, &file, nullptr);
        if (peak <= 0 || peak > 32766) return 0;  // nothing to do
        factor = MaximizeFactor(peak, h.bitsPerSample == 8);
      }
      result = ScaleSamples(0, last, &file, factor, nullptr);
    }
    file.Close();
    return result == 0 ? 0 : 1;
  }
  if (cmd == "lowpass" && argc == 5) {
    CWaveFile source, destination;
    if (OpenPair(argv[2], argv[3], &source, &destination)) return 1;
    const CIirFilterParams p{static_cast<float>(std::atof(argv[4])), 0.0f, 1, 0};  // order 8, one pass
    const auto t0 = std::chrono::steady_clock::now();
    const int result = ApplyIirFilter(kIirLowPass, &p, &source, &destination, nullptr);
    ReportRatio("lowpass", Seconds(t0), source);
    return result;
  }
  if (cmd == "coeffs" && argc == 4) {
    const double rate = std::atof(argv[2]);
    CIirLowPass lp;
    lp.Init(0, IirFilterOrder(1, false), static_cast<float>(std::atof(argv[3]) * 2 * kPi / rate));
    for (int k = 0; k < lp.First().Count(); ++k) {
      double b[3], a[3];
      lp.First().Biquad(k, b, a);
      std::printf("biquad %.17g %.17g %.17g %.17g %.17g %.17g ", b[0], b[1], b[2], a[0], a[1], a[2]);
    }
    std::printf("\n");
    return 0;
  }
  if (cmd == "resample" && (argc == 5 || argc == 6)) {
    CWaveFile source, destination;
    if (!source.Open(argv[2], OF_READ) || !destination.Open(argv[3], OF_CREATE | OF_READWRITE)) return 1;
    const auto t0 = std::chrono::steady_clock::now();
    const int order = argc == 6 ? std::atoi(argv[5]) : 8;
    const int result = ResampleFile(&source, &destination, std::atoi(argv[4]), order, nullptr);
    ReportRatio("resample", Seconds(t0), source);
    return result;
  }
  if (cmd == "equalizer" && argc == 4 + kMaxEqualizerBands) {
    CWaveFile source, destination;
    if (OpenPair(argv[2], argv[3], &source, &destination)) return 1;
    int settings[kMaxEqualizerBands];
    for (int k = 0; k < kMaxEqualizerBands; ++k) settings[k] = std::atoi(argv[4 + k]);
    IirRunRange range;
    range.end = source.GetLengthFrames();
    bool clipped = false;
    const auto t0 = std::chrono::steady_clock::now();
    const int result = RunEqualizerFile(kMaxEqualizerBands, settings, false, &source, &destination, range,
                                        [](double) { return 0; }, &clipped);
    ReportRatio("equalizer", Seconds(t0), source);
    return result;
  }
  if ((cmd == "mono" || cmd == "cdformat") && argc == 4) {
    CWaveFile source, destination;
    if (!source.Open(argv[2], OF_READ) || !destination.Open(argv[3], OF_CREATE | OF_READWRITE)) return 1;
    const auto none = [](double) { return 0; };
    const auto t0 = std::chrono::steady_clock::now();
    const int result = cmd == "mono" ? MakeMono(&source, &destination, 50, false, false, 0, -1, none)
                                     : ConvertToCDFormat(&source, &destination, kCdQualityVeryGood, kPhaseNone, 0, -1, none);
    ReportRatio(cmd.c_str(), Seconds(t0), source);
    return result;
  }
  if (cmd == "null" && argc == 4) {
    Sound a, b;
    if (!Load(argv[2], &a) || !Load(argv[3], &b)) return 1;
    const std::size_t n = std::min(a.left.size(), b.left.size());
    double sig = 0, res = 0, peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = b.left[i] - a.left[i];
      sig += a.left[i] * a.left[i];
      res += d * d;
      peak = std::max(peak, std::abs(d));
    }
    std::printf(
        "residual %.1f dBFS rms (%.1f dB below the signal), largest difference %.0f LSB, %zu vs %zu frames\n",
        DbFs(std::sqrt(2 * res / static_cast<double>(n))), 10 * std::log10(sig / std::max(res, 1e-30)), peak,
        a.left.size(), b.left.size());
    return 0;
  }
  if (cmd == "level" && argc == 4) {
    Sound s;
    if (!Load(argv[2], &s) || s.left.size() < 1000) return 1;
    double a, b;
    FitTone(s, std::atof(argv[3]), s.left.size() / 10, s.left.size() * 9 / 10, &a, &b);
    std::printf("%.2f\n", DbFs(std::hypot(a, b)));
    return 0;
  }
  if (cmd == "seams" && argc == 4) {
    // Fits the tone over the middle of the file and reports the residual: its level over
    // the whole file and the largest deviation, both in dBFS, and where that lies.
    Sound s;
    if (!Load(argv[2], &s) || s.left.size() < 20000) return 1;
    const double f = std::atof(argv[3]);
    const std::size_t from = 2000, to = s.left.size() - 2000;
    double a, b;
    FitTone(s, f, from, to, &a, &b);
    double res = 0, worst = 0;
    std::size_t where = 0;
    std::vector<double> windowPeaks;
    double windowPeak = 0;
    for (std::size_t i = from; i < to; ++i) {
      const double ph = 2 * kPi * f * static_cast<double>(i) / s.rate;
      const double d = std::abs(s.left[i] - (a * std::sin(ph) + b * std::cos(ph)));
      res += d * d;
      if (d > worst) {
        worst = d;
        where = i;
      }
      windowPeak = std::max(windowPeak, d);
      if ((i - from) % 1000 == 999) {
        windowPeaks.push_back(windowPeak);
        windowPeak = 0;
      }
    }
    std::nth_element(windowPeaks.begin(), windowPeaks.begin() + windowPeaks.size() / 2, windowPeaks.end());
    std::printf(
        "residual %.1f dBFS rms, typical peak per 1000 frames %.1f dBFS, largest %.1f dBFS at frame %zu\n",
        DbFs(std::sqrt(2 * res / static_cast<double>(to - from))), DbFs(windowPeaks[windowPeaks.size() / 2]),
        DbFs(worst), where);
    return 0;
  }
  if (cmd == "offset" && argc == 5) {
    // The tone's phase in both files, each on its own time axis (frame i at i / rate): a
    // result that is late by d seconds lags by 2 pi f d. Positive: the result is early.
    Sound in, out;
    if (!Load(argv[2], &in) || !Load(argv[3], &out) || in.left.size() < 1000 || out.left.size() < 1000)
      return 1;
    const double f = std::atof(argv[4]);
    double a, b, c, d;
    FitTone(in, f, in.left.size() / 10, in.left.size() * 9 / 10, &a, &b);
    FitTone(out, f, out.left.size() / 10, out.left.size() * 9 / 10, &c, &d);
    double lead = std::atan2(d, c) - std::atan2(b, a);
    lead = std::remainder(lead, 2 * kPi);
    std::printf("%+.3f\n", lead / (2 * kPi * f) * out.rate);
    return 0;
  }
  std::fprintf(stderr, "usage: see the comment at the top of bench/ToolboxBench.cpp\n");
  return 2;
}
