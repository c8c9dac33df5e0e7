#include "restore/NoisePrintPicture.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kBars = 64;
constexpr int kCentreRow = 24;  // the left bars hang down from here; the right start at 25
constexpr int kMaxBar = 25;     // [pixels]
constexpr double kMaxValue = 2000.0;

const IndexedBitmap::Rgb kPalette[] = {{0, 0, 0},   {128, 0, 0}, {255, 0, 0},   {255, 0, 255}, {128, 0, 128},
                                       {0, 0, 128}, {0, 0, 255}, {0, 255, 255}, {0, 255, 0},   {255, 255, 0}};

// The colour of the pixel y rows from the centre line in a bar of height h: r =
// trunc((h - y - 1) 2000 / h) / 2000, colour c where c/10 <= r < (c+1)/10; black beyond.
std::uint8_t BarColour(int y, int h) {
  if (y >= h) return 0;
  const int q = (h - y - 1) * 2000 / h;
  return static_cast<std::uint8_t>(q / 200);
}

// Bar height of a value; values read from a file may lie anywhere, so they are held to the
// picture's half height.
int BarHeight(int v) {
  return std::clamp(v * kMaxBar / 2000, 1, kMaxBar);
}

}  // namespace

std::array<int, 64> NoisePrintBarValues(const CNoiseModel& model) {
  float k[CNoiseModel::kOrder];
  const float r = PredictorToReflection(k, model.a.data(), model.errorPower, CNoiseModel::kOrder);
  const double root = std::sqrt(static_cast<double>(std::max(0.0f, r)));
  const double scale = root < 250.0 ? 4.0 * root : 1000.0;
  std::array<int, 64> values{};
  for (int i = 0; i < kBars; ++i) {
    const double v = 1000.0 - static_cast<double>(k[10 * i / 64]) * scale;
    values[static_cast<std::size_t>(i)] =
        std::isfinite(v) ? static_cast<int>(std::clamp(v, 0.0, kMaxValue)) : 1000;
  }
  return values;
}

std::unique_ptr<IndexedBitmap> MakeNoisePrintBitmap(const CNoisePrint& print) {
  std::unique_ptr<IndexedBitmap> picture;
  try {
    picture = std::make_unique<IndexedBitmap>();
    picture->width = kNoisePrintPictureWidth;
    picture->height = kNoisePrintPictureHeight;
    picture->palette.assign(std::begin(kPalette), std::end(kPalette));
    picture->pixels.assign(static_cast<std::size_t>(kNoisePrintPictureWidth * kNoisePrintPictureHeight), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const std::array<int, 64> left = NoisePrintBarValues(print.left[0]);
  const std::array<int, 64> right = NoisePrintBarValues(print.mono ? print.left[0] : print.right[0]);
  auto put = [&](int x, int row, std::uint8_t colour) {
    picture->pixels[static_cast<std::size_t>(row * kNoisePrintPictureWidth + x)] = colour;
  };
  for (int i = 0; i < kBars; ++i) {
    const int hl = BarHeight(left[static_cast<std::size_t>(i)]);
    const int hr = BarHeight(right[static_cast<std::size_t>(i)]);
    for (int x : {kBars - 1 - i, kBars + i}) {
      for (int y = 0; y < kMaxBar; ++y) {
        put(x, kCentreRow - y, BarColour(y, hl));
        put(x, kCentreRow + 1 + y, BarColour(y, hr));
      }
    }
  }
  return picture;
}
