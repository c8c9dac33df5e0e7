/*
 * Makes wave and binary windows for the frame's open routine; each window opens its path in its
 * constructor.
 */
#include "shell/SoundWindowFactory.h"

#include "shell/BinaryWnd.h"
#include "shell/WaveWnd.h"

// Any other kind answers false.
bool CSoundWindowFactory::Makes(char kind) const {
  return kind == kWaveWindowKind || kind == kBinaryWindowKind;
}

std::unique_ptr<ISoundWindow> CSoundWindowFactory::NewWaveWindow(const std::string& path) {
  return std::make_unique<CWaveWnd>(path);
}

std::unique_ptr<ISoundWindow> CSoundWindowFactory::NewBinaryWindow(const std::string& path) {
  return std::make_unique<CBinaryWnd>(path);
}
