#pragma once
// CEqualizerLanes: the equalizer's bands of every channel of a soundfile run side by side,
// eight cascades in the lanes of one vector: the band-pass bands (eight sections each) in
// groups of eight lanes, the low and high bands (four sections each) in one more group.
// Each lane does the single-precision operations of its band's own record in the same
// order, and the bands are summed in band order, so the samples are exactly those of the
// channels' CEqualizerBank::Run. Holds its own delay lines; allocates nothing while
// running. Qt-free; one thread at a time.

#include <cstdint>
#include <vector>

class CEqualizerBank;

class CEqualizerLanes {
 public:
  static constexpr int kLanes = 8;
  // Stored without over-alignment, so that plain containers can hold the groups.
  using Lanes = float __attribute__((vector_size(kLanes * sizeof(float)), aligned(alignof(float))));

  // banks: one per channel (mode 0 for a mono file, modes 1 and 2 for the channels of a
  // stereo file), of one band count; gains: one per band (EqualizerGain). Not valid for
  // another layout (then the banks run themselves).
  CEqualizerLanes(const std::vector<const CEqualizerBank*>& banks, const float* gains, float divisor);
  bool IsValid() const { return valid_; }
  // Clears every delay line.
  void Reset();
  // frames interleaved frames of input (8-bit or 16-bit, as stored) into output.
  void Run(bool is16Bit, const void* input, std::int32_t frames, void* output);

  // N sections in each of eight lanes, with their delay lines.
  template <int N>
  struct Group {
    Lanes a[N], b[N], g[N], c[N];  // 2 alpha, 2 beta, 2 gamma, c of each section
    Lanes gain;                     // the band's gain of each lane
    Lanes w1[N + 1], w2[N + 1];     // previous two values of each signal
  };

 private:
  static constexpr int kChunk = 256;  // [frames] summed together
  template <typename Codec>
  void RunAs(const void* input, std::int32_t frames, void* output);

  bool valid_ = false;
  int channels_ = 1;
  int bands_ = 0;
  float divisor_ = 1.0f;
  std::vector<Group<8>> long_;  // band-pass bands: lane (band - 1) x channels + channel
  Group<4> short_{};            // low band: lane channel; high band: lane channels + channel
  std::vector<float> input_;    // a chunk's samples, each frame in the lanes' channel pattern
  std::vector<float> output_;   // a chunk's lane outputs by frame: long groups, then the short group
};
