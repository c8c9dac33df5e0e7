/*
 * Computes the spectrum window's FFT and AR curves per channel, either from one frame centred on
 * the cursor or averaged over whole frames of a marked block, and scales them for display against
 * a per-channel reference. LoadSettings and SetSource prepare the state, ReadCursorAndBlock picks
 * the centre, and Compute runs the FFT estimator, then the AR one, then Normalize. raw_ holds
 * power values and display_ the scaled ones; silent_ marks curves without usable input in the last
 * Compute, while references and maxima carry over between calls and into SpectrumSettings.
 */
#include "analysis/SpectrumAnalyzer.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisWindow.h"
#include "analysis/SpectrumEngine.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"

namespace {
constexpr unsigned kMsgProcessingBlock = 5214;
constexpr std::int64_t kProgressAbove = 2048;  // block span that gets a progress dialog [frames]
}  // namespace

CSpectrumAnalyzer::CSpectrumAnalyzer(int points) : points_(points) {
  for (int c = 0; c < 4; ++c) {
    // Until the first Compute every raw and display curve holds kSilentPower, the same value a
    // silent channel gets.
    raw_[c].assign(static_cast<std::size_t>(points), static_cast<float>(kSilentPower));
    display_[c] = raw_[c];
  }
}

void CSpectrumAnalyzer::LoadSettings(const SpectrumSettings& s) {
  linear = s.linear;
  fftOn = s.fftOn;
  arOn = s.arOn;
  // After loading, at least one method is on: both off falls back to FFT.
  if (!fftOn && !arOn) fftOn = 1;
  windowing = s.windowing;
  fftFrameIndex = s.fftFrameIndex;
  arFrameIndex = s.arFrameIndex;
  dbMinIndex = std::clamp(s.dbMinIndex, 0, 6);
  arOrderIndex = std::clamp(s.arOrderIndex, 0, 5);
  autoUpdate = s.autoUpdate;
  normalize = s.normalize;
  info = s.info;
  line = s.line;
  fftChanged = arChanged = 1;
}

void CSpectrumAnalyzer::StoreSettings(SpectrumSettings& s) const {
  s.linear = linear;
  s.fftOn = fftOn;
  s.arOn = arOn;
  s.windowing = windowing;
  s.fftFrameIndex = fftFrameIndex;
  s.arFrameIndex = arFrameIndex;
  s.dbMinIndex = dbMinIndex;
  s.arOrderIndex = arOrderIndex;
  s.autoUpdate = autoUpdate;
  s.normalize = normalize;
  s.info = info;
  s.line = line;
  if (window_) {
    s.mono = mono ? 1 : 0;
    s.bits16 = bits16 ? 1 : 0;
  }
}

// The floor falls by a decade per index: 1e-4 at index 0, 1e-10 at index 6.
double CSpectrumAnalyzer::Floor() const { return 1e-4 * std::pow(0.1, dbMinIndex); }
double CSpectrumAnalyzer::DbMinimum() const { return DbMinimumFromIndex(dbMinIndex); }

void CSpectrumAnalyzer::SetSource(IAnalysisWindow* window, SpectrumSettings& settings) {
  window_ = window;
  fftChanged = arChanged = 1;
  if (!window) return;
  const unsigned hidden = window->GetHiddenChannels();
  leftShown = (hidden & 1u) == 0;
  rightShown = (hidden & 2u) == 0;
  WAVEFILEHEADER header;
  CWaveFile* file = window->GetFile();
  if (file && file->GetHeader(&header)) {
    mono = header.channels == 1;
    bits16 = header.bitsPerSample == 16;
  } else {
    mono = !window->IsStereo();
    bits16 = true;
  }
  sampleRate = window->GetSampleRate();
  cursor = window->GetCursorPos();
  // The flag is only raised here; Compute clears it once both left curves come out non-silent, and
  // while it is up Normalize stores the newly computed reference.
  if ((settings.mono != 0) != mono || (settings.bits16 != 0) != bits16) settings.formatChanged = 1;
}

void CSpectrumAnalyzer::ReadCursorAndBlock() {
  if (!window_) return;
  cursor = window_->GetCursorPos();
  std::int64_t lo = -1, hi = -1;
  window_->GetMarkedBlock(lo, hi);
  // An unset block or one of a single sample (lo equal to hi) counts as no block.
  if (lo < 0 || lo >= hi) {
    blockStart = blockEnd = -1;
  } else {
    blockStart = lo;
    blockEnd = hi;
  }
}

bool CSpectrumAnalyzer::SetChannels(bool left, bool right) {
  if (mono) return false;
  const bool changed = leftShown != static_cast<int>(left) || rightShown != static_cast<int>(right);
  leftShown = left;
  rightShown = right;
  fftChanged = arChanged = 1;
  return changed;
}

