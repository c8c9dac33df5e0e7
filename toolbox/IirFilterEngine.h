#pragma once
// The IIR filter engine: applies a low-pass, high-pass, band-pass, notch or band-stop
// filter to a soundfile, one filter record per channel, in blocks of 8,192 frames. With
// linear phase the data pass forward into a temporary soundfile and then backward from it
// into the output, so that the phase shifts of the two passes cancel.
//
// ApplyIirFilter (file to file, with a progress callback) is what the Filter Builder
// calls; the wave window's driver runs the same block loop, RunIirFilter, over the whole
// file, its selection or a preview range. Both run on the user-interface thread, show
// their own messages and answer 0 done, 1 stopped, -1 after an error.

#include <cstdint>
#include <functional>

#include "platform/Progress.h"
#include "storage/WaveFile.h"

// Filter type codes.
inline constexpr int kIirLowPass = 1;
inline constexpr int kIirHighPass = 2;
inline constexpr int kIirBandPass = 3;
inline constexpr int kIirNotch = 4;
inline constexpr int kIirBandStop = 5;

// The parameters of one filter run. Low-pass, high-pass and notch use `frequency` only.
struct CIirFilterParams {
  float frequency = 0.0f;        // cutoff [Hz]; band filters: lower cutoff; notch: centre
  float higherFrequency = 0.0f;  // higher cutoff [Hz] of the band filters
  int index = 0;                 // attenuation 0, 1, 2 (20, 40, 80 dB/oct); notch: band 0..9
  int linearPhase = 0;           // 1: forward and backward pass
};

// The last parameters of each filter tool for the run of the program (the dialogs'
// initial values and the Filter Builder's defaults), indexed by type code 1..5. Starts at
// low-pass 1000 Hz, high-pass 1000 Hz, band-pass 300-3000 Hz, notch 60 Hz, band-stop
// 500-2000 Hz, every index 0, linear phase off.
CIirFilterParams& RememberedIirParams(int type);

// Filter order of each pass from the attenuation index: 4, 8, 14 (2, 4, 8 with linear
// phase); any other index as index 0.
int IirFilterOrder(int index, bool linearPhase);

// The notch's 3-dB rejection band [Hz] by index: 1, 2, 5, 10, 20, 50, 100, 200, 500,
// 1000; any other index 10.
int NotchBandwidth(int index);

// True when the filter can be designed at this sampling rate: every frequency from 20 Hz
// up to below half the rate, the notch's band below half the rate. Otherwise shows why
// (when showMessage) and answers false.
bool CheckIirFilterParams(int type, const CIirFilterParams& params, double sampleRate, bool showMessage);

// Magnitude of the whole run at f [Hz] (with linear phase the squared magnitude of one
// pass, as both passes apply it), for drawing the filter's curve. 0 for a type or
// parameters that CheckIirFilterParams refuses.
double IirFilterMagnitude(int type, const CIirFilterParams& params, double sampleRate, double f);

// What a run covers, in source frames. Whole file: first 0, end = length, the rest as
// constructed. The window's selection: warm-up frames before it, with linear phase a tail
// after it, output in a copy of the source at first. A preview: first..end written from
// the output's frame 0.
struct IirRunRange {
  std::int64_t first = 0;        // first frame written [frames]
  std::int64_t end = 0;          // one past the last frame written [frames]
  std::int64_t warmUp = 0;       // frames read before `first` to settle the filters [frames]
  std::int64_t tail = 0;         // frames after `end` filtered (linear phase) but not written [frames]
  std::int64_t outputFirst = 0;  // output frame that receives frame `first`
  // With linear phase the forward pass also writes the output (whole file and preview; a
  // selection writes only in the backward pass).
  bool forwardWritesOutput = true;
  // A stop during the forward pass of a linear-phase run still runs the backward pass
  // over the frames filtered so far, so the output is shorter but filtered both ways
  // (whole-file runs only).
  bool finishAfterStop = true;
  // A stop answered during that backward pass ends it there; the part it has not reached
  // keeps the forward filtering only. For callers whose callback answers non-zero only for a
  // new stop; one that goes on answering non-zero once stopped leaves this off, and the
  // backward pass then always covers the part done.
  bool backwardPassStops = false;
};

// The block loop shared by both drivers. The source must be open with a valid header, the
// destination open for writing with its header set; the caller positions nothing. Both
// files are left with 8-bit expansion off during the run; the source gets its setting
// back, the destination keeps it off and gets its header sizes rewritten. `progress` gets
// the fraction done after each block; non-zero stops the run.
int RunIirFilter(int type, const CIirFilterParams& params, CWaveFile* source, CWaveFile* destination,
                 const IirRunRange& range, const plat::ProgressCallback& progress);

// What the block loop runs over the data: any per-block filter (the IIR records, the
// equalizer's banks). Blocks hold the frames as stored (8-bit bytes, 16-bit samples),
// interleaved.
struct BlockFilter {
  std::int32_t blockFrames = 8192;
  // Clears the filters' state before each pass.
  std::function<void()> reset;
  // Filters `frames` frames of in into out.
  std::function<void(const std::uint8_t* in, std::uint8_t* out, std::int32_t frames)> filter;
  // Sees each stretch of frames just before it is written (to the output or the temporary
  // file); may be empty.
  std::function<void(const std::uint8_t* block, std::int32_t frames)> beforeWrite;
};

// RunIirFilter's block loop for any block filter: one forward pass, with linear phase a
// forward pass into a temporary file and a backward pass from it. Same conditions,
// settings and answers as RunIirFilter.
int RunBlockPasses(const BlockFilter& filter, bool linearPhase, CWaveFile* source, CWaveFile* destination,
                   const IirRunRange& range, const plat::ProgressCallback& progress);

// Filters the whole source into the destination (positioned at frame 0, header set by the
// caller). Answers 0 done, 1 stopped by the callback (which may be empty), -1 after an
// error (the engine has shown the message).
int ApplyIirFilter(int type, const CIirFilterParams* params, CWaveFile* source, CWaveFile* destination,
                   const plat::ProgressCallback& progress);
