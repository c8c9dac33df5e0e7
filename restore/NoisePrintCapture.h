#pragma once
// NoisePrint capture: estimates the noise models of one channel of a noiseprint from a marked
// block of noise. For each frame size of the noise engine the block is cut into frames, an
// order-20 Burg model with fine order blending is estimated for each, and the models are
// averaged in the reflection domain. The NoisePrint command calls it once for the left (or
// only) channel and, for a stereo file, once more for the right channel; it shows its own
// plain progress window and its own messages. User-interface thread only.

#include <cstdint>

#include "restore/NoisePrint.h"
#include "restore/ProgressWindow.h"

class IWaveWindow;

struct NoisePrintCaptureRequest {
  IWaveWindow* window = nullptr;         // whose soundfile holds the block
  ProgressWindowFactory progressParent;  // where the progress window appears
  int mono = 0;                          // out: the soundfile has one channel
  int channel = 1;                       // 1 the left (or only) channel, 0 the right one
  std::int64_t first = 0;                // the block [frames], inclusive, first <= last
  std::int64_t last = 0;
};

// Fills the models of the requested channel of print and records the source in it. Answers
// 0 when the models were computed (models that could not be estimated are left invalid for
// the caller's check), 1 after an error or when the user stopped it (a stopped capture still
// marks print present; the caller discards it).
int CaptureNoisePrint(NoisePrintCaptureRequest& request, CNoisePrint& print);

// Analysis frame lengths and model frame sizes per frame-size index: the smallest models are
// estimated on 256-sample frames and their error power halved.
inline constexpr int kCaptureFrameLength[CNoisePrint::kFrameSizes] = {256, 256, 512, 1024, 2048};
inline constexpr int kNoiseFrameSize[CNoisePrint::kFrameSizes] = {128, 256, 512, 1024, 2048};
inline constexpr std::int64_t kMinNoisePrintBlock = 2048;  // [frames]

// The mean tracker's coefficient for a sampling rate, shared with the noise engine.
float MeanTrackingCoefficient(std::uint32_t sampleRate);
