#pragma once
// What the noiseprint's facts look like in the DeNoise dialogs, the NoisePrint dialog and the
// Filter Builder's NoisePrint page (controls 1105 name, 1113 rate, 1114 resolution, 1115
// channels, 1110 "none"), and whether the current noiseprint suits a soundfile. Pure
// functions of the program-wide noiseprint state; the dialogs put the texts into their
// controls.

#include <string>

#include "restore/NoisePrintEntry.h"
#include "restore/NoisePrintState.h"

class IWaveWindow;

struct NoisePrintFacts {
  std::string name;       // control 1105
  std::string rate;       // 1113: "%ld Hz"
  std::string bits;       // 1114: "%d bits/sample"
  std::string channels;   // 1115: "mono" or "stereo"
  bool showNone = false;  // 1110 "none" shown (and the four above empty)
};

// The facts of one entry (name included).
NoisePrintFacts DescribeNoisePrintEntry(const CNoisePrintEntry& entry);
// What ShowNoisePrintInfo shows: the current entry's facts, or blanks and "none" when there
// is no current noiseprint.
NoisePrintFacts GetNoisePrintInfo(const NoisePrintState& state);
// The current entry's sampling rate and bits per sample equal those of the window's
// soundfile; false without a window or soundfile.
bool IsNoisePrintCompatible(const NoisePrintState& state, IWaveWindow* window);
