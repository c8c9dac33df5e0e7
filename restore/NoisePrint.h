#pragma once
// CNoisePrint: a noiseprint, the description of a recording's noise that DeNoise subtracts:
// for each of the noise engine's five frame sizes (128, 256, 512, 1024, 2048 samples) one
// noise model per channel, and where it was taken from. The program's current noiseprint is
// one of these (see NoisePrintState.h); library entries hold copies. A plain value.

#include <array>
#include <cstdint>
#include <string>

#include "restore/NoiseModel.h"

class CNoisePrint {
 public:
  static constexpr int kFrameSizes = 5;
  using Models = std::array<CNoiseModel, kFrameSizes>;

  // Every model of both channels usable: what Take demands of a fresh noiseprint.
  bool AllModelsUsable() const;
  // The models of one channel: 1 the left (or only) channel, 0 the right one.
  Models& Channel(int channel) { return channel ? left : right; }
  const Models& Channel(int channel) const { return channel ? left : right; }

  std::int16_t present = 0;  // 1 when DeNoise may use it
  Models left{};             // frame-size indices 0..4; the only models of a mono file
  Models right{};            // the right channel; a copy of the left models for a mono file
  std::int16_t mono = 0;     // taken from a mono file
  std::string sourcePath;    // the soundfile it was taken from
  std::int32_t first = 0;    // the block it was taken from [frames], inclusive
  std::int32_t last = 0;
};
