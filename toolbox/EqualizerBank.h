#pragma once
// The graphic equalizer: octave bands of order-8 IIR filters (a low-pass band, band-pass
// bands, a high-pass band), each weighted by its gain and summed. CEqualizerBank holds the
// bands of one channel for one sampling rate; RunEqualizerFile streams a soundfile through
// one bank per channel with the IIR engine's block loop (4,096-frame blocks, the forward
// and, with linear phase, the backward pass) and reports full-scale output. Qt-free; for
// the user-interface thread.
//
// Band settings v are -15..15 (the sliders' positions): the band's gain is -v dB, the
// factor 0.891250938^v. Rates up to 11,025 Hz have 8 bands, up to 22,050 Hz 9, above 10.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Progress.h"
#include "toolbox/IirFilter.h"
#include "toolbox/IirFilterEngine.h"

class CWaveFile;

inline constexpr int kMaxEqualizerBands = 10;
inline constexpr int kEqualizerSetting = 15;  // settings run -15..15
inline constexpr float kEqualizerDivisor = 1.0534f;
inline constexpr std::int32_t kEqualizerBlock = 4096;   // [frames]
inline constexpr std::int64_t kEqualizerMargin = 256;   // [frames] around a selection

// 8, 9 or 10.
int EqualizerBandCount(double rate);
// The factor the nominal band frequencies are scaled by: rate / 11025, / 22050 or / 44100
// up to those rates, 1 above 44,100 Hz.
double EqualizerRateFactor(double rate);
// The nominal centre of band k (31.5, 63, ... 16000 Hz) for the band count; the last band
// of each set is its high band.
double EqualizerNominalFrequency(int k, int bandCount);
// The factor of setting v (clamped to -15..15): 0.891250938^v in single precision, its
// square root with linear phase (the signal passes twice).
float EqualizerGain(int v, bool linearPhase);

// Full-scale samples in a block of interleaved frames: -32768 or 32767 (16-bit), the byte
// 0 or 255 (8-bit); every sample of every channel is tested.
bool HasClippedSamples(const void* buffer, std::int32_t frames, bool is16Bit, bool isMono);

class CEqualizerBank {
 public:
  // mode: 0 mono, 1 left, 2 right channel of a stereo buffer.
  CEqualizerBank(float rate, int mode);
  bool IsValid() const { return valid_; }
  int BandCount() const { return static_cast<int>(bandPass_.size()) + 2; }
  void Reset();
  // Filters frames of one channel: every band's output times its gain (gains[k]) summed,
  // divided by 1.0534 and stored. accumulator holds the block's samples interleaved as
  // the buffers are. Answers true when an output sample was clipped.
  bool Run(const float* gains, bool is16Bit, const void* input, int inputOffset, int frames, void* output,
           float* accumulator, int outputOffset);
  // The sum's magnitude at f [Hz] with the gains (drawing and tests).
  double Magnitude(const float* gains, double f) const;
  // Band k's own magnitude at f [Hz].
  double BandMagnitude(int k, double f) const;
  // Band k's filter (0 the low band, BandCount() - 1 the high band).
  const CIirFilter<float>& Band(int k) const;

 private:
  float rate_;
  CIirLowPass low_;
  std::vector<CIirBandPass> bandPass_;
  CIirHighPass high_;
  bool valid_ = false;
};

// One equalizer run over a soundfile. The range is that of the IIR engine (whole file,
// a selection in a copy of the source, or a preview). settings: bandCount values. clipped
// (when given) is set when a written block held full-scale samples. Answers 0 done,
// 1 stopped, -1 error (shown: out of memory, a full disk).
int RunEqualizerFile(int bandCount, const int* settings, bool linearPhase, CWaveFile* source,
                     CWaveFile* destination, const IirRunRange& range, const plat::ProgressCallback& progress,
                     bool* clipped);
