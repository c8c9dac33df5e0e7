// Noise reduction bench: makes its own noisy material, runs DeNoise on it with a noiseprint
// taken from the noise-only lead-in, and scores any processed file against the clean one.
// bench/noise.sh drives it together with ffmpeg's afftdn and sox's noisered in one run.
//
//   bench_noise make <dir>                    the material (see MakeMaterial)
//   bench_noise denoise <in> <out> <weight> [lead seconds [frame size [smoothing [carving
//                       [overlap]]]]]         DeNoise with the given weight and indices (the
//                                             dialog's defaults when left out); prints
//                                             processing / play time
//   bench_noise score <clean> <noisy> <processed> <signal from> <signal to> <tail from>
//                                             seconds; prints SI-SDR of the noisy and the
//                                             processed signal [dB], residual attenuation of
//                                             the noise-only tail [dB] and the output's lag

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "restore/NoiseEngine.h"
#include "restore/NoisePrintCapture.h"
#include "restore/NoisePrintState.h"
#include "restore/WaveWindow.h"
#include "storage/WaveFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kRate = 44100;
constexpr double kLead = 2.0, kSignal = 8.0, kTail = 2.0;  // [s] of the quality material

using Signal = std::vector<double>;

// ---- Files ----

bool WriteWav(const std::string& path, const std::vector<Signal>& channels) {
  CWaveFile file;
  if (!file.Open(path, OF_CREATE | OF_READWRITE)) return false;
  WAVEFILEHEADER h;
  h.channels = static_cast<std::uint16_t>(channels.size());
  h.sampleRate = kRate;
  h.bitsPerSample = 16;
  h.blockAlign = static_cast<std::uint16_t>(2 * channels.size());
  h.bytesPerSecond = kRate * h.blockAlign;
  file.SetHeader(h);
  const std::size_t n = channels[0].size();
  std::vector<std::int16_t> frames(n * channels.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < channels.size(); ++c)
      frames[i * channels.size() + c] =
          static_cast<std::int16_t>(std::clamp(std::lround(channels[c][i]), -32768L, 32767L));
  }
  const bool ok =
      file.WriteFrames(frames.data(), static_cast<std::int32_t>(n)) == static_cast<std::int32_t>(n);
  file.WriteHeader();
  return ok && file.Close() == 1;
}

// The first channel of a 16-bit soundfile.
Signal ReadWav(const std::string& path) {
  CWaveFile file;
  WAVEFILEHEADER h;
  if (!file.Open(path, OF_READ) || !file.GetHeader(&h) || h.bitsPerSample != 16) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  const auto n = static_cast<std::int32_t>(file.GetLengthFrames());
  std::vector<std::int16_t> frames(static_cast<std::size_t>(n) * h.channels);
  file.SeekFrame(0, 0);
  const std::int32_t got = file.ReadFrames(frames.data(), n);
  Signal x(static_cast<std::size_t>(std::max(0, got)));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = frames[i * h.channels];
  return x;
}

// ---- Material ----

double Power(const Signal& x) {
  double s = 0;
  for (double v : x) s += v * v;
  return x.empty() ? 0 : s / static_cast<double>(x.size());
}

void Normalise(Signal& x, double peak) {
  double m = 0;
  for (double v : x) m = std::max(m, std::abs(v));
  for (double& v : x) v *= peak / m;
}

// Three voices of harmonic notes with attack, decay and release, half a second each.
Signal Music(double seconds, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto n = static_cast<std::size_t>(seconds * kRate);
  Signal x(n, 0.0);
  const double scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
  const double note = 0.5;  // [s]
  for (int voice = 0; voice < 3; ++voice) {
    const double base = voice == 0 ? 440.0 : voice == 1 ? 110.0 : 220.0;
    const int harmonics = voice == 1 ? 8 : 12;
    for (double start = 0; start < seconds; start += note * (voice == 1 ? 2 : 1)) {
      const double f = base * std::pow(2.0, scale[random() % 8] / 12.0);
      const double length = note * (voice == 1 ? 2 : 1);
      const auto from = static_cast<std::size_t>(start * kRate);
      const auto to = std::min(n, static_cast<std::size_t>((start + length) * kRate));
      for (std::size_t i = from; i < to; ++i) {
        const double t = static_cast<double>(i - from) / kRate;
        const double attack = std::min(1.0, t / 0.01);
        const double decay = 0.6 + 0.4 * std::exp(-t / 0.08);
        const double release = std::min(1.0, (length - t) / 0.05);
        const double vibrato = 1.0 + 0.003 * std::sin(2 * kPi * 5.5 * t);
        double v = 0;
        for (int h = 1; h <= harmonics && f * h < 18000; ++h)
          v += std::sin(2 * kPi * f * h * vibrato * t + h) / (h * (voice == 1 ? 0.7 : 1.0));
        x[i] += (voice == 0 ? 1.0 : 0.6) * attack * decay * release * v;
      }
    }
  }
  Normalise(x, 16000);
  return x;
}

