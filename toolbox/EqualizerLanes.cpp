/*
 * Runs every band of a one- or two-channel equalizer in eight-wide float vectors. The constructor
 * copies each band's two cascades of IIR sections from the CEqualizerBank records into single
 * lanes: band-pass bands into eight-section groups, the lowest and highest bands into one
 * four-section group. Run converts chunks of up to 256 interleaved frames to floats, copying left
 * and right across the lanes, and runs each group over the chunk into a frame-major output buffer.
 * It then sums each channel's bands, divides by the divisor and clips back to 8- or 16-bit
 * samples. Delay lines carry over between Run calls until Reset.
 */
#include "toolbox/EqualizerLanes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolbox/EqualizerBank.h"
#include "toolbox/PcmCodecs.h"

// Where the compiler can make a second copy of the lane loops for processors with AVX2,
// chosen when the program loads, so eight lanes are one register. AVX2 alone brings no
// fused multiply-add, so both copies round every operation as the records do.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define EQUALIZER_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define EQUALIZER_LANE_CLONES
#endif

namespace {

using Lanes = CEqualizerLanes::Lanes;
constexpr int kLanes = CEqualizerLanes::kLanes;

using pcmcodec::Pcm16;
using pcmcodec::Pcm8;

// Clipped to the format's range (a NaN counts as below it), truncated toward zero.
template <typename Codec>
inline typename Codec::T Clip(float y) {
  if (y >= float(Codec::kLo) && y <= float(Codec::kHi)) return Codec::FromInt(static_cast<int>(y));
  return Codec::FromInt(y > float(Codec::kHi) ? Codec::kHi : Codec::kLo);
}

// One group over frames: the lanes' outputs of frame n at out + n x stride. The step is that of
// CascadeStep in IirSections.h, the same operations in the same order.
template <int N>
__attribute__((always_inline)) inline void RunGroup(CEqualizerLanes::Group<N>& group, const float* input,
                                                    int frames, float* out, int stride) {
  // Coefficients and delay lines are copied to locals for the frame loop and the delay lines
  // written back at the end, so state carries into the next chunk. Index 0 of w1/w2 holds the
  // group input's history, index k + 1 the output history of section k.
  Lanes a[N], b[N], g[N], c[N], w1[N + 1], w2[N + 1];
  for (int k = 0; k < N; ++k) {
    a[k] = group.a[k];
    b[k] = group.b[k];
    g[k] = group.g[k];
    c[k] = group.c[k];
  }
  for (int k = 0; k <= N; ++k) {
    w1[k] = group.w1[k];
    w2[k] = group.w2[k];
  }
  const Lanes gain = group.gain;
  for (int n = 0; n < frames; ++n) {
    Lanes x;
    std::memcpy(&x, input + static_cast<std::ptrdiff_t>(n) * kLanes, sizeof x);
    // The band's gain scales the input before the first section.
    Lanes in = gain * x;
    // Each section takes the current and two previous values of the signal before it and shifts
    // its own history; its output then feeds the next section.
    Lanes in1 = w1[0];
    Lanes in2 = w2[0];
    w2[0] = in1;
    w1[0] = in;
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k) {
      const Lanes y1 = w1[k + 1];
      const Lanes y2 = w2[k + 1];
      // Keeping this operand order and grouping makes float rounding match the band's own step
      // exactly; reordering would change the low bits of the output.
      const Lanes y = (a[k] * (in + c[k] * in1 + in2) - b[k] * y2) + g[k] * y1;
      w2[k + 1] = y1;
      w1[k + 1] = y;
      in = y;
      in1 = y1;
      in2 = y2;
    }
    // Only the last section's output is kept, at this frame's row of the strided buffer.
    std::memcpy(out + static_cast<std::ptrdiff_t>(n) * stride, &in, sizeof in);
  }
  for (int k = 0; k <= N; ++k) {
    group.w1[k] = w1[k];
    group.w2[k] = w2[k];
  }
}

