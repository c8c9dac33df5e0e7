/*
 * Binds the frame's DeClick, Test DeClick and ReTouch hooks to wave window members through
 * OnWaveSource, whose lambda casts the source window and does nothing for any other kind.
 */
#include "shell/app/RestoreHooks.h"

#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"

FrameToolHooks::Hook OnWaveSource(void (CWaveWnd::*body)()) {
  return [body](ISoundWindow& source) {
    if (auto* wave = dynamic_cast<CWaveWnd*>(&source)) (wave->*body)();
  };
}

void InstallRestoreHooks(CMainMDIFrame& frame) {
  FrameToolHooks& tools = frame.Tools();
  tools.deClick = OnWaveSource(&CWaveWnd::OnDeClick);
  tools.deClickTest = OnWaveSource(&CWaveWnd::OnDeClickTest);
  tools.reTouch = OnWaveSource(&CWaveWnd::OnReTouch);
}
