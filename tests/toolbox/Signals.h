#pragma once
// Signals and soundfiles for the Toolbox tests: sines, impulses and files named by their
// parameters, written through tests/support/TestFiles.h and read back whole.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/WaveFile.h"
#include "tests/support/TestFiles.h"

namespace toolbox_test {

constexpr double kPi = 3.141592653589793;

// frames of a sine of amplitude a at f [Hz], interleaved over `channels` equal channels.
inline std::vector<std::int16_t> Sine(int frames, double f, double rate, double a, int channels = 1) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    const auto s = static_cast<std::int16_t>(std::lround(a * std::sin(2 * kPi * f * i / rate)));
    for (int c = 0; c < channels; ++c) v[static_cast<std::size_t>(i) * channels + c] = s;
  }
  return v;
}

// Uniform pseudo-random samples in [-amplitude, amplitude], the same for the same seed.
inline std::vector<std::int16_t> Noise(int samples, int amplitude, std::uint32_t seed = 12345) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(samples));
  for (auto& s : v) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(static_cast<int>(seed >> 16) % (2 * amplitude + 1) - amplitude);
  }
  return v;
}

// Writes a 16-bit soundfile (8-bit when bits is 8: samples are then stored as v/256+128).
inline std::string WriteWav(const testing_support::TempDir& dir, const std::string& name, int rate,
                            int channels, const std::vector<std::int16_t>& samples, int bits = 16) {
  testing_support::Bytes data;
  if (bits == 8) {
    for (std::int16_t s : samples) data.push_back(static_cast<std::uint8_t>(s / 256 + 128));
  } else {
    data = testing_support::Samples16(samples);
  }
  const std::string path = dir.File(name);
  testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                            .Format(channels, bits, static_cast<std::uint32_t>(rate))
                                            .Data(data)
                                            .Build());
  return path;
}

// Every frame of a soundfile as 16-bit samples (8-bit data through the expansion).
inline std::vector<std::int16_t> ReadWav(const std::string& path, WAVEFILEHEADER* header = nullptr) {
  CWaveFile f;
  if (!f.Open(path, OF_READ)) return {};
  WAVEFILEHEADER h;
  f.GetHeader(&h);
  if (header) *header = h;
  const auto frames = static_cast<std::int32_t>(f.GetLengthFrames());
  std::vector<std::int16_t> v(static_cast<std::size_t>(frames) * h.channels);
  f.SeekFrame(0, 0);
  const std::int32_t got = f.ReadFrames(v.data(), frames);
  v.resize(static_cast<std::size_t>(std::max(0, got)) * h.channels);
  return v;
}

// RMS of every `stride`-th sample from `from` to `to` (exclusive) starting at `offset`.
inline double Rms(const std::vector<std::int16_t>& v, std::size_t from, std::size_t to, int stride = 1,
                  int offset = 0) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = from * stride + offset; i < to * stride && i < v.size(); i += stride, ++n)
    sum += double(v[i]) * v[i];
  return n ? std::sqrt(sum / n) : 0.0;
}

inline double Db(double ratio) {
  return 20 * std::log10(ratio);
}

}  // namespace toolbox_test
