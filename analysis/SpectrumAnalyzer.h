#pragma once
// CSpectrumAnalyzer: the spectrum window without its widgets: the window it watches, the
// dialog's copies of the settings, the four curves (FFT left, FFT right, AR left, AR right;
// raw power and display value per point), the silence flags and the references, and the
// computation: centred on the cursor, centred on a short block, or averaged over the
// frames of a long block, then normalised. The dialog owns one for its life.
// User-interface thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/SpectrumSettings.h"
#include "platform/UserServices.h"

class IAnalysisWindow;
class CSpectrumEngine;

class CSpectrumAnalyzer {
 public:
  enum Curve { kFftLeft = 0, kFftRight = 1, kArLeft = 2, kArRight = 3 };
  static constexpr int kFullPoints = 512;
  static constexpr int kCompactPoints = 128;

  explicit CSpectrumAnalyzer(int points);

  // Dialog values from and back to the program-wide settings.
  void LoadSettings(const SpectrumSettings& settings);
  void StoreSettings(SpectrumSettings& settings) const;

  // Watches the window (null: none) and takes its format, cursor and channels; marks
  // both estimators changed. Sets the settings' format-changed flag when the format
  // differs from the one the stored references belong to.
  void SetSource(IAnalysisWindow* window, SpectrumSettings& settings);
  IAnalysisWindow* Source() const { return window_; }
  // Re-reads the cursor and the block from the window (start >= end: no block).
  void ReadCursorAndBlock();
  // Stereo: takes the channels; answers whether they changed.
  bool SetChannels(bool left, bool right);

  // The computation; answers the computed flag (false: nothing computed, the previous
  // curves stay). Writes the dialog's values to settings when it computes.
  bool Compute(SpectrumSettings& settings);
  bool IsComputed() const { return computed_; }

  int Points() const { return points_; }
  const std::vector<float>& Raw(int curve) const { return raw_[curve]; }
  const std::vector<float>& Display(int curve) const { return display_[curve]; }
  bool Silent(int curve) const { return silent_[curve]; }
  float Reference(int channel) const { return reference_[channel]; }
  double Floor() const;      // 1e-4 x 0.1^index
  double DbMinimum() const;  // -40 - 10 x index

  // Dialog values (same coding as SpectrumSettings).
  int linear = 0, fftOn = 1, arOn = 1, windowing = 1;
  int leftShown = 1, rightShown = 1;
  int fftChanged = 1, arChanged = 1;
  int fftFrameIndex = 3, arFrameIndex = 1, dbMinIndex = 3, arOrderIndex = 0;
  int autoUpdate = 1, normalize = 1, info = 1, line = 1;
  // The check boxes "&FFT " and "&AR" exist (full form).
  bool hasEstimatorChecks = true;

  bool mono = true, bits16 = true;
  int sampleRate = 0;
  std::int64_t cursor = 0;
  std::int64_t blockStart = -1, blockEnd = -1;

 private:
  void FillSilent(int curve);
  void Normalize(SpectrumSettings& settings);
  // The spectra of one estimator into its two curves, centred on centre or averaged over
  // the block's frames; answers false when the user aborted the average.
  void RunEstimator(bool fft, CSpectrumEngine& engine, std::int64_t centre, bool averaged,
                    plat::IProgress* progress);

  int points_;
  IAnalysisWindow* window_ = nullptr;
  bool computed_ = false;
  std::array<std::vector<float>, 4> raw_, display_;
  std::array<bool, 4> silent_{};
  std::array<float, 2> reference_{}, fftMax_{}, arMax_{};
};
