/*
 * Builds deterministic test material for the click engine tests and moves it through the storage
 * classes. Seeded generators give noise, tone mixtures and autoregressive signals as doubles,
 * which AddClicks damages at known positions and ToSamples rounds to 16-bit samples. Interleave
 * and Channel convert between channel vectors and frames, and the wave and detection-file helpers
 * write and read them on disk. Every write helper aborts the process on failure, while the read
 * helpers return empty results.
 */
#include "ClickTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "storage/DetFile.h"

namespace click_test {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Box-Muller, cosine branch, using two engine draws per value. The +1 keeps u1 in (0, 1], so the
// logarithm stays finite.
double Gaussian::Next() {
  const double u1 = (static_cast<double>(engine_()) + 1.0) / 4294967296.0;
  const double u2 = static_cast<double>(engine_()) / 4294967296.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
}

// Tones are in cycles per sample with amplitudes level, level/2 and level/3. Each envelope swings
// between 0.2 and 1.0 over 9000, 11000 or 13000 samples. Example: seed 32 gives 32 % 7 = 4, so the
// first tone is 0.015.
std::vector<double> Music(int n, std::uint32_t seed, double noise, double level) {
  Gaussian g(seed);
  const double f[3] = {0.011 + 0.001 * (seed % 7), 0.037, 0.083};
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) {
    double v = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double envelope = 0.6 + 0.4 * std::sin(2 * kPi * t / (9000.0 + 2000.0 * k) + seed + k);
      v += level / (k + 1) * envelope * std::sin(2 * kPi * f[k] * t + k);
    }
    x[static_cast<std::size_t>(t)] = v + noise * g.Next();
  }
  return x;
}

// The first warm-up samples grow from a zero history, and terms reaching before t = 0 are skipped.
// Dropping those 2000 samples returns n values from the settled process.
std::vector<double> ArProcess(const std::vector<double>& a, double sigma, int n, std::uint32_t seed) {
  Gaussian g(seed);
  const int warmUp = 2000;
  std::vector<double> x(static_cast<std::size_t>(n + warmUp), 0.0);
  for (int t = 0; t < n + warmUp; ++t) {
    double v = sigma * g.Next();
    for (std::size_t i = 1; i <= a.size(); ++i) {
      if (t >= static_cast<int>(i)) v += a[i - 1] * x[static_cast<std::size_t>(t) - i];
    }
    x[static_cast<std::size_t>(t)] = v;
  }
  return std::vector<double>(x.begin() + warmUp, x.end());
}

// Clamping to ±32767 means -32768 is never produced; lround rounds halves away from zero.
std::vector<std::int16_t> ToSamples(const std::vector<double>& x) {
  std::vector<std::int16_t> s(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    s[i] = static_cast<std::int16_t>(std::lround(std::clamp(x[i], -32767.0, 32767.0)));
  return s;
}

// Signs alternate +1.0 and -0.7 times the amplitude, so {3000, 3, 5000} adds +5000, -3500 and
// +5000 at 3000..3002. Samples past the end are skipped.
void AddClicks(std::vector<double>& x, const std::vector<Click>& clicks) {
  for (const Click& c : clicks) {
    for (int i = 0; i < c.length; ++i) {
      const auto at = static_cast<std::size_t>(c.position + i);
      if (at < x.size()) x[at] += (i % 2 ? -0.7 : 1.0) * c.amplitude;
    }
  }
}

std::vector<std::int16_t> Interleave(const std::vector<std::int16_t>& left,
                                     const std::vector<std::int16_t>& right) {
  std::vector<std::int16_t> frames(2 * left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    frames[2 * i] = left[i];
    frames[2 * i + 1] = right[i];
  }
  return frames;
}

// Takes sample channel (0 or 1) of each two-sample frame; an odd trailing sample is dropped.
std::vector<std::int16_t> Channel(const std::vector<std::int16_t>& frames, int channel) {
  std::vector<std::int16_t> out(frames.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = frames[2 * i + static_cast<std::size_t>(channel)];
  return out;
}

// blockAlign is 2 bytes per channel, so a stereo file at 44100 gets 176400 bytes per second. The
// header is written again after the frames.
void WriteWave(const std::string& path, int channels, const std::vector<std::int16_t>& samples,
               std::uint32_t rate) {
  CWaveFile file;
  if (!file.Open(path, OF_CREATE | OF_READWRITE)) std::abort();
  WAVEFILEHEADER h;
  h.channels = static_cast<std::uint16_t>(channels);
  h.sampleRate = rate;
  h.bitsPerSample = 16;
  h.blockAlign = static_cast<std::uint16_t>(2 * channels);
  h.bytesPerSecond = rate * h.blockAlign;
  file.SetHeader(h);
  const auto frames = static_cast<std::int32_t>(samples.size() / static_cast<std::size_t>(channels));
  if (file.WriteFrames(samples.data(), frames) != frames) std::abort();
  file.WriteHeader();
  file.Close();
}

// A file that cannot be opened or has no readable header gives a Wave with no samples and 0
// frames.
Wave ReadWave(const std::string& path) {
  Wave w;
  CWaveFile file;
  if (!file.Open(path, OF_READ) || !file.GetHeader(&w.header)) return w;
  w.frames = file.GetLengthFrames();
  w.samples.assign(static_cast<std::size_t>(w.frames * w.header.channels), 0);
  file.SeekFrame(0, 0);
  file.ReadFrames(w.samples.data(), static_cast<std::int32_t>(w.frames));
  file.Close();
  return w;
}

void WriteDet(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  CDetFile det;
  if (!det.Open(path, OF_CREATE | OF_READWRITE)) std::abort();
  if (det.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())) !=
      static_cast<std::int32_t>(bytes.size()))
    std::abort();
  det.Close();
}

// One byte per frame; a missing file gives an empty vector.
std::vector<std::uint8_t> ReadDet(const std::string& path) {
  CDetFile det;
  if (!det.Open(path, OF_READ)) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(det.GetLength()), 0);
  det.Seek(0, 0);
  det.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  det.Close();
  return bytes;
}

// Detection at threshold 4 with smoothing and postfilter off and m_nLargeBlocks -1.
CClickParams DeClickParams() {
  CClickParams p;
  p.m_bDetect = 1;
  p.m_bSpeechMode = 0;
  p.m_fThreshold = 4.0f;
  p.m_bPostfilterOff = 1;
  p.m_bSmoothingOff = 1;
  p.m_nLargeBlocks = -1;
  return p;
}

// The same record with detection off.
CClickParams RepairParams() {
  CClickParams p = DeClickParams();
  p.m_bDetect = 0;
  return p;
}

// Stops at the shorter vector, so a range beyond both gives 0; the int difference cannot overflow.
int MaxDiff(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, std::size_t from,
            std::size_t to) {
  int worst = 0;
  for (std::size_t i = from; i < to && i < a.size() && i < b.size(); ++i)
    worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

}  // namespace click_test
