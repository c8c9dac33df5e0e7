#pragma once
// CSliderModel: the arithmetic of the bitmap slider, apart from its window: the range and
// position with the four positioning modes, the window text "min,max,initial" (with a
// leading '*' for tick marks), the thumb's rectangle, the position a drag point gives and
// the places of the tick marks. Owned by a CSliderBar; pure, so tests use it directly.

#include <string_view>
#include <vector>

#include "ui/GdiRect.h"

// What a slider's window text says.
struct SliderText {
  bool marks = false;     // began with '*'
  bool hasRange = false;  // longer than 3 characters: the numbers below were read
  int minimum = 0, maximum = 10, initial = 5;
};

class CSliderModel {
 public:
  static constexpr int kMargin = 5;    // free track at each end [pixels]
  static constexpr int kPageStep = 4;  // a click on the track beside the thumb [positions]

  // '*' and the character after it are skipped before "%d,%d,%d"; a text of 3 characters or
  // fewer leaves the defaults. Numbers that cannot be read keep their defaults.
  static SliderText ParseText(std::string_view text);

  // New position by mode: 0 minimum + value, 1 position + value, 2 maximum - value,
  // 3 value, other modes keep the position; clamped to the maximum, then to the minimum.
  // Sets *changed when the position moved.
  int SetPos(int value, int mode, bool* changed = nullptr);
  // Stores the range and applies the old position again as an offset from the new minimum.
  int SetRange(int minimum, int maximum, bool* changed = nullptr);
  // Forgets the position (-1), so the next SetPos always counts as a change.
  void ResetPos() { position_ = -1; }

  int Position() const { return position_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  // Maximum in the high word, minimum in the low word.
  int PackedRange() const;

  // Copies the fractions (0..1); the caller's array may go away afterwards. A null array or
  // a count below 1 clears the marks.
  void SetMarks(int count, const float* fractions);
  const std::vector<float>& Marks() const { return marks_; }

  // The thumb of size thumbW x thumbH at position p in a slider of w x h [pixels].
  GdiRect ThumbRect(bool horizontal, int w, int h, int thumbW, int thumbH, int p) const;
  // The position a drag point gives: the coordinate along the track is held inside the
  // track (margin .. length - margin), then mapped over max - min + 1 steps.
  int DragOffset(int coordinate, int length) const;
  // The left edge of the tick of a fraction on a horizontal slider w pixels wide.
  static int TickX(int w, int thumbW, float fraction);

 private:
  int minimum_ = 0;
  int maximum_ = 10;
  int position_ = 5;
  std::vector<float> marks_;
};
