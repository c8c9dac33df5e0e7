#pragma once
// Small numeric helpers of the controls' pure arithmetic.

#include <cmath>
#include <limits>

// Rounds towards zero, held inside the int range (NaN gives 0), so that a projection or a
// scale of unusual input never converts an out-of-range double.
inline int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  if (v <= lo) return std::numeric_limits<int>::min();
  if (v >= hi) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}
