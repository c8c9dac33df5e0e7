#pragma once
// The remembered settings of the Stereo, Mono and CD format tools for the program's run:
// what their dialogs open with, and what Process and every preview store. Qt-free;
// user-interface thread.

#include "storage/ToolRecords.h"

CStereoRecord& RememberedStereoSettings();      // phase 0
CMonoRecord& RememberedMonoSettings();          // balance 50, no inversion
CCDFormatRecord& RememberedCDFormatSettings();  // phase 0, order 8

#include <string>

// The remembered names and settings of Split, Unite and Mix. Each tool takes its defaults
// (MakeCurrentDirPath of "LEFT.WAV", "RIGHT.WAV", "STEREO.WAV", "RESULT.WAV"; balance 50,
// no inversion) while its first-time flag is set; Cancel sets the flag again.
struct TwoFileToolSettings {
  bool splitFirst = true;
  std::string left, right;
  bool uniteFirst = true;
  std::string united;
  bool mixFirst = true;
  std::string mixed;
  int balance = 50;
  int invert1 = 0;
  int invert2 = 0;
};
TwoFileToolSettings& RememberedTwoFileSettings();

// The remembered RAW to WAV choices: the last RAW file, the rate, stereo and 16 bits.
struct RawToWavSettings {
  std::string lastRaw;
  int rate = 22050;
  int stereo = 0;
  int sixteen = 1;
};
RawToWavSettings& RememberedRawToWavSettings();

// The remembered settings of Resample and Trim Length (code 15 records, modes 0 and 1).
CResampleRecord& RememberedResampleSettings();
CResampleRecord& RememberedTrimLengthSettings();

// The older Resample dialog's three values for the program's run: the output rate, the
// filter-order index (0, 1, 2 = order 4, 6, 8) and the no-optimization check, which every
// resampling run of the wave window follows (the cubic kernel also for factors 2 and 4).
struct ResampleOrderSettings {
  int rate = 44100;
  int orderIndex = 0;
  bool noOptimization = false;
};
ResampleOrderSettings& RememberedResampleOrderSettings();
