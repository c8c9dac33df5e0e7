// The frame's settings commands: Setup, Hardware and Colors, the redraw of every sound
// window after a colour change, and the defaults of the program-wide click parameters.

#include <unistd.h>

#include <QMdiSubWindow>
#include <climits>

#include "restore/ClickDialogModel.h"
#include "restore/ClickParams.h"
#include "shell/dialogs/ColorSettingsDlg.h"
#include "shell/dialogs/HardwareDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/dialogs/SetupDlg.h"
#include "storage/FileServices.h"

namespace {

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

void CMainMDIFrame::OnSetup() {
  const int fullPathNames = settings_.fullPathNames;
  const int timeScaleSeconds = settings_.timeScaleSeconds;
  {
    CSetupDlg dialog(this, settings_, this);
    dialog.DoModal();
  }
  if (fullPathNames != settings_.fullPathNames) {
    for (ISoundWindow* window : CollectSoundWindows()) window->UpdateTitle();
    UpdateTitle();
  }
  if (timeScaleSeconds != settings_.timeScaleSeconds) {
    for (ISoundWindow* window : CollectSoundWindows()) {
      if (QMdiSubWindow* sub = window->SubWindow()) sub->update();
      for (int field : {1, 2, 4}) window->UpdateToolBarField(field);
    }
  }
  if (ISoundWindow* active = ActiveSoundWindow()) OnActiveChildChanged(active);
}

void CMainMDIFrame::OnHardware() {
  CHardwareDlg dialog(CurrentFolder(), CHardwareDlg::FreeSpaceText(GetDriveFreeSpace(0)),
                      CHardwareDlg::AvailableMemoryBytes(), settings_.waveOutDevice, settings_.waveInDevice, this);
  dialog.DoModal();
  settings_.waveOutDevice = dialog.WaveOutDevice();
  settings_.waveInDevice = dialog.WaveInDevice();
}

void CMainMDIFrame::OnColors() {
  CColorSettingsDlg dialog(*this, this);
  dialog.DoModal();
}

void CMainMDIFrame::SetClickDefaults() {
  clickDefaultsSet_ = true;
  CClickParams stored;
  if (CClickDialogModel::DecodeStored(settings_.clickParams.data(), stored)) return;
  // Only the record's own bytes are written: the rest of the block stays as it came.
  CClickParams{}.EncodeInto(settings_.clickParams);
}

void CMainMDIFrame::RefreshAllWindows() {
  const bool saved = redrawLocked_;
  LockRedraw(true);
  for (ISoundWindow* window : CollectSoundWindows()) window->ApplyColours();
  LockRedraw(saved);
}
