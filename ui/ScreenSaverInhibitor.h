#pragma once
// Keeps the desktop's own screen saver away while the processing blanker covers the screen,
// and gives the desktop back exactly the state it had: an inhibition is taken and released,
// the saver is never switched on or off. On Linux this is the desktop's
// org.freedesktop.ScreenSaver D-Bus service when the session has one; without it (or
// without Qt D-Bus in the build) nothing is done.

#include <memory>

class IScreenSaverInhibitor {
 public:
  virtual ~IScreenSaverInhibitor() = default;
  virtual void Inhibit() = 0;
  // Undoes Inhibit; does nothing when nothing is held.
  virtual void Release() = 0;
};

std::unique_ptr<IScreenSaverInhibitor> CreateScreenSaverInhibitor();
