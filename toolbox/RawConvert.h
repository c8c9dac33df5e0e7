#pragma once
// Conversions between WAV soundfiles and RAW files (headerless PCM: interleaved frames,
// little-endian 16-bit signed or 8-bit unsigned samples). Copying writes a new file (the
// commands hand in one reserved beside the output, which takes the output's name when the
// copy ends); in place (the fast mode) changes the first 44 bytes of the file and renames
// it, and only where that keeps the data: RAW files over 44 bytes, and WAV files whose data
// run from byte 44 to the end, and only where the rename can work (CanConvertInPlace). In
// place the old 44 bytes are kept and written back when the write or the rename fails, so a
// failure leaves the file as it was. The callers ask before an existing target is replaced
// (CheckOverwrite). Qt-free, user-interface thread.
//
// Results: 0 done, 1 stopped, -1 error (shown: "Disk full." for a short write unless the
// command watches its writes; in place one message naming the file, the output and why the
// write or the rename failed, or 5299 for a file that cannot be converted in place; the
// file's message for a failed open or read).

#include <cstdint>
#include <string>

#include "platform/Progress.h"

class CWaveFile;

// The id of the message that refuses a RAW format for a file of rawBytes data bytes, or 0:
// 5338 for a rate below 1 Hz or one whose bytes per second do not fit 32 bits, 5131 for
// an odd length unless 8-bit mono, 5132 for a length not a multiple of 4 in 16-bit stereo,
// 5402 for data too long for a WAV file.
unsigned CheckRawFormat(std::int64_t rawBytes, std::int64_t rate, int channels, int bits);

// Bytes of a file, -1 when it cannot be read.
std::int64_t RawFileBytes(const std::string& path);

// RAW -> WAV into a new file: every whole frame of the RAW data (trailing bytes ignored);
// with fewer than 2 frames nothing is written. created, when given, says whether this run
// created the WAV file (also when it then stopped or failed writing it).
int RawToWavCopy(const std::string& rawPath, const std::string& wavPath, int rate, int channels, int bits,
                 const plat::ProgressCallback& progress, bool* created = nullptr);
// RAW -> WAV in place: the header over the first 44 bytes (data = the bytes after them),
// then the rename. Refused (-1, 5299) for a file of 44 bytes or less.
int RawToWavInPlace(const std::string& rawPath, const std::string& wavPath, int rate, int channels, int bits);

// WAV -> RAW into a new file: the source's sample data as stored; with fewer than 2 frames
// nothing is written. created, when given, says whether this run created the RAW file.
int WavToRawCopy(CWaveFile* source, const std::string& rawPath, const plat::ProgressCallback& progress,
                 bool* created = nullptr);
// True when the soundfile's data start at byte 44 and end at the file's end.
bool IsCanonicalWav(const std::string& path);
// WAV -> RAW in place: 44 zero bytes over the header, then the rename. Only for a
// canonical soundfile (-1, 5299 otherwise).
int WavToRawInPlace(const std::string& wavPath, const std::string& rawPath);

// True when source can be converted in place into output: output's folder lies on source's
// file system, so that the rename can give the file its new name. Elsewhere the conversion
// copies, as without the fast mode, and nothing is written into source.
bool CanConvertInPlace(const std::string& source, const std::string& output);
