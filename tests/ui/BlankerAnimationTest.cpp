#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>

#include "ui/BlankerAnimation.h"

namespace {

// Scripted numbers first, then a fixed pseudo-random sequence.
struct FakeRandom {
  std::shared_ptr<std::deque<int>> script = std::make_shared<std::deque<int>>();
  std::shared_ptr<std::mt19937> rest = std::make_shared<std::mt19937>(7);
  CBlankerAnimation::Random Source() const {
    return [script = script, rest = rest] {
      if (!script->empty()) {
        int v = script->front();
        script->pop_front();
        return v;
      }
      return static_cast<int>((*rest)() & 0x7FFFFFFF);
    };
  }
};

// The tick (1-based) of each slot's first drawing.
std::vector<int> FirstDrawTicks(CBlankerAnimation& a) {
  std::vector<int> first(CBlankerAnimation::kSlots, 0);
  for (int tick = 1; tick <= 20; ++tick) {
    for (const SpriteDraw& d : a.Step()) {
      if (first[d.sprite] == 0) first[d.sprite] = tick;
    }
  }
  return first;
}

}  // namespace

TEST(BlankerAnimation, PieRectangleFollowsTheScreen) {
  FakeRandom random;
  PieRect pie = CBlankerAnimation(800, 600, random.Source()).Pie();
  EXPECT_EQ((std::array{pie.left, pie.top, pie.right, pie.bottom}), (std::array{380, 282, 421, 318}));
  pie = CBlankerAnimation(1023, 767, random.Source()).Pie();
  EXPECT_EQ((std::array{pie.left, pie.top, pie.right, pie.bottom}), (std::array{484, 360, 535, 406}));
}

TEST(BlankerAnimation, NotesAreNeverPlacedOnThePieOrInTheTopLeftCorner) {
  FakeRandom random;
  // The first sprite is offered the corner (0, 0) and a point on the pie before a free one.
  *random.script = {0, 0, 390, 290, 100, 100};
  CBlankerAnimation a(800, 600, random.Source());
  EXPECT_EQ(a.SpriteX(0), 100);
  EXPECT_EQ(a.SpriteY(0), 100);
  ASSERT_EQ(a.InitialDraws().size(), 128u);
  for (const SpriteDraw& d : a.InitialDraws()) {
    EXPECT_FALSE(a.InForbiddenZone(d.x, d.y));
    EXPECT_EQ(d.bitmap, 10);  // a dot
    EXPECT_EQ(d.brush, 3 * (d.sprite & 3));
  }
  for (int tick = 0; tick < 3000; ++tick) {
    for (const SpriteDraw& d : a.Step()) {
      ASSERT_FALSE(a.InForbiddenZone(d.x, d.y)) << d.x << "," << d.y;
      ASSERT_GE(d.x, -16);
      ASSERT_GE(d.y, -20);
    }
  }
}

TEST(BlankerAnimation, ATinyScreenStillWorks) {
  FakeRandom random;
  for (auto [w, h] : {std::pair{10, 10}, std::pair{16, 20}, std::pair{0, 0}}) {
    CBlankerAnimation a(w, h, random.Source());
    for (int tick = 0; tick < 200; ++tick) a.Step();
    a.StartLogo(28, 29);
    for (int tick = 0; tick < 10; ++tick) a.Step();
  }
}

