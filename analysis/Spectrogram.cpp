/*
 * Computes the raw spectra of one frame for each method and channel, and supplies the arithmetic
 * of the spectral view: the millisecond time grid and its sample positions, the overlap test, the
 * scaling of raw spectra to surface heights and the mapping between the 512-step marker and
 * surface columns. Only CSpectrogram reads the file; the other functions depend on their arguments
 * alone, with the scale factor carried between builds by the caller.
 */
#include "analysis/Spectrogram.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisWindow.h"
#include "analysis/SpectrumEngine.h"
#include "storage/WaveFile.h"

CSpectrogram::CSpectrogram(IAnalysisWindow* window, SpectrogramRequest* request)
    : window_(window), request_(request) {}

bool CSpectrogram::Run() {
  if (!window_ || !request_) return false;
  CWaveFile* file = window_->GetFile();
  if (!file) return false;
  SpectrogramRequest& r = *request_;
  const std::int64_t length = window_->GetLength();
  const FrameSpan fftSpan = CenteredFrame(r.position, r.fftFrame, length);
  const FrameSpan arSpan = CenteredFrame(r.position, r.arFrame, length);
  // Both spans are checked even when one method is off, so a frame too short for either method
  // fails before any output is written.
  if (fftSpan.length <= kMinFrameSamples || arSpan.length <= kMinFrameSamples) return false;
  CSpectrumEngine engine(r.fftFrame, r.arFrame, r.arOrderIndex, r.points, r.windowing != 0);
  if (!engine.IsOk()) return false;
  const bool stereo = window_->IsStereo();
  const int channels = stereo ? 2 : 1;
  const int n = engine.TransformSize();
  const int size = std::max(n, r.arFrame);
  std::vector<std::int16_t> samples[2] = {std::vector<std::int16_t>(static_cast<std::size_t>(size), 0),
                                          std::vector<std::int16_t>(static_cast<std::size_t>(size), 0)};
  auto run = [&](bool fft, const FrameSpan& span, int inputSize) {
    const int got = ReadChannels(*file, span.start, static_cast<int>(span.length), samples[0].data(), samples[1].data());
    for (int ch = 0; ch < channels; ++ch) {
      double* out = r.outputs[(fft ? 0 : 2) + ch];
      // Both runs share these buffers, so the tail past a short read is zeroed to keep the FFT
      // run's samples out of the AR input.
      std::fill(samples[ch].begin() + got, samples[ch].end(), 0);
      if (!out) continue;
      const bool silent = IsSilentInput(samples[ch].data(), inputSize);
      const bool done = !silent && (fft ? engine.FftSpectrum(samples[ch].data(), out)
                                        : engine.ArSpectrum(samples[ch].data(), out));
      // A silent channel or a failed estimate gets kSilentPower in every point rather than keeping
      // stale values.
      if (!done) std::fill(out, out + r.points, kSilentPower);
    }
  };
  if (r.fftOn) run(true, fftSpan, n);
  if (r.arOn) run(false, arSpan, r.arFrame);
  return true;
}

bool ComputeSpectrogramFrame(IAnalysisWindow* window, SpectrogramRequest* request) {
  CSpectrogram spectrogram(window, request);
  return spectrogram.Run();
}

std::int64_t GridSample(int rate, std::int64_t milliseconds) {
  // The first term adds half a millisecond of samples; e.g. R = 44100 and t = 10 ms give 22 + 441
  // = 463.
  return rate / 2000 + milliseconds * rate / 1000;
}

