#pragma once
// CResampleKernel: the resampler's work on one channel. It holds the interpolation kernels
// (four-tap cubic for any ratio, exact doubling, exact quadrupling, integer decimation),
// the counters that place every output frame at source position j / rho, and the
// zero-phase low-pass that removes what would alias. CResampleKernel serves a mono source
// (plain sample arrays); CResampleChannelKernel one channel of a stereo source (every
// second sample of interleaved arrays, from its channel index). Created and owned by
// CResampler, one per channel, for one conversion.
//
// Every interpolation reads `filled` frames of its input, taps in[c] .. in[c + 3] for
// input step c, runs while c < filled - 4 (the last four frames always stay for the next
// pass) and stops when the next step would not fit into `capacity` output frames. It
// reports the frames it consumed and produced. Values are clipped to 16 bits and
// truncated toward zero.

#include <cstdint>

#include "toolbox/ZeroPhaseLowPass.h"

class CResampleKernel {
 public:
  CResampleKernel(int sourceRate, int destinationRate, int order)
      : CResampleKernel(sourceRate, destinationRate, order, 1, 0) {}
  virtual ~CResampleKernel() = default;

  // Starts a conversion: both counters 1, rho = destination rate / source rate.
  void Reset();

  // Cubic (Catmull-Rom) interpolation at any ratio.
  void InterpolateCubic(const std::int16_t* in, int filled, std::int16_t* out, int capacity, int* consumed,
                        int* produced);
  // InterpolateCubic of both channel kernels of a stereo source, which must be in step
  // (the same counters): the weights of each output serve both channels.
  static void InterpolateCubicStereo(CResampleKernel& left, CResampleKernel& right, const std::int16_t* in,
                                     int filled, std::int16_t* out, int capacity, int* consumed,
                                     int* produced);
  // rho = 2 exactly: each input step gives its sample and the half-way value.
  void Upsample2(const std::int16_t* in, int filled, std::int16_t* out, int capacity, int* consumed,
                 int* produced);
  // rho = 4 exactly: the sample and the Catmull-Rom values at 1/4, 1/2 and 3/4.
  void Upsample4(const std::int16_t* in, int filled, std::int16_t* out, int capacity, int* consumed,
                 int* produced);
  // Source rate b times the destination rate (b = 1 copies): source frames 0, b, 2b, ...
  void Decimate(const std::int16_t* in, int filled, std::int16_t* out, int capacity, int* consumed,
                int* produced);

  // The zero-phase low-pass at min(rho, 1 / rho) of the Nyquist frequency, designed at the
  // first call; non-final calls withhold their last 100 samples (CZeroPhaseLowPass).
  void LowPassCascade(const std::int16_t* in, int count, std::int16_t* out, int* outCount, bool final);
  // LowPassCascade of both channel kernels of a stereo source in one pass over the
  // interleaved arrays (the channels stay apart; the result is the same).
  static void LowPassCascadeStereo(CResampleKernel& left, CResampleKernel& right, const std::int16_t* in,
                                   int count, std::int16_t* out, int* outCount, bool final);

  // Samples the low-pass withholds on a non-final call (designing it if needed).
  int LowPassOverlap() {
    DesignLowPass();
    return lowPass_.Overlap();
  }

  // r: 1 + the output frames produced so far.
  std::int64_t OutputCounter() const { return r_; }
  double Ratio() const { return rho_; }

 protected:
  CResampleKernel(int sourceRate, int destinationRate, int order, int stride, int channel);

 private:
  std::int16_t Tap(const std::int16_t* in, int frame) const {
    return in[static_cast<std::ptrdiff_t>(frame) * stride_ + channel_];
  }
  // Clips to 16 bits and truncates toward zero.
  static std::int16_t ToSample(float v) {
    if (v >= -32768.0f && v <= 32767.0f) return static_cast<std::int16_t>(v);
    return v > 32767.0f ? std::int16_t{32767} : std::int16_t{-32768};
  }
  // Stores v at the frame's sample of this kernel's channel.
  void Put(std::int16_t* out, int frame, float v) const {
    out[static_cast<std::ptrdiff_t>(frame) * stride_ + channel_] = ToSample(v);
  }
  template <int Lanes>
  static void CubicLanes(CResampleKernel* const* kernels, const std::int16_t* in, int filled,
                         std::int16_t* out, int capacity, int* consumed, int* produced);
  template <int PerStep, typename Emit>
  void RunSteps(const std::int16_t* in, int filled, std::int16_t* out, int capacity, int* consumed,
                int* produced, Emit&& emit);

  int stride_;           // samples per frame of the arrays
  int channel_;          // index of this kernel's sample within a frame
  int sourceRate_;       // [Hz]
  int destinationRate_;  // [Hz]
  int order_;            // low-pass order: 4, 6 or 8
  double rho_ = 1.0;     // destination rate / source rate
  std::int64_t s_ = 1;   // input step counter
  std::int64_t r_ = 1;   // output counter
  void DesignLowPass();

  bool designed_ = false;  // the low-pass is designed (at its first call)
  CZeroPhaseLowPass lowPass_;
};

// One channel (0 left, 1 right) of interleaved stereo arrays.
class CResampleChannelKernel : public CResampleKernel {
 public:
  CResampleChannelKernel(int sourceRate, int destinationRate, int order, int channel)
      : CResampleKernel(sourceRate, destinationRate, order, 2, channel) {}
};
