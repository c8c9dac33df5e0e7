#pragma once
// Progress of long work as engines see it without any window: a function of the fraction
// done (0..1) that answers non-zero when the work must stop. A command that shows a
// progress dialog hands its engine a callback made from the dialog with
// ProgressCallbackFor.

#include <cmath>
#include <functional>

#include "platform/UserServices.h"

namespace plat {

using ProgressCallback = std::function<int(double fraction)>;

// The percentage (0..100, truncated) of a fraction; fractions outside 0..1 are clamped.
inline int FractionToPercent(double fraction) {
  if (!(fraction > 0.0)) return 0;  // also NaN
  if (fraction >= 1.0) return 100;
  return static_cast<int>(std::floor(fraction * 100.0));
}

// Reports each fraction to the progress dialog as a percentage; the dialog's answer (non-zero
// once the user aborted) is the callback's answer. The dialog must outlive the callback.
inline ProgressCallback ProgressCallbackFor(IProgress& progress) {
  return [&progress](double fraction) { return progress.SetPercent(FractionToPercent(fraction)); };
}

}  // namespace plat
