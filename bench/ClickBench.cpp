// Damaged material, runs and scores for measuring the click engine against a baseline.
//
// Usage:
//   bench_click make <dir>
//       Writes clean and damaged soundfiles with their click lists (<name>.clicks: position,
//       length, level above the local level in dB): music-like and speech-like mono files of
//       30 s, and a 60 s music stereo file with clicks at about 5 a second for timing.
//       Also writes music-long-damaged.wav and speech-long-damaged.wav: the same clean
//       music and speech with long, smooth clicks (below) instead.
//   bench_click damage <clean.wav> <damaged.wav> <clicks> <per second> <seed> [long]
//       Adds clicks of known positions (as above) to a mono soundfile made elsewhere (speech
//       from a synthesizer, low-passed music) and writes the damaged file and the list. With
//       "long", long smooth clicks instead: 10 to 40 samples, 6 to 30 dB above the local
//       level, either sign, shaped as an impulse with an exponential tail ("exp"), a sharp
//       rise with a long asymmetric tail ("pulse") or a damped oscillation ("ring"), as
//       scratches on shellac and vinyl make; their list names the shape in a fourth column.
//       With "clipped", loud clicks of those shapes: 10 to 40 samples, 25 to 30 dB above the
//       local level, either sign, added and then clipped to 16 bits (most of them reach full
//       scale); it prints how many clipped.
//   bench_click run <damaged.wav> <result.wav> <detection.det> [nopost] [nosmooth] [speech] [t=<x>]
//       Runs the DeClick engine (mono or stereo by the file) with the stored default
//       parameters, or these changed, and prints the processing time / play time of the run.
//   bench_click score <clean.wav> <damaged.wav> <clicks> <result.wav> [detection.det]
//       Scores a result: event recall and precision (events from the detection file's
//       alarm bits when one is given, else from the samples the result changed by more than
//       a fifth of the local level and 10), SNR over the click regions before and after, and
//       collateral damage (samples
//       further than 200 from any click that differ from the clean signal by more than 2,
//       and the error there relative to the signal), and the SNR of the whole file before
//       and after. Prints one line of key=value.
//   bench_click clicks <clean.wav> <damaged.wav> <clicks> <result.wav> <material> <engine>
//       One line per click: material, engine, shape, length, the error over the click (+-10
//       samples) before and after [dB re 1 LSB^2] and its reduction [dB]; then whether the
//       damaged click reached full scale, and the click's swing event: 1 when, up to 200
//       samples after the click's end, the result's error exceeds the input's by more than
//       8,192 LSB (a run of such samples, gaps of up to 2 bridged, that reaches the click's
//       end or starts after it), how many samples past the end that run reaches, and whether
//       it holds a result sample at full scale.
//   bench_click bands <lines of "clicks"> [material]
//       Sums those lines up per engine: per length band (1-3, 4-10, 11-20, 21-40) and per
//       shape, the number of clicks, the share repaired (error over the click down 10 dB or
//       more), the mean error reduction [dB] and the clicks left worse than they came in;
//       over every material, or over one. Then, per band and shape, the clicks that clipped,
//       the swing events, those reaching 10 or more samples past the click's end, and those
//       holding a sample at full scale.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "restore/DeClickEngine.h"
#include "restore/DeClickStereoEngine.h"
#include "storage/DetFile.h"
#include "storage/WaveFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;
constexpr int kMargin = 10;            // samples around a click that still count as hitting it
constexpr int kFar = 200;              // samples from any click for the collateral measure
constexpr int kChanged = 2;            // [LSB] a larger difference from the clean signal is damage
constexpr double kChangeFloor = 10.0;  // [LSB] least change that counts as a repair
constexpr int kSwing = 8192;           // [LSB] an error this much over the input's is a swing

struct Click {
  int position;
  int length;
  double levelDb;
  std::string shape = "noise";  // the bench's first clicks: noise-like from sample to sample
};

const char* const kLongShapes[] = {"exp", "pulse", "ring"};

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() / 4294967296.0); }
  int Int(int lo, int hi) {
    return lo + static_cast<int>(engine_() % static_cast<std::uint32_t>(hi - lo + 1));
  }
  double Normal() {
    const double u1 = (Next() + 1.0) / 4294967296.0, u2 = Next() / 4294967296.0;
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
  }

 private:
  double Next() { return static_cast<double>(static_cast<std::uint32_t>(engine_())); }
  std::mt19937 engine_;
};

