#pragma once
// The two sample formats of interleaved PCM buffers, as the recursive filters read and write
// them: 16-bit signed samples, and 8-bit samples stored with an offset of 128. Each codec
// gives its stored type, its range on the signed scale and the conversions to and from it.

#include <cstdint>

namespace pcmcodec {

struct Pcm16 {
  using T = std::int16_t;
  static constexpr int kLo = -32768;
  static constexpr int kHi = 32767;
  static int ToInt(T v) { return v; }
  static T FromInt(int v) { return static_cast<T>(v); }
};

struct Pcm8 {
  using T = std::uint8_t;
  static constexpr int kLo = -128;
  static constexpr int kHi = 127;
  static int ToInt(T v) { return v - 128; }
  static T FromInt(int v) { return static_cast<T>(v + 128); }
};

}  // namespace pcmcodec
