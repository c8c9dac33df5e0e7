#pragma once
// CFadeLength: the length of a fade or a crossfade, held at once in milliseconds and in
// samples at the soundfile's rate. A value entered in one unit sets the other; a value out
// of the tool's range is replaced by the nearer end (0, or the largest length) and reported,
// so the dialog can say so. The spins move a value to the next multiple of their step.
// Qt-free.

class CFadeLength {
 public:
  CFadeLength(int rate, int maxSamples, int maxTimeMs)
      : rate_(rate), maxSamples_(maxSamples), maxTimeMs_(maxTimeMs) {}

  // Takes both values as they stand (remembered from the last run).
  void Set(int timeMs, int samples) {
    timeMs_ = timeMs;
    samples_ = samples;
  }
  // A length typed in milliseconds (samples) sets the samples (milliseconds). False when
  // the value lies outside 0..the largest length: both values then take the nearer end.
  bool SetTimeMs(long timeMs);
  bool SetSamples(long samples);
  // The value one spin step of step units up (direction 1) or down (-1) from the current
  // one lands on: the neighbouring multiple of step, within the range.
  int StepTimeMs(int step, int direction) const;
  int StepSamples(int step, int direction) const;

  int TimeMs() const { return timeMs_; }
  int Samples() const { return samples_; }
  int MaxSamples() const { return maxSamples_; }
  int MaxTimeMs() const { return maxTimeMs_; }

 private:
  int rate_;
  int maxSamples_;
  int maxTimeMs_;
  int timeMs_ = 1000;
  int samples_ = 0;
};

// Point i of the n points of the logarithmic curve rising from 0 to 1: log10(i + 1) / log10(n).
float FadeLogCurvePoint(int i, int n);
