/*
 * Plans and writes a crossfade between two soundfiles. PlanCrossfade turns the two cursors and the
 * requested length into inclusive frame ranges and a crossfade length N around the cursors.
 * RunCrossfade copies input 1 up to the fade, mixes N frames of both inputs with gains from
 * CrossfadeGains that change every kStepFrames frames, then copies the rest of input 2. Samples
 * are mixed raw, 8-bit unsigned or 16-bit, per channel.
 */
#include "toolbox/Crossfade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "toolbox/RawSamples.h"

namespace {

constexpr std::int64_t kBlockFrames = 8192;
constexpr std::int64_t kStepFrames = 5;
constexpr unsigned kMsgDiskFull = 5017;

}  // namespace

CrossfadeSettings& RememberedCrossfadeSettings() {
  static CrossfadeSettings settings;
  return settings;
}

int CrossfadeMaxSamples(int rate) {
  // Example: 44,100 Hz gives 882,000 frames and 11,025 Hz gives 220,500, rounded to 220,000. The
  // result is capped at 2,000,000,000.
  const auto frames = static_cast<std::int64_t>(rate) * kCrossfadeMaxTimeMs / 1000;
  return static_cast<int>(std::min<std::int64_t>(frames / 1000 * 1000, 2000000000));
}

void CrossfadeGains(std::int64_t k, std::int64_t H, bool linear, float& gOut, float& gIn) {
  // The logarithmic curve divides by log10(H), which is 0 for H 1, so such cases use one linear
  // step instead.
  if (H < 1 || (!linear && H < 2)) {
    linear = true;
    H = 1;
  }
  if (k >= H) {
    gOut = 0.0f;
    gIn = 1.0f;
    return;
  }
  if (linear) {
    gIn = static_cast<float>(k) / static_cast<float>(H);
  } else {
    // Example with H 10: k 0 gives gIn 0, k 4 gives log10(5) ≈ 0.699 and k 9 gives 1.
    gIn = static_cast<float>(std::log10(static_cast<double>(k + 1)) / std::log10(static_cast<double>(H)));
  }
  gOut = 1.0f - gIn;
}

CrossfadePlan PlanCrossfade(std::int64_t c1, std::int64_t L1, std::int64_t c2, std::int64_t L2, std::int64_t n,
                            std::int64_t m, bool audition) {
  CrossfadePlan p;
  // d is the half-width around each cursor. For example, n 100 gives 50, and any n up to 9 gives
  // 10.
  const std::int64_t d = n > 9 ? n / 2 : 10;
  c1 = std::clamp<std::int64_t>(c1, 0, std::max<std::int64_t>(L1 - 1, 0));
  c2 = std::clamp<std::int64_t>(c2, 0, std::max<std::int64_t>(L2 - 1, 0));
  // An audition starts m + d frames before cursor 1 and ends m + d after cursor 2. A full run
  // takes input 1 from its start and input 2 to its end.
  p.s1 = audition ? std::max<std::int64_t>(0, c1 - m - d) : 0;
  p.e1 = std::min(c1 + d, L1 - 1);
  p.s2 = std::max<std::int64_t>(0, c2 - d);
  p.e2 = audition ? std::min(c2 + m + d, L2 - 1) : L2 - 1;
  // Each side is limited by d and by the frames both inputs have around their cursors. For
  // example, with c1 5, s1 0, d 50 and ample room in input 2, before is 5.
  p.before = std::max<std::int64_t>(0, std::min({d, c1 - p.s1, c2 - p.s2}));
  p.after = std::max<std::int64_t>(0, std::min({d, p.e1 - c1, p.e2 - c2}));
  p.N = p.before + p.after + 1;
  // Example: n 100 with room on every side gives before 50, after 50, N 101 and H 20.
  p.H = p.N / kStepFrames;
  return p;
}

