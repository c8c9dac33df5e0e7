#pragma once
// Fills the frame's tool hooks of the Toolbox commands built on the wave window (the five
// filters, Compare, Duplicate, Crossfade), so that their menu items and keys are enabled
// and run the source window's command bodies.

class CMainMDIFrame;

void InstallToolboxHooks(CMainMDIFrame& frame);
