#pragma once
// Fills the frame's tool hooks of the conversions and two-file tools: Stereo, Mono, CD
// format, Split, Unite, Mix, WAV to RAW and RAW to WAV. Called once where the frame is made (and by tests on
// theirs). User-interface thread only.

class CMainMDIFrame;
class CWaveWnd;

void InstallConversionTools(CMainMDIFrame& frame);

// The bodies of Split (the window's file), Unite (left and right channel windows) and Mix
// (input 1 and 2): the refusal of inputs that do not fit, the dialog with the remembered
// names, the run with a progress window and the outputs shown. Answer the engine's result,
// or -2 when nothing ran.
int DoSplit(CMainMDIFrame& frame, CWaveWnd& window);
int DoUnite(CMainMDIFrame& frame, CWaveWnd& left, CWaveWnd& right);
int DoMix(CMainMDIFrame& frame, CWaveWnd& first, CWaveWnd& second);
// RAW to WAV (no window) and WAV to RAW (the window's file), copied or, with the setup's
// fast conversion and where the file allows it, in place (see toolbox/RawConvert.h).
int DoRawToWav(CMainMDIFrame& frame);
int DoWavToRaw(CMainMDIFrame& frame, CWaveWnd& window);
