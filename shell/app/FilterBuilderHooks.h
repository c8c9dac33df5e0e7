#pragma once
// Fills the frame's hooks of the Filter Builder's commands (40081, 40084, 40088, 40089), so
// that their menu items and keys are enabled, and lets the DeNoise item's NoisePrint page
// open the noiseprint library. Called once where the frame is made (and by tests).

class CMainMDIFrame;

void InstallFilterBuilderHooks(CMainMDIFrame& frame);
