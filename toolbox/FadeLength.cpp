/*
 * Converts a fade length between milliseconds and samples at the record's rate and snaps spin
 * steps to multiples of the step. Both values are kept within the maxima given at construction.
 */
#include "toolbox/FadeLength.h"

#include <algorithm>
#include <cmath>

bool CFadeLength::SetTimeMs(long timeMs) {
  // Out of range, no conversion is done: -5 sets 0 ms and 0 samples, and anything above maxTimeMs_
  // sets both maxima.
  if (timeMs < 0 || timeMs > maxTimeMs_) {
    timeMs_ = timeMs < 0 ? 0 : maxTimeMs_;
    samples_ = timeMs < 0 ? 0 : maxSamples_;
    return false;
  }
  timeMs_ = static_cast<int>(timeMs);
  // The conversion truncates: at 44100 Hz, 10 ms gives 441 samples. The clamp keeps a rounding
  // excess from passing maxSamples_.
  samples_ = std::clamp(static_cast<int>(static_cast<double>(timeMs) / 1000.0 * rate_), 0, maxSamples_);
  return true;
}

bool CFadeLength::SetSamples(long samples) {
  if (samples < 0 || samples > maxSamples_) {
    samples_ = samples < 0 ? 0 : maxSamples_;
    timeMs_ = samples < 0 ? 0 : maxTimeMs_;
    return false;
  }
  samples_ = static_cast<int>(samples);
  timeMs_ = std::clamp(static_cast<int>(static_cast<double>(samples) / rate_ * 1000.0), 0, maxTimeMs_);
  return true;
}

int CFadeLength::StepTimeMs(int step, int direction) const {
  // Integer division drops the remainder first. With step 100 and 250 ms, up gives 300 and down
  // gives 100; from exactly 300, up gives 400.
  return std::clamp(step * (timeMs_ / step + direction), 0, maxTimeMs_);
}

int CFadeLength::StepSamples(int step, int direction) const {
  return std::clamp(step * (samples_ / step + direction), 0, maxSamples_);
}

float FadeLogCurvePoint(int i, int n) {
  // With i = 0 this gives 0, and with i = n - 1 it gives log10(n) / log10(n) = 1.
  return static_cast<float>(std::log10(i + 1.0) / std::log10(static_cast<double>(n)));
}
