#pragma once
// The progress window of a restoration run. The engines open it themselves when the caller
// gives no progress callback: a plain progress dialog for NoisePrint capture and test runs,
// the dialog with the screen-saver button for full runs. The caller decides where the window
// appears by handing a factory (its "progress parent"); without one the installed user
// services make a plain progress dialog.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/UserServices.h"

enum class ProgressKind { Plain, ScreenSaver };

using ProgressWindowFactory = std::function<std::unique_ptr<plat::IProgress>(ProgressKind kind)>;

// The window the factory makes, or the user services' plain progress dialog when the factory
// is empty or makes none.
inline std::unique_ptr<plat::IProgress> OpenProgressWindow(const ProgressWindowFactory& factory,
                                                           ProgressKind kind) {
  std::unique_ptr<plat::IProgress> window = factory ? factory(kind) : nullptr;
  return window ? std::move(window) : plat::UserServices().CreateProgress("");
}

// Hands a run's progress to its window only when the whole percent changes or kMaxSilence
// has passed since the last report (which keeps Stop and Esc answered on slow runs): every
// report pumps the window system's events, and a report per frame of a fast run costs as
// much as the frames themselves. After each report the processor's upper vector state is
// cleared (see ProgressWindow.cpp). A null window takes nothing and never stops the run.
class ProgressThrottle {
 public:
  static constexpr std::chrono::milliseconds kMaxSilence{100};

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // clock: the time source (tests); the steady clock when empty.
  explicit ProgressThrottle(plat::IProgress* window, Clock clock = {})
      : window_(window), clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

  // The window's answer (non-zero: the user stopped the run); 0 for a report left out.
  int Report(int percent);

 private:
  plat::IProgress* window_;
  Clock clock_;
  int last_ = -1;
  std::chrono::steady_clock::time_point lastTime_{};
};
