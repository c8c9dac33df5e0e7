/*
 * Turns one buffer of PCM into per-channel peaks, meter indices and clip flags. MeasurePeaks finds
 * each channel's largest swing, MeterIndex maps it through decibel thresholds, and MeterPicture
 * narrows the index to the ten pictures.
 */
#include "burnlet/PeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int MeterIndex(int level) {
  if (level > kClipLevel) return 11;
  static constexpr double kThresholds[12] = {-3, -6, -9, -12, -15, -20, -35, -40, -50, -60, -80, -100};
  // The +1 keeps the log away from zero. Level 0 gives about -90.4 dB, above only -100, so index
  // 0. Level 1000 gives about -30.4 dB, first above -35, so index 5.
  const double db = 20.0 * std::log10((level + 1) / 33000.0);
  for (int i = 0; i < 12; ++i) {
    if (db > kThresholds[i]) return 11 - i;
  }
  return 0;
}

int MeterPicture(int index) {
  return std::clamp(index, 0, kMeterPictures - 1);
}

PeakReading MeasurePeaks(const std::uint8_t* data, std::size_t frames, int channels, int bits) {
  PeakReading r;
  const int n = std::clamp(channels, 1, 2);
  for (int c = 0; c < n; ++c) {
    int level = 0;
    if (bits == 8) {
      int hi = 128, lo = 128;
      for (std::size_t f = frames; f-- > 1;) {
        const int v = data[f * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)];
        hi = std::max(hi, v);
        lo = std::min(lo, v);
      }
      level = std::min(127, std::max(std::abs(hi - 128), std::abs(lo - 128))) * 256;
    } else {
      int hi = 0, lo = 0;
      for (std::size_t f = frames; f-- > 1;) {
        const std::uint8_t* p = data + (f * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)) * 2;
        const int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        hi = std::max(hi, v);
        lo = std::min(lo, v);
      }
      // Taking abs(lo + 1) lets the most negative sample, -32768, read as 32767, the same as full
      // positive.
      level = std::max(std::abs(hi), std::abs(lo + 1));
    }
    r.level[c] = level;
    r.index[c] = MeterIndex(level);
    r.clip[c] = level > kClipLevel;
  }
  return r;
}
