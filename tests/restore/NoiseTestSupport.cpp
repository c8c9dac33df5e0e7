/*
 * Builds and measures the sound material for the noise tests. Interleave packs per-channel vectors
 * into a Sound, WriteSound rounds and clips it into WAV data through the WAV builder, and
 * ReadSound reads a file back through CWaveFile into the same double scale. FileWindow opens its
 * file once in the constructor and hands it out only if that open succeeded. Rms and Db measure
 * levels, WhiteNoisePrint builds flat noiseprints, and Tones draws harmonic material from a seeded
 * Gaussian generator.
 */
#include "tests/restore/NoiseTestSupport.h"

#include <algorithm>

namespace noise_test {

using testing_support::Bytes;

// Frames() is samples.size() / channels, so a trailing partial frame is not copied.
std::vector<double> Sound::Channel(int channel) const {
  std::vector<double> out(static_cast<std::size_t>(Frames()));
  for (std::int64_t i = 0; i < Frames(); ++i) out[static_cast<std::size_t>(i)] = At(i, channel);
  return out;
}

// The frame count is taken from the first channel, so there must be at least one channel, and
// every other channel needs at least that many samples. Sample i of channel c goes to i * channels
// + c; with 2 channels, frame 3 of the right channel lands at index 7.
Sound Interleave(const std::vector<std::vector<double>>& channels, int bits, std::uint32_t rate) {
  Sound s;
  s.channels = static_cast<int>(channels.size());
  s.bits = bits;
  s.rate = rate;
  const std::size_t n = channels.front().size();
  s.samples.resize(n * channels.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < channels.size(); ++c) s.samples[i * channels.size() + c] = channels[c][i];
  }
  return s;
}

void WriteSound(const std::string& path, const Sound& sound) {
  Bytes data;
  for (double v : sound.samples) {
    // 8-bit WAV data is unsigned: the value is rounded, clipped to -128..127 and offset by 128, so
    // -128 is written as 0 and 0 as 128.
    if (sound.bits == 8) {
      const long q = std::clamp(std::lround(v), -128L, 127L);
      data.push_back(static_cast<std::uint8_t>(q + 128));
    } else {
      // 16-bit data is signed and little-endian, low byte first; -1 becomes 0xFFFF and is written
      // as two 0xFF bytes.
      const long q = std::clamp(std::lround(v), -32768L, 32767L);
      const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(q));
      data.push_back(static_cast<std::uint8_t>(u));
      data.push_back(static_cast<std::uint8_t>(u >> 8));
    }
  }
  testing_support::WriteFileBytes(
      path, testing_support::WavBuilder().Format(sound.channels, sound.bits, sound.rate).Data(data).Build());
}

Sound ReadSound(const std::string& path) {
  CWaveFile file;
  Sound s;
  WAVEFILEHEADER h;
  // If the open or the header read fails, the result keeps its defaults (1 channel, 16 bits, 44100
  // Hz) and has no samples.
  if (!file.Open(path, OF_READ) || !file.GetHeader(&h)) return s;
  // The decoding below reads 8-bit data one byte per sample, so 8-bit frames must not be expanded.
  file.SetExpand8Bit(0);
  s.channels = h.channels;
  s.bits = h.bitsPerSample;
  s.rate = h.sampleRate;
  const std::int64_t frames = file.GetLengthFrames();
  // The buffer holds every frame, but only the frames actually read are decoded; a negative count
  // is treated as zero.
  Bytes raw(static_cast<std::size_t>(frames * h.blockAlign));
  file.SeekFrame(0, 0);
  const std::int32_t got = file.ReadFrames(raw.data(), static_cast<std::int32_t>(frames));
  const std::size_t n = static_cast<std::size_t>(std::max(0, got)) * h.channels;
  s.samples.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.samples[i] =
        h.bitsPerSample == 8
            ? raw[i] - 128.0
            : static_cast<std::int16_t>(static_cast<std::uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8)));
  }
  return s;
}

FileWindow::FileWindow(const std::string& path) {
  // GetFile returns null when this open fails, so a missing file acts like EmptyWindow.
  opened_ = file_.Open(path, OF_READ) != 0;
}

double Rms(const std::vector<double>& x, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += x[i] * x[i];
  // An empty range (to <= from) gives 0 instead of dividing by zero.
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// The arguments are powers, not amplitudes: Db(2, 1) is about 3.01.
double Db(double powerA, double powerB) {
  return 10.0 * std::log10(powerA / powerB);
}

CNoisePrint WhiteNoisePrint(float power, bool mono) {
  CNoisePrint print;
  print.present = 1;
  print.mono = mono ? 1 : 0;
  for (int s = 0; s < CNoisePrint::kFrameSizes; ++s) {
    CNoiseModel m;
    m.valid = 1;
    m.errorPower = s == 0 ? power / 2 : power;  // the smallest models store half the power
    print.left[static_cast<std::size_t>(s)] = m;
    print.right[static_cast<std::size_t>(s)] = m;
  }
  return print;
}

std::vector<double> Tones(int n, double rate, double amplitude, std::uint32_t seed) {
  signals::Gaussian g(seed);
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  // The generator is read in a fixed order: the base frequency first, then one phase for each
  // harmonic. The base is at least 110 Hz; a draw of magnitude 1.0 gives 165 Hz.
  const double base = 110.0 * (1.0 + 0.5 * std::abs(g.Next()));
  for (int harmonic = 1; harmonic <= 6; ++harmonic) {
    const double f = base * harmonic;
    const double phase = g.Next();
    for (int t = 0; t < n; ++t) {
      // The envelope swings between 0.2 and 1.0 at 0.7 Hz. Harmonic h has amplitude / h, so the
      // peak of the sum is at most about 2.45 times the amplitude (1 + 1/2 + ... + 1/6).
      const double envelope = 0.6 + 0.4 * std::sin(2 * signals::kPi * 0.7 * t / rate);
      x[static_cast<std::size_t>(t)] +=
          amplitude / harmonic * envelope * std::sin(2 * signals::kPi * f * t / rate + phase);
    }
  }
  return x;
}

}  // namespace noise_test
