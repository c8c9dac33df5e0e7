#pragma once
// The crossfade engine: the source soundfile up to its cursor, a crossfade in which the
// source fades out while the destination fades in (gains change every 5 frames along a
// linear or logarithmic curve), then the destination from its cursor on. Qt-free; the
// dialog (toolbox_ui, CCrossfadeDlg) plans the run and opens the files.

#include <cstdint>
#include <string>

#include "platform/Progress.h"

class CWaveFile;

inline constexpr int kCrossfadeMaxTimeMs = 20000;

// The remembered values for the run of the program; firstTime makes the next dialog
// propose the defaults.
struct CrossfadeSettings {
  bool firstTime = true;
  int timeMs = 1000;
  int samples = 22050;
  int linear = 1;
  std::string output = "RESULTxx.WAV";
};
CrossfadeSettings& RememberedCrossfadeSettings();

// The largest crossfade length at the source's rate: 20 s of frames rounded down to a
// multiple of 1000.
int CrossfadeMaxSamples(int rate);

// The gains of step k of H steps: linear 1 - k/H and k/H, logarithmic 1 - log10(k+1) /
// log10(H) and log10(k+1) / log10(H); 0 and 1 from k = H on. H = 0, and H = 1 on the
// logarithmic curve (no curve to follow), use the linear curve of one step.
void CrossfadeGains(std::int64_t k, std::int64_t H, bool linear, float& gOut, float& gIn);

// The frames of one run (inclusive ranges of each input), the crossfade length N and its
// steps H.
struct CrossfadePlan {
  std::int64_t s1 = 0, e1 = -1, s2 = 0, e2 = -1;
  std::int64_t before = 0, after = 0, N = 0, H = 0;
  // Something can be written only when both inputs have at least two frames to give.
  bool Valid() const { return s1 < e1 && s2 < e2; }
  std::int64_t OutputFrames() const { return (e1 - s1 + 1) - N + (e2 - s2 + 1); }
};
// c1, c2: the cursors; L1, L2: the lengths [frames]; n: the crossfade length asked for;
// m: the audition's extra frames on each side (the source's rate, clamped to the limits).
CrossfadePlan PlanCrossfade(std::int64_t c1, std::int64_t L1, std::int64_t c2, std::int64_t L2, std::int64_t n,
                            std::int64_t m, bool audition);

// Writes the plan's output into out (positioned at frame 0, header set by the caller):
// input 1 s1..e1 - N, the N crossfade frames, input 2 s2 + N..e2. All three files run with
// 8-bit expansion off. A short read is an error, a short write shows "Disk full."; the
// output's header sizes are rewritten whatever the answer (0, 1 stopped, -1).
int RunCrossfade(CWaveFile* in1, CWaveFile* in2, CWaveFile* out, const CrossfadePlan& plan, bool linear,
                 const plat::ProgressCallback& progress);
