#pragma once
// The program-wide noiseprint state: the current noiseprint that NoisePrint sets and DeNoise
// reads, the current library entry that describes it (name, format, sound sample), which
// library entry it came from, the number the next sound-sample file gets, and the name the
// main frame shows for it. It lives for the whole run of the program; everything here starts
// empty. User-interface thread only; tests reset it with ResetNoisePrints.

#include <cstdint>
#include <string>

#include "restore/NoisePrint.h"
#include "restore/NoisePrintEntry.h"

struct NoisePrintState {
  CNoisePrint current;                // all zero or empty at program start
  CNoisePrintEntry entry;             // the current noiseprint's name, format and sample flag
  int selectedIndex = -1;             // library index it came from; -1 when none
  std::int32_t nextSampleNumber = 1;  // replaced by the library's whenever it is read
  std::string frameName;              // the main frame's noiseprint name ("none", "Anonymous", ...)
};

NoisePrintState& NoisePrints();
void ResetNoisePrints();
