#pragma once
// CZeroPhaseLowPass: the resampler's anti-alias filter. A Butterworth low-pass (order 4, 6
// or 8, as sections of CIirSections) applied forward and then backward, so its phase
// cancels and its magnitude is the square of the Butterworth response, to a stream of
// 16-bit samples handed over block by block.
//
// The forward filter runs on continuously from block to block. The backward filter starts
// from rest at the end of every block; to hide that start, a call that is not the final
// one withholds its last output samples (at most as many as it has) and gives them out,
// filtered again with the next block behind them, at the start of the next call's output.
// It withholds 100 samples, or more when the filter rings longer (a cut-off close to the
// Nyquist frequency): as many as it takes the start to die away below 16-bit resolution. A final call gives
// out everything, so the total output count equals the total input count and no sample is given out twice; a
// call after a final one starts a new withheld stretch. Owned by one resampler kernel; allocates only when a
// call is larger than any before.

#include <cstdint>
#include <vector>

#include "toolbox/IirSections.h"

class CZeroPhaseLowPass {
 public:
  static constexpr int kMinOverlap = 100;  // samples withheld by a non-final call, at least
  static constexpr int kMaxOverlap = 900;  // and at most

  // cutoff: the cut-off as a fraction of the Nyquist frequency (0 < cutoff < 1); order 4,
  // 6 or 8 (2 to 8; a larger one is taken as 8).
  void Design(double cutoff, int order);
  // Forgets the stream: clears the forward state and drops what is withheld.
  void Reset();

  // Filters count samples in[0], in[inStride], ... and writes the output samples to out[0],
  // out[outStride], ..., clipped to 16 bits and truncated toward zero. Answers how many
  // were written: withheld before + count - withheld now.
  int Filter(const std::int16_t* in, int inStride, int count, std::int16_t* out, int outStride, bool final);

  // The same for the two channels of interleaved stereo arrays at once (first on the
  // even samples, second on the odd ones): two filters of one design that have had the
  // same calls, run side by side. Answers the frames written.
  static int FilterPair(CZeroPhaseLowPass& first, CZeroPhaseLowPass& second, const std::int16_t* in,
                        int count, std::int16_t* out, bool final);

  int Withheld() const { return withheld_; }
  // Samples a non-final call withholds [samples].
  int Overlap() const { return overlap_; }

 private:
  template <typename V, int N>
  static int FilterLanes(CZeroPhaseLowPass* const* filters, const std::int16_t* in, int inStride, int count,
                         std::int16_t* out, int outStride, bool final);
  template <typename V>
  static int Dispatch(CZeroPhaseLowPass* const* filters, const std::int16_t* in, int inStride, int count,
                      std::int16_t* out, int outStride, bool final);

  CIirSections<double> forward_;
  CIirSections<double> backward_;
  std::vector<double> work_;       // forward outputs of a call [samples x lanes]
  double held_[kMaxOverlap] = {};  // forward outputs of the withheld samples
  int withheld_ = 0;
  int overlap_ = kMinOverlap;
};
