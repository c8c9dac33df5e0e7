/*
 * Holds the installed ISoundTreeWindows and falls back to a do-nothing implementation, so the
 * accessor never hands out null.
 */
#include "storage/SoundTreeWindows.h"

namespace {

class NoWindows : public ISoundTreeWindows {
 public:
  void CloseWindowsShowing(const std::string&) override {}
  void MarkRegistered(const std::string&) override {}
  void RefreshOpenFiles() override {}
};

NoWindows g_noWindows;
ISoundTreeWindows* g_windows = &g_noWindows;

}  // namespace

ISoundTreeWindows& SoundTreeWindows() {
  return *g_windows;
}

void InstallSoundTreeWindows(ISoundTreeWindows* windows) {
  g_windows = windows ? windows : &g_noWindows;
}
