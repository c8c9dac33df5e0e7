#pragma once
// Fills the frame's restoration hooks that the wave window carries out: DeClick (40048),
// Test DeClick (40051) and ReTouch (40049). Called once at start-up (and by tests).

class CMainMDIFrame;

void InstallRestoreHooks(CMainMDIFrame& frame);
