/*
 * Designs and runs the graphic equalizer. Free functions map a sample rate to a band count and a
 * frequency scale, and a slider setting to a gain. CEqualizerBank designs one channel's low,
 * band-pass and high bands and sums their weighted outputs or responses. RunEqualizerFile builds
 * one bank per channel and checks them against the settings. It prefers CEqualizerLanes for
 * filtering and falls back to the banks, and it gives the block callbacks to RunBlockPasses,
 * noting clipped output on the way.
 */
#include "toolbox/EqualizerBank.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <new>

#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "toolbox/EqualizerLanes.h"

namespace {

constexpr double kNominal[kMaxEqualizerBands] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

int EqualizerBandCount(double rate) {
  // For example, 8000 Hz gives 8 bands, 16000 Hz gives 9, and 44100 or 48000 Hz gives 10.
  return rate <= 11025 ? 8 : rate <= 22050 ? 9 : 10;
}

double EqualizerRateFactor(double rate) {
  // For example, 16000 Hz falls in the middle range and gives 16000 / 22050, about 0.7256. Rates
  // of exactly 11025, 22050 or 44100 give 1.
  if (rate <= 11025) return rate / 11025;
  if (rate <= 22050) return rate / 22050;
  if (rate <= 44100) return rate / 44100;
  return 1.0;
}

double EqualizerNominalFrequency(int k, int bandCount) {
  (void)bandCount;
  // The value depends on k alone. A k outside 0..9 gives 0.
  return k >= 0 && k < kMaxEqualizerBands ? kNominal[k] : 0.0;
}

float EqualizerGain(int v, bool linearPhase) {
  v = std::clamp(v, -kEqualizerSetting, kEqualizerSetting);
  float g = 1.0f;
  // Repeated multiplication gives 0.891250938^v. For example, v = 2 gives about 0.794 and v = -1
  // about 1.122. With linear phase, v = 2 gives about 0.891, because the gain is applied on both
  // passes.
  for (int i = 0; i < v; ++i) g *= 0.891250938f;
  for (int i = 0; i < -v; ++i) g /= 0.891250938f;
  return linearPhase ? std::sqrt(g) : g;
}

bool HasClippedSamples(const void* buffer, std::int32_t frames, bool is16Bit, bool isMono) {
  // The sample count is frames times 1 or 2, so only mono or stereo buffers are read correctly.
  const std::int64_t n = static_cast<std::int64_t>(frames) * (isMono ? 1 : 2);
  if (is16Bit) {
    const auto* s = static_cast<const std::int16_t*>(buffer);
    return std::any_of(s, s + n, [](std::int16_t v) { return v == -32768 || v == 32767; });
  }
  const auto* b = static_cast<const std::uint8_t*>(buffer);
  return std::any_of(b, b + n, [](std::uint8_t v) { return v == 0 || v == 255; });
}

CEqualizerBank::CEqualizerBank(float rate, int mode) : rate_(rate) {
  // A rate of 0 or less, or NaN, builds no bands and leaves valid_ false, so Run refuses.
  if (!(rate > 0.0f)) return;
  // About 2 pi x 1.3, 2 pi / 1.3 and 2 pi / 1.375 over the rate.
  const auto kh = static_cast<float>(8.16814059972784 / rate);
  const auto kl = static_cast<float>(4.83321964434266 / rate);
  const auto kp = static_cast<float>(4.569589472781522 / rate);
  // The band edges are these factors times the rate factor c times the nominal frequency. For
  // example, at 44100 Hz c is 1, so the high band is designed from 16000 Hz.
  const auto c = static_cast<float>(EqualizerRateFactor(rate));
  const int count = EqualizerBandCount(rate);
  try {
    low_.Init(mode, 8, kh * c * 31.5f);
    bandPass_.reserve(static_cast<std::size_t>(count - 2));
    // The middle bands are nominal indices 1 to count - 2. At 22050 Hz, with 9 bands, these are 63
    // to 4000 Hz, and the high band uses 8000 Hz.
    for (int k = 1; k < count - 1; ++k) {
      const auto f = static_cast<float>(kNominal[k]);
      bandPass_.emplace_back().Init(mode, 8, kl * c * f, kh * c * f);
    }
    high_.Init(mode, 8, kp * c * static_cast<float>(kNominal[count - 1]));
    valid_ = true;
  } catch (const std::bad_alloc&) {
    // When an allocation fails, the bands are dropped and valid_ is cleared, so IsValid tells the
    // caller.
    bandPass_.clear();
    valid_ = false;
  }
}

void CEqualizerBank::Reset() {
  low_.Reset();
  for (auto& b : bandPass_) b.Reset();
  high_.Reset();
}

bool CEqualizerBank::Run(const float* gains, bool is16Bit, const void* input, int inputOffset, int frames,
                         void* output, float* accumulator, int outputOffset) {
  if (!valid_) return false;
  // The low band passes 0, the middle bands pass 1, and the high band passes 2. Every band adds
  // into the same accumulator.
  low_.RunAccumulate(gains[0], is16Bit, input, inputOffset, frames, output, accumulator, outputOffset, 0,
                     kEqualizerDivisor);
  for (std::size_t k = 0; k < bandPass_.size(); ++k) {
    bandPass_[k].RunAccumulate(gains[k + 1], is16Bit, input, inputOffset, frames, output, accumulator,
                               outputOffset, 1, kEqualizerDivisor);
  }
  // The high band runs last, and only its call's answer is returned.
  return high_.RunAccumulate(gains[bandPass_.size() + 1], is16Bit, input, inputOffset, frames, output,
                             accumulator, outputOffset, 2, kEqualizerDivisor);
}

double CEqualizerBank::BandMagnitude(int k, double f) const {
  // w is the angle per sample. For example, f = rate / 4 gives pi / 2.
  const double w = f * kTwoPi / rate_;
  if (k == 0) return low_.Magnitude(w);
  if (k == BandCount() - 1) return high_.Magnitude(w);
  // at() throws std::out_of_range for a k with no band.
  return bandPass_.at(static_cast<std::size_t>(k - 1)).Magnitude(w);
}

const CIirFilter<float>& CEqualizerBank::Band(int k) const {
  if (k == 0) return low_;
  if (k == BandCount() - 1) return high_;
  return bandPass_.at(static_cast<std::size_t>(k - 1));
}

double CEqualizerBank::Magnitude(const float* gains, double f) const {
  const double w = f * kTwoPi / rate_;
  std::complex<double> sum = low_.Response(w) * static_cast<double>(gains[0]);
  for (std::size_t k = 0; k < bandPass_.size(); ++k) sum += bandPass_[k].Response(w) * static_cast<double>(gains[k + 1]);
  sum += high_.Response(w) * static_cast<double>(gains[bandPass_.size() + 1]);
  // The complex responses are summed before the absolute value is taken, so the bands' phases
  // count. The sum is divided by kEqualizerDivisor, the same divisor Run uses.
  return std::abs(sum) / kEqualizerDivisor;
}

int RunEqualizerFile(int bandCount, const int* settings, bool linearPhase, CWaveFile* source,
                     CWaveFile* destination, const IirRunRange& range, const plat::ProgressCallback& progress,
                     bool* clipped) {
  WAVEFILEHEADER h;
  if (!source || !settings || !source->GetHeader(&h)) return -1;
  const bool mono = h.channels == 1;
  const bool is16Bit = h.bitsPerSample == 16;
  std::array<float, kMaxEqualizerBands> gains{};
  std::vector<std::unique_ptr<CEqualizerBank>> banks;
  std::vector<float> accumulator;
  try {
    // A mono file gets one bank in mode 0. A stereo file gets two banks, in modes 1 and 2.
    for (int m = mono ? 0 : 1; m <= (mono ? 0 : 2); ++m)
      banks.push_back(std::make_unique<CEqualizerBank>(static_cast<float>(h.sampleRate), m));
    // The accumulator holds one block of interleaved samples for every channel.
    accumulator.resize(static_cast<std::size_t>(kEqualizerBlock) * (mono ? 1 : 2));
  } catch (const std::bad_alloc&) {
    ShowErrorId(5281);
    return -1;
  }
  for (const auto& b : banks) {
    // A bank of another band count than the settings: the rate does not match them.
    if (!b->IsValid() || b->BandCount() != bandCount) {
      ShowErrorId(5281);
      return -1;
    }
  }
  // Gains past bandCount keep 0. The loop also stops at 10 even if bandCount is larger.
  for (int k = 0; k < bandCount && k < kMaxEqualizerBands; ++k) gains[k] = EqualizerGain(settings[k], linearPhase);
  // The bands of all channels side by side, the same samples as the banks give; the banks
  // run themselves only where the lanes cannot be set up.
  std::unique_ptr<CEqualizerLanes> lanes;
  try {
    std::vector<const CEqualizerBank*> designs;
    for (const auto& b : banks) designs.push_back(b.get());
    lanes = std::make_unique<CEqualizerLanes>(designs, gains.data(), kEqualizerDivisor);
    // Lanes that cannot be set up are dropped, and each block then runs through the banks one
    // after another.
    if (!lanes->IsValid()) lanes.reset();
  } catch (const std::bad_alloc&) {
    lanes.reset();
  }

  bool hit = false;
  BlockFilter filter;
  filter.blockFrames = kEqualizerBlock;
  // The reset callback clears both the banks and the lanes, so whichever path filters starts each
  // pass from a cleared state.
  filter.reset = [&banks, &lanes] {
    for (auto& b : banks) b->Reset();
    if (lanes) lanes->Reset();
  };
  filter.filter = [&](const std::uint8_t* in, std::uint8_t* out, std::int32_t frames) {
    if (lanes) {
      lanes->Run(is16Bit, in, frames, out);
      return;
    }
    for (auto& b : banks) b->Run(gains.data(), is16Bit, in, 0, frames, out, accumulator.data(), 0);
  };
  filter.beforeWrite = [&](const std::uint8_t* block, std::int32_t frames) {
    // Once a clipped block is found, later blocks are not tested any more.
    if (!hit) hit = HasClippedSamples(block, frames, is16Bit, mono);
  };
  const int result = RunBlockPasses(filter, linearPhase, source, destination, range, progress);
  // clipped is written only after the passes have ended.
  if (clipped) *clipped = hit;
  return result;
}