void CSpectrumAnalyzer::FillSilent(int curve) {
  std::fill(raw_[curve].begin(), raw_[curve].end(), static_cast<float>(kSilentPower));
  std::fill(display_[curve].begin(), display_[curve].end(), static_cast<float>(kSilentPower));
  silent_[curve] = true;
}

bool CSpectrumAnalyzer::Compute(SpectrumSettings& settings) {
  if (!window_) return false;
  CWaveFile* file = window_->GetFile();
  if (!file) return false;
  const std::int64_t length = window_->GetLength();
  const int fftFrame = FrameSizeFromIndex(fftFrameIndex);
  const int arFrame = FrameSizeFromIndex(arFrameIndex);
  // A block is used only with auto-update off; its length counts both ends, so 0..9999 is 10000
  // samples, and its middle is the centre for a method whose frame is longer than the block.
  const bool block = blockStart >= 0 && blockStart < blockEnd && !autoUpdate;
  const std::int64_t blockLength = block ? blockEnd - blockStart + 1 : 0;
  const std::int64_t centre = block ? (blockStart + blockEnd) / 2 : cursor;
  const bool fftAveraged = block && blockLength >= fftFrame;
  const bool arAveraged = block && blockLength >= arFrame;
  // A centred frame of 50 samples or fewer (a file that short, or nothing at all) gives
  // no spectrum: the previous curves stay.
  if ((fftOn && !fftAveraged && CenteredFrame(centre, fftFrame, length).length <= kMinFrameSamples) ||
      (arOn && !arAveraged && CenteredFrame(centre, arFrame, length).length <= kMinFrameSamples)) {
    return false;
  }
  CSpectrumEngine engine(fftFrame, arFrame, arOrderIndex, points_, windowing != 0);
  if (!engine.IsOk()) return false;
  // From here on the settings are stored and computed_ is set, even if the estimators then find
  // only silence.
  computed_ = true;
  StoreSettings(settings);
  std::unique_ptr<plat::IProgress> progress;
  if (block && blockEnd - blockStart > kProgressAbove) {
    progress = plat::UserServices().CreateProgress(plat::LoadString(kMsgProcessingBlock));
  }
  // silent_ is cleared for this run, so the curves of a method that is off count as not silent.
  silent_ = {};
  if (fftOn) {
    fftChanged = 0;
    // FFT must run first: the AR branch of takeMaximum reads the FFT curve's silence and the
    // reference the FFT run set.
    RunEstimator(true, engine, centre, fftAveraged, progress.get());
  }
  if (arOn) {
    arChanged = 0;
    if (progress) progress->SetPercent(0);
    RunEstimator(false, engine, centre, arAveraged, progress.get());
  }
  if (progress) progress->SetPercent(101);
  progress.reset();
  PumpMessages();
  Normalize(settings);
  // While either left curve is silent the flag stays up, so the next Compute stores its reference
  // again until a non-silent left channel has been measured.
  if (settings.formatChanged && !silent_[kFftLeft] && !silent_[kArLeft]) settings.formatChanged = 0;
  return true;
}

