#pragma once
// What the soundtree code asks of the windows that show soundfiles: close the windows
// showing a file before it is deleted, mark a window registered once its file joined a
// soundtree, and refresh the frame's list of open files after a check of a tree. The shell
// installs its implementation at start-up; until then (and in tests that install none)
// a null implementation does nothing. User-interface thread only.

#include <string>

class ISoundTreeWindows {
 public:
  virtual ~ISoundTreeWindows() = default;
  // Closes every window that shows the file at path.
  virtual void CloseWindowsShowing(const std::string& path) = 0;
  // Marks a window that shows the file at path as showing a registered soundfile.
  virtual void MarkRegistered(const std::string& path) = 0;
  // Refreshes the frame's list of open files (without reloading any).
  virtual void RefreshOpenFiles() = 0;
};

// The implementation installed now (never null).
ISoundTreeWindows& SoundTreeWindows();
// Installs windows; nullptr puts the null implementation back.
void InstallSoundTreeWindows(ISoundTreeWindows* windows);