int RunCrossfade(CWaveFile* in1, CWaveFile* in2, CWaveFile* out, const CrossfadePlan& plan, bool linear,
                 const plat::ProgressCallback& progress) {
  RawFormat f;
  if (!GetRawFormat(in1, f) || !in2 || !out) return -1;
  ExpansionOff raw1(in1);
  ExpansionOff raw2(in2);
  ExpansionOff rawOut(out);
  // Declared after the ExpansionOff guards, so it is destroyed before them and rewrites the header
  // on every return, with expansion still off.
  struct HeaderAtEnd {
    CWaveFile* file;
    ~HeaderAtEnd() {
      file->GetLengthFrames();
      file->WriteHeader();
    }
  } headerAtEnd{out};
  // A plan with fewer than two frames on either side writes nothing and answers 0.
  if (!plan.Valid()) return 0;
  std::vector<std::uint8_t> a(static_cast<std::size_t>(kBlockFrames * f.frameBytes));
  std::vector<std::uint8_t> b(a.size());
  const std::int64_t total = plan.OutputFrames();
  std::int64_t written = 0;
  const auto write = [&](const std::uint8_t* data, std::int64_t frames) {
    if (out->WriteFrames(data, static_cast<std::int32_t>(frames)) != frames) {
      ShowWriteFailureId(kMsgDiskFull);
      return -1;
    }
    written += frames;
    // A stop asked on the final write is ignored, so a run that wrote everything answers 0. total
    // is above 0 because the plan is valid.
    if (progress && progress(static_cast<double>(written) / static_cast<double>(total)) && written < total)
      return 1;
    return 0;
  };
  const auto copy = [&](CWaveFile* in, std::int64_t from, std::int64_t count) {
    if (count > 0 && in->SeekFrame(from, 0) < 0) return -1;
    while (count > 0) {
      const std::int64_t n = std::min(kBlockFrames, count);
      if (in->ReadFrames(a.data(), static_cast<std::int32_t>(n)) != n) return -1;
      if (const int r = write(a.data(), n)) return r;
      count -= n;
    }
    return 0;
  };
  if (out->SeekFrame(0, 0) < 0) return -1;
  // The fade uses input 1's last N frames of its range. For example, s1 0, e1 150 and N 101 copy
  // frames 0..49 first, then fade 50..150.
  const std::int64_t fadeStart1 = plan.e1 - plan.N + 1;
  if (const int r = copy(in1, plan.s1, fadeStart1 - plan.s1)) return r;
  // Input 2's fade frames are s2..s2 + N - 1, read in step with input 1.
  if (in1->SeekFrame(fadeStart1, 0) < 0 || in2->SeekFrame(plan.s2, 0) < 0) return -1;
  for (std::int64_t i = 0; i < plan.N;) {
    const std::int64_t n = std::min(kBlockFrames, plan.N - i);
    if (in1->ReadFrames(a.data(), static_cast<std::int32_t>(n)) != n ||
        in2->ReadFrames(b.data(), static_cast<std::int32_t>(n)) != n)
      return -1;
    for (std::int64_t j = 0; j < n; ++j) {
      // k counts steps across the whole fade, so frames 0..4 use step 0, frames 5..9 step 1, and
      // so on.
      const std::int64_t k = (i + j) / kStepFrames;
      float gOut;
      float gIn;
      CrossfadeGains(k, plan.H, linear, gOut, gIn);
      // In the linear case the incoming part is computed as k × sample / H rather than through
      // gIn.
      const bool plainLinear = linear && plan.H >= 1 && k < plan.H;
      std::uint8_t* x = a.data() + j * f.frameBytes;
      const std::uint8_t* y = b.data() + j * f.frameBytes;
      for (int c = 0; c < f.channels; ++c) {
        if (f.is8Bit) {
          const float v1 = static_cast<float>(x[c] - 128);
          const float v2 = static_cast<float>(y[c] - 128);
          const int p1 = static_cast<int>(gOut * v1);
          const int p2 = plainLinear ? static_cast<int>(static_cast<float>(k) * v2 / static_cast<float>(plan.H))
                                     : static_cast<int>(gIn * v2);
          // 8-bit samples are unsigned around 128. For example, 200 mixes as 72 and is stored back
          // with 128 added.
          x[c] = static_cast<std::uint8_t>(std::clamp(p1 + p2, -128, 127) + 128);
        } else {
          std::int16_t s1;
          std::int16_t s2;
          std::memcpy(&s1, x + 2 * c, 2);
          std::memcpy(&s2, y + 2 * c, 2);
          const int p1 = static_cast<int>(gOut * static_cast<float>(s1));
          const int p2 = plainLinear
                             ? static_cast<int>(static_cast<float>(k) * static_cast<float>(s2) / static_cast<float>(plan.H))
                             : static_cast<int>(gIn * static_cast<float>(s2));
          const auto sum = static_cast<std::int16_t>(std::clamp(p1 + p2, -32768, 32767));
          std::memcpy(x + 2 * c, &sum, 2);
        }
      }
    }
    if (const int r = write(a.data(), n)) return r;
    i += n;
  }
  // The rest of input 2 runs from s2 + N to e2, so it takes e2 - s2 + 1 - N frames.
  return copy(in2, plan.s2 + plan.N, plan.e2 - plan.s2 + 1 - plan.N);
}