void Normalise(std::vector<double>& x, double peak) {
  double m = 1e-9;
  for (double v : x) m = std::max(m, std::fabs(v));
  for (double& v : x) v *= peak / m;
}

// Notes of harmonic tones with vibrato and envelopes, up to three at a time, over a bass
// line and a faint noise floor.
std::vector<double> Music(int n, std::uint32_t seed) {
  Random r(seed);
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  for (int voice = 0; voice < 4; ++voice) {
    int t = r.Int(0, kRate / 4);
    while (t < n) {
      const int length = r.Int(kRate / 5, kRate);
      const double f0 = voice == 3 ? r.Uniform(55, 110) : 110.0 * std::pow(2.0, r.Int(0, 30) / 12.0);
      const int harmonics = r.Int(4, 10);
      // Partials of random phase, falling by 4.5 dB an octave (no band-limited sawtooth edges).
      std::vector<double> amp(static_cast<std::size_t>(harmonics)), phi(static_cast<std::size_t>(harmonics));
      for (int k = 0; k < harmonics; ++k) {
        amp[static_cast<std::size_t>(k)] = r.Uniform(0.3, 1.0) / std::pow(k + 1, 1.5);
        phi[static_cast<std::size_t>(k)] = r.Uniform(0, 2 * kPi);
      }
      const double gain = voice == 3 ? 0.8 : r.Uniform(0.3, 1.0);
      double phase = 0.0;
      for (int i = 0; i < length && t + i < n; ++i) {
        const double env = std::min(1.0, i / (0.01 * kRate)) * std::exp(-2.5 * i / length);
        const double f = f0 * (1.0 + 0.003 * std::sin(2 * kPi * 5.0 * i / kRate));
        phase += 2 * kPi * f / kRate;
        double v = 0.0;
        for (int k = 0; k < harmonics && f * (k + 1) < 16000; ++k) {
          v +=
              amp[static_cast<std::size_t>(k)] * std::sin((k + 1) * phase + phi[static_cast<std::size_t>(k)]);
        }
        x[static_cast<std::size_t>(t + i)] += gain * env * v;
      }
      t += length + r.Int(-length / 2, kRate / 8);
    }
  }
  Normalise(x, 16000.0);
  for (double& v : x) v += 3.0 * r.Normal();
  return x;
}