// A two-pole resonator at f with bandwidth b, as y = g x + a1 y1 + a2 y2.
struct Resonator {
  double a1 = 0, a2 = 0, g = 0, y1 = 0, y2 = 0;
  void Set(double f, double b) {
    const double r = std::exp(-kPi * b / kRate);
    a1 = 2 * r * std::cos(2 * kPi * f / kRate);
    a2 = -r * r;
    g = 1 - r;
  }
  double Step(double x) {
    const double y = g * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Voiced syllables (a pulse train through three formants that move from vowel to vowel,
// with a gliding pitch), fricatives of filtered noise, and pauses.
Signal Speech(double seconds, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss;
  const double vowels[][3] = {
      {730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}, {530, 1840, 2480}, {570, 840, 2410}};
  const auto n = static_cast<std::size_t>(seconds * kRate);
  Signal x(n, 0.0);
  Resonator formant[3];
  Resonator hiss;
  hiss.Set(5000, 3000);
  double phase = 0;
  std::size_t i = 0;
  int syllable = 0;
  while (i < n) {
    const double length = (syllable % 7 == 6) ? 0.3 : 0.18 + 0.08 * static_cast<double>(random() % 3);
    const auto count = static_cast<std::size_t>(length * kRate);
    const bool pause = syllable % 7 == 6;
    const double* v = vowels[random() % 5];
    for (int k = 0; k < 3; ++k) formant[k].Set(v[k], 60.0 + 30.0 * k);
    const double pitch = 110 + 50 * std::sin(syllable * 0.9);
    const bool fricative = syllable % 3 == 1;
    for (std::size_t j = 0; j < count && i < n; ++j, ++i) {
      const double t = static_cast<double>(j) / static_cast<double>(count);
      double out = 0;
      if (!pause) {
        phase += (pitch * (1.0 - 0.15 * t)) / kRate;
        double pulse = 0;
        if (phase >= 1.0) {
          phase -= 1.0;
          pulse = 1.0;
        }
        double voiced = pulse;
        for (Resonator& r : formant) voiced = r.Step(voiced) * 3.0;
        const double envelope = std::sin(kPi * std::min(1.0, t * 1.25));
        out = voiced * envelope;
        if (fricative && t < 0.25) out += 0.3 * hiss.Step(gauss(random)) * std::sin(kPi * t * 4);
      }
      x[i] = out;
    }
    ++syllable;
  }
  Normalise(x, 16000);
  return x;
}

Signal WhiteNoise(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss;
  Signal x(n);
  for (double& v : x) v = gauss(random);
  return x;
}

// White noise through a set of first-order sections whose sum falls at 3 dB per octave.
Signal PinkNoise(std::size_t n, std::uint32_t seed) {
  const Signal w = WhiteNoise(n, seed);
  Signal x(n);
  double b[7] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const double white = w[i];
    b[0] = 0.99886 * b[0] + white * 0.0555179;
    b[1] = 0.99332 * b[1] + white * 0.0750759;
    b[2] = 0.96900 * b[2] + white * 0.1538520;
    b[3] = 0.86650 * b[3] + white * 0.3104856;
    b[4] = 0.55000 * b[4] + white * 0.5329522;
    b[5] = -0.7616 * b[5] - white * 0.0168980;
    x[i] = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
    b[6] = white * 0.115926;
  }
  return x;
}

// Tape-like noise: hiss rising towards the treble, a little low rumble and mains hum.
Signal TapeNoise(std::size_t n, std::uint32_t seed) {
  const Signal w = WhiteNoise(n, seed);
  const Signal r = WhiteNoise(n, seed + 1);
  Signal x(n);
  double previous = 0, rumble = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double hiss = w[i] - 0.7 * previous;  // +15 dB from bass to treble
    previous = w[i];
    rumble = 0.995 * rumble + 0.05 * r[i];
    const double t = static_cast<double>(i) / kRate;
    const double hum = 0.08 * std::sin(2 * kPi * 50 * t) + 0.03 * std::sin(2 * kPi * 150 * t + 1);
    x[i] = hiss + rumble + hum;
  }
  return x;
}

// Lead-in of noise, the signal with noise at the given SNR over the signal, a noise tail.
Signal Noisy(const Signal& clean, const Signal& noise, double snr) {
  const auto from = static_cast<std::size_t>(kLead * kRate);
  const auto to = from + static_cast<std::size_t>(kSignal * kRate);
  const Signal part(clean.begin() + static_cast<std::ptrdiff_t>(from),
                    clean.begin() + static_cast<std::ptrdiff_t>(to));
  const Signal noisePart(noise.begin() + static_cast<std::ptrdiff_t>(from),
                         noise.begin() + static_cast<std::ptrdiff_t>(to));
  const double g = std::sqrt(Power(part) / Power(noisePart) / std::pow(10.0, snr / 10.0));
  Signal x(clean.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = clean[i] + g * noise[i];
  return x;
}

Signal Framed(const Signal& signal) {
  Signal x(static_cast<std::size_t>((kLead + kSignal + kTail) * kRate), 0.0);
  std::copy(signal.begin(), signal.end(), x.begin() + static_cast<std::ptrdiff_t>(kLead * kRate));
  return x;
}

int MakeMaterial(const std::string& dir) {
  const Signal signals[] = {Framed(Music(kSignal, 1)), Framed(Speech(kSignal, 2))};
  const char* signalNames[] = {"music", "speech"};
  const std::size_t n = signals[0].size();
  const Signal noises[] = {WhiteNoise(n, 10), PinkNoise(n, 11), TapeNoise(n, 12)};
  const char* noiseNames[] = {"white", "pink", "tape"};
  for (int s = 0; s < 2; ++s) {
    if (!WriteWav(dir + "/" + signalNames[s] + "-clean.wav", {signals[s]})) return 1;
    for (int k = 0; k < 3; ++k) {
      for (int snr : {20, 10}) {
        const std::string name =
            dir + "/" + signalNames[s] + "-" + noiseNames[k] + "-" + std::to_string(snr) + ".wav";
        // Reproducible 16-bit material: the clean signal is stored as it is scored.
        Signal clean = signals[s];
        for (double& v : clean) v = std::round(v);
        if (!WriteWav(name, {Noisy(clean, noises[k], snr)})) return 1;
      }
    }
  }
  // 60 s of stereo music in pink noise at 20 dB, with a 2 s lead-in, for the speed run.
  const double seconds = 60.0;
  const auto m = static_cast<std::size_t>(seconds * kRate);
  std::vector<Signal> stereo;
  for (int c = 0; c < 2; ++c) {
    Signal music = Music(seconds - kLead, 20 + c);
    Signal x(m, 0.0);
    std::copy(music.begin(), music.end(), x.begin() + static_cast<std::ptrdiff_t>(kLead * kRate));
    const Signal noise = PinkNoise(m, 30 + c);
    const double g = std::sqrt(Power(music) / Power(noise) / 100.0);
    for (std::size_t i = 0; i < m; ++i) x[i] += g * noise[i];
    stereo.push_back(x);
  }
  return WriteWav(dir + "/speed-60s-stereo.wav", stereo) ? 0 : 1;
}

// ---- DeNoise ----

class BenchWindow : public IWaveWindow {
 public:
  explicit BenchWindow(CWaveFile* file) : file_(file) {}
  CWaveFile* GetFile() override { return file_; }

 private:
  CWaveFile* file_;
};

// settings: frame-size, smoothing, carving and overlap indices.
int Denoise(const std::string& in, const std::string& out, float weight, double lead, const int settings[4]) {
  CWaveFile source;
  WAVEFILEHEADER h;
  if (!source.Open(in, OF_READ) || !source.GetHeader(&h)) return 1;
  BenchWindow window(&source);
  CNoisePrint& print = NoisePrints().current;
  NoisePrintCaptureRequest request;
  request.window = &window;
  request.first = 0;
  request.last = static_cast<std::int64_t>(lead * h.sampleRate) - 1;
  if (CaptureNoisePrint(request, print) != 0) return 1;
  if (request.mono) {
    print.right = print.left;
  } else {
    request.channel = 0;
    if (CaptureNoisePrint(request, print) != 0) return 1;
  }
  if (!print.AllModelsUsable()) return 1;

  CNoiseRunParams params;
  params.sourceFile = &source;
  params.progressCallback = [](double) { return 0; };
  params.resultName = out;
  params.first = 0;
  params.last = static_cast<int>(source.GetLengthFrames());
  params.frameSizeIndex = settings[0];
  params.smoothingIndex = settings[1];
  params.carvingIndex = settings[2];
  params.overlapIndex = settings[3];
  params.deNoise = 1;
  params.weightOrGain = weight;
  CNoiseEngine engine(&params);
  if (!engine.IsOk()) return 1;
  float ratio = 0;
  if (engine.Run(&ratio) != 1) return 1;
  std::printf("%.4f\n", ratio);
  return 0;
}

// ---- Scoring ----

// The lag (output later than input, in samples) that best matches processed to clean.
int BestLag(const Signal& clean, const Signal& processed, std::size_t from, std::size_t to) {
  int best = 0;
  double bestValue = -1e300;
  for (int lag = -2500; lag <= 2500; ++lag) {
    double c = 0;
    for (std::size_t i = from; i < to; i += 4) {
      const auto j = static_cast<std::ptrdiff_t>(i) + lag;
      if (j >= 0 && static_cast<std::size_t>(j) < processed.size())
        c += clean[i] * processed[static_cast<std::size_t>(j)];
    }
    if (c > bestValue) {
      bestValue = c;
      best = lag;
    }
  }
  return best;
}

// Scale-invariant signal-to-distortion ratio of estimate against reference [dB].
double SiSdr(const Signal& reference, const Signal& estimate, std::size_t from, std::size_t to, int lag) {
  double rr = 0, re = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double e = estimate[i + static_cast<std::size_t>(lag)];
    rr += reference[i] * reference[i];
    re += reference[i] * e;
  }
  const double alpha = re / rr;
  double target = 0, distortion = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double s = alpha * reference[i];
    const double d = estimate[i + static_cast<std::size_t>(lag)] - s;
    target += s * s;
    distortion += d * d;
  }
  return 10 * std::log10(target / distortion);
}

