/*
 * Holds the frame helpers and the estimator. CenteredFrame clips a frame to the file, ReadChannels
 * splits raw frames into 16-bit channels, and IsSilentInput tests for near-silence. The
 * constructor makes the FFT, the AR model and the buffer of windowed bins; ok_ stays false if any
 * of them fails. FftSpectrum windows in the frequency domain and then folds the bins into W
 * points; ArSpectrum copies the model spectrum.
 */
#include "analysis/SpectrumEngine.h"

#include <algorithm>
#include <new>

#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"

namespace {
constexpr unsigned kMsgOutOfMemory = 5281;
}

FrameSpan CenteredFrame(std::int64_t centre, int frameSize, std::int64_t fileLength) {
  FrameSpan span;
  // Example: centre 1000, size 512 gives 745..1256, length 512; centre 10 gives 0..266, length
  // 267.
  const std::int64_t first = std::max<std::int64_t>(0, centre - frameSize / 2 + 1);
  const std::int64_t last = std::min<std::int64_t>(fileLength - 1, centre + frameSize / 2);
  span.start = first;
  span.length = std::max<std::int64_t>(0, last - first + 1);
  return span;
}

int ReadChannels(CWaveFile& file, std::int64_t start, int count, std::int16_t* left, std::int16_t* right) {
  WAVEFILEHEADER header;
  if (count <= 0 || !file.GetHeader(&header)) return 0;
  const int channels = header.channels;
  const bool bits8 = header.bitsPerSample == 8;
  // Expansion is switched off so that the raw 8-bit bytes arrive, then restored even if the read
  // fails.
  const int previous = file.SetExpand8Bit(0);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(count) * header.blockAlign);
  int got = 0;
  // If the seek fails got stays 0, and a negative read count is clamped to 0.
  if (file.SeekFrame(start, 0) >= 0) got = std::max(0, file.ReadFrames(raw.data(), count));
  file.SetExpand8Bit(previous);
  for (int i = 0; i < got; ++i) {
    for (int c = 0; c < channels; ++c) {
      std::int16_t v;
      const std::size_t at = static_cast<std::size_t>(i) * channels + c;
      if (bits8) {
        // Unsigned 8-bit samples are centred: byte 200 becomes 72.
        v = static_cast<std::int16_t>(raw[at] - 128);
      } else {
        // Little-endian 16-bit sample.
        v = static_cast<std::int16_t>(raw[2 * at] | (raw[2 * at + 1] << 8));
      }
      if (c == 0) {
        left[i] = v;
      } else if (right) {
        right[i] = v;
      }
    }
  }
  return got;
}

bool IsSilentInput(const std::int16_t* x, int n) {
  const auto zeros = std::count(x, x + n, static_cast<std::int16_t>(0));
  // Example: n = 100 needs at least 91 zeros; exactly 90 zeros is not silent.
  return static_cast<double>(zeros) > 0.9 * n;
}

CSpectrumEngine::CSpectrumEngine(int fftFrame, int arFrame, int arOrderIndex, int points, bool windowing)
    : fftFrame_(fftFrame), arFrame_(arFrame), w_(points), n_(std::max(fftFrame, 2 * points)), windowing_(windowing) {
  // Indices 1..5 give orders 4, 8, 12, 16 and 20; any other index uses blending.
  const bool blend = arOrderIndex <= 0 || arOrderIndex > 5;
  const int order = blend ? CArModel::kBlendOrders : 4 * arOrderIndex;
  try {
    fft_ = std::make_unique<CComplexFft>();
    ar_ = std::make_unique<CArModel>(CArModel::kBurg, order, arFrame_, blend);
    windowed_.resize(static_cast<std::size_t>(n_ / 2));
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return;
  }
  ok_ = fft_->IsOk() && ar_->IsOk() && fft_->SetSize(n_, false);
}

bool CSpectrumEngine::FftSpectrum(const std::int16_t* x, double* power) {
  if (!ok_) return false;
  const FftComplex* X = fft_->TransformShort(x);
  if (!X) return false;
  const int n = n_;
  const int half = n / 2;
  // The window of the frame's N samples is a sum of three cosines of period N, so in the
  // transform it mixes each bin with its neighbours s, 2 s and 3 s bins away (s = n / N).
  // Bins below 0 are the conjugates of their positive mirrors (the input is real); taking
  // every index modulo n does exactly that, so Y is the transform of the windowed frame.
  const int s = std::max(1, n / fftFrame_);
  const double c[4] = {1.0, kWindowC1, kWindowC2, kWindowC3};
  for (int b = 0; b < half; ++b) {
    if (!windowing_) {
      windowed_[b] = X[b];
      continue;
    }
    double re = X[b].re, im = X[b].im;
    for (int k = 1; k <= 3; ++k) {
      // The double modulo keeps negative indices in range: b = 0, k = 1, s = 2 gives index 1022
      // when n is 1024.
      const FftComplex& lo = X[((b - k * s) % n + n) % n];
      const FftComplex& hi = X[(b + k * s) % n];
      re += c[k] * (static_cast<double>(lo.re) + hi.re);
      im += c[k] * (static_cast<double>(lo.im) + hi.im);
    }
    windowed_[b] = {static_cast<float>(re), static_cast<float>(im)};
  }
  const double d = windowing_ ? kWindowWeight : 1.0;
  // Example: N = 512, W = 512 gives n = 1024 and padding 2. N = 2048, W = 128 takes the other
  // branch with k = 8, so each point is the mean of 8 bins.
  if (n == 2 * w_) {
    const double padding = fftFrame_ < n ? static_cast<double>(n) / fftFrame_ : 1.0;
    for (int i = 0; i < w_; ++i) {
      const double re = windowed_[i].re, im = windowed_[i].im;
      power[i] = d * (re * re + im * im) * padding / n;
    }
  } else {
    const int k = n / (2 * w_);
    for (int i = 0; i < w_; ++i) {
      double sum = 0.0;
      for (int b = i * k; b < i * k + k; ++b) {
        const double re = windowed_[b].re, im = windowed_[b].im;
        sum += re * re + im * im;
      }
      power[i] = d * sum / (static_cast<double>(n) * k);
    }
  }
  return true;
}

bool CSpectrumEngine::ArSpectrum(const std::int16_t* x, double* power) {
  if (!ok_) return false;
  ar_->EstimateShort(x, nullptr);
  // A zero answer from the model gives no spectrum.
  if (ar_->ComputeSpectrum(2 * w_, nullptr) == 0) return false;
  const float* spectrum = ar_->Spectrum();
  for (int i = 0; i < w_; ++i) power[i] = spectrum[i];
  return true;
}
