#pragma once
// IRestoreHost: what the restoration dialogs (DeClick and ReTouch now; DeNoise and DeHiss
// may add their own preview here) ask of the source wave window and the frame, beyond what
// every audition dialog asks (IAuditionHost). The wave window implements it; dialog tests
// implement it with a fake. Positions are frames of the source soundfile. User-interface
// thread only.

#include <cstdint>
#include <string>

#include "ui/AuditionHost.h"

class IRestoreHost : public IAuditionHost {
 public:
  // The frame's "Full path names" setting: dialogs show full paths, else the file names.
  virtual bool ShowsFullPathNames() const = 0;
  // The frame's working soundfile, detection and RAW names from a new soundfile name.
  virtual void SetWorkingNames(const std::string& path) = 0;
  // The frame's command handlers skip "Do you want to register this file?" once for the
  // commands a dialog posts (the Test cycle).
  virtual void SetSkipRegisterQuestion(bool skip) = 0;
  // Makes frames lo..hi the window's selection (lo < 0 clears it).
  virtual void SetSelectionRange(std::int64_t lo, std::int64_t hi) = 0;
  // A DeClick of frames first..last of the source into the two named files with the shared
  // click parameters; answers the engine's code (0 done, -1 stopped, 1 out of memory, 2 failed).
  virtual int RunDeClickPreview(std::int64_t first, std::int64_t last, const std::string& result,
                                const std::string& detection) = 0;
};
