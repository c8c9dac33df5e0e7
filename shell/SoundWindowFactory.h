#pragma once
// CSoundWindowFactory: the program's maker of wave and binary windows for the frame's open
// routine. The window classes plug in here; a kind whose class the program does not have
// yet is not made (Makes answers false and the open routine reports the file as not
// opened). User-interface thread only.

#include "shell/SoundWindow.h"

class CSoundWindowFactory : public ISoundWindowFactory {
 public:
  bool Makes(char kind) const override;
  std::unique_ptr<ISoundWindow> NewWaveWindow(const std::string& path) override;
  std::unique_ptr<ISoundWindow> NewBinaryWindow(const std::string& path) override;
};
