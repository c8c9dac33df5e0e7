#include "restore/ProgressWindow.h"

namespace {

// The window system's event handling may leave the upper halves of the processor's vector
// registers in use. Until they are cleared, the plain SSE arithmetic of the engines runs at
// about half speed on processors with wide vector units (measured on the noise engine: its
// frame loop took twice as long after each pumped report). Clearing them needs AVX; the
// call boundary means no caller holds values in them.
void ClearUpperVectorState() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) __asm__ volatile("vzeroupper");
#endif
}

}  // namespace

int ProgressThrottle::Report(int percent) {
  if (!window_) return 0;
  const auto now = clock_();
  if (percent == last_ && now - lastTime_ < kMaxSilence) return 0;
  last_ = percent;
  lastTime_ = now;
  const int answer = window_->SetPercent(percent);
  ClearUpperVectorState();
  return answer;
}
