#pragma once
// IWaveWindow: what the restoration engines ask of a wave window, so that they stay free of
// the window classes. The shell's wave window implements it; tests use a plain object that
// holds a soundfile. The engines only borrow the window for the length of one call.

class CWaveFile;

class IWaveWindow {
 public:
  virtual ~IWaveWindow() = default;
  // The window's soundfile, or null when it has none.
  virtual CWaveFile* GetFile() = 0;
};
