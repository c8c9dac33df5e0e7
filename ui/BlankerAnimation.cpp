#include "ui/BlankerAnimation.h"

#include <algorithm>

namespace {
constexpr int kMaxTries = 10000;  // placements tried before a degenerate screen is accepted
}

CBlankerAnimation::CBlankerAnimation(int width, int height, Random random)
    : width_(std::max(1, width)), height_(std::max(1, height)), random_(std::move(random)) {
  pie_.left = static_cast<int>(width_ * 0.475) & ~1;
  pie_.right = (pie_.left + static_cast<int>(width_ * 0.05)) | 1;
  pie_.top = static_cast<int>(height_ * 0.47);
  pie_.bottom = pie_.top + static_cast<int>(height_ * 0.06);
  for (int i = 0; i < kSprites; ++i) {
    state_[i] = kIdle;
    Place(i, true);
    initial_.push_back({i, x_[i], y_[i], kFrameBitmaps[0], BrushFor(Group(i), kFrameBitmaps[0]), false});
  }
  // Sprites 4..7 start late, so that the eight notes do not move in step.
  state_[4] = -10;
  state_[5] = -4;
  state_[6] = -5;
  state_[7] = -3;
  for (int j = 0; j < kSlots; ++j) {
    active_[j] = j;
    period_[j] = (j & 3) + 1;
    counter_[j] = 0;
  }
}

int CBlankerAnimation::Next() {
  return std::max(0, random_());
}

bool CBlankerAnimation::InForbiddenZone(int x, int y) const {
  bool pie = x >= pie_.left - kBoxWidth && x <= pie_.right && y >= pie_.top - kBoxHeight && y <= pie_.bottom;
  bool corner = x >= -kBoxWidth && x <= 0 && y >= -kBoxHeight && y <= 0;
  return pie || corner;
}

// At creation the box lies wholly on the screen; later places may reach past the left and
// top edges by up to a box.
void CBlankerAnimation::Place(int sprite, bool onScreen) {
  int x = 0;
  int y = 0;
  for (int tries = 0; tries < kMaxTries; ++tries) {
    if (onScreen) {
      x = Next() % std::max(1, width_ - kBoxWidth);
      y = Next() % std::max(1, height_ - kBoxHeight);
    } else {
      x = Next() % width_ - kBoxWidth;
      y = Next() % height_ - kBoxHeight;
    }
    if (!InForbiddenZone(x, y)) break;
  }
  x_[sprite] = x;
  y_[sprite] = y;
}

int CBlankerAnimation::PickIdleSprite() {
  auto isActive = [this](int s) { return std::find(active_.begin(), active_.end(), s) != active_.end(); };
  for (int tries = 0; tries < kMaxTries; ++tries) {
    int r = Next() & (kSprites - 1);
    if (!isActive(r)) return r;
  }
  for (int s = 0; s < kSprites; ++s) {
    if (!isActive(s)) return s;
  }
  return 0;
}

int CBlankerAnimation::BrushFor(int group, int bitmap) {
  if (bitmap >= 7) return 3 * group;      // the smallest pictures and the dot
  if (bitmap >= 3) return 3 * group + 1;  // the middle ones
  return 3 * group + 2;                   // the largest ones
}

void CBlankerAnimation::StartLogo(int logoWidth, int logoHeight) {
  logo_ = true;
  logoWidth_ = logoWidth;
  logoHeight_ = logoHeight;
  logoX_ = width_ / 2 - logoWidth / 2;
  logoY_ = height_ / 2 - logoHeight / 2;
  logoDx_ = 1;
  logoDy_ = 1;
}

std::vector<SpriteDraw> CBlankerAnimation::Step() {
  if (logo_) {
    // At an edge the step is taken back and the direction turns.
    logoX_ += logoDx_;
    if (logoX_ + logoWidth_ >= width_ || logoX_ <= 0) {
      logoX_ -= logoDx_;
      logoDx_ = -logoDx_;
    }
    logoY_ += logoDy_;
    if (logoY_ + logoHeight_ >= height_ || logoY_ <= 0) {
      logoY_ -= logoDy_;
      logoDy_ = -logoDy_;
    }
  }
  std::vector<SpriteDraw> draws;
  for (int j = 0; j < kSlots; ++j) {
    // A slot advances one frame every period + 1 ticks.
    if (++counter_[j] <= period_[j]) continue;
    counter_[j] = 0;
    const int i = active_[j];
    ++state_[i];
    if (state_[i] > kLastFrame) {
      // The cycle is over: the slot moves on to another sprite, which shows its dot.
      state_[i] = kIdle;
      const int r = PickIdleSprite();
      active_[j] = r;
      state_[r] = kIdle;
      Place(r, false);
      const int dot = kFrameBitmaps[0];
      draws.push_back({r, x_[r], y_[r], dot, BrushFor(Group(r), dot), false});
    } else if (state_[i] < 0) {
      ++state_[i];  // start delays run down two a frame
    } else {
      const int bitmap = kFrameBitmaps[state_[i]];
      draws.push_back({i, x_[i], y_[i], bitmap, BrushFor(Group(i), bitmap), state_[i] == kLastFrame});
    }
  }
  return draws;
}
