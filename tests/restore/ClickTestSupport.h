#pragma once
// Helpers of the click engine tests: seeded test signals (music-like tones with noise, AR
// processes), clicks of known positions, soundfiles and detection files written and read
// through the storage classes, and parameter records for the usual kinds of run.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "restore/ClickParams.h"
#include "storage/WaveFile.h"

namespace click_test {

// Standard normal values from a fixed seed (Box-Muller on mt19937).
class Gaussian {
 public:
  explicit Gaussian(std::uint32_t seed) : engine_(seed) {}
  double Next();
  std::uint32_t Uniform(std::uint32_t n) { return engine_() % n; }

 private:
  std::mt19937 engine_;
};

// Three tones with slowly moving amplitudes and white noise of the given deviation.
std::vector<double> Music(int n, std::uint32_t seed, double noise = 20.0, double level = 6000.0);
// x[t] = sum a_i x[t - i] + w[t]: the process the model's predictor convention describes.
std::vector<double> ArProcess(const std::vector<double>& a, double sigma, int n, std::uint32_t seed);
std::vector<std::int16_t> ToSamples(const std::vector<double>& x);

struct Click {
  int position;  // first damaged sample
  int length;    // [samples]
  double amplitude;
};
// Adds each click as a burst of the amplitude with alternating signs inside it.
void AddClicks(std::vector<double>& x, const std::vector<Click>& clicks);

// Interleaves two channels.
std::vector<std::int16_t> Interleave(const std::vector<std::int16_t>& left,
                                     const std::vector<std::int16_t>& right);
std::vector<std::int16_t> Channel(const std::vector<std::int16_t>& frames, int channel);

struct Wave {
  WAVEFILEHEADER header;
  std::vector<std::int16_t> samples;  // interleaved
  std::int64_t frames = 0;
};
void WriteWave(const std::string& path, int channels, const std::vector<std::int16_t>& samples,
               std::uint32_t rate = 44100);
Wave ReadWave(const std::string& path);

void WriteDet(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadDet(const std::string& path);

// Records for the usual runs: postfilter and speech mode off, threshold 10 (clicks only).
CClickParams DeClickParams();
// ReTouch from a detection file without large blocks, smoothing off.
CClickParams RepairParams();

// Largest |a - b| over [from, to).
int MaxDiff(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, std::size_t from,
            std::size_t to);

}  // namespace click_test