// Separate non-inline functions, so that each fixed section count gets its own clones.
EQUALIZER_LANE_CLONES void RunLongGroup(CEqualizerLanes::Group<8>& group, const float* input, int frames, float* out,
                                        int stride) {
  RunGroup<8>(group, input, frames, out, stride);
}

EQUALIZER_LANE_CLONES void RunShortGroup(CEqualizerLanes::Group<4>& group, const float* input, int frames,
                                         float* out, int stride) {
  RunGroup<4>(group, input, frames, out, stride);
}

// The sections of a band's record, its first cascade then its second, as one chain.
bool ChainOf(const CIirFilter<float>& band, int sections, std::vector<float> (&coefficients)[4]) {
  // Rejects a band whose two cascades together do not hold exactly the group's section count: 8
  // for a band-pass group, 4 for the short group.
  if (band.First().Count() + band.Second().Count() != sections) return false;
  for (const CIirSections<float>* cascade : {&band.First(), &band.Second()}) {
    for (int k = 0; k < cascade->Count(); ++k) {
      float step[4];
      cascade->StepCoefficients(k, step);
      for (int i = 0; i < 4; ++i) coefficients[i].push_back(step[i]);
    }
  }
  return true;
}

// Fills one lane of a group with one band. On false the constructor stops and the object stays
// invalid.
template <int N>
bool SetLane(CEqualizerLanes::Group<N>& group, int lane, const CIirFilter<float>& band, float gain) {
  std::vector<float> coefficients[4];
  if (!ChainOf(band, N, coefficients)) return false;
  for (int k = 0; k < N; ++k) {
    group.a[k][lane] = coefficients[0][static_cast<std::size_t>(k)];
    group.b[k][lane] = coefficients[1][static_cast<std::size_t>(k)];
    group.g[k][lane] = coefficients[2][static_cast<std::size_t>(k)];
    group.c[k][lane] = coefficients[3][static_cast<std::size_t>(k)];
  }
  group.gain[lane] = gain;
  return true;
}

}  // namespace

// Stays invalid for zero or more than two channels, null gains, a null or invalid bank, unequal
// band counts, fewer than three bands, failed allocation or a band that does not fit its group.
// Band k (1..bands-2) of channel ch goes to lane (k - 1) x channels + ch. For example, 10 bands in
// stereo make 16 chains, two full groups, with band 5 of the right channel in lane 9, that is
// group 1 lane 1.
CEqualizerLanes::CEqualizerLanes(const std::vector<const CEqualizerBank*>& banks, const float* gains,
                                 float divisor)
    : channels_(static_cast<int>(banks.size())), divisor_(divisor) {
  if (channels_ < 1 || channels_ > 2 || !gains) return;
  bands_ = banks[0]->BandCount();
  for (const CEqualizerBank* bank : banks)
    if (!bank || !bank->IsValid() || bank->BandCount() != bands_) return;
  if (bands_ < 3) return;
  // Unused lanes keep zero coefficients and a zero gain: their output stays 0.
  const int longChains = (bands_ - 2) * channels_;
  try {
    // The group count rounds up: 7 mono band-pass chains still take one full group.
    long_.assign(static_cast<std::size_t>((longChains + kLanes - 1) / kLanes), Group<8>{});
    input_.resize(static_cast<std::size_t>(kChunk) * kLanes);
    // One row per frame holds every long group's lanes followed by the short group's.
    output_.resize(static_cast<std::size_t>(kChunk) * (long_.size() + 1) * kLanes);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int ch = 0; ch < channels_; ++ch) {
    const CEqualizerBank& bank = *banks[static_cast<std::size_t>(ch)];
    for (int k = 1; k < bands_ - 1; ++k) {
      const int j = (k - 1) * channels_ + ch;
      if (!SetLane(long_[static_cast<std::size_t>(j / kLanes)], j % kLanes, bank.Band(k), gains[k])) return;
    }
    // Low bands take short lanes 0..channels-1 and high bands the next ones; in stereo lanes 4..7
    // stay zero.
    if (!SetLane(short_, ch, bank.Band(0), gains[0]) ||
        !SetLane(short_, channels_ + ch, bank.Band(bands_ - 1), gains[bands_ - 1]))
      return;
  }
  valid_ = true;
}