TEST(BlankerAnimation, ANoteGrowsHoldsShrinksAndIsErasedOneFrameEveryPeriodPlusOneTicks) {
  FakeRandom random;
  CBlankerAnimation a(800, 600, random.Source());
  std::vector<int> bitmaps;
  std::vector<int> ticks;
  bool erased = false;
  for (int tick = 1; tick <= 54; ++tick) {
    for (const SpriteDraw& d : a.Step()) {
      if (d.sprite != 0) continue;
      bitmaps.push_back(d.bitmap);
      ticks.push_back(tick);
      EXPECT_EQ(d.brush, CBlankerAnimation::BrushFor(0, d.bitmap));
      EXPECT_EQ(d.x, a.SpriteX(0));
      erased = d.erase;
    }
  }
  EXPECT_EQ(bitmaps, std::vector<int>(CBlankerAnimation::kFrameBitmaps.begin(),
                                      CBlankerAnimation::kFrameBitmaps.end()));
  EXPECT_EQ(ticks.front(), 2);  // slot 0 has period 1: a frame every second tick
  EXPECT_EQ(ticks.back(), 54);
  EXPECT_TRUE(erased);  // the last frame blackens the box
  // Sizes pick the brush: red for group 0; for group 3 grey, light grey, yellow.
  EXPECT_EQ((std::array{CBlankerAnimation::BrushFor(3, 10), CBlankerAnimation::BrushFor(3, 5),
                        CBlankerAnimation::BrushFor(3, 0)}),
            (std::array{9, 10, 11}));
}

TEST(BlankerAnimation, SlotsStartAfterTheirPeriodsAndDelays) {
  FakeRandom random;
  CBlankerAnimation a(800, 600, random.Source());
  // Periods 1, 2, 3, 4 for slots 0..3 and 4..7; sprites 4..7 wait -10, -4, -5, -3 first,
  // counting down two a frame (an even delay lands past the dot frame).
  EXPECT_EQ(FirstDrawTicks(a), (std::vector<int>{2, 3, 4, 5, 12, 9, 12, 10}));
}

TEST(BlankerAnimation, AFinishedSlotMovesToAnIdleSpriteAtAFreePlace) {
  FakeRandom random;
  CBlankerAnimation a(800, 600, random.Source());
  for (int tick = 1; tick <= 55; ++tick) a.Step();
  // Sprites 1 and 0 are active and refused; 42 is taken; its first place is in the corner,
  // the second on the pie, the third free (the box may reach past the left and top edges).
  *random.script = {1, 0, 42, 5, 5, 390, 290, 500, 300};
  std::vector<SpriteDraw> draws = a.Step();
  auto moved = std::find_if(draws.begin(), draws.end(), [](const SpriteDraw& d) { return d.sprite == 42; });
  ASSERT_NE(moved, draws.end());
  EXPECT_EQ(*moved, (SpriteDraw{42, 484, 280, 10, 6, false}));
  EXPECT_TRUE(std::none_of(draws.begin(), draws.end(), [](const SpriteDraw& d) { return d.sprite == 0; }));
  EXPECT_EQ(a.ActiveSprite(0), 42);
  EXPECT_EQ(a.State(0), CBlankerAnimation::kIdle);
  EXPECT_EQ(a.State(42), CBlankerAnimation::kIdle);
  EXPECT_TRUE(random.script->empty());
}

TEST(BlankerAnimation, TheLogoBouncesAtTheScreenEdges) {
  FakeRandom random;
  CBlankerAnimation a(100, 80, random.Source());
  a.StartLogo(28, 29);
  EXPECT_EQ(a.LogoX(), 36);  // the middle less 14
  EXPECT_EQ(a.LogoY(), 26);
  std::vector<std::pair<int, int>> path;
  for (int tick = 1; tick <= 37; ++tick) {
    a.Step();
    path.emplace_back(a.LogoX(), a.LogoY());
  }
  EXPECT_EQ(path[23], std::make_pair(60, 50));
  EXPECT_EQ(path[24].second, 50);  // 51 + 29 would reach the bottom: the step is taken back
  EXPECT_EQ(path[25].second, 49);
  EXPECT_EQ(path[34].first, 71);
  EXPECT_EQ(path[35].first, 71);
  EXPECT_EQ(path[36].first, 70);
  for (int tick = 0; tick < 200; ++tick) {
    a.Step();
    ASSERT_GT(a.LogoX(), 0);
    ASSERT_LT(a.LogoX() + 28, 100);
    ASSERT_GT(a.LogoY(), 0);
    ASSERT_LT(a.LogoY() + 29, 80);
  }
}
