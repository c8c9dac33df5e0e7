#pragma once
// The remembered settings of the Stereo, Mono and CD format tools for the program's run:
// what their dialogs open with, and what Process and every preview store. Qt-free;
// user-interface thread.

#include "storage/ToolRecords.h"

CStereoRecord& RememberedStereoSettings();      // phase 0
CMonoRecord& RememberedMonoSettings();          // balance 50, no inversion
CCDFormatRecord& RememberedCDFormatSettings();  // phase 0, order 8
