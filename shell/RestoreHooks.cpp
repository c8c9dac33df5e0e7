#include "shell/RestoreHooks.h"

#include "shell/MainMDIFrame.h"
#include "shell/WaveWnd.h"

namespace {

// A hook that runs body on the source when it is a wave window.
FrameToolHooks::Hook OnWave(void (CWaveWnd::*body)()) {
  return [body](ISoundWindow& source) {
    if (auto* wave = dynamic_cast<CWaveWnd*>(&source)) (wave->*body)();
  };
}

}  // namespace

void InstallRestoreHooks(CMainMDIFrame& frame) {
  FrameToolHooks& tools = frame.Tools();
  tools.deClick = OnWave(&CWaveWnd::OnDeClick);
  tools.deClickTest = OnWave(&CWaveWnd::OnDeClickTest);
  tools.reTouch = OnWave(&CWaveWnd::OnReTouch);
}
