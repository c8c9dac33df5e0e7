#pragma once
// CFrameServices: what lower layers ask of the main frame's windows, answered by the
// frame. It is the file dialogs' host (Info shows the File info dialog; Play plays through
// a wave window object made without a window; deleting a soundfile goes through a sound
// window's own delete command) and the soundtree code's windows (closing the windows of a
// deleted file, marking a registered one, refreshing the list of open files). It installs
// itself for its lifetime; the application keeps one beside the frame. User-interface
// thread only.

#include "shell/frame/MainMDIFrame.h"
#include "storage/SoundTreeWindows.h"
#include "ui/FileDialog.h"

class CFrameServices : public IFileDialogHost, public ISoundTreeWindows {
 public:
  explicit CFrameServices(CMainMDIFrame& frame);
  ~CFrameServices() override;
  CFrameServices(const CFrameServices&) = delete;
  CFrameServices& operator=(const CFrameServices&) = delete;

  // IFileDialogHost
  bool CanShowInfo() const override { return true; }
  // The File info dialog on the header, over parent, without the Register button.
  void ShowFileInfo(QWidget* parent, const std::string& path, const WAVEFILEHEADER& header) override;
  bool CanPlay() const override { return true; }
  // Plays frames 0 .. frames - 1 with the frame's setup values and a progress dialog over
  // parent captioned with the file's name.
  void PlayFile(QWidget* parent, const std::string& path, std::int64_t frames) override;
  void DeleteSoundfile(const std::string& path, bool validHeader) override;
  bool IsRedrawLocked() const override { return frame_.IsRedrawLocked(); }
  void LockRedraw(bool lock) override { frame_.LockRedraw(lock); }

  // ISoundTreeWindows
  void CloseWindowsShowing(const std::string& path) override;
  void MarkRegistered(const std::string& path) override;
  void RefreshOpenFiles() override { frame_.RefreshOpenList(false); }

 private:
  CMainMDIFrame& frame_;
};
