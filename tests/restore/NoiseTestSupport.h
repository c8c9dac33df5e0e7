#pragma once
// Soundfiles and noiseprints for the tests of the noise engine and NoisePrint: synthetic
// signals written as WAV files, a wave window that just holds a soundfile, samples read back
// as floats, and level measures.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "restore/NoisePrint.h"
#include "restore/WaveWindow.h"
#include "storage/WaveFile.h"
#include "tests/storage/Signals.h"
#include "tests/support/TestFiles.h"

namespace noise_test {

// Interleaved samples of a soundfile, on the 16-bit scale, or (value - 128) for 8 bits.
struct Sound {
  int channels = 1;
  int bits = 16;
  std::uint32_t rate = 44100;
  std::vector<double> samples;  // interleaved

  std::int64_t Frames() const { return static_cast<std::int64_t>(samples.size()) / channels; }
  double At(std::int64_t frame, int channel) const {
    return samples[static_cast<std::size_t>(frame * channels + channel)];
  }
  std::vector<double> Channel(int channel) const;
};

// Channels given one by one (all of the same length) as one sound.
Sound Interleave(const std::vector<std::vector<double>>& channels, int bits = 16, std::uint32_t rate = 44100);

// Writes sound as a canonical WAV file (values rounded and clipped to the sample range).
void WriteSound(const std::string& path, const Sound& sound);
// Reads a WAV file's samples (8-bit data as byte - 128).
Sound ReadSound(const std::string& path);

// A wave window over a soundfile opened read-only.
class FileWindow : public IWaveWindow {
 public:
  explicit FileWindow(const std::string& path);
  CWaveFile* GetFile() override { return opened_ ? &file_ : nullptr; }

 private:
  CWaveFile file_;
  bool opened_ = false;
};

// A wave window without a soundfile.
class EmptyWindow : public IWaveWindow {
 public:
  CWaveFile* GetFile() override { return nullptr; }
};

// Root mean square of x[from, to).
double Rms(const std::vector<double>& x, std::size_t from, std::size_t to);
// 10 log10 of the power ratio of a to b.
double Db(double powerA, double powerB);

// A noiseprint whose every model is white noise of the given power per sample.
CNoisePrint WhiteNoisePrint(float power, bool mono);

// Music-like test material: a few harmonic tones with a slow envelope.
std::vector<double> Tones(int n, double rate, double amplitude, std::uint32_t seed);

}  // namespace noise_test
