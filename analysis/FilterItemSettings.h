#pragma once
// Where new Filter Builder items take their defaults from: the settings the program keeps
// for its DeClick, DeHiss and DeNoise commands live with the main frame, so the frame
// installs its sources here at start; without them an item takes each command's first-run
// values. The Toolbox tools' remembered settings (IIR filters, Stereo, Mono, Resample, CD
// format) are read directly. User-interface thread only.

#include <functional>

#include "restore/ClickParams.h"
#include "restore/NoiseSettings.h"

struct FilterItemSettingsSource {
  std::function<CClickParams()> declick;
  std::function<CNoiseSettings()> deHiss;
  std::function<CNoiseSettings()> deNoise;
};

// Replaces the sources (an empty function: the first-run values).
void SetFilterItemSettingsSource(FilterItemSettingsSource source);
// The current DeClick parameters, DeHiss and DeNoise settings.
CClickParams FilterDeClickDefaults();
CNoiseSettings FilterDeHissDefaults();   // gain 5.0, frame size 2, smoothing 2, carving 3, overlay 4
CNoiseSettings FilterDeNoiseDefaults();  // weight 1.0, the rest as DeHiss
