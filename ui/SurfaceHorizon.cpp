/*
 * Keeps, per pixel column, the highest drawn height and the open bands beneath it. CSurfaceHorizon
 * turns client y into height and ignores columns outside its width.
 */
#include "ui/SurfaceHorizon.h"

bool HorizonColumn::IsVisible(int h) const {
  if (h > top) return true;
  for (const Gap& g : gaps)
    if (g.lo < h && h < g.hi) return true;
  return false;
}

void HorizonColumn::Update(int h, bool opening) {
  if (opening) {
    std::size_t i = 0;
    int below = 0;
    while (i < gaps.size() && gaps[i].hi < h) below = gaps[i++].hi;
    gaps.insert(gaps.begin() + static_cast<std::ptrdiff_t>(i), Gap{below, h});
    return;
  }
  if (top < h) {
    top = h;
    gaps.clear();
    return;
  }
  // Gaps wholly below h are covered and removed, and a gap straddling h keeps only its part above
  // h: gaps (2,5) and (8,12) with h 9 leave (9,12).
  std::size_t drop = 0;
  while (drop < gaps.size() && gaps[drop].hi < h) ++drop;
  gaps.erase(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(drop));
  if (!gaps.empty() && gaps.front().lo < h) gaps.front().lo = h;
}

void HorizonColumn::Clear() {
  gaps.clear();
  top = -1;
}

void CSurfaceHorizon::Create(int width, int height) {
  columns_.assign(static_cast<std::size_t>(width > 0 ? width : 0), HorizonColumn{});
  height_ = height;
}

void CSurfaceHorizon::Release() {
  columns_ = {};
  height_ = 0;
}

void CSurfaceHorizon::Clear() {
  for (HorizonColumn& c : columns_) c.Clear();
}

bool CSurfaceHorizon::IsVisible(int x, int y) const {
  if (x < 0 || x >= Width()) return false;
  return columns_[static_cast<std::size_t>(x)].IsVisible(HeightOf(y));
}

void CSurfaceHorizon::Update(int x, int y, bool opening) {
  if (x < 0 || x >= Width()) return;
  columns_[static_cast<std::size_t>(x)].Update(HeightOf(y), opening);
}
