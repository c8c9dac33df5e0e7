#pragma once
// A rectangle as the drawing code of the controls counts it: left and top inclusive, right
// and bottom exclusive [pixels].

struct GdiRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const GdiRect&) const = default;
};
