/*
 * Connects the frame's DeClick, Test DeClick and ReTouch hooks to the wave window's handlers.
 */
#include "shell/RestoreHooks.h"

#include "shell/MainMDIFrame.h"
#include "shell/WaveWnd.h"

// Wraps a CWaveWnd member as a hook; a source that is not a wave window is ignored.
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
