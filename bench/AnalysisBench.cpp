// bench_analysis: times the analysis engines on a soundfile, for bench/analysis.sh.
//   spectrogram <file> fft|ar   frames every 32 ms over the whole file, both channels,
//                               FFT 1024 with windowing (512 points, as sox's 513 rows less
//                               the half-rate one) or AR (frame 1024, Auto order)
//   view <file>                 one 61-frame spectral-view build (grid, frames, matrix)
//   pattern <file> n versions   a Find Pattern search through the whole file for a pattern
//                               that is not in it (every chunk scanned)
//   direct <file> n             a direct time-domain normalised correlation of our own
//                               over the whole file (the work the FFT search replaces)
// Each prints the seconds it took and seconds per hour of sound.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/AnalysisWindow.h"
#include "analysis/PatternSearch.h"
#include "analysis/Spectrogram.h"
#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "storage/WaveFile.h"

namespace {

// A soundfile as the engines see a wave window.
class FileWindow : public IAnalysisWindow {
 public:
  // A file that cannot be opened or has no readable header ends the process with status 2, the
  // same status as a usage error. The length in frames is read once here.
  explicit FileWindow(const std::string& path) : path_(path) {
    if (!file_.Open(path, OF_READ) || !file_.GetHeader(&header_)) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      std::exit(2);
    }
    length_ = file_.GetLengthFrames();
  }
  CWaveFile* GetFile() override { return &file_; }
  std::string GetPathName() const override { return path_; }
  std::int64_t GetLength() const override { return length_; }
  int GetSampleRate() const override { return static_cast<int>(header_.sampleRate); }
  bool IsStereo() const override { return header_.channels == 2; }
  std::int64_t GetCursorPos() const override { return cursor; }
  void MoveCursor(std::int64_t p) override { cursor = p; }
  // The bench window has no marked block (both ends -1), no hidden channels, resolution and
  // multiplier 1, and drops every command.
  void GetMarkedBlock(std::int64_t& lo, std::int64_t& hi) const override { lo = hi = -1; }
  void SelectBlock(std::int64_t, std::int64_t) override {}
  unsigned GetHiddenChannels() const override { return 0; }
  void SetHiddenChannels(unsigned) override {}
  void ToggleLeftChannel() override {}
  void ToggleRightChannel() override {}
  int GetResolution() const override { return 1; }
  int GetMultiplier() const override { return 1; }
  bool FullPathNames() const override { return false; }
  void PostCommand(unsigned) override {}
  // Public so View can put the cursor in the middle of the file.
  std::int64_t cursor = 0;
  double Seconds() const { return static_cast<double>(length_) / header_.sampleRate; }

 private:
  std::string path_;
  CWaveFile file_;
  WAVEFILEHEADER header_;
  std::int64_t length_ = 0;
};

// A steady clock, so wall-clock adjustments cannot change a timing.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// For example, 12 s of work on 1,800 s of sound prints 24 s per hour and a ratio of 0.00667.
void Report(const char* what, double seconds, double soundSeconds) {
  std::printf("%-40s %9.3f s  %9.2f s per hour of sound  processing/play %.5f\n", what, seconds,
              seconds / soundSeconds * 3600.0, seconds / soundSeconds);
}

// Four 512-value outputs receive whatever curves the request produces, and frames are computed
// every 32 ms from the start until a grid position reaches the file's length.
int Spectrogram(const std::string& path, bool ar) {
  FileWindow window(path);
  const int rate = window.GetSampleRate();
  std::vector<double> out[4];
  for (auto& o : out) o.assign(512, 0.0);
  SpectrogramRequest r;
  r.fftFrame = 1024;
  r.arFrame = 1024;
  r.points = 512;
  r.fftOn = ar ? 0 : 1;
  r.arOn = ar ? 1 : 0;
  r.windowing = 1;
  for (int k = 0; k < 4; ++k) r.outputs[k] = out[k].data();
  const double start = Now();
  std::int64_t frames = 0;
  double check = 0;
  for (std::int64_t ms = 0;; ms += 32) {
    r.position = GridSample(rate, ms);
    if (r.position >= window.GetLength()) break;
    ComputeSpectrogramFrame(&window, &r);
    // One bin of output 2 (AR) or output 0 (FFT) is summed and printed, so every frame's result is
    // used.
    check += out[ar ? 2 : 0][100];
    ++frames;
  }
  const double took = Now() - start;
  std::printf("%lld frames (checksum %g)\n", static_cast<long long>(frames), check);
  Report(ar ? "spectrogram AR 1024, 32 ms" : "spectrogram FFT 1024 windowed, 32 ms", took, window.Seconds());
  return 0;
}

// Computes one 61-frame grid at 32 ms around the middle of the file, then builds the matrix; the
// time is printed in milliseconds rather than per hour.
int View(const std::string& path) {
  FileWindow window(path);
  window.cursor = window.GetLength() / 2;
  const int rate = window.GetSampleRate();
  const double start = Now();
  const SpectrogramGrid grid = ComputeSpectrogramGrid(window.cursor, window.GetLength(), rate, 61, 32);
  // Rows whose frame is not computed keep the small 1e-11 seed.
  std::vector<double> values(61 * 64, 1e-11), out[4];
  for (auto& o : out) o.assign(64, 0.0);
  SpectrogramRequest r;
  for (int k = 0; k < 4; ++k) r.outputs[k] = out[k].data();
  for (int i = 0; i < 61; ++i) {
    r.position = GridSample(rate, grid.startMs + static_cast<std::int64_t>(i) * grid.zoom);
    // Only output 0 is copied into each 64-wide row.
    if (ComputeSpectrogramFrame(&window, &r)) std::copy(out[0].begin(), out[0].end(), values.begin() + i * 64);
  }
  std::vector<double> heights;
  double factor = 1;
  bool known = false;
  BuildSpectrogramMatrix(values, 61, 64, true, false, 3, &factor, &known, &heights);
  std::printf("spectral-view build, 61 frames: %.2f ms\n", (Now() - start) * 1000.0);
  return 0;
}

