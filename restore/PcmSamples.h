#pragma once
// Samples of PCM frames as the spectral engines see them: floats on the 16-bit scale for
// 16-bit data and on the 8-bit scale (byte - 128) for 8-bit data, which the engines read and
// write with the soundfile's 8-bit expansion off. Pure functions on little-endian bytes.

#include <cmath>
#include <cstdint>

namespace pcm {

// Sample `index` (frame x channels + channel) of a buffer of frames.
inline float Get(const std::uint8_t* bytes, std::size_t index, bool eightBit) {
  if (eightBit) return static_cast<float>(bytes[index]) - 128.0f;
  const unsigned lo = bytes[2 * index];
  const unsigned hi = bytes[2 * index + 1];
  return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8))));
}

// Stores value clipped to the sample range and truncated toward zero; 8-bit samples are
// stored as (value + 128). A value that is not a number stores silence.
inline void Put(std::uint8_t* bytes, std::size_t index, float value, bool eightBit) {
  if (std::isnan(value)) value = 0.0f;
  if (eightBit) {
    value = value < -128.0f ? -128.0f : (value > 127.0f ? 127.0f : value);
    bytes[index] = static_cast<std::uint8_t>(static_cast<int>(value + 128.0f));
    return;
  }
  value = value < -32768.0f ? -32768.0f : (value > 32767.0f ? 32767.0f : value);
  const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<int>(value)));
  bytes[2 * index] = static_cast<std::uint8_t>(s);
  bytes[2 * index + 1] = static_cast<std::uint8_t>(s >> 8);
}

}  // namespace pcm
