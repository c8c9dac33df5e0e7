/*
 * Carries out the fade: PlanFade picks the frames a run covers, FadeGain gives the gain of each
 * 5-frame step, and RunFade streams the range through a chunk buffer, scaling each sample of the
 * fade region and writing every frame of the range to the output. RunFade takes the plan PlanFade
 * made and asks FadeGain for each frame's step. The remembered settings are two statics, one per
 * direction, shared by every dialog for the program's run.
 */
#include "toolbox/Fade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "toolbox/RawSamples.h"

namespace {

// Frames per read and write; the buffer holds this many frames of the file's frame size.
constexpr std::int64_t kChunkFrames = 8192;
// Frames per gain step: the gain stays constant within each group of 5 frames.
constexpr std::int64_t kStepFrames = 5;
constexpr unsigned kMsgDiskFull = 5017;

}  // namespace

// Index 1 for fade out, 0 for any other direction value.
FadeSettings& RememberedFadeSettings(int direction) {
  static FadeSettings settings[2];
  return settings[direction == kFadeOut ? 1 : 0];
}

int FadeMaxSamples(int rate) {
  // Counted in 64 bits so a high rate cannot overflow; e.g. 11025 Hz gives 220500 frames, rounded
  // down to 220000, and 44100 Hz gives 882000.
  const auto frames = static_cast<std::int64_t>(rate) * kFadeMaxTimeMs / 1000;
  return static_cast<int>(std::min<std::int64_t>(frames / 1000 * 1000, 2000000000));
}

int FadeMinLevel(bool is8Bit) {
  return is8Bit ? -48 : -96;
}

// Multiplies out one factor per dB; e.g. -6 gives about 0.501 and 0 gives 1, while a positive
// level divides and so rises above 1.
float FadeLevelFactor(int levelDb) {
  float a = 1.0f;
  for (int i = 0; i < -levelDb; ++i) a *= 0.8912509f;
  for (int i = 0; i < levelDb; ++i) a /= 0.8912509f;
  return a;
}

float FadeGain(int direction, bool linear, float a, std::int64_t q, std::int64_t L) {
  if (L < 2) {
    // Fewer than two steps: no curve to follow; one step at the level.
    if (direction == kFadeIn) return q < 1 ? a : 1.0f;
    return a;
  }
  const float span = 1.0f - a;
  if (direction == kFadeIn) {
    if (q >= L) return 1.0f;
    if (linear) return a + span * static_cast<float>(q) / static_cast<float>(L);
    // Step 0 gives log10(1) = 0, so a; step L - 1 gives 1. For L = 100, step 9 gives log10(10) /
    // 2, so a plus half the span.
    return a + span * static_cast<float>(std::log10(static_cast<double>(q + 1)) / std::log10(static_cast<double>(L)));
  }
  // Holding q at L - 1 keeps L - q at least 1, so log10 never reaches zero or below; the last step
  // of the log curve gives exactly a.
  q = std::min(q, L - 1);
  if (linear) return a + span * (1.0f - static_cast<float>(q) / static_cast<float>(L));
  return a + span * static_cast<float>(std::log10(static_cast<double>(L - q)) / std::log10(static_cast<double>(L)));
}

FadePlan PlanFade(int direction, std::int64_t length, std::int64_t samples, std::int64_t extra) {
  FadePlan plan;
  if (length <= 0) return plan;
  // At least 10 frames, so a fade with enough frames has at least two steps.
  const std::int64_t I = std::max<std::int64_t>(samples, 10);
  std::int64_t first;
  std::int64_t last;
  if (direction == kFadeIn) {
    first = 0;
    // An audition extends the range by extra frames past the fade, clipped to the file's end; e.g.
    // length 100000, I 22050, extra 88200 gives last 99999.
    last = extra > 0 ? std::min(extra + I - 1, length - 1) : std::min(I, length - 1);
  } else {
    first = std::max<std::int64_t>(length - I - std::max<std::int64_t>(extra, 0), 0);
    last = length - 1;
  }
  plan.first = first;
  plan.count = last - first + 1;
  // A file shorter than the fade shortens the faded part, and the step count with it.
  plan.fadeFrames = std::min(I, plan.count);
  plan.steps = plan.fadeFrames / kStepFrames;
  return plan;
}

int RunFade(CWaveFile* source, const FadePlan& plan, int direction, bool linear, float a, CWaveFile* output,
            std::int64_t outputFirst, const plat::ProgressCallback& progress) {
  RawFormat f;
  if (!GetRawFormat(source, f) || !output) return -1;
  if (plan.count <= 0) return 0;
  ExpansionOff rawSource(source);
  ExpansionOff rawOutput(output == source ? nullptr : output);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kChunkFrames * f.frameBytes));
  // Frame j of the range is faded when it lies in the fade region; r is its place there.
  const std::int64_t regionStart = direction == kFadeIn ? 0 : plan.count - plan.fadeFrames;
  const std::int64_t regionEnd = direction == kFadeIn ? plan.fadeFrames : plan.count;
  // Each chunk seeks again because an in-place run reads and writes the same file, moving its
  // position.
  for (std::int64_t done = 0; done < plan.count;) {
    const std::int64_t n = std::min(kChunkFrames, plan.count - done);
    if (source->SeekFrame(plan.first + done, 0) < 0 ||
        source->ReadFrames(buffer.data(), static_cast<std::int32_t>(n)) != n)
      return -1;
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t j = done + i;
      if (j < regionStart || j >= regionEnd) continue;
      // The step is the frame's place in the region divided by 5; e.g. place 12 is step 2.
      const float gain = FadeGain(direction, linear, a, (j - regionStart) / kStepFrames, plan.steps);
      std::uint8_t* frame = buffer.data() + i * f.frameBytes;
      for (int c = 0; c < f.channels; ++c) {
        if (f.is8Bit) {
          // 8-bit samples are unsigned around 128: the offset is removed before scaling and added
          // back after clamping.
          const int v = static_cast<int>(gain * static_cast<float>(frame[c] - 128));
          frame[c] = static_cast<std::uint8_t>(std::clamp(v, -128, 127) + 128);
        } else {
          std::int16_t s;
          std::memcpy(&s, frame + 2 * c, 2);
          const float y = gain * static_cast<float>(s);
          // Clamping before the cast keeps a product beyond the 16-bit range at its limit.
          s = static_cast<std::int16_t>(std::clamp(y, -32768.0f, 32767.0f));
          std::memcpy(frame + 2 * c, &s, 2);
        }
      }
    }
    if (output->SeekFrame(outputFirst + done, 0) < 0 ||
        output->WriteFrames(buffer.data(), static_cast<std::int32_t>(n)) != n) {
      ShowWriteFailureId(kMsgDiskFull);
      return -1;
    }
    done += n;
    // A stop asked for after the last chunk is ignored, so the run still answers 0.
    if (progress && progress(static_cast<double>(done) / static_cast<double>(plan.count)) && done < plan.count)
      return 1;
  }
  return 0;
}
