#pragma once
// Opening a soundfile for Burnlet to time or play it: always read-only, so that a missing
// file is never created and a file is never changed by looking at it. Qt-free.

#include <string>

#include "storage/WaveFile.h"

// Opens path read-only into file and copies its header. Answers false after the soundfile
// class's message (no file, no header), or after the header message when the header gives
// no sampling rate or bytes per second (nothing could be timed or played).
bool OpenSoundfileReadOnly(CWaveFile& file, const std::string& path, WAVEFILEHEADER* header);

// What OpenSoundfileQuietly found under a name.
enum class SoundfileOpening {
  kOpened,    // a soundfile Burnlet can time and play
  kMissing,   // nothing under the name: no file, a link to nothing, a loop of links
  kUnusable,  // something that is no such soundfile; the reason says what
};
// OpenSoundfileReadOnly without a message of its own, for a caller that says in one message
// what the failure means: kUnusable comes with the reason in *reason ("it is a folder", the
// header's refusal, the system's text of a refused open, ...).
SoundfileOpening OpenSoundfileQuietly(CWaveFile& file, const std::string& path, WAVEFILEHEADER* header,
                                      std::string* reason);
