#include "restore/NoisePrintPicture.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/restore/NoiseTestSupport.h"

namespace {

constexpr int kWidth = 128, kHeight = 50;

// The colour index of the pixel y rows from the centre line on one side: rows 24, 23, ...
// for the left channel, 25, 26, ... for the right one.
int LeftAt(const IndexedBitmap& p, int x, int y) {
  return p.At(x, 24 - y);
}
int RightAt(const IndexedBitmap& p, int x, int y) {
  return p.At(x, 25 + y);
}

// The coloured part of the bar in column x on one side. A bar's last tenth is black: of a
// bar of h pixels, h - 1 are coloured up to 10 pixels, h - 2 up to 20.
int BarHeight(const IndexedBitmap& p, int x, bool left) {
  int h = 0;
  for (int y = 0; y < 25; ++y) {
    if ((left ? LeftAt(p, x, y) : RightAt(p, x, y)) != 0) h = y + 1;
  }
  return h;
}

// White noise: every reflection coefficient 0, every bar 1000 (half height, 12 pixels),
// yellow at the centre line fading to black.
TEST(NoisePrintPicture, WhiteNoiseShowsHalfHeightBarsYellowAtTheCentre) {
  const CNoisePrint print = noise_test::WhiteNoisePrint(1.0e6f, false);
  const std::unique_ptr<IndexedBitmap> p = MakeNoisePrintBitmap(print);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width, kWidth);
  ASSERT_EQ(p->height, kHeight);
  ASSERT_EQ(p->pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
  const std::vector<std::array<int, 3>> palette = {{0, 0, 0},     {128, 0, 0},  {255, 0, 0}, {255, 0, 255},
                                                   {128, 0, 128}, {0, 0, 128},  {0, 0, 255}, {0, 255, 255},
                                                   {0, 255, 0},   {255, 255, 0}};
  ASSERT_EQ(p->palette.size(), palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    EXPECT_EQ((std::array<int, 3>{p->palette[i].r, p->palette[i].g, p->palette[i].b}), palette[i]) << i;
  }
  // A bar of 12: r = trunc((12 - y - 1) 2000 / 12) / 2000, colour = trunc(10 r).
  const int column[12] = {9, 8, 7, 6, 5, 5, 4, 3, 2, 1, 0, 0};
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < 25; ++y) {
      const int expected = y < 12 ? column[y] : 0;
      ASSERT_EQ(LeftAt(*p, x, y), expected) << x << "," << y;
      ASSERT_EQ(RightAt(*p, x, y), expected) << x << "," << y;
    }
  }
}

// k1 = 0.5 (bars 0..6 from the centre outwards on each side), the rest 0: a mirrored
// picture; a quiet model (sqrt R < 250) scales its bars by 4 sqrt R instead of 1000; a mono
// noiseprint shows its left model on both sides.
TEST(NoisePrintPicture, BarsFollowTheFirstReflectionCoefficientsMirrored) {
  CNoisePrint print = noise_test::WhiteNoisePrint(1.0e6f, false);
  print.left[0].a[0] = 0.5f;  // order 1 in an order-20 model: k1 = 0.5
  print.right[0].errorPower = 0.75f * 100.0f * 100.0f;
  print.right[0].a[0] = -0.5f;  // R = E / (1 - k1^2) = 10000: scale 400
  const std::unique_ptr<IndexedBitmap> p = MakeNoisePrintBitmap(print);
  ASSERT_TRUE(p);
  for (int i = 0; i < 64; ++i) {
    // Values 500 (6 pixels) and 1200 (15 pixels) for the first seven bars, else 1000 (12).
    const int left = i < 7 ? 5 : 10;
    const int right = i < 7 ? 13 : 10;
    for (int x : {63 - i, 64 + i}) {
      EXPECT_EQ(BarHeight(*p, x, true), left) << "left " << x;
      EXPECT_EQ(BarHeight(*p, x, false), right) << "right " << x;
    }
  }
  print.mono = 1;
  const std::unique_ptr<IndexedBitmap> mono = MakeNoisePrintBitmap(print);
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < 25; ++y) ASSERT_EQ(LeftAt(*mono, x, y), RightAt(*mono, x, y));
  }
}

// Models read from a library file may hold anything: the bars stay inside the picture.
TEST(NoisePrintPicture, AnyModelDrawsInsideThePicture) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  CNoisePrint print;
  print.left[0].a = {50.0f, -7.0f, 3.0f};
  print.left[0].errorPower = 1.0e30f;
  print.right[0].a = {0.0f, nan, 0.0f, inf};
  print.right[0].errorPower = -5.0f;
  for (int trial = 0; trial < 3; ++trial) {
    if (trial == 1) print.left[0].a = {-0.999f, 0.998f};
    if (trial == 2) print.left[0].errorPower = nan;
    const std::unique_ptr<IndexedBitmap> p = MakeNoisePrintBitmap(print);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
    for (std::uint8_t v : p->pixels) ASSERT_LT(v, 10);
    for (const int v : NoisePrintBarValues(print.left[0])) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 2000);
    }
  }
}

}  // namespace