void CSpectrumAnalyzer::RunEstimator(bool fft, CSpectrumEngine& engine, std::int64_t centre, bool averaged,
                                     plat::IProgress* progress) {
  CWaveFile& file = *window_->GetFile();
  const int frameSize = FrameSizeFromIndex(fft ? fftFrameIndex : arFrameIndex);
  const int inputSize = fft ? engine.TransformSize() : frameSize;
  const int channels = mono ? 1 : 2;
  const int base = fft ? kFftLeft : kArLeft;
  std::vector<std::int16_t> samples[2] = {std::vector<std::int16_t>(static_cast<std::size_t>(inputSize), 0),
                                          std::vector<std::int16_t>(static_cast<std::size_t>(inputSize), 0)};
  std::vector<double> power(static_cast<std::size_t>(points_));
  auto spectrum = [&](const std::int16_t* x) {
    return fft ? engine.FftSpectrum(x, power.data()) : engine.ArSpectrum(x, power.data());
  };
  auto maximum = [&](const std::vector<float>& v) { return *std::max_element(v.begin(), v.end()); };

  // Takes the maximum of the channel's finished curve into its references.
  auto takeMaximum = [&](int ch, float top) {
    const int curve = base + ch;
    if (fft) {
      reference_[ch] = top;
      // With auto-update on, a single-frame maximum leaves the stored maximum alone; an averaged
      // block always replaces it.
      if (!autoUpdate || averaged) fftMax_[ch] = top;
    } else if (!silent_[kFftLeft + ch] && !silent_[curve]) {
      if (!autoUpdate || averaged) arMax_[ch] = top;
      // The AR maximum becomes the reference when FFT is off or when it is higher, and only when
      // neither curve of the channel is silent.
      if (!fftOn || top > reference_[ch]) reference_[ch] = top;
    }
  };

  if (!averaged) {
    const FrameSpan span = CenteredFrame(centre, frameSize, window_->GetLength());
    const int count = static_cast<int>(span.length);
    const int got = ReadChannels(file, span.start, count, samples[0].data(), samples[1].data());
    for (int ch = 0; ch < channels; ++ch) {
      const int curve = base + ch;
      std::fill(samples[ch].begin() + got, samples[ch].end(), 0);
      if (IsSilentInput(samples[ch].data(), inputSize) || !spectrum(samples[ch].data())) {
        FillSilent(curve);
        continue;
      }
      for (int i = 0; i < points_; ++i) raw_[curve][i] = display_[curve][i] = static_cast<float>(power[i]);
      takeMaximum(ch, maximum(raw_[curve]));
    }
    return;
  }

  // Only whole frames are averaged: 10000 samples with 2048-sample frames give 4 frames and the
  // last 1808 samples are ignored.
  const std::int64_t frames = (blockEnd - blockStart + 1) / frameSize;
  std::vector<double> sum[2] = {std::vector<double>(static_cast<std::size_t>(points_), 0.0),
                                std::vector<double>(static_cast<std::size_t>(points_), 0.0)};
  int loud[2] = {0, 0};
  std::int64_t done = 0;
  while (done < frames) {
    const int got = ReadChannels(file, blockStart + done * frameSize, frameSize, samples[0].data(), samples[1].data());
    for (int ch = 0; ch < channels; ++ch) {
      std::fill(samples[ch].begin() + got, samples[ch].end(), 0);
      const bool silent = IsSilentInput(samples[ch].data(), inputSize) || !spectrum(samples[ch].data());
      if (!silent) ++loud[ch];
      // A silent frame still adds kSilentPower and counts in done, so it lowers the average
      // instead of being skipped.
      for (int i = 0; i < points_; ++i) sum[ch][i] += silent ? kSilentPower : power[i];
    }
    ++done;
    // A cancel from the progress dialog stops the loop; the average then covers only the frames
    // done so far.
    if (progress && progress->SetPercent(static_cast<int>(done * 100 / frames)) != 0) break;
  }
  for (int ch = 0; ch < channels; ++ch) {
    const int curve = base + ch;
    // A channel with no loud frame becomes silent; otherwise at least one frame was processed, so
    // done is at least 1 for the division.
    if (loud[ch] == 0) {
      FillSilent(curve);
      continue;
    }
    for (int i = 0; i < points_; ++i) {
      raw_[curve][i] = display_[curve][i] = static_cast<float>(sum[ch][i] / static_cast<double>(done));
    }
    takeMaximum(ch, maximum(raw_[curve]));
  }
}

void CSpectrumAnalyzer::Normalize(SpectrumSettings& settings) {
  // Without normalize or a format change the stored reference replaces the computed one, so
  // successive curves are divided by the same value.
  if (settings.formatChanged || normalize) {
    settings.reference[0] = reference_[0];
    if (!mono) settings.reference[1] = reference_[1];
  } else {
    reference_ = settings.reference;
  }
  const int channels = mono ? 1 : 2;
  for (int ch = 0; ch < channels; ++ch) {
    if (silent_[kFftLeft + ch] || silent_[kArLeft + ch]) continue;
    // This override comes after the reference was stored, so it changes only the division below;
    // e.g. FFT maximum 2e6 and AR maximum 3e6 with both methods on give 3e6.
    if (!autoUpdate && hasEstimatorChecks) {
      if (fftOn && arOn) {
        reference_[ch] = std::max(fftMax_[ch], arMax_[ch]);
      } else if (fftOn) {
        reference_[ch] = fftMax_[ch];
      } else if (arOn) {
        reference_[ch] = arMax_[ch];
      }
    }
    const float reference = reference_[ch];
    // A zero (or unusable) reference would give infinities: the curve keeps its raw values.
    if (!(reference > 0.0f) || !std::isfinite(reference)) continue;
    for (int curve : {kFftLeft + ch, kArLeft + ch}) {
      // Both curves of the channel are divided even when one method is off; e.g. reference 2.5e6
      // turns a peak of 2.5e6 into 1.
      for (int i = 0; i < points_; ++i) display_[curve][i] = raw_[curve][i] / reference;
    }
  }
}