// A fixed seed gives the same pattern on every run, so the pattern and direct timings search for
// identical data.
std::vector<std::int16_t> RandomPattern(int n) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> v(-20000, 20000);
  std::vector<std::int16_t> p(static_cast<std::size_t>(n));
  for (auto& x : p) x = static_cast<std::int16_t>(v(random));
  return p;
}

// The message service records rather than shows, so a failed search does not wait for a user.
int Pattern(const std::string& path, int n, int versions) {
  plat::RecordingUserServices quiet;  // "Pattern not found!" goes nowhere
  FileWindow window(path);
  const auto pattern = RandomPattern(n);
  FindPatternParams params;
  params.direction = 1;
  params.shape = 3;
  params.scale = 3;
  // Versions 1 and 2 give length 1, 3 gives 2 and 5 gives 3.
  params.length = (versions + 1) / 2;
  params.samples = pattern.data();
  params.n = n;
  const double start = Now();
  const std::int64_t hit = FindPatternInWindow(window, params);
  const double took = Now() - start;
  char what[80];
  std::snprintf(what, sizeof what, "Find Pattern n=%d, %d version(s), %s", n, versions,
                window.IsStereo() ? "stereo" : "mono");
  Report(what, took, window.Seconds());
  // Status 1 means the random pattern was found.
  return hit >= 0 ? 1 : 0;
}

// Normalised correlation by direct sums at every position of every channel.
int Direct(const std::string& path, int n) {
  // The whole file is read into memory as interleaved 16-bit samples, one channel at a time is
  // copied into floats, and every position with a full window is scored.
  FileWindow window(path);
  CWaveFile& file = *window.GetFile();
  const int channels = window.IsStereo() ? 2 : 1;
  std::vector<std::int16_t> all(static_cast<std::size_t>(window.GetLength()) * channels);
  file.SeekFrame(0, 0);
  file.ReadFrames(all.data(), static_cast<std::int32_t>(window.GetLength()));
  const auto pattern = RandomPattern(n);
  std::vector<float> z(static_cast<std::size_t>(n));
  double mean = 0, sq = 0;
  for (auto v : pattern) mean += v;
  mean /= n;
  for (auto v : pattern) sq += (v - mean) * (v - mean);
  const double sigma = std::sqrt(sq / n);
  // The pattern is standardised and divided by n. The dot product with a window, divided by the
  // window's standard deviation, is then the normalised correlation in -1..1.
  for (int i = 0; i < n; ++i) z[i] = static_cast<float>((pattern[i] - mean) / (sigma * n));
  const double start = Now();
  std::int64_t hits = 0;
  const std::int64_t length = window.GetLength();
  std::vector<float> x(static_cast<std::size_t>(length));
  for (int c = 0; c < channels; ++c) {
    for (std::int64_t i = 0; i < length; ++i) x[i] = all[i * channels + c];
    double sum = 0, squares = 0;
    // Running sums add x[k] and, once k >= n, drop x[k - n]; with n = 4 the first full window ends
    // at k = 3.
    for (std::int64_t k = 0; k < length; ++k) {
      sum += x[k];
      squares += static_cast<double>(x[k]) * x[k];
      if (k >= n) {
        sum -= x[k - n];
        squares -= static_cast<double>(x[k - n]) * x[k - n];
      }
      if (k + 1 < n) continue;
      const float* w = &x[k + 1 - n];
      float dot = 0;
      for (int i = 0; i < n; ++i) dot += z[i] * w[i];
      // Variance is E[x²] - mean². A silent window has zero variance and is skipped, avoiding a
      // division by zero, and positions at 0.85 or above are counted.
      const double m = sum / n, variance = squares / n - m * m;
      if (variance > 0 && dot / std::sqrt(variance) >= 0.85) ++hits;
    }
  }
  const double took = Now() - start;
  char what[80];
  std::snprintf(what, sizeof what, "direct correlation n=%d, %s", n, channels == 2 ? "stereo" : "mono");
  Report(what, took, window.Seconds());
  std::printf("(%lld positions above the shape threshold)\n", static_cast<long long>(hits));
  return 0;
}

}  // namespace

// Each command needs its full argument count; anything else prints the usage and returns 2.
int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "spectrogram") == 0) return Spectrogram(argv[2], std::strcmp(argv[3], "ar") == 0);
  if (argc >= 3 && std::strcmp(argv[1], "view") == 0) return View(argv[2]);
  if (argc >= 5 && std::strcmp(argv[1], "pattern") == 0) return Pattern(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc >= 4 && std::strcmp(argv[1], "direct") == 0) return Direct(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: bench_analysis spectrogram|view|pattern|direct <file> ...\n");
  return 2;
}
