/*
 * Holds the fixed value, preset and band tables of DeNoise and DeHiss, and turns a value into its
 * preset band or scroll position. It also derives the test-run and overview blocks from a cursor,
 * a rate and a time. It copies the settings into the engine's run record and the processing
 * record's parameters. Every function is pure apart from its output argument.
 */
#include "restore/NoiseSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "restore/NoiseRunParams.h"

namespace {

// Both value tables ascend, which NoiseScrollPosition relies on to find the largest entry not
// above a value.
constexpr std::array<float, kNoiseTableLength> kDeHissGains = {
    0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.4f, 2.7f, 3.0f, 3.3f, 3.5f,  //
    3.6f, 3.7f, 3.8f, 3.9f, 4.0f, 4.1f, 4.2f, 4.3f, 4.4f, 4.5f,  //
    4.6f, 4.7f, 4.8f, 4.9f, 5.0f, 5.1f, 5.2f, 5.3f, 5.4f, 5.5f,  //
    5.6f, 5.7f, 5.8f, 5.9f, 6.0f, 6.1f, 6.2f, 6.3f, 6.4f, 6.5f,  //
    6.6f, 6.8f, 7.0f, 7.3f, 7.6f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f,
};

constexpr std::array<float, kNoiseTableLength> kDeNoiseWeights = {
    0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.09f, 0.1f,  //
    0.13f, 0.16f, 0.19f, 0.22f, 0.25f, 0.3f,  0.35f, 0.4f,  0.45f, 0.5f,  //
    0.6f,  0.7f,  0.8f,  0.9f,  1.0f,  1.2f,  1.4f,  1.6f,  1.8f,  2.0f,  //
    2.5f,  3.0f,  3.5f,  4.0f,  5.0f,  6.0f,  7.0f,  8.0f,  9.0f,  10.0f,  //
    11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19.0f, 20.0f,
};

constexpr std::array<float, kNoisePresetCount> kDeNoisePresets = {0.05f, 0.25f, 1.0f, 5.0f, 15.0f};
constexpr std::array<float, kNoisePresetCount> kDeHissPresets = {2.0f, 4.0f, 5.0f, 6.0f, 8.0f};
// Each band threshold lies between two neighbouring presets, so a preset falls in its own band.
// For example, DeNoise 1.0 exceeds only 0.1 and 0.5, which gives band 2, the index of 1.0 among
// the presets.
constexpr std::array<float, kNoisePresetCount - 1> kDeNoiseBands = {0.1f, 0.5f, 2.0f, 10.0f};
constexpr std::array<float, kNoisePresetCount - 1> kDeHissBands = {3.5f, 4.5f, 5.5f, 6.5f};

}  // namespace

const std::array<float, kNoiseTableLength>& NoiseValueTable(bool deHiss) {
  return deHiss ? kDeHissGains : kDeNoiseWeights;
}

float NoisePresetValue(bool deHiss, int index) {
  const auto& presets = deHiss ? kDeHissPresets : kDeNoisePresets;
  // An index of -1, the value before a dialog has stored one, or any other out-of-range index
  // gives preset 2.
  if (index < 0 || index >= kNoisePresetCount) index = kNoisePresetCount / 2;
  return presets[static_cast<std::size_t>(index)];
}

int NoisePresetBand(bool deHiss, float value) {
  const auto& bands = deHiss ? kDeHissBands : kDeNoiseBands;
  return static_cast<int>(std::count_if(bands.begin(), bands.end(), [value](float t) { return t < value; }));
}

int NoiseScrollPosition(bool deHiss, float value) {
  const auto& table = NoiseValueTable(deHiss);
  int position = 0;
  // The scan keeps the last index whose entry is not above the value. For example, DeHiss 4.45
  // gives 18 (4.4). A value below the first entry, or NaN, stays at 0.
  for (int i = 0; i < kNoiseTableLength; ++i)
    if (table[static_cast<std::size_t>(i)] <= value) position = i;
  return position;
}

