#pragma once
// CBlankerAnimation: the picture logic of the processing screen blanker, free of any
// window: where the 128 note sprites sit, which eight of them are animated, the frame each
// one shows at every tick (a dot growing to a full note, holding, shrinking and erased),
// the pie rectangle of the percentage and the bouncing logo. One Step is one timer tick;
// the blanker window turns the answers into drawing. Owned by the blanker window.

#include <array>
#include <functional>
#include <vector>

// One sprite drawing: the 16 x 20 box at (x, y) gets note bitmap `bitmap` (0 the full note
// .. 10 the dot; bitmaps 171..181) in brush colour `brush`, or is blackened when erase is set.
struct SpriteDraw {
  int sprite = 0;  // 0..127
  int x = 0;       // [pixels]
  int y = 0;       // [pixels]
  int bitmap = 0;
  int brush = 0;  // 0..11
  bool erase = false;
  bool operator==(const SpriteDraw&) const = default;
};

struct PieRect {
  int left, top, right, bottom;  // [pixels], right and bottom exclusive
};

class CBlankerAnimation {
 public:
  // A source of non-negative pseudo-random numbers, as rand() gives them.
  using Random = std::function<int()>;

  static constexpr int kSprites = 128;
  static constexpr int kSlots = 8;       // sprites animated at a time
  static constexpr int kLastFrame = 26;  // the erasing frame
  static constexpr int kIdle = -1;
  static constexpr int kBoxWidth = 16;   // [pixels]
  static constexpr int kBoxHeight = 20;  // [pixels]
  static constexpr std::array<int, kLastFrame + 1> kFrameBitmaps = {
      10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};

  // width, height: the screen [pixels]. Places every sprite and its dot.
  CBlankerAnimation(int width, int height, Random random);

  // The dots drawn at creation, one per sprite.
  const std::vector<SpriteDraw>& InitialDraws() const { return initial_; }
  // One timer tick: moves the logo (when there is one) and advances the animated sprites.
  std::vector<SpriteDraw> Step();

  // The logo appears in the middle of the screen and moves one pixel right and down a tick.
  void StartLogo(int logoWidth, int logoHeight);
  bool HasLogo() const { return logo_; }
  int LogoX() const { return logoX_; }
  int LogoY() const { return logoY_; }

  PieRect Pie() const { return pie_; }
  // A sprite corner there would touch the pie or sit in the screen's top-left corner.
  bool InForbiddenZone(int x, int y) const;
  // The brush of a sprite of colour group 0..3 showing bitmap 0..10.
  static int BrushFor(int group, int bitmap);

  int State(int sprite) const { return state_[sprite]; }
  int ActiveSprite(int slot) const { return active_[slot]; }
  int SpriteX(int sprite) const { return x_[sprite]; }
  int SpriteY(int sprite) const { return y_[sprite]; }
  int Group(int sprite) const { return sprite & 3; }

 private:
  int Next();
  void Place(int sprite, bool onScreen);
  int PickIdleSprite();

  int width_, height_;  // [pixels]
  Random random_;
  PieRect pie_{};
  std::array<int, kSprites> x_{}, y_{}, state_{};
  std::array<int, kSlots> active_{}, period_{}, counter_{};
  std::vector<SpriteDraw> initial_;
  bool logo_ = false;
  int logoX_ = 0, logoY_ = 0, logoDx_ = 1, logoDy_ = 1;
  int logoWidth_ = 0, logoHeight_ = 0;
};
