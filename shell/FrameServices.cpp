/*
 * Serves file operations on the frame's sound windows to dialogs and sound-tree code. The
 * constructor installs the object as the file-dialog host and the sound-tree window service, and
 * the destructor uninstalls it only where it is still the installed one. The other methods find
 * windows by file to delete, close or mark, or play a file through a temporary wave window.
 */
#include "shell/FrameServices.h"

#include <QMdiSubWindow>

#include "shell/OpenFileList.h"
#include "shell/WaveWnd.h"

CFrameServices::CFrameServices(CMainMDIFrame& frame) : frame_(frame) {
  SetFileDialogHost(this);
  InstallSoundTreeWindows(this);
}

CFrameServices::~CFrameServices() {
  // Clears the hooks only if no other object has replaced this one.
  if (FileDialogHost() == this) SetFileDialogHost(nullptr);
  if (&SoundTreeWindows() == this) InstallSoundTreeWindows(nullptr);
}

void CFrameServices::DeleteSoundfile(const std::string& path, bool validHeader) {
  ISoundWindow* window = frame_.OpenSoundWindow(path, !validHeader);
  if (!window) return;
  window->DeleteFileCmd();
  // The delete command may already have closed the window, so the window is closed only if it is
  // still open.
  if (frame_.IsSoundWindowOpen(window)) window->SubWindow()->close();
}

void CFrameServices::CloseWindowsShowing(const std::string& path) {
  for (ISoundWindow* window : frame_.CollectSoundWindows()) {
    if (NamesSameFile(window->GetPathName(), path)) window->SubWindow()->close();
  }
}

void CFrameServices::MarkRegistered(const std::string& path) {
  for (ISoundWindow* window : frame_.CollectSoundWindows()) {
    if (NamesSameFile(window->GetPathName(), path)) window->MarkRegistered();
  }
}

void CFrameServices::PlayFile(QWidget* parent, const std::string& path, std::int64_t frames) {
  // Fewer than two frames plays nothing; otherwise frames 0 to frames - 1 are played.
  if (frames < 2) return;
  CWaveWnd player(path);
  player.UseSettings(&frame_.Settings());
  player.PlayRange(0, frames - 1, path.c_str(), parent, nullptr, true);
}
