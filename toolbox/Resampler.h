#pragma once
// CResampler: converts the frames of a source soundfile into a destination soundfile at
// another sampling rate, in blocks of 16,384 frames, with one CResampleKernel per channel.
// It picks the kernel by the rates (exact doubling or quadrupling, integer decimation,
// else cubic interpolation) and runs the zero-phase low-pass before the interpolation
// when the rate goes down and after it when the rate goes up. Samples are 16-bit; 8-bit
// soundfiles are read and written through the soundfile's 8-bit expansion.
//
// A local object of the Resample, Trim Length and CD format tools and of ResampleFile,
// for one conversion on the user-interface thread. The caller writes the destination's
// header first, sets the range, calls Run once and rewrites the header afterwards.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Progress.h"
#include "storage/WaveFile.h"
#include "toolbox/ResampleKernel.h"

// Results of CResampler::Run and ResampleFile.
inline constexpr int kResampleDone = 0;
inline constexpr int kResampleStopped = 1;
inline constexpr int kResampleReadError = 2;   // a read gave fewer frames than asked
inline constexpr int kResampleWriteError = 3;  // a write wrote fewer frames than asked

class CResampler {
 public:
  static constexpr int kCapacity = 16384;  // frames per block [frames]
  static constexpr int kGuard = 1000;      // room behind each buffer [frames]

  // Reads the source's header; order 8, 6, 4, or 0 for no low-pass.
  CResampler(CWaveFile* source, CWaveFile* destination, int destinationRate, int order);
  ~CResampler();
  CResampler(const CResampler&) = delete;
  CResampler& operator=(const CResampler&) = delete;

  // The source frames first .. last - 1 are converted.
  void SetRange(std::int64_t first, std::int64_t last) {
    first_ = first;
    last_ = last;
  }
  // Forces cubic interpolation for every ratio.
  void SetNoOptimization(bool on) { noOptimization_ = on; }
  // A mono source is written as stereo frames (the destination's header must say so), one
  // channel inverted by phase (kPhaseNone, kPhaseLeft, kPhaseRight of ChannelConvert.h).
  void SetStereoSpread(int phase) {
    spread_ = true;
    phase_ = phase;
  }

  // Converts the range, appending frames at the destination's current position. Progress
  // goes to the callback (fraction done; non-zero stops) or, without one, to a progress
  // dialog of its own. Answers kResampleDone, kResampleStopped, kResampleReadError or
  // kResampleWriteError; the frames written so far stay in the destination.
  int Run(const plat::ProgressCallback& progress);
  // Run as the CD format conversion wants it: the kernel is chosen from the frame counts
  // (D source frames give n = D x ratio: doubling when n = 2D, quadrupling when n = 4D,
  // decimation when n divides D, else cubic; cubic when n is 0).
  int RunCDFormat(const plat::ProgressCallback& progress);

 private:
  enum class Kernel { Cubic, Double, Quadruple, Decimate };

  Kernel ChooseKernel() const;
  static Kernel ChooseKernelByFrames(std::int64_t d, std::int64_t n);
  void Interpolate(Kernel kernel, int filled, int* consumed, int* produced);
  // The low-pass of every channel, both at once for a stereo source.
  void LowPass(const std::int16_t* in, int count, std::int16_t* out, int* outCount, bool final);

  std::vector<std::unique_ptr<CResampleKernel>> kernels_;
  CWaveFile* source_;
  CWaveFile* destination_;
  std::int64_t first_ = 0;  // first source frame [frames]
  std::int64_t last_ = 0;   // one past the last source frame [frames]
  int sourceRate_ = 0;      // [Hz]
  int destinationRate_;     // [Hz]
  int order_;               // 8, 6, 4 or 0
  bool noOptimization_ = false;
  bool byFrameCount_ = false;
  bool spread_ = false;
  int phase_ = 0;
  std::vector<std::int16_t> stereo_;  // a spread block, sized to the largest block written
  bool sourceValid_ = false;
  int channels_ = 1;
  std::vector<std::int16_t> input_;   // interleaved, kCapacity + kGuard frames
  std::vector<std::int16_t> output_;  // the same
  std::vector<std::int16_t>
      work_;  // the same: source frames before a pre-filter, filtered frames after a post-filter
};

// Source frames first .. last - 1 into destination, which is truncated and gets the
// source's header at newRate (bytes per second following), rewritten with the final sizes
// afterwards. A destination that is the source file itself is refused with a message.
// Answers the run's result (kResampleDone ... kResampleWriteError).
int ResampleRange(CWaveFile* source, CWaveFile* destination, std::int64_t first, std::int64_t last, int newRate,
                  int order, bool noOptimization, const plat::ProgressCallback& progress);

// Whole-file conversion for the Filter Builder: the destination is truncated and gets the
// source's header at newRate, then every frame is converted and the header rewritten.
// A destination that is the source file itself is refused with a message (write error).
int ResampleFile(CWaveFile* source, CWaveFile* destination, int newRate, int order,
                 const plat::ProgressCallback& progress);
