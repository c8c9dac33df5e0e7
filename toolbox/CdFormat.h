#pragma once
// The CD format conversion: any soundfile into 44,100 Hz, 16-bit stereo. A mono source
// becomes stereo with both channels equal, one optionally inverted in phase; a source at
// another rate, or with 8 bits, goes through the resampler at the chosen quality. Used by
// the CD format command, the Filter Builder's item and the CD recorders. Qt-free; the
// callers open and close the files. User-interface thread (progress may pump events).

#include <cstdint>

#include "platform/Progress.h"

class CWaveFile;

inline constexpr int kCdRate = 44100;
// Quality orders of the resampler's low-pass.
inline constexpr int kCdQualityVeryGood = 8;
inline constexpr int kCdQualityGood = 4;

// Already 44,100 Hz, 16 bits, two channels (the CD format command refuses such a source).
bool IsCdFormat(const CWaveFile& file);

// Converts the source frames first .. last - 1 (first < 0: 0; last < 0 or beyond the
// file: the frame count) into destination, which is truncated and gets the CD header.
// order: the resampler's low-pass (8 very good, 4 good); phase: kPhaseNone, kPhaseLeft or
// kPhaseRight for a mono source. A source already in CD format is copied, a 16-bit mono
// 44,100 Hz source only spread (MakeStereo). Progress goes to the callback, or without one
// to a progress window of its own. Answers 0 done, 1 stopped, 2 read error, 3 write error
// (the frames written so far stay, the header matching them).
int ConvertToCDFormat(CWaveFile* source, CWaveFile* destination, int order, int phase, std::int64_t first,
                      std::int64_t last, const plat::ProgressCallback& progress);
