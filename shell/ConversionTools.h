#pragma once
// Fills the frame's tool hooks of the conversions and two-file tools: Stereo, Mono, CD
// format, Split, Unite and Mix. Called once where the frame is made (and by tests on
// theirs). User-interface thread only.

class CMainMDIFrame;

void InstallConversionTools(CMainMDIFrame& frame);
