/*
 * Holds the slider's arithmetic without any widget. It parses the window text, keeps a clamped
 * position inside a minimum–maximum range, packs that range into one int, and stores the tick-mark
 * fractions. It maps positions to thumb rectangles and pointer coordinates back to positions, all
 * inset by kMargin at both ends of the track.
 */
#include "ui/SliderModel.h"

#include <algorithm>
#include <charconv>

namespace {

// Reads an optionally signed decimal number after optional blanks, as %d does.
bool ReadInt(std::string_view& s, int& out) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::size_t start = i;
  // std::from_chars accepts a leading '-' but not '+', so the plus sign is skipped here. On
  // failure from_chars leaves out unchanged and s is not consumed.
  if (i < s.size() && s[i] == '+') start = ++i;
  const auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), out);
  if (ec != std::errc()) return false;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return true;
}

bool ReadComma(std::string_view& s) {
  if (s.empty() || s.front() != ',') return false;
  s.remove_prefix(1);
  return true;
}

}  // namespace

SliderText CSliderModel::ParseText(std::string_view text) {
  SliderText t;
  if (!text.empty() && text.front() == '*') t.marks = true;
  // Texts of 3 characters or fewer give no range and leave the fields at their defaults.
  if (text.size() <= 3) return t;
  t.hasRange = true;
  std::string_view rest = text.substr(t.marks ? 2 : 0);
  // Parsing stops at the first missing number or comma; fields already read keep their values.
  // "0,100,50" gives minimum 0, maximum 100 and initial 50.
  if (ReadInt(rest, t.minimum) && ReadComma(rest) && ReadInt(rest, t.maximum) && ReadComma(rest))
    ReadInt(rest, t.initial);
  return t;
}

int CSliderModel::SetPos(int value, int mode, bool* changed) {
  int p = position_;
  switch (mode) {
    case 0:
      p = minimum_ + value;
      break;
    case 1:
      p = position_ + value;
      break;
    case 2:
      p = maximum_ - value;
      break;
    case 3:
      p = value;
      break;
    default:
      break;
  }
  // Maximum is applied before minimum, so if minimum exceeds maximum the result is minimum. From
  // 95 in 0..100, mode 1 with value 10 gives 105 and then 100.
  if (p > maximum_) p = maximum_;
  if (p < minimum_) p = minimum_;
  const bool moved = p != position_;
  position_ = p;
  if (changed) *changed = moved;
  return p;
}

int CSliderModel::SetRange(int minimum, int maximum, bool* changed) {
  const int old = position_;
  minimum_ = minimum;
  maximum_ = maximum;
  // Setting -1 first makes `changed` compare against -1, and the old value is reapplied as an
  // offset from the new minimum.
  position_ = -1;
  return SetPos(old, 0, changed);
}

int CSliderModel::PackedRange() const {
  // Maximum goes in the high 16 bits and minimum in the low 16: range 0..100 packs to 0x00640000.
  // A negative minimum keeps only its low 16 bits.
  const unsigned packed =
      (static_cast<unsigned>(maximum_) << 16) | (static_cast<unsigned>(minimum_) & 0xFFFFu);
  return static_cast<int>(packed);
}

void CSliderModel::SetMarks(int count, const float* fractions) {
  if (!fractions || count < 1) {
    marks_.clear();
    return;
  }
  marks_.assign(fractions, fractions + count);
}

GdiRect CSliderModel::ThumbRect(bool horizontal, int w, int h, int thumbW, int thumbH, int p) const {
  int r = maximum_ - minimum_;
  // An empty or inverted range divides by 1 instead of zero, which puts the thumb at the start
  // margin.
  if (r <= 0) r = 1;
  GdiRect rc;
  if (horizontal) {
    rc.top = (h - thumbH) / 2;
    rc.bottom = rc.top + thumbH;
    // The thumb's leading edge moves linearly from kMargin to length - kMargin - thumbW as p goes
    // from minimum to maximum; across the track it is centred.
    rc.left = kMargin + (w - 2 * kMargin - thumbW) * (p - minimum_) / r;
    rc.right = rc.left + thumbW;
  } else {
    rc.left = (w - thumbW) / 2;
    rc.right = rc.left + thumbW;
    rc.top = kMargin + (h - 2 * kMargin - thumbH) * (p - minimum_) / r;
    rc.bottom = rc.top + thumbH;
  }
  return rc;
}

int CSliderModel::DragOffset(int coordinate, int length) const {
  const int track = length - 2 * kMargin;
  if (track <= 0) return 0;
  const int inside = std::clamp(coordinate, kMargin, length - kMargin);
  // The wider type keeps steps times the pixel offset from overflowing. For range 0..99 on a
  // 200-pixel track, 100 pixels in gives 100 * 100 / 200 = 50. The far end gives 100, which SetPos
  // clamps to 99.
  const long long steps = static_cast<long long>(maximum_) - minimum_ + 1;
  return static_cast<int>(steps * (inside - kMargin) / track);
}

int CSliderModel::TickX(int w, int thumbW, float fraction) {
  const float span = static_cast<float>(w - 2 * kMargin - thumbW) * fraction;
  return kMargin + static_cast<int>(span) + thumbW / 2;
}
