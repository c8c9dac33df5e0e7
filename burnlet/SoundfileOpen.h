#pragma once
// Opening a soundfile for Burnlet to time or play it: always read-only, so that a missing
// file is never created and a file is never changed by looking at it. Qt-free.

#include <string>

#include "storage/WaveFile.h"

// Opens path read-only into file and copies its header. Answers false after the soundfile
// class's message (no file, no header), or after the header message when the header gives
// no sampling rate or bytes per second (nothing could be timed or played).
bool OpenSoundfileReadOnly(CWaveFile& file, const std::string& path, WAVEFILEHEADER* header);