// A two-pole resonator at f with bandwidth b.
struct Resonator {
  double a1 = 0, a2 = 0, g = 0, y1 = 0, y2 = 0;
  void Set(double f, double b) {
    const double rr = std::exp(-kPi * b / kRate);
    a1 = 2 * rr * std::cos(2 * kPi * f / kRate);
    a2 = -rr * rr;
    g = 1 - rr;
  }
  double Step(double x) {
    const double y = g * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Voiced stretches (a glottal pulse train of moving pitch through three formants), unvoiced
// stretches (noise through a high resonance) and pauses with a faint noise floor.
std::vector<double> Speech(int n, std::uint32_t seed) {
  Random r(seed);
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  Resonator f1, f2, f3, fric;
  int t = 0;
  double phase = 0.0;
  while (t < n) {
    const double kind = r.Uniform(0, 1);
    if (kind < 0.55) {
      const int length = r.Int(kRate / 10, kRate * 3 / 10);
      const double p0 = r.Uniform(90, 220), p1 = p0 * r.Uniform(0.8, 1.25);
      f1.Set(r.Uniform(300, 800), 80);
      f2.Set(r.Uniform(900, 2300), 120);
      f3.Set(r.Uniform(2500, 3200), 180);
      for (int i = 0; i < length && t < n; ++i, ++t) {
        const double env = std::sin(kPi * i / length);
        phase += (p0 + (p1 - p0) * i / length) / kRate;
        const double frac = phase - std::floor(phase);
        const double pulse = frac < 0.4 ? std::sin(kPi * frac / 0.4) : 0.0;  // open phase
        const double v = f1.Step(pulse) * 3 + f2.Step(pulse) * 2 + f3.Step(pulse);
        x[static_cast<std::size_t>(t)] = env * v;
      }
    } else if (kind < 0.75) {
      const int length = r.Int(kRate / 20, kRate * 3 / 20);
      fric.Set(r.Uniform(3500, 6000), 1500);
      for (int i = 0; i < length && t < n; ++i, ++t)
        x[static_cast<std::size_t>(t)] = 0.05 * std::sin(kPi * i / length) * fric.Step(r.Normal());
    } else {
      t += r.Int(kRate / 20, kRate * 3 / 10);
    }
  }
  Normalise(x, 14000.0);
  for (double& v : x) v += 2.0 * r.Normal();
  return x;
}

// Clicks at about `rate` a second, 1 to 40 samples long (mostly short), 6 to 30 dB above the
// local level (RMS of the clean signal over +-1024 samples).
std::vector<Click> MakeClicks(const std::vector<double>& clean, double rate, std::uint32_t seed) {
  Random r(seed);
  const int n = static_cast<int>(clean.size());
  std::vector<Click> clicks;
  int t = 3000;
  while (true) {
    t += static_cast<int>(-std::log(r.Uniform(1e-6, 1.0)) * kRate / rate) + 100;
    if (t >= n - 3000) break;
    const double u = r.Uniform(0, 1);
    const int length = u < 0.5 ? r.Int(1, 4) : u < 0.8 ? r.Int(5, 15) : r.Int(16, 40);
    clicks.push_back({t, length, r.Uniform(6, 30)});
    t += length;
  }
  return clicks;
}

double LocalRms(const std::vector<double>& x, int at) {
  const int lo = std::max(0, at - 1024), hi = std::min(static_cast<int>(x.size()), at + 1024);
  double s = 0;
  for (int i = lo; i < hi; ++i) s += x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
  return std::sqrt(s / std::max(1, hi - lo)) + 1.0;
}

void AddClicks(std::vector<double>& x, const std::vector<double>& clean, const std::vector<Click>& clicks,
               std::uint32_t seed) {
  Random r(seed);
  for (const Click& c : clicks) {
    const double amp = LocalRms(clean, c.position) * std::pow(10.0, c.levelDb / 20.0);
    const double sign = r.Uniform(0, 1) < 0.5 ? -1.0 : 1.0;
    for (int i = 0; i < c.length; ++i) {
      const double shape = i == 0 ? 1.0 : std::pow(0.9, i) * r.Uniform(-1.0, 1.0) + 0.3 * r.Uniform(-1, 1);
      x[static_cast<std::size_t>(c.position + i)] += sign * amp * shape;
    }
  }
}

// Long smooth clicks at about `rate` a second, at least 1,000 samples apart, lowDb to highDb
// above the local level.
std::vector<Click> MakeLongClicks(double rate, int n, std::uint32_t seed, double lowDb = 6, double highDb = 30) {
  Random r(seed);
  std::vector<Click> clicks;
  int t = 3000;
  while (true) {
    t += static_cast<int>(-std::log(r.Uniform(1e-6, 1.0)) * kRate / rate) + 1000;
    if (t >= n - 3000) break;
    const int length = r.Int(10, 40);
    clicks.push_back({t, length, r.Uniform(lowDb, highDb), kLongShapes[r.Int(0, 2)]});
    t += length;
  }
  return clicks;
}

// The course of a long click over its samples, 1 at its peak, decayed to a few percent at
// its end.
std::vector<double> LongClickShape(const Click& c, Random& r) {
  std::vector<double> v(static_cast<std::size_t>(c.length));
  const double n = c.length;
  if (c.shape == "exp") {
    const double tau = n / r.Uniform(3.0, 5.0);
    for (int i = 0; i < c.length; ++i) v[static_cast<std::size_t>(i)] = std::exp(-i / tau);
  } else if (c.shape == "pulse") {
    // A rise over one to three samples, then a tail falling as (1 - t)^k.
    const int rise = r.Int(1, 3);
    const double k = r.Uniform(1.5, 3.0);
    for (int i = 0; i < c.length; ++i) {
      v[static_cast<std::size_t>(i)] = i < rise ? 0.5 - 0.5 * std::cos(kPi * (i + 1) / (rise + 1))
                                                : std::pow(1.0 - (i - rise) / (n - rise), k);
    }
  } else {
    const double tau = n / r.Uniform(2.5, 4.0), f = r.Uniform(1000, 6000);
    for (int i = 0; i < c.length; ++i)
      v[static_cast<std::size_t>(i)] = std::exp(-i / tau) * std::cos(2 * kPi * f * i / kRate);
  }
  return v;
}

void AddLongClicks(std::vector<double>& x, const std::vector<double>& clean, const std::vector<Click>& clicks,
                   std::uint32_t seed) {
  Random r(seed);
  for (const Click& c : clicks) {
    const double amp = LocalRms(clean, c.position) * std::pow(10.0, c.levelDb / 20.0);
    const double sign = r.Uniform(0, 1) < 0.5 ? -1.0 : 1.0;
    const auto shape = LongClickShape(c, r);
    for (int i = 0; i < c.length; ++i)
      x[static_cast<std::size_t>(c.position + i)] += sign * amp * shape[static_cast<std::size_t>(i)];
  }
}

// Loud clicks of the long shapes at about `rate` a second, at least 1,000 samples apart,
// 25 to 30 dB above the local level: added to the music or speech, most of them clip.
std::vector<Click> MakeClippedClicks(double rate, int n, std::uint32_t seed) {
  return MakeLongClicks(rate, n, seed, 25, 30);
}

std::vector<std::int16_t> ToSamples(const std::vector<double>& x) {
  std::vector<std::int16_t> s(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    s[i] = static_cast<std::int16_t>(std::lround(std::clamp(x[i], -32767.0, 32767.0)));
  return s;
}

bool WriteWave(const std::string& path, int channels, const std::vector<std::int16_t>& samples) {
  CWaveFile f;
  if (!f.Open(path, OF_CREATE | OF_READWRITE)) return false;
  WAVEFILEHEADER h;
  h.channels = static_cast<std::uint16_t>(channels);
  h.sampleRate = kRate;
  h.blockAlign = static_cast<std::uint16_t>(2 * channels);
  h.bytesPerSecond = kRate * h.blockAlign;
  f.SetHeader(h);
  f.WriteFrames(samples.data(),
                static_cast<std::int32_t>(samples.size() / static_cast<std::size_t>(channels)));
  f.WriteHeader();
  return f.Close() != 0;
}

bool ReadWave(const std::string& path, std::vector<std::int16_t>& samples, int& channels) {
  CWaveFile f;
  WAVEFILEHEADER h;
  if (!f.Open(path, OF_READ) || !f.GetHeader(&h)) return false;
  channels = h.channels;
  const std::int64_t frames = f.GetLengthFrames();
  samples.assign(static_cast<std::size_t>(frames * channels), 0);
  f.SeekFrame(0, 0);
  f.ReadFrames(samples.data(), static_cast<std::int32_t>(frames));
  return true;
}

void WriteClicks(const std::string& path, const std::vector<Click>& clicks) {
  std::ofstream out(path);
  for (const Click& c : clicks) {
    out << c.position << ' ' << c.length << ' ' << c.levelDb;
    if (c.shape != "noise") out << ' ' << c.shape;
    out << '\n';
  }
}

std::vector<Click> ReadClicks(const std::string& path) {
  std::ifstream in(path);
  std::vector<Click> clicks;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Click c{};
    if (!(fields >> c.position >> c.length >> c.levelDb)) continue;
    if (!(fields >> c.shape)) c.shape = "noise";
    clicks.push_back(c);
  }
  return clicks;
}

int Make(const std::string& dir) {
  struct Item {
    const char* name;
    std::vector<double> (*make)(int, std::uint32_t);
    std::uint32_t seed;
  };
  const Item items[] = {{"music", Music, 11}, {"speech", Speech, 12}};
  for (const Item& item : items) {
    const auto clean = item.make(30 * kRate, item.seed);
    const auto clicks = MakeClicks(clean, 5.0, item.seed + 100);
    auto damaged = clean;
    AddClicks(damaged, clean, clicks, item.seed + 200);
    const std::string base = dir + "/" + item.name;
    if (!WriteWave(base + "-clean.wav", 1, ToSamples(clean)) ||
        !WriteWave(base + "-damaged.wav", 1, ToSamples(damaged)))
      return 1;
    WriteClicks(base + ".clicks", clicks);
    // The same clean file with long smooth clicks.
    const auto longClicks = MakeLongClicks(4.0, 30 * kRate, item.seed + 300);
    auto longDamaged = clean;
    AddLongClicks(longDamaged, clean, longClicks, item.seed + 400);
    if (!WriteWave(base + "-long-damaged.wav", 1, ToSamples(longDamaged))) return 1;
    WriteClicks(base + "-long.clicks", longClicks);
  }
  // 60 s stereo music, the same clicks in both channels (as from a scratched disc).
  const auto left = Music(60 * kRate, 21), right = Music(60 * kRate, 22);
  const auto clicks = MakeClicks(left, 5.0, 23);
  auto l = left, r = right;
  AddClicks(l, left, clicks, 24);
  AddClicks(r, right, clicks, 24);
  std::vector<std::int16_t> frames(2 * l.size());
  const auto ls = ToSamples(l), rs = ToSamples(r);
  for (std::size_t i = 0; i < l.size(); ++i) {
    frames[2 * i] = ls[i];
    frames[2 * i + 1] = rs[i];
  }
  if (!WriteWave(dir + "/stereo60-damaged.wav", 2, frames)) return 1;
  std::vector<std::int16_t> ten(frames.begin(), frames.begin() + 2 * 10 * kRate);
  return WriteWave(dir + "/stereo10-damaged.wav", 2, ten) ? 0 : 1;
}

// Clicks at `perSecond` into a mono soundfile made elsewhere.
int Damage(const std::string& cleanPath, const std::string& damagedPath, const std::string& clickPath,
           double perSecond, std::uint32_t seed, const std::string& kind) {
  const bool longClicks = kind == "long" || kind == "clipped";
  std::vector<std::int16_t> samples;
  int channels = 0;
  if (!ReadWave(cleanPath, samples, channels) || channels != 1) {
    std::fprintf(stderr, "damage: a mono soundfile expected\n");
    return 1;
  }
  const std::vector<double> clean(samples.begin(), samples.end());
  const int n = static_cast<int>(clean.size());
  const auto clicks = kind == "clipped" ? MakeClippedClicks(perSecond, n, seed)
                      : longClicks      ? MakeLongClicks(perSecond, n, seed)
                                        : MakeClicks(clean, perSecond, seed);
  auto damaged = clean;
  if (longClicks) {
    AddLongClicks(damaged, clean, clicks, seed + 100);
  } else {
    AddClicks(damaged, clean, clicks, seed + 100);
  }
  const auto out = ToSamples(damaged);
  if (!WriteWave(damagedPath, 1, out)) return 1;
  WriteClicks(clickPath, clicks);
  if (kind == "clipped") {
    int clipped = 0;
    for (const Click& c : clicks) {
      bool any = false;
      for (int i = c.position; i < c.position + c.length; ++i)
        any = any || std::abs(out[static_cast<std::size_t>(i)]) >= 32767;
      clipped += any ? 1 : 0;
    }
    std::printf("clicks=%zu clipped=%d\n", clicks.size(), clipped);
  }
  return 0;
}

// Options: "nopost" postfilter off, "nosmooth" smoothing off, "speech" speech-and-music mode,
// "t=<x>" outlier threshold.
int RunEngine(const std::string& source, const std::string& result, const std::string& det,
              const std::vector<std::string>& options) {
  plat::RecordingUserServices quiet;
  CWaveFile probe;
  WAVEFILEHEADER h;
  if (!probe.Open(source, OF_READ) || !probe.GetHeader(&h)) return 1;
  const double play = static_cast<double>(probe.GetLengthFrames()) / h.sampleRate;
  probe.Close();
  CClickParams p;  // the stored defaults
  for (const std::string& o : options) {
    if (o == "nopost") p.m_bPostfilterOff = 1;
    if (o == "nosmooth") p.m_bSmoothingOff = 1;
    if (o == "speech") p.m_bSpeechMode = 1;
    if (o.rfind("t=", 0) == 0) p.m_fThreshold = std::stof(o.substr(2));
  }
  std::remove(det.c_str());
  const auto t0 = std::chrono::steady_clock::now();
  int code;
  if (h.channels == 2) {
    CDeClickStereoEngine engine;
    engine.SetProgressCallback([](double) { return 0; });
    code = engine.Run(&p, nullptr, source.c_str(), result.c_str(), det.c_str());
  } else {
    CDeClickEngine engine;
    engine.SetProgressCallback([](double) { return 0; });
    code = engine.Run(&p, nullptr, source.c_str(), result.c_str(), det.c_str());
  }
  const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
  std::printf("code=%d seconds=%.3f ratio=%.4f\n", code, dt.count(), dt.count() / play);
  return code == 0 ? 0 : 1;
}

// Runs of flagged samples, merged across gaps of up to kMargin.
std::vector<std::pair<int, int>> Events(const std::vector<bool>& flagged) {
  std::vector<std::pair<int, int>> events;
  for (int i = 0; i < static_cast<int>(flagged.size()); ++i) {
    if (!flagged[static_cast<std::size_t>(i)]) continue;
    if (!events.empty() && i - events.back().second <= kMargin) {
      events.back().second = i + 1;
    } else {
      events.push_back({i, i + 1});
    }
  }
  return events;
}

int Score(const std::string& cleanPath, const std::string& damagedPath, const std::string& clickPath,
          const std::string& resultPath, const std::string& detPath) {
  std::vector<std::int16_t> clean, damaged, result;
  int channels = 0, c2 = 0, c3 = 0;
  if (!ReadWave(cleanPath, clean, channels) || !ReadWave(damagedPath, damaged, c2) ||
      !ReadWave(resultPath, result, c3) || channels != 1 || c2 != 1 || c3 != 1) {
    std::fprintf(stderr, "score: mono files expected\n");
    return 1;
  }
  const auto clicks = ReadClicks(clickPath);
  const int n = static_cast<int>(std::min({clean.size(), damaged.size(), result.size()}));
  std::vector<bool> flagged(static_cast<std::size_t>(n), false);
  if (!detPath.empty()) {
    CDetFile det;
    if (!det.Open(detPath, OF_READ)) return 1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(det.GetLength()), 0);
    det.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    for (int i = 0; i < n && i < static_cast<int>(bytes.size()); ++i)
      flagged[static_cast<std::size_t>(i)] = (bytes[static_cast<std::size_t>(i)] & 2) != 0;
  } else {
    // Without a detection file: the samples the result changed by more than a fifth of the
    // input's local RMS (over +-256) and more than 10, so that small changes everywhere (a
    // smoother, a gain ripple) do not count as repairs.
    std::vector<double> energy(static_cast<std::size_t>(n) + 1, 0.0);
    for (int i = 0; i < n; ++i) {
      const double v = damaged[static_cast<std::size_t>(i)];
      energy[static_cast<std::size_t>(i) + 1] = energy[static_cast<std::size_t>(i)] + v * v;
    }
    for (int i = 0; i < n; ++i) {
      const int lo = std::max(0, i - 256), hi = std::min(n, i + 257);
      const double rms = std::sqrt(
          (energy[static_cast<std::size_t>(hi)] - energy[static_cast<std::size_t>(lo)]) / (hi - lo));
      const double change =
          std::abs(result[static_cast<std::size_t>(i)] - damaged[static_cast<std::size_t>(i)]);
      flagged[static_cast<std::size_t>(i)] = change > std::max(kChangeFloor, 0.2 * rms);
    }
  }
  const auto events = Events(flagged);

  std::vector<int> distance(static_cast<std::size_t>(n), 1 << 30);  // to the nearest click region
  std::vector<bool> inClick(static_cast<std::size_t>(n), false);
  for (const Click& c : clicks) {
    for (int i = std::max(0, c.position - kFar); i < std::min(n, c.position + c.length + kFar); ++i) {
      const int d = i < c.position ? c.position - i : std::max(0, i - (c.position + c.length - 1));
      distance[static_cast<std::size_t>(i)] = std::min(distance[static_cast<std::size_t>(i)], d);
      if (d == 0) inClick[static_cast<std::size_t>(i)] = true;
    }
  }
  int hit = 0;
  for (const Click& c : clicks) {
    const bool found = std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.first < c.position + c.length + kMargin && e.second > c.position - kMargin;
    });
    hit += found ? 1 : 0;
  }
  int truePositive = 0;
  for (const auto& e : events) {
    bool any = false;
    for (int i = e.first; i < e.second && !any; ++i) any = distance[static_cast<std::size_t>(i)] <= kMargin;
    truePositive += any ? 1 : 0;
  }
  double signal = 0, before = 0, after = 0, farSignal = 0, farError = 0;
  double wholeSignal = 0, wholeBefore = 0, wholeAfter = 0;
  long long farSamples = 0, farChanged = 0;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const double s = clean[u], e0 = damaged[u] - s, e1 = result[u] - s;
    wholeSignal += s * s;
    wholeBefore += e0 * e0;
    wholeAfter += e1 * e1;
    if (inClick[u]) {
      signal += s * s;
      before += e0 * e0;
      after += e1 * e1;
    } else if (distance[u] > kFar) {
      ++farSamples;
      farChanged += std::fabs(e1) > kChanged ? 1 : 0;
      farSignal += s * s;
      farError += e1 * e1;
    }
  }
  std::printf(
      "clicks=%zu events=%zu recall=%.3f precision=%.3f snr_before=%.1f snr_after=%.1f far_changed=%.4f "
      "far_snr=%.1f snr_in=%.1f snr_out=%.1f snr_change=%+.1f\n",
      clicks.size(), events.size(), hit / static_cast<double>(std::max<std::size_t>(1, clicks.size())),
      events.empty() ? 0.0 : static_cast<double>(truePositive) / static_cast<double>(events.size()),
      10 * std::log10(signal / std::max(before, 1e-9)), 10 * std::log10(signal / std::max(after, 1e-9)),
      static_cast<double>(farChanged) / static_cast<double>(std::max(1LL, farSamples)),
      farError > 0 ? 10 * std::log10(farSignal / farError) : 999.0,
      10 * std::log10(wholeSignal / std::max(wholeBefore, 1e-9)),
      10 * std::log10(wholeSignal / std::max(wholeAfter, 1e-9)),
      10 * std::log10(std::max(wholeBefore, 1e-9) / std::max(wholeAfter, 1e-9)));
  return 0;
}