int Score(const std::string& cleanPath, const std::string& noisyPath, const std::string& processedPath,
          double from, double to, double tail) {
  const Signal clean = ReadWav(cleanPath), noisy = ReadWav(noisyPath), processed = ReadWav(processedPath);
  const auto a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
  const auto t = static_cast<std::size_t>(tail * kRate);
  if (noisy.size() < clean.size() || processed.size() + 1024 < clean.size()) {
    std::fprintf(stderr, "%s is too short\n", processedPath.c_str());
    return 1;
  }
  const int lag = BestLag(clean, processed, a, b);
  // The tail ends 1,024 samples before the end of the shorter file (sox drops its last
  // block).
  const std::size_t end =
      std::min(clean.size(), processed.size() - static_cast<std::size_t>(std::max(lag, 0))) - 1024;
  if (std::abs(lag) > 2400 || t + 2048 > end) return 1;
  double noisyTail = 0, processedTail = 0;
  for (std::size_t i = t; i < end; ++i) {
    noisyTail += noisy[i] * noisy[i];
    const double p = processed[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + lag)];
    processedTail += p * p;
  }
  std::printf("%.3f %.3f %.3f %d\n", SiSdr(clean, noisy, a, b, 0), SiSdr(clean, processed, a, b, lag),
              10 * std::log10(noisyTail / std::max(processedTail, 1e-9)), lag);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc == 3) return MakeMaterial(argv[2]);
  if (command == "denoise" && argc >= 5 && argc <= 10) {
    // The dialog's first DeNoise: frame size 512, smoothing 15, carving cos, overlap m/2.
    int settings[4] = {2, 2, 3, 4};
    for (int i = 6; i < argc; ++i) settings[i - 6] = std::stoi(argv[i]);
    return Denoise(argv[2], argv[3], std::stof(argv[4]), argc >= 6 ? std::stod(argv[5]) : 1.9, settings);
  }
  if (command == "score" && argc == 8)
    return Score(argv[2], argv[3], argv[4], std::stod(argv[5]), std::stod(argv[6]), std::stod(argv[7]));
  std::fprintf(
      stderr,
      "usage: bench_noise make <dir>\n"
      "       bench_noise denoise <in> <out> <weight> [lead [frame size [smoothing [carving [overlap]]]]]\n"
      "       bench_noise score <clean> <noisy> <processed> <from> <to> <tail from>\n");
  return 2;
}
