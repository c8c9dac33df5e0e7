#pragma once
// The colours the custom controls borrow from the sound views: the miniature waveform draws
// with the window background, foreground, grid and cursor colours, the overview strip with
// the cursor colour. The shell's colour settings write them when the user changes colours;
// the controls read them at every paint. User-interface thread only.

#include <QColor>

struct ControlColors {
  QColor background{0, 0, 0};        // "Window background"
  QColor foreground{255, 255, 255};  // "Window foreground"
  QColor grid{128, 128, 128};        // "Grid"
  QColor cursor{255, 255, 0};        // "Cursor"
};

// The process-wide colours (the defaults until the shell sets others).
ControlColors& SharedControlColors();
// Puts the defaults back (program start and tests).
void ResetControlColors();
