#pragma once
// The progress window of a restoration run. The engines open it themselves when the caller
// gives no progress callback: a plain progress dialog for NoisePrint capture and test runs,
// the dialog with the screen-saver button for full runs. The caller decides where the window
// appears by handing a factory (its "progress parent"); without one the installed user
// services make a plain progress dialog.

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