// Only delay lines are cleared; coefficients and gains stay.
void CEqualizerLanes::Reset() {
  for (auto& group : long_) {
    std::fill(std::begin(group.w1), std::end(group.w1), Lanes{});
    std::fill(std::begin(group.w2), std::end(group.w2), Lanes{});
  }
  std::fill(std::begin(short_.w1), std::end(short_.w1), Lanes{});
  std::fill(std::begin(short_.w2), std::end(short_.w2), Lanes{});
}

// An invalid object writes nothing, so output keeps its old contents.
void CEqualizerLanes::Run(bool is16Bit, const void* input, std::int32_t frames, void* output) {
  if (!valid_) return;
  if (is16Bit) {
    RunAs<Pcm16>(input, frames, output);
  } else {
    RunAs<Pcm8>(input, frames, output);
  }
}

template <typename Codec>
void CEqualizerLanes::RunAs(const void* input, std::int32_t frames, void* output) {
  const auto* in = static_cast<const typename Codec::T*>(input);
  auto* out = static_cast<typename Codec::T*>(output);
  const int groups = static_cast<int>(long_.size()) + 1;
  // Works in pieces of at most kChunk frames so the buffers sized in the constructor suffice: 600
  // frames run as 256, 256 and 88.
  for (std::int32_t done = 0; done < frames; done += kChunk) {
    const int n = static_cast<int>(std::min<std::int32_t>(kChunk, frames - done));
    const typename Codec::T* src = in + static_cast<std::ptrdiff_t>(done) * channels_;
    // Each lane sees its channel's sample: the lanes alternate between the channels.
    for (int i = 0; i < n; ++i) {
      const auto left = static_cast<float>(Codec::ToInt(src[i * channels_]));
      // Mono copies its one sample into both lanes of each pair.
      const float right = channels_ == 2 ? static_cast<float>(Codec::ToInt(src[i * channels_ + 1])) : left;
      float* lanes = input_.data() + static_cast<std::ptrdiff_t>(i) * kLanes;
      // Even lanes get left and odd lanes right; with two channels a lane's index (k - 1) x 2 + ch
      // has its channel's parity, so each band sees its own channel.
      for (int l = 0; l < kLanes; l += 2) {
        lanes[l] = left;
        lanes[l + 1] = right;
      }
    }
    // Row length of output_: every group's eight lanes for one frame.
    const int stride = groups * kLanes;
    for (int gi = 0; gi + 1 < groups; ++gi)
      RunLongGroup(long_[static_cast<std::size_t>(gi)], input_.data(), n, output_.data() + gi * kLanes, stride);
    RunShortGroup(short_, input_.data(), n, output_.data() + (groups - 1) * kLanes, stride);
    // The bands summed in band order, as the records accumulate them.
    typename Codec::T* dst = out + static_cast<std::ptrdiff_t>(done) * channels_;
    for (int i = 0; i < n; ++i) {
      const float* lanes = output_.data() + static_cast<std::ptrdiff_t>(i) * stride;
      const float* shortLanes = lanes + static_cast<std::ptrdiff_t>(groups - 1) * kLanes;
      for (int ch = 0; ch < channels_; ++ch) {
        // Sum order is low band, band-pass bands 1..bands-2, high band, then the division by
        // divisor_.
        float acc = shortLanes[ch];
        for (int k = 1; k < bands_ - 1; ++k) acc += lanes[(k - 1) * channels_ + ch];
        dst[i * channels_ + ch] = Clip<Codec>((acc + shortLanes[channels_ + ch]) / divisor_);
      }
    }
  }
}