bool ReadMono(const std::string& path, std::vector<std::int16_t>& samples) {
  int channels = 0;
  return ReadWave(path, samples, channels) && channels == 1;
}

int ClickLines(const std::string& cleanPath, const std::string& damagedPath, const std::string& clickPath,
               const std::string& resultPath, const std::string& material, const std::string& engine) {
  std::vector<std::int16_t> clean, damaged, result;
  if (!ReadMono(cleanPath, clean) || !ReadMono(damagedPath, damaged) || !ReadMono(resultPath, result)) {
    std::fprintf(stderr, "clicks: mono files expected\n");
    return 1;
  }
  const int n = static_cast<int>(std::min({clean.size(), damaged.size(), result.size()}));
  for (const Click& c : ReadClicks(clickPath)) {
    if (c.position + c.length > n) continue;
    // The swing event after the click's end (see the usage above).
    const int end = c.position + c.length;
    int runFirst = -1, runLast = -1, reach = 0;
    bool event = false, fullScale = false, runFull = false;
    auto closeRun = [&] {
      if (runFirst >= 0 && runLast >= end) {
        event = true;
        reach = std::max(reach, runLast - end + 1);
        fullScale = fullScale || runFull;
      }
      runFirst = -1;
      runFull = false;
    };
    for (int i = c.position; i < std::min(n, end + kFar); ++i) {
      const auto u = static_cast<std::size_t>(i);
      const int excess = std::abs(result[u] - clean[u]) - std::abs(damaged[u] - clean[u]);
      if (excess <= kSwing) continue;
      if (runFirst >= 0 && i - runLast > 3) closeRun();
      if (runFirst < 0) runFirst = i;
      runLast = i;
      runFull = runFull || std::abs(result[u]) >= 32767;
    }
    closeRun();
    bool clipped = false;
    for (int i = c.position; i < end; ++i)
      clipped = clipped || std::abs(damaged[static_cast<std::size_t>(i)]) >= 32767;
    double before = 0, after = 0;
    for (int i = std::max(0, c.position - kMargin); i < std::min(n, c.position + c.length + kMargin); ++i) {
      const auto u = static_cast<std::size_t>(i);
      const double e0 = damaged[u] - clean[u], e1 = result[u] - clean[u];
      before += e0 * e0;
      after += e1 * e1;
    }
    // An error below 1 LSB per sample counts as 1 LSB.
    const double floor = c.length + 2.0 * kMargin;
    before = std::max(before, floor);
    after = std::max(after, floor);
    std::printf("%s %s %s %d %.2f %.2f %.2f %d %d %d %d\n", material.c_str(), engine.c_str(), c.shape.c_str(),
                c.length, 10 * std::log10(before), 10 * std::log10(after), 10 * std::log10(before / after),
                clipped ? 1 : 0, event ? 1 : 0, reach, fullScale ? 1 : 0);
  }
  return 0;
}

