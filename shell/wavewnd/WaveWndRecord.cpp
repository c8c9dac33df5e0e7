// The wave window's side of recording: the Record dialog on its soundfile, and what the
// window and its neighbours show afterwards.

#include <QPointer>

#include "platform/AudioSystem.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/RecordDlg.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/MessageBoxes.h"
#include "storage/SoundInfo.h"

std::string& CWaveWnd::LastRecordDeviceName() {
  static std::string name;
  return name;
}

void CWaveWnd::RunRecordDialog(bool newRecording) {
  const SetupSettings& settings = PlaySettings();
  SetSynchronising(false);
  {
    QWidget* owner = frame_ ? static_cast<QWidget*>(frame_) : static_cast<QWidget*>(this);
    CRecordDlg dialog(path_, this, newRecording, settings.fullPathNames != 0, settings, owner);
    if (dialog.FileOpened()) dialog.DoModal();
  }
  PumpMessages();
  modified_ = true;
  ReloadFile();
  UpdateToolBarField(2);  // the length field, once the window knows the new length
  if (frame_) frame_->SetSource(this);
  LastRecordDeviceName() = plat::AudioSystem().DeviceName(plat::WaveDirection::kInput, settings.waveInDevice);
  {
    // The recording is offered for registration; a new root record names the input device
    // as its sound card.
    const std::string card = g_infoSoundCard;
    g_infoSoundCard = LastRecordDeviceName();
    const QPointer<CWaveWnd> self(this);
    RegisterCommand(true);
    g_infoSoundCard = card;
    if (!self) return;
  }
  if (frame_ && frame_->WaveWindowCount() > 1) {
    for (ISoundWindow* other : frame_->CollectSoundWindows()) {
      if (other != this && other->GetKind() == kWaveWindowKind) {
        frame_->Synchronize(other, kSyncAll);
        break;
      }
    }
  }
  PumpMessages();
  SetSynchronising(true);
}
