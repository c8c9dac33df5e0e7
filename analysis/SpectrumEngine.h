#pragma once
// CSpectrumEngine: the one spectrum estimator of the analysis tools. It turns one frame of
// 16-bit samples into W power values, by FFT (a periodogram, optionally windowed) or by an
// autoregressive (Burg) model, exactly as the spectrum window shows them and as the
// spectrogram of the spectral view computes them. The owner makes one per computation with
// the frame sizes, the model order and W; every buffer is made then, so a frame never
// allocates. Also the frame helpers both tools share: centred frame ranges, reading one or
// two channels of a soundfile, the silence test. User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "storage/ArModel.h"
#include "storage/ComplexFft.h"

class CWaveFile;

// Window weights of the frequency-domain window 1 + 2 c1 cos + 2 c2 cos 2x + 2 c3 cos 3x,
// and its power weight (the reciprocal of its mean square, to three figures).
inline constexpr double kWindowC1 = -0.1817;
inline constexpr double kWindowC2 = -0.1707;
inline constexpr double kWindowC3 = -0.1476;
inline constexpr double kWindowWeight = 0.856;
// The value of a point of a silent or missing spectrum.
inline constexpr double kSilentPower = 1e-11;
// Frames of this many samples or fewer give no spectrum.
inline constexpr int kMinFrameSamples = 50;

// A frame of frameSize samples centred on centre: from centre - frameSize/2 + 1 (not below
// 0) to centre + frameSize/2 (not beyond the last frame of the file).
struct FrameSpan {
  std::int64_t start = 0;
  std::int64_t length = 0;  // [frames], 0 when empty
};
FrameSpan CenteredFrame(std::int64_t centre, int frameSize, std::int64_t fileLength);

// Reads count frames at start into left (and right for a stereo file), as 16-bit values;
// 8-bit samples arrive as byte - 128 (range -128..127), the file's 8-bit expansion being
// given its previous setting back. Answers the frames read (0 after an error).
int ReadChannels(CWaveFile& file, std::int64_t start, int count, std::int16_t* left, std::int16_t* right);

// More than 0.9 n of the n values are 0.
bool IsSilentInput(const std::int16_t* x, int n);

class CSpectrumEngine {
 public:
  // fftFrame N and arFrame M are 128..2048 (powers of two); arOrderIndex 0 = order 20 with
  // order blending, 1..5 = order 4 x index; points W is 64, 128 or 512.
  CSpectrumEngine(int fftFrame, int arFrame, int arOrderIndex, int points, bool windowing);
  CSpectrumEngine(const CSpectrumEngine&) = delete;
  CSpectrumEngine& operator=(const CSpectrumEngine&) = delete;

  // False (after "Out of memory.") when a buffer or analysis object could not be made.
  bool IsOk() const { return ok_; }
  // n = max(N, 2W): the values an FFT input holds (the frame, then zeros).
  int TransformSize() const { return n_; }
  int Points() const { return w_; }

  // Power of the n values x (a frame of N samples and zero padding): for n = 2W,
  // P[i] = d |Y[i]|^2 c / n with c = n / N; for n = N > 2W the mean of |Y|^2 over groups of
  // k = N / 2W bins, divided by n, times d. Y is the FFT of the frame multiplied by the
  // window (d = 0.856) or of the frame itself (d = 1). Answers false when no transform ran.
  bool FftSpectrum(const std::int16_t* x, double* power);
  // Model spectrum of the M values x on 2W points: P[i] = error power / |A|^2, i < W.
  // A degenerate frame (silent, perfectly predictable) gives the zero spectrum.
  bool ArSpectrum(const std::int16_t* x, double* power);

  // The windowed bins Y[0 .. n/2 - 1] of the last FftSpectrum (for tests and bench).
  const std::vector<FftComplex>& WindowedBins() const { return windowed_; }

 private:
  int fftFrame_, arFrame_, w_, n_;
  bool windowing_;
  bool ok_ = false;
  std::unique_ptr<CComplexFft> fft_;
  std::unique_ptr<CArModel> ar_;
  std::vector<FftComplex> windowed_;
};
