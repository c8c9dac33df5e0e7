#pragma once
// Fills the frame's restoration hooks that the wave window carries out: DeClick (40048),
// Test DeClick (40051) and ReTouch (40049). Called once at start-up (and by tests).

#include "shell/common/ToolHooks.h"

class CMainMDIFrame;
class CWaveWnd;

void InstallRestoreHooks(CMainMDIFrame& frame);

// A frame hook that runs body on the source window when that is a wave window (and does
// nothing for any other window).
FrameToolHooks::Hook OnWaveSource(void (CWaveWnd::*body)());
