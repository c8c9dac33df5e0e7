// DeNoise, DeHiss and NoisePrint on the source window: the dialogs, the engine runs, the
// result opened or reloaded, made the destination and registered in the source's soundtree.

#include <QObject>

#include "restore/NoisePrintDlg.h"
#include "restore/NoisePrintLibrary.h"
#include "platform/SettingsDir.h"
#include "restore/WaveWindow.h"
#include "shell/MainMDIFrame.h"
#include "shell/NoiseHooks.h"
#include "shell/WaveWnd.h"

namespace {

// The engines' view of a window: its soundfile.
class FileWindow : public IWaveWindow {
 public:
  explicit FileWindow(CWaveFile* file) : file_(file) {}
  CWaveFile* GetFile() override { return file_; }

 private:
  CWaveFile* file_;
};

// A hook that runs body on the source when it is a wave window.
FrameToolHooks::Hook OnWave(void (CWaveWnd::*body)()) {
  return [body](ISoundWindow& source) {
    if (auto* wave = dynamic_cast<CWaveWnd*>(&source)) (wave->*body)();
  };
}

}  // namespace

void CWaveWnd::RunNoisePrintDialog(QWidget* owner) {
  FileWindow window(&file_);
  const std::string folder = frame_ ? frame_->SettingsFolder() : plat::SettingsDirectory();
  CNoisePrintDlg dialog(this, &window, owner, folder);
  dialog.DoModal();
}

void CWaveWnd::OnNoisePrint() {
  RunNoisePrintDialog(this);
}

void InstallNoiseHooks(CMainMDIFrame& frame) {
  FrameToolHooks& tools = frame.Tools();
  tools.noisePrint = OnWave(&CWaveWnd::OnNoisePrint);
  // Sample file 0 belongs to this run of the program; the numbered ones to the library.
  const std::string folder = frame.SettingsFolder();
  QObject::connect(&frame, &QObject::destroyed, [folder] { DeleteNoisePrintSampleFile(folder); });
}
