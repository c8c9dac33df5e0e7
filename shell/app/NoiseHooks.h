#pragma once
// Fills the frame's DeNoise, DeHiss and NoisePrint hooks (shell/common/ToolHooks.h) with the wave
// window's operations (shell/wavewnd/WaveWndNoise.cpp), and removes the current noiseprint's sound
// sample (sample file 0) from the frame's settings folder when the frame goes, that is at
// the program's end.

class CMainMDIFrame;
class QWidget;

void InstallNoiseHooks(CMainMDIFrame& frame);

// The NoisePrint dialog for a caller that has no wave window of its own (the Filter
// Builder's NoisePrint page): over the frame's source window when that is a wave window,
// else without one (Take disabled; Audition plays sample file 0 through a wave window object
// made for it and never shown).
void RunNoisePrintDialog(CMainMDIFrame& frame, QWidget* owner);
