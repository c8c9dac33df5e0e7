/*
 * Fills eight Toolbox hooks of the frame, each a lambda that runs one CWaveWnd member on the
 * frame's source window.
 */
#include "shell/app/ToolboxHooks.h"

#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"

namespace {

// A hook that runs body on the source when it is a wave window.
FrameToolHooks::Hook OnWave(void (CWaveWnd::*body)()) {
  return [body](ISoundWindow& source) {
    // A source window of another kind makes the cast null, and the hook then does nothing.
    if (auto* wave = dynamic_cast<CWaveWnd*>(&source)) (wave->*body)();
  };
}

}  // namespace

void InstallToolboxHooks(CMainMDIFrame& frame) {
  FrameToolHooks& tools = frame.Tools();
  tools.lowPass = OnWave(&CWaveWnd::DoLowPass);
  tools.highPass = OnWave(&CWaveWnd::DoHighPass);
  tools.bandPass = OnWave(&CWaveWnd::DoBandPass);
  tools.notch = OnWave(&CWaveWnd::DoNotch);
  tools.bandStop = OnWave(&CWaveWnd::DoBandStop);
  tools.compare = OnWave(&CWaveWnd::DoCompare);
  tools.duplicate = OnWave(&CWaveWnd::OnDuplicate);
  tools.crossfade = OnWave(&CWaveWnd::DoCrossfade);
}
