#pragma once
// The fade engine of the wave window's Fade in and Fade out: over the first (fade in) or
// the last (fade out) frames of a range the gain rises from a level factor a to 1, or
// falls from 1 to a, in steps of 5 frames along a linear or logarithmic curve. Qt-free;
// the dialog (toolbox_ui, CFadeDlg) plans the run and hands the engine its files.

#include <cstdint>

#include "platform/Progress.h"

class CWaveFile;

inline constexpr int kFadeIn = 0;
inline constexpr int kFadeOut = 1;
inline constexpr int kFadeMaxTimeMs = 20000;

// The remembered values of one direction for the run of the program. firstUse makes the
// next dialog propose the defaults (one second, the minimum level, linear). rate is the
// sampling rate the sample count was counted at [Hz] (0: not known).
struct FadeSettings {
  bool firstUse = true;
  int timeMs = 1000;
  int samples = 22050;
  int levelDb = -96;
  int bits = 16;
  int linear = 1;
  int rate = 0;
};
FadeSettings& RememberedFadeSettings(int direction);

// The largest fade length at a rate: 20 s of frames rounded down to a multiple of 1000.
int FadeMaxSamples(int rate);
// The lowest level a file can take: -96 dB for 16-bit, -48 dB for 8-bit data.
int FadeMinLevel(bool is8Bit);

// 0.8912509 (one dB down) to the power of -levelDb, multiplied out in single precision.
float FadeLevelFactor(int levelDb);

// The gain of step q of a fade of L steps from level factor a. Fade in: a + (1 - a) q / L
// (linear) or a + (1 - a) log10(q + 1) / log10(L); 1 from q = L on. Fade out: a + (1 - a)
// (1 - q / L) or a + (1 - a) log10(L - q) / log10(L), q held at L - 1. A fade of fewer than
// two steps (a file shorter than 10 frames) has one step at a, then 1 for a fade in.
float FadeGain(int direction, bool linear, float a, std::int64_t q, std::int64_t L);

// The frames one run covers: range [first, first + count) of the file, of which the first
// (fade in) or last (fade out) fadeFrames are faded in steps = fadeFrames / 5.
struct FadePlan {
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::int64_t fadeFrames = 0;
  std::int64_t steps = 0;
};
// samples: the fade length asked for (at least 10 is used); extra: frames an audition adds
// beyond the fade (0 for a real run). An empty file plans an empty range.
FadePlan PlanFade(int direction, std::int64_t length, std::int64_t samples, std::int64_t extra);

// Reads the plan's range from source, fades it and writes it to output from frame
// outputFirst (the source itself for an in-place run). Both files run with 8-bit expansion
// off. A short write shows "Disk full."; the chunks written stay. Answers 0, 1, -1.
int RunFade(CWaveFile* source, const FadePlan& plan, int direction, bool linear, float a, CWaveFile* output,
            std::int64_t outputFirst, const plat::ProgressCallback& progress);
