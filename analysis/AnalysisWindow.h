#pragma once
// IAnalysisWindow: what the analysis tools (spectrum window, spectral view, Find Pattern) ask
// of the wave window they watch, so that the engines and dialogs stay free of the window
// classes. The shell's wave window implements it; tests use a plain object over a soundfile.
//
// A tool keeps the window it watches only until the window tells it that it is closing
// (AnalysisWindowClosing of analysis_ui), which acts as a null activation. Positions are
// frames. User-interface thread only.

#include <cstdint>
#include <string>

class CWaveFile;

class IAnalysisWindow {
 public:
  virtual ~IAnalysisWindow() = default;

  // The window's soundfile, or null when it has none.
  virtual CWaveFile* GetFile() = 0;
  virtual std::string GetPathName() const = 0;
  virtual std::int64_t GetLength() const = 0;  // [frames]
  virtual int GetSampleRate() const = 0;       // [frames/s]
  virtual bool IsStereo() const = 0;
  virtual std::int64_t GetCursorPos() const = 0;
  // Moves the cursor, scrolled into view and repainted.
  virtual void MoveCursor(std::int64_t position) = 0;
  // lo: the smaller end of the selection, or -1 when nothing is selected; hi the larger.
  virtual void GetMarkedBlock(std::int64_t& lo, std::int64_t& hi) const = 0;
  virtual void SelectBlock(std::int64_t first, std::int64_t last) = 0;
  // Hidden channels: bit 0 left, bit 1 right (0 for a mono file).
  virtual unsigned GetHiddenChannels() const = 0;
  virtual void SetHiddenChannels(unsigned mask) = 0;
  // The window's own channel commands (each toggles whether that channel is shown).
  virtual void ToggleLeftChannel() = 0;
  virtual void ToggleRightChannel() = 0;
  virtual int GetResolution() const = 0;  // [frames/column]
  virtual int GetMultiplier() const = 0;  // vertical zoom factor
  // Whether titles show whole paths (the setup's "Full path names").
  virtual bool FullPathNames() const = 0;
  // Sends a command to the window later, from the event loop; dropped when the window
  // has closed by then.
  virtual void PostCommand(unsigned id) = 0;
};