namespace {

// floor(rate x seconds x factor) in 64 bits, saturated far beyond any file's length.
std::int64_t FramesOf(int rate, float seconds, double factor) {
  // The cap of 4e18 lies below the int64 maximum, so the cast stays defined even for huge rates or
  // times.
  const double frames = std::floor(static_cast<double>(rate) * static_cast<double>(seconds) * factor);
  constexpr double kCap = 4.0e18;
  return frames >= kCap ? static_cast<std::int64_t>(kCap) : static_cast<std::int64_t>(frames);
}

// This rejects an empty file, a zero or negative rate, and any time that is not a positive finite
// number.
bool UsableTime(std::int64_t length, int rate, float seconds) {
  return length > 0 && rate > 0 && seconds > 0.0f && std::isfinite(seconds);
}

}  // namespace

NoiseBlock NoiseLocalBlock(std::int64_t cursor, std::int64_t length, int rate, float seconds) {
  if (!UsableTime(length, rate, seconds)) return {};
  // For example, 44100 Hz and 1 s give n = 22050. A cursor at 10000 in a 100000-frame file then
  // gives 0..32050.
  const std::int64_t n = FramesOf(rate, seconds, 0.5);
  cursor = std::clamp<std::int64_t>(cursor, 0, length - 1);
  return {std::max<std::int64_t>(0, cursor - n), std::min<std::int64_t>(cursor + n, length - 1)};
}

NoiseBlock NoiseOverviewBlock(std::int64_t cursor, std::int64_t length, int rate, float seconds) {
  if (!UsableTime(length, rate, seconds)) return {};
  const std::int64_t n = FramesOf(rate, seconds, 0.5);
  const std::int64_t whole = FramesOf(rate, seconds, 1.0);
  cursor = std::clamp<std::int64_t>(cursor, 0, length - 1);
  NoiseBlock block{std::max<std::int64_t>(0, cursor - n), 0};
  // When a full-length block from first would pass the end, the block ends at the last frame and
  // its start moves back. For example, length 50000, cursor 40000, 44100 Hz and 1 s give first
  // 17950, then last 49999 and first 5899.
  block.last = block.first > length - 1 - whole ? length - 1 : block.first + whole;
  if (block.last == length - 1) block.first = std::max<std::int64_t>(0, block.last - whole);
  return block;
}

bool NoiseBlockFitsRun(const NoiseBlock& block) {
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  return block.first >= 0 && block.last >= block.first && block.last <= kMax;
}

void FillNoiseRunParams(CNoiseRunParams& params, const CNoiseSettings& settings, bool deHiss) {
  params.smoothingIndex = settings.smoothingIndex;
  params.frameSizeIndex = settings.frameSizeIndex;
  params.overlapIndex = settings.overlayIndex;
  params.carvingIndex = settings.carvingIndex;
  // DeHiss always runs with the flat hiss shape.
  params.hissShapeIndex = 0;
  params.deNoise = deHiss ? 0 : 1;
  params.weightOrGain = settings.value;
  params.presetIndex = settings.presetIndex;
  params.rangeMode = settings.rangeMode;
}

CNoiseRecord::Params MakeNoiseRecordParams(const CNoiseSettings& settings, bool deHiss,
                                           const std::string& noisePrintName, float timeRatio) {
  CNoiseRecord::Params p;
  p.value = settings.value;
  p.smoothing = static_cast<std::int16_t>(settings.smoothingIndex);
  p.carving = static_cast<std::int16_t>(settings.carvingIndex);
  p.frameSize = static_cast<std::int16_t>(settings.frameSizeIndex);
  p.overlay = static_cast<std::int16_t>(settings.overlayIndex);
  // Only DeNoise records a noiseprint name, cut to 31 bytes. The four indices are narrowed to
  // int16.
  if (!deHiss) p.noisePrint = noisePrintName.substr(0, 31);
  p.timeRatio = timeRatio;
  return p;
}
