#pragma once
// The noiseprint picture shown by the DeNoise dialogs, the NoisePrint dialog and the Filter
// Builder's NoisePrint page: 128 x 50 pixels of ten palette colours. From the first ten
// reflection coefficients of the frame-size-128 models, 64 bars per channel mirrored about
// the vertical centre: the left channel hangs down from the centre line, the right channel
// stands up from it (a mono noiseprint shows its one channel on both sides). Bars are
// brightest next to the centre line and fade to black at their tips. The dialogs turn the
// buffer into an image; the picture is a plain value.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "restore/NoisePrint.h"

// An 8-bit indexed image stored bottom-up, as device-independent bitmaps are: row 0 is the
// bottom row.
struct IndexedBitmap {
  struct Rgb {
    std::uint8_t r, g, b;
  };
  int width = 0;   // [pixels]
  int height = 0;  // [pixels]
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> pixels;  // width x height palette indices, row by row from the bottom

  std::uint8_t At(int x, int row) const {
    return pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

inline constexpr int kNoisePrintPictureWidth = 128;
inline constexpr int kNoisePrintPictureHeight = 50;

// The picture of print, or null when its memory cannot be had.
std::unique_ptr<IndexedBitmap> MakeNoisePrintBitmap(const CNoisePrint& print);

// Bar value v(i), i = 0..63, of one model: 1000 - k[10 i / 64 + 1] x scale, scale 1000 or
// 4 sqrt(R) for a quiet model (R its zero-lag power); 1000 is half height.
std::array<int, 64> NoisePrintBarValues(const CNoiseModel& model);
