/*
 * Makes wave windows or binary windows from a path, and reports which two window kinds it makes.
 */
#include "shell/frame/SoundWindowFactory.h"

#include "shell/binarywnd/BinaryWnd.h"
#include "shell/wavewnd/WaveWnd.h"

bool CSoundWindowFactory::Makes(char kind) const {
  return kind == kWaveWindowKind || kind == kBinaryWindowKind;
}

std::unique_ptr<ISoundWindow> CSoundWindowFactory::NewWaveWindow(const std::string& path) {
  return std::make_unique<CWaveWnd>(path);
}

std::unique_ptr<ISoundWindow> CSoundWindowFactory::NewBinaryWindow(const std::string& path) {
  return std::make_unique<CBinaryWnd>(path);
}
