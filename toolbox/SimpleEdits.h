#pragma once
// The range engines of the one-step edits: Mute, Reverse, Scale, the peak search behind
// Maximize and "Find maximum gain", and the sample-by-sample difference of Compare. Each
// works on open files, reports progress through a callback (non-zero stops it at the
// next block) and answers 0 done, 1 stopped, -1 after an error; the engines show "Disk
// full." and "Out of memory." themselves. Frame ranges are inclusive at both ends. The
// soundfile engines handle 8-bit data as unsigned bytes (silence 128) with the file's
// 8-bit expansion off for the run, and give each file its previous setting back.
// User-interface thread only.

#include <cstdint>

#include "platform/Progress.h"

class CBufferedFile;
class CWaveFile;

// Overwrites frames first..last with silence (0, or the byte 128 for 8-bit data).
int MuteRange(std::int64_t first, std::int64_t last, CWaveFile* file, const plat::ProgressCallback& progress);

// Reverses the order of frames first..last of an open soundfile or detection file in place
// (units of the file's unit size; a stereo frame keeps its channels together). The middle
// frame of an odd count stays. A stop or an error puts back what was already swapped, so
// the range is either reversed whole or left as it was (unless writing it back fails too).
int ReverseSampleRange(std::int64_t first, std::int64_t last, CBufferedFile* file,
                       const plat::ProgressCallback& progress);

// Appends every frame of source, the last first, to destination at its position. A read or
// write that moves fewer frames than asked answers -1 without a message of its own.
int ReverseFile(CBufferedFile* source, CBufferedFile* destination, const plat::ProgressCallback& progress);

// One sample scaled: 16-bit trunc(x * factor) clipped to -32768..32767; 8-bit bytes as
// (b - 128), clipped to -128..127, plus 128.
std::int16_t ScaleSample16(std::int16_t x, float factor);
std::uint8_t ScaleSample8(std::uint8_t b, float factor);

// Multiplies the samples of frames first..last by factor. A stop leaves the blocks already
// written scaled (the caller keeps an undo copy).
int ScaleSamples(std::int64_t first, std::int64_t last, CWaveFile* file, float factor,
                 const plat::ProgressCallback& progress);

// The largest sample magnitude in frames first..last over all channels, as a 16-bit value:
// a range that holds -32768 answers -32768; 8-bit magnitudes are 0..128. -1 after a read
// error. progress may be empty; its answer is not looked at.
int FindPeak(std::int64_t first, std::int64_t last, CWaveFile* file, const plat::ProgressCallback& progress);

// The gain "Find maximum gain" shows for a peak p (0 counts as 1): 32767 / p, 1.0 for a
// range that reaches -32768; 8-bit 128 / p.
float MaximumGain(int peak, bool is8Bit);

// The factor that brings a peak of magnitude p (1..32766, 8-bit 1..128) exactly to full
// scale, 32767 (127): 32767 / p rounded up to the next float where the plain quotient
// would truncate to one less.
float MaximizeFactor(int peak, bool is8Bit);

// True when factor is a usable scaling factor: finite and above 0.
bool IsValidScaleFactor(float factor);

// out = a - b per sample over the shorter of the two soundfiles, from frame 0: 16-bit
// differences wrap in 16 bits (silence still means equal), 8-bit (a - b + 128) mod 256.
// The output is created by the caller with the header of a; its header sizes are
// rewritten at the end. A short read or write is an error ("Disk full." for a write).
// unread, when given, is set to the input whose read stopped short of the frames its length
// promised (a file cut short meanwhile): no message has named it then, while a read that
// failed outright was said by the file class and leaves unread null.
int CompareFiles(CWaveFile* a, CWaveFile* b, CWaveFile* out, const plat::ProgressCallback& progress,
                 CWaveFile** unread = nullptr);
