#pragma once
// CNoiseSettings: the remembered settings of DeNoise and DeHiss (one record type for both),
// and the arithmetic their dialogs do on it: the 50-entry value tables of the scroll bar, the
// presets of the weight/gain combo and the band a value falls into, the short block a test
// run processes around the cursor and the block its overview strip shows, the run record of
// the engine and the parameter block of the processing record (codes 2 and 3). Qt-free: the
// Filter Builder's DeNoise and DeHiss items use it too.

#include <array>
#include <cstdint>
#include <string>

#include "storage/RestoreRecords.h"

class CNoiseRunParams;

class CNoiseSettings {
 public:
  CNoiseSettings() = default;

  float value = 5.0f;      // DeNoise weight or DeHiss gain
  int presetIndex = -1;    // the weight/gain combo (0..4); -1 until a dialog stores it
  int frameSizeIndex = 2;  // 128, 256, 512, 1024, 2048 samples
  int smoothingIndex = 2;  // 5, 9, 15, 21, 27 frames
  int carvingIndex = 3;    // 1, cos^1/4, cos^1/2, cos, cos^2, cos^4
  int overlayIndex = 4;    // m/8, 3m/16, m/4, 3m/8, m/2
  int rangeMode = 0;       // 0 All, 1 Window, 2 Block
};

inline constexpr int kNoiseTableLength = 50;
inline constexpr int kNoisePresetCount = 5;
inline constexpr float kDeNoiseFirstValue = 1.0f;  // the DeNoise record's value on first use

// The scroll bar's values, position 0..49.
const std::array<float, kNoiseTableLength>& NoiseValueTable(bool deHiss);
// The value of preset index 0..4 ("Very small" .. "Very large"); the middle one otherwise.
float NoisePresetValue(bool deHiss, int index);
// The preset band of a value: the number of band thresholds strictly below it (0..4).
int NoisePresetBand(bool deHiss, float value);
// The scroll position of a value: the largest entry not above it (0 below the first entry).
int NoiseScrollPosition(bool deHiss, float value);

// A block of frames, last inclusive; first = last = -1 when there is none.
struct NoiseBlock {
  std::int64_t first = -1;
  std::int64_t last = -1;
};

// The block a test run processes: rate x seconds / 2 frames either side of the cursor, cut to
// the file. None for a time that is not positive or an empty file.
NoiseBlock NoiseLocalBlock(std::int64_t cursor, std::int64_t length, int rate, float seconds);
// The block the overview strip shows: rate x seconds frames from the local block's start,
// moved back to keep its length when it would pass the end of the file.
NoiseBlock NoiseOverviewBlock(std::int64_t cursor, std::int64_t length, int rate, float seconds);
// The engine's range is int: a block outside 0..INT32_MAX cannot be processed.
bool NoiseBlockFitsRun(const NoiseBlock& block);

// The settings into the engine's run record: the four indices, hiss shape 0, DeNoise or
// DeHiss, the value, the preset and the range mode (the range itself is the caller's).
void FillNoiseRunParams(CNoiseRunParams& params, const CNoiseSettings& settings, bool deHiss);
// The processing record's parameters of a finished run: the value, the four indices, the
// noiseprint name for DeNoise (the record keeps 31 characters), the time ratio.
CNoiseRecord::Params MakeNoiseRecordParams(const CNoiseSettings& settings, bool deHiss,
                                           const std::string& noisePrintName, float timeRatio);
