#include "shell/SoundWindowFactory.h"

bool CSoundWindowFactory::Makes(char) const {
  return false;
}

std::unique_ptr<ISoundWindow> CSoundWindowFactory::NewWaveWindow(const std::string&) {
  return nullptr;
}

std::unique_ptr<ISoundWindow> CSoundWindowFactory::NewBinaryWindow(const std::string&) {
  return nullptr;
}
