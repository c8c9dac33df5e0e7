#pragma once
// The spectrogram of the spectral view: CSpectrogram computes the spectra of one frame
// centred on a sample position (FFT or AR, each channel, W points, double precision) with
// the spectrum window's estimator; the time grid (which times, which step, which stretch of
// the file) and the matrix build (F spectra scaled to the surface's height range) are pure
// functions of their inputs, so that the dialog only moves values into its controls.
// User-interface thread only.

#include <cstdint>
#include <vector>

class IAnalysisWindow;

struct SpectrogramRequest {
  std::int64_t position = 0;  // sample the frame is centred on
  int fftFrame = 1024;        // N
  int arFrame = 256;          // M
  int arOrderIndex = 0;       // 0 Auto (order 20, blended), 1..5 order 4 x index
  int points = 64;            // W
  int fftOn = 1;
  int arOn = 0;
  int windowing = 1;
  // FFT left, FFT right, AR left, AR right: W values each, owned by the caller; a null
  // pointer skips that output.
  double* outputs[4] = {nullptr, nullptr, nullptr, nullptr};
};

class CSpectrogram {
 public:
  CSpectrogram(IAnalysisWindow* window, SpectrogramRequest* request);
  // Computes the frame into the request's outputs (raw power; a silent channel gets 1e-11
  // everywhere). Answers false, writing nothing, when the frame is 50 samples or shorter
  // or memory ran out.
  bool Run();

 private:
  IAnalysisWindow* window_;
  SpectrogramRequest* request_;
};

// Creates a CSpectrogram for the window and runs it.
bool ComputeSpectrogramFrame(IAnalysisWindow* window, SpectrogramRequest* request);

// sample(t) = floor(R / 2000) + t x R / 1000 in 64 bits.
std::int64_t GridSample(int rate, std::int64_t milliseconds);

struct SpectrogramGrid {
  bool tooShort = false;  // no grid of at least 1 ms per frame fits the file
  int zoom = 32;          // step Z [ms] in force (smaller than asked when the file is short)
  std::int64_t startMs = 0, endMs = 0;
  std::int64_t startSample = 0, endSample = 0;
  int currentFrame = 0;
};
// The time grid of F frames at step Z around the cursor of a file of length frames at
// rate R. Positions and their products are 64-bit, so long files keep their grid.
SpectrogramGrid ComputeSpectrogramGrid(std::int64_t cursor, std::int64_t length, int rate, int frames, int zoom);

// Whether successive frames overlap: trunc(R x Z / 1000) < the method's frame size.
bool FramesOverlap(int rate, int zoom, int frameSize);

// Scales F x W raw values (row-major, row i = frame i) to surface heights 0..300: the
// scale factor is 1 / the largest value when normalize is on, else the factor of the
// previous build; a dialog's first build measures its factor either way (factorKnown).
// linear: z = 300 u; decibels: z = (log10 u + D) x 300 / D with D = dbMinIndex + 4.
// out[i x W + j] is the height of row i, column W - 1 - j (0 Hz on the right).
void BuildSpectrogramMatrix(const std::vector<double>& values, int frames, int points, bool normalize, bool linear,
                            int dbMinIndex, double* factor, bool* factorKnown, std::vector<double>* heights);

// The surface's frequency cursor column from the spectrum window's marker m (of 512):
// W / 2 when m < 0, else W - (W - 1) m / 512 - 1, held inside 0..W - 1.
int FrequencyColumnFromMarker(int marker, int points);
// The marker (of 512) for a surface column.
int MarkerFromFrequencyColumn(int column, int points);
