#pragma once
// Fills the frame's DeNoise, DeHiss and NoisePrint hooks (shell/ToolHooks.h) with the wave
// window's operations (shell/WaveWndNoise.cpp), and removes the current noiseprint's sound
// sample (sample file 0) from the frame's settings folder when the frame goes, that is at
// the program's end.

class CMainMDIFrame;

void InstallNoiseHooks(CMainMDIFrame& frame);