int Bands(const std::string& linesPath, const std::string& onlyMaterial) {
  struct Line {
    std::string material, engine, shape;
    int length;
    double reduction;
    int clipped = 0, event = 0, reach = 0, fullScale = 0;
  };
  std::vector<Line> lines;
  std::vector<std::string> engines;
  std::ifstream in(linesPath);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream f(text);
    Line l{};
    double before = 0, after = 0;
    if (!(f >> l.material >> l.engine >> l.shape >> l.length >> before >> after >> l.reduction)) continue;
    if (!(f >> l.clipped >> l.event >> l.reach >> l.fullScale))
      l.clipped = l.event = l.reach = l.fullScale = 0;
    if (!onlyMaterial.empty() && l.material != onlyMaterial) continue;
    if (std::find(engines.begin(), engines.end(), l.engine) == engines.end()) engines.push_back(l.engine);
    lines.push_back(l);
  }
  struct Band {
    const char* name;
    int lo, hi;
  };
  const Band bands[] = {{"1-3", 1, 3}, {"4-10", 4, 10}, {"11-20", 11, 20}, {"21-40", 21, 40}};
  bool swings = false;  // the second table: clipped clicks and swing events
  auto row = [&](const std::string& label, auto pick) {
    bool any = false;
    std::string out;
    for (const std::string& e : engines) {
      int count = 0, repaired = 0, worse = 0, clipped = 0, events = 0, far = 0, full = 0;
      double reduction = 0;
      for (const Line& l : lines) {
        if (l.engine != e || !pick(l)) continue;
        ++count;
        repaired += l.reduction >= 10.0 ? 1 : 0;
        worse += l.reduction < -0.5 ? 1 : 0;
        reduction += l.reduction;
        clipped += l.clipped;
        events += l.event;
        far += l.event && l.reach >= 10 ? 1 : 0;
        full += l.fullScale;
      }
      char cell[64] = "-";
      if (count > 0) {
        any = true;
        if (swings) {
          std::snprintf(cell, sizeof cell, "%4d %4d %4d %4d %4d", count, clipped, events, far, full);
        } else {
          std::snprintf(cell, sizeof cell, "%4d %5.2f %5.1f dB %3d", count,
                        repaired / static_cast<double>(count), reduction / count, worse);
        }
      }
      char padded[80];
      std::snprintf(padded, sizeof padded, "  %-24s", cell);
      out += padded;
    }
    if (any) std::printf("%-12s%s\n", label.c_str(), out.c_str());
  };
  auto table = [&](const char* heading) {
    std::printf("%-12s", "clicks");
    for (const std::string& e : engines) std::printf("  %-24s", e.c_str());
    std::printf("\n%-12s", "");
    for (std::size_t i = 0; i < engines.size(); ++i) std::printf("  %-24s", heading);
    std::printf("\n");
    row("all", [](const Line&) { return true; });
    for (const Band& b : bands)
      row(std::string("length ") + b.name,
          [&](const Line& l) { return l.length >= b.lo && l.length <= b.hi; });
    for (const char* shape : {"noise", "exp", "pulse", "ring"}) {
      row(shape, [&](const Line& l) { return l.shape == shape; });
      for (const Band& b : bands) {
        if (b.hi <= 10) continue;
        row(std::string(shape) + " " + b.name,
            [&](const Line& l) { return l.shape == shape && l.length >= b.lo && l.length <= b.hi; });
      }
    }
  };
  table("   n share  reduct. worse");
  std::printf(
      "\nSwing events (error up by more than %d LSB after the click's end; 10+: reaching 10 or more\n"
      "samples past it; fs: holding a sample at full scale):\n",
      kSwing);
  swings = true;
  table("   n clip  evt  10+   fs");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "make") return Make(a[1]);
  if ((a.size() == 6 || (a.size() == 7 && (a[6] == "long" || a[6] == "clipped"))) && a[0] == "damage")
    return Damage(a[1], a[2], a[3], std::atof(a[4].c_str()),
                  static_cast<std::uint32_t>(std::atol(a[5].c_str())), a.size() == 7 ? a[6] : "");
  if (a.size() == 7 && a[0] == "clicks") return ClickLines(a[1], a[2], a[3], a[4], a[5], a[6]);
  if ((a.size() == 2 || a.size() == 3) && a[0] == "bands") return Bands(a[1], a.size() == 3 ? a[2] : "");
  if (a.size() >= 4 && a[0] == "run") return RunEngine(a[1], a[2], a[3], {a.begin() + 4, a.end()});
  if ((a.size() == 5 || a.size() == 6) && a[0] == "score")
    return Score(a[1], a[2], a[3], a[4], a.size() == 6 ? a[5] : "");
  std::fprintf(
      stderr,
      "usage: bench_click make <dir> | damage <clean> <damaged> <clicks> <per s> <seed> [long|clipped] | run "
      "<damaged> <result> <det> [options] | score <clean> <damaged> <clicks> <result> [det] |"
      " clicks <clean> <damaged> <clicks> <result> <material> <engine> | bands <lines> [material]\n");
  return 2;
}
