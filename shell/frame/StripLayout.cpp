/*
 * Computes window rectangles for the strip, column and cascade arrangements from each window's
 * kind, minimised state and smallest height, without touching any window. StripLayout and
 * ColumnLayout return places by input index or hand over to another layout through the outcome.
 * Minimised windows get no place.
 */
#include "shell/frame/StripLayout.h"

#include <algorithm>

ArrangeResult StripLayout(const QSize& area, const std::vector<ArrangedWindow>& windows) {
  ArrangeResult result;
  const int width = area.width();
  int height = area.height();
  int sum = 0;
  for (const ArrangedWindow& window : windows)
    if (!window.iconic) sum += window.minHeight;
  // For example, in a height of 600, two binary windows of 100 and three wave windows of 80 add up
  // to 440, so the strip layout goes ahead.
  if (sum >= height) {
    result.outcome = ArrangeResult::Outcome::Columns;
    return result;
  }
  std::vector<int> waves;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const ArrangedWindow& window = windows[i];
    if (window.iconic) continue;
    if (!window.binary) {
      waves.push_back(static_cast<int>(i));
      continue;
    }
    if (height < 1) {
      result.outcome = ArrangeResult::Outcome::Columns;
      result.places.clear();
      return result;
    }
    const int h = window.minHeight;
    // Binary windows stack upward from the bottom in input order. In the example, the first takes
    // y = 500 and the second y = 400, leaving 400 for the wave windows.
    result.places.push_back({static_cast<int>(i), QRect(0, height - h, width, h)});
    height -= h;
  }
  if (waves.empty()) return result;
  // 400 / 3 = 133 per wave window at y = 0, 133 and 266, with a leftover of 1 pixel at the bottom.
  // A share is checked only against the first wave window's smallest height.
  const int each = height / static_cast<int>(waves.size());
  if (each < windows[static_cast<std::size_t>(waves.front())].minHeight) {
    result.outcome = ArrangeResult::Outcome::Columns;
    result.places.clear();
    return result;
  }
  for (std::size_t k = 0; k < waves.size(); ++k)
    result.places.push_back({waves[k], QRect(0, static_cast<int>(k) * each, width, each)});
  return result;
}

ArrangeResult ColumnLayout(const QSize& area, const std::vector<ArrangedWindow>& windows) {
  ArrangeResult result;
  std::vector<int> shown;
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (!windows[i].iconic) shown.push_back(static_cast<int>(i));
  const int n = static_cast<int>(shown.size());
  if (n == 0) return result;
  // The taller of the first binary window's and the first wave window's smallest heights.
  int tallest = 0;
  bool binarySeen = false;
  bool waveSeen = false;
  // This loop covers minimised windows too, so the first window of each kind in the list counts
  // even when it is not shown.
  for (const ArrangedWindow& window : windows) {
    bool& seen = window.binary ? binarySeen : waveSeen;
    if (seen) continue;
    seen = true;
    tallest = std::max(tallest, window.minHeight);
  }
  tallest = std::max(tallest, 1);
  const int rows = area.height() / tallest;
  const int perRow = rows > 0 ? n / rows : 0;
  // Example: area 800 x 600, seven windows, tallest 200 gives 3 rows and 7 / 3 = 2. Since 800 / 2
  // >= 200 and 7 >= 3, the layout uses 3 columns.
  if (rows <= 0 || perRow == 0 || area.width() / perRow < kMinStripColumnWidth || n < perRow + 1) {
    result.outcome = ArrangeResult::Outcome::SystemTile;
    return result;
  }
  const int columns = perRow + 1;
  const int columnWidth = area.width() / columns;
  int next = 0;
  for (int j = 0; j < columns && next < n; ++j) {
    // Earlier columns take the remainder: 7 windows in 3 columns give 3, 2 and 2 windows, at
    // heights 200, 300 and 300 and a width of 266.
    const int count = std::max(1, n / columns + (j < n % columns ? 1 : 0));
    const int h = area.height() / count;
    for (int k = 0; k < count && next < n; ++k, ++next)
      result.places.push_back({shown[static_cast<std::size_t>(next)], QRect(j * columnWidth, k * h, columnWidth, h)});
  }
  return result;
}

std::vector<QRect> CascadeLayout(const QSize& area, int count, int step) {
  std::vector<QRect> rects;
  if (count <= 0) return rects;
  step = std::max(step, 1);
  // Offsets stay within the top third of the area, so every window keeps two thirds of it.
  const int steps = std::clamp(area.height() / 3 / step + 1, 1, count);
  const int width = std::max(area.width() - (steps - 1) * step, 1);
  const int height = std::max(area.height() - (steps - 1) * step, 1);
  for (int i = 0; i < count; ++i) {
    // With 10 windows and 7 steps, the eighth window starts again at offset 0. Every rectangle
    // shares one size: 900 - 6 * 30 = 720 wide for an area 900 wide.
    const int offset = (i % steps) * step;
    rects.emplace_back(offset, offset, width, height);
  }
  return rects;
}
