#pragma once
// The level meters of the playlist player, as arithmetic: the peak of each channel over one
// output buffer, its meter index (0..11, drawn as 0..9) and its clip lamp. Pure functions.

#include <cstddef>
#include <cstdint>

struct PeakReading {
  int level[2] = {0, 0};      // peak per channel, 16-bit scale (8-bit data x 256)
  int index[2] = {0, 0};      // meter index per channel, 0..11
  bool clip[2] = {false, false};
};

inline constexpr int kClipLevel = 32000;    // a peak above it lights the clip lamp
inline constexpr int kMeterPictures = 10;   // meter pictures 0..9

// The meter index of a peak: 11 - i for the first threshold t[i] (-3, -6, -9, -12, -15, -20,
// -35, -40, -50, -60, -80, -100 dB) below 20 log10((level + 1) / 33000); 11 above the clip level.
int MeterIndex(int level);
// The index a meter picture shows: held to 0..9.
int MeterPicture(int index);
// Peaks of frames of interleaved PCM (8-bit unsigned or 16-bit signed, 1 or 2 channels),
// from the last frame down to the second: the first frame of a buffer is not examined.
PeakReading MeasurePeaks(const std::uint8_t* data, std::size_t frames, int channels, int bits);
