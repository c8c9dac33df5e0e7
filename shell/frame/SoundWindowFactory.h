#pragma once
// CSoundWindowFactory: the program's maker of wave and binary windows for the frame's open
// routine: wave windows for soundfiles, binary windows for detection files.
// User-interface thread only.

#include "shell/common/SoundWindow.h"

class CSoundWindowFactory : public ISoundWindowFactory {
 public:
  bool Makes(char kind) const override;
  std::unique_ptr<ISoundWindow> NewWaveWindow(const std::string& path) override;
  std::unique_ptr<ISoundWindow> NewBinaryWindow(const std::string& path) override;
};
