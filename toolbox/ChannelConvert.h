#pragma once
// Channel-count conversions between soundfiles, and of detection files alongside: mono to
// stereo (both channels the mono signal, one of them optionally inverted in phase) and
// stereo to mono (a balance of the two channels, each optionally inverted). Used by the
// Stereo, Mono and CD format tools and the Filter Builder's items. The callers open and
// close the files; the routines write the destination from its start (it is truncated) and
// leave its header matching the frames written, also after an error or a stop.
//
// Ranges are frames first..last inclusive; first < 0 means 0, last < 0 or beyond the file
// the last frame. Results: 0 done, 1 stopped, -1 error (a short read or write; the file
// has shown its message). Progress goes to the callback (fraction done, non-zero stops) or,
// without one, to a progress window of their own. Samples are 16-bit; 8-bit files are
// converted through the soundfile's 8-bit expansion and stay 8-bit. User-interface thread.

#include <cstdint>

#include "platform/Progress.h"

class CDetFile;
class CWaveFile;

// Phase inversion of MakeStereo (and the CD format conversion).
inline constexpr int kPhaseNone = 0;
inline constexpr int kPhaseLeft = 1;   // left = -s
inline constexpr int kPhaseRight = 2;  // right = -s (any value but 0 and 1)

// -s for a 16-bit sample, with -(-32768) as 32767.
inline std::int16_t NegateSample(std::int16_t s) {
  return s == -32768 ? std::int16_t{32767} : static_cast<std::int16_t>(-s);
}
// Spreads n mono samples into n stereo frames with the phase inversion.
void SpreadToStereo(const std::int16_t* mono, std::int32_t n, int phase, std::int16_t* stereo);

// A stereo source is copied over the range with its header.
int MakeStereo(CWaveFile* source, CWaveFile* destination, int phase, std::int64_t first, std::int64_t last,
               const plat::ProgressCallback& progress);
// balance: the right channel's share in percent (0..100, clamped). A mono source is copied.
int MakeMono(CWaveFile* source, CWaveFile* destination, int balance, bool invertLeft, bool invertRight,
             std::int64_t first, std::int64_t last, const plat::ProgressCallback& progress);
// Every flag byte with 0x02 (a mono or left mark) gets 0x08 (the right mark) as well.
int MakeStereoDetFile(CDetFile* source, CDetFile* destination, const plat::ProgressCallback& progress);
// A byte marked on a channel that contributes to the mix (0x02 with balance < 100, 0x08
// with balance > 0) becomes a mono mark: 0x02 set, 0x08 cleared.
int MakeMonoDetFile(CDetFile* source, CDetFile* destination, int balance, const plat::ProgressCallback& progress);