SpectrogramGrid ComputeSpectrogramGrid(std::int64_t cursor, std::int64_t length, int rate, int frames, int zoom) {
  SpectrogramGrid g;
  g.zoom = std::max(1, zoom);
  if (rate <= 0 || length <= 0 || frames <= 0) {
    g.tooShort = true;
    return g;
  }
  const std::int64_t cursorMs = cursor * 1000 / rate;
  const std::int64_t lastMs = (length - 1) * 1000 / rate;
  // Each pass either fits or shrinks the step, after which the next pass fits; the bound
  // only guards against arithmetic surprises.
  for (int pass = 0; pass < 64; ++pass) {
    // Example: R = 1000, length 1000, F = 40, Z = 32, cursor 500: the first pass gives 0..1248 ms,
    // past the file's end; anchored at 999 the start would be -249, so Z becomes 999 / 40 = 24;
    // the second pass gives 20..956 ms and current frame (500 - 20) / 24 = 20.
    g.startMs = std::max<std::int64_t>(0, cursorMs - static_cast<std::int64_t>(g.zoom) * (frames / 2));
    g.endMs = g.startMs + static_cast<std::int64_t>(g.zoom) * (frames - 1);
    if (length >= GridSample(rate, g.endMs)) break;
    g.endMs = lastMs;
    g.startMs = g.endMs - static_cast<std::int64_t>(g.zoom) * (frames - 1);
    if (g.startMs >= 0) break;
    const std::int64_t step = lastMs / frames;
    if (step < 1) {
      g.tooShort = true;
      return g;
    }
    g.zoom = static_cast<int>(step);
  }
  g.startSample = GridSample(rate, g.startMs);
  g.endSample = GridSample(rate, g.endMs);
  g.currentFrame = static_cast<int>(std::clamp<std::int64_t>((cursorMs - g.startMs) / g.zoom, 0, frames - 1));
  return g;
}

bool FramesOverlap(int rate, int zoom, int frameSize) {
  // Example: R = 44100 and Z = 32 put 1411 samples between frames, so 2048-sample frames overlap
  // and 1024-sample ones do not.
  return static_cast<std::int64_t>(rate) * zoom / 1000 < frameSize;
}

void BuildSpectrogramMatrix(const std::vector<double>& values, int frames, int points, bool normalize, bool linear,
                            int dbMinIndex, double* factor, bool* factorKnown, std::vector<double>* heights) {
  const std::size_t cells = static_cast<std::size_t>(frames) * static_cast<std::size_t>(points);
  heights->assign(cells, 0.0);
  // If no value is positive, the factor stays unknown and a scale of 1 is used.
  if (normalize || !*factorKnown) {
    double top = 0.0;
    for (std::size_t i = 0; i < cells && i < values.size(); ++i) {
      if (std::isfinite(values[i])) top = std::max(top, values[i]);
    }
    if (top > 0.0) {
      *factor = 1.0 / top;
      *factorKnown = true;
    }
  }
  const double scale = *factorKnown ? *factor : 1.0;
  // D runs from 4 to 10: a scaled value of 1 reaches 300 and 10^-D reaches 0; e.g. D = 4 puts 0.01
  // at (-2 + 4) x 300 / 4 = 150.
  const double d = std::clamp(dbMinIndex, 0, 6) + 4.0;
  for (int i = 0; i < frames; ++i) {
    for (int j = 0; j < points; ++j) {
      const std::size_t at = static_cast<std::size_t>(i) * points + j;
      const double u = scale * (at < values.size() ? values[at] : 0.0);
      double z;
      if (linear) {
        z = 300.0 * u;
      } else {
        // log10 of 0 (or of a value that is not a number) stands for the floor.
        z = u > 0.0 && std::isfinite(u) ? (std::log10(u) + d) * 300.0 / d : 0.0;
      }
      if (!(z >= 0.0)) z = 0.0;
      z = std::min(z, 300.0);
      (*heights)[static_cast<std::size_t>(i) * points + (points - 1 - j)] = z;
    }
  }
}

int FrequencyColumnFromMarker(int marker, int points) {
  // Example: W = 64 and m = 256 give 64 - 63 x 256 / 512 - 1 = 32 (31.5 truncated); m = 0 is
  // column 63 and m = 512 column 0.
  const int column = marker < 0 ? points / 2 : points - (points - 1) * marker / 512 - 1;
  return std::clamp(column, 0, points - 1);
}

int MarkerFromFrequencyColumn(int column, int points) {
  // A single column answers 0 so the division never sees zero; the truncation is not an exact
  // inverse: column 32 of 64 gives 31 x 512 / 63 = 251.
  if (points <= 1) return 0;
  return (points - 1 - column) * 512 / (points - 1);
}
