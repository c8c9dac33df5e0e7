#include "shell/frame/FrameServices.h"

#include <QMdiSubWindow>
#include <cstdio>

#include "platform/StringTable.h"
#include "shell/binarywnd/BinaryWnd.h"
#include "shell/common/OpenFileList.h"
#include "shell/wavewnd/FileInfoDlg.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/PathUtil.h"
#include "ui/DeleteFileDlg.h"

namespace {

constexpr unsigned kDeleteQuestionId = 5032;  // "Are you sure you want to delete the file \n%s?"

}  // namespace

CFrameServices::CFrameServices(CMainMDIFrame& frame) : frame_(frame) {
  SetFileDialogHost(this);
  InstallSoundTreeWindows(this);
}

CFrameServices::~CFrameServices() {
  if (FileDialogHost() == this) SetFileDialogHost(nullptr);
  if (&SoundTreeWindows() == this) InstallSoundTreeWindows(nullptr);
}

void CFrameServices::DeleteSoundfile(const std::string& path, bool validHeader) {
  if (!validHeader && !CBinaryWnd::IsDetectionFile(path)) {
    // No window can show it (a WAV name over data of no known kind): it is asked about and
    // deleted as any other file, instead of failing to open with nothing deleted.
    const std::string question =
        plat::FormatText(plat::LoadString(kDeleteQuestionId).c_str(), PathForText(path).c_str());
    if (AskDeleteFile(&frame_, question)) std::remove(path.c_str());
    return;
  }
  ISoundWindow* window = frame_.OpenSoundWindow(path, !validHeader);
  if (!window) return;
  window->DeleteFileCmd();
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
  if (frames < 2) return;
  CWaveWnd player(path);
  player.UseSettings(&frame_.Settings());
  player.PlayRange(0, frames - 1, path.c_str(), parent, nullptr, true);
}

void CFrameServices::ShowFileInfo(QWidget* parent, const std::string& path, const WAVEFILEHEADER& header) {
  // The file dialog stays visible under it: hiding a running modal dialog would end it.
  CFileInfoDlg dialog(parent ? parent : &frame_, header, path, false);
  dialog.DoModal();
}
