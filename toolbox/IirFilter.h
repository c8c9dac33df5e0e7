#pragma once
// The IIR filter records of the Toolbox: one channel of a low-pass, high-pass, band-pass,
// band-stop or notch filter, each a parameter set of the section engine CIirSections.
// CIirFilter holds one or two cascades and runs them over one channel of an interleaved
// block of 8-bit or 16-bit PCM samples; the five record classes below only design it.
//
// The IIR filter engine makes one record per channel for every run, the equalizer one per
// channel and band; the owner calls Init once, Reset before every pass over the data and
// Run (or RunAccumulate) block after block, the state carrying from block to block. The
// records allocate nothing while running.
//
// Sample arithmetic: a 16-bit sample is its signed value, an 8-bit sample the byte - 128.
// An output outside -32768..32767 (-128..127) becomes the nearer limit and counts as
// clipped; the value is then truncated toward zero (8-bit results are stored + 128).

#include <complex>
#include <cstdint>

#include "toolbox/IirSections.h"

// How a record finds its channel in an interleaved buffer: mode 0 mono (stride 1),
// 1 the left channel of a stereo buffer (stride 2, offset 0), 2 the right (offset 1).
struct IirChannel {
  int stride = 1;
  int offset = 0;
  static IirChannel FromMode(int mode);
};

// How the two cascades of a record combine.
enum class IirTopology {
  Single,    // the first cascade alone
  Series,    // the second cascade filters the first one's output
  Parallel,  // both filter the input; their outputs are added
};

template <typename Real>
class CIirFilter {
 public:
  // Clears every delay line; the design stays.
  void Reset();

  // Filters the channel's samples at offset, offset + stride, ... below frames x stride:
  // reads input[inputOffset + i], writes output[outputOffset + i]. Offsets count samples
  // (bytes of 8-bit data, 16-bit units of 16-bit data). The other channel is neither read
  // nor written. Answers true when an output sample was clipped.
  bool Run(bool is16Bit, const void* input, int inputOffset, int frames, void* output, int outputOffset);

  // The equalizer's run: x = gain x input sample, y = the filter's output, and by step
  // 0: accumulator[outputOffset + i] = y; 1: accumulator[outputOffset + i] += y;
  // 2: output[outputOffset + i] = (accumulator[outputOffset + i] + y) / divisor, clipped.
  // Answers true when a sample was clipped (step 2 only).
  bool RunAccumulate(float gain, bool is16Bit, const void* input, int inputOffset, int frames, void* output,
                     float* accumulator, int outputOffset, int step, float divisor);

  // Frequency response of the record at w = 2 pi f / fs [rad/sample], so that dialogs and
  // the Filter Builder can draw it without repeating the design.
  std::complex<double> Response(double w) const;
  double Magnitude(double w) const { return std::abs(Response(w)); }

  // The cascades, for comparisons and tests: the first (or only) one and the second.
  const CIirSections<Real>& First() const { return first_; }
  const CIirSections<Real>& Second() const { return second_; }

 protected:
  void SetChannel(int mode) { channel_ = IirChannel::FromMode(mode); }

  IirTopology topology_ = IirTopology::Single;
  IirChannel channel_;
  CIirSections<Real> first_;
  CIirSections<Real> second_;
};

extern template class CIirFilter<float>;
extern template class CIirFilter<double>;

// Butterworth low-pass at w [rad/sample]: order / 2 sections (orders 2, 4, 8 and 14 are
// the ones the engines use).
class CIirLowPass : public CIirFilter<float> {
 public:
  CIirLowPass& Init(int mode, int order, float w);
};

// Butterworth high-pass at w [rad/sample].
class CIirHighPass : public CIirFilter<float> {
 public:
  CIirHighPass& Init(int mode, int order, float w);
};

// Band-pass: a low-pass at wHigh followed by a high-pass at wLow, order / 2 sections each.
class CIirBandPass : public CIirFilter<float> {
 public:
  CIirBandPass& Init(int mode, int order, float wLow, float wHigh);
};

// Band-stop: a low-pass at wLow and a high-pass at wHigh side by side, outputs added.
class CIirBandStop : public CIirFilter<float> {
 public:
  CIirBandStop& Init(int mode, int order, float wLow, float wHigh);
};

// Notch at w0 [rad/sample] with quality q = f0 / B (B the -3 dB rejection band), order / 2
// identical sections, in double precision.
class CIirNotch : public CIirFilter<double> {
 public:
  CIirNotch& Init(int mode, int order, double w0, double q);
};
