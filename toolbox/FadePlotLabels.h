#pragma once
// The labels of the curve pictures of the Fade and Crossfade dialogs: the level axis on the
// left ("[dB]" over 0, half the lowest level and the lowest level) and "[ms]" at the end of
// the time axis. The time values below the plot (labels 4 to 6) are the dialog's own.
// User-interface thread only.

#include <array>

#include "ui/PlotHelpers.h"

void SetFadePlotLabels(std::array<PLOTLABEL, 8>& labels, int minLevel);
