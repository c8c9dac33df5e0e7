#pragma once
// Output files of the Toolbox tools: the output of a range operation made a full copy of
// its source, and the canonical 44-byte soundfile header that the RAW to WAV conversion
// writes. Free functions without state, for the user-interface thread (the copy may show
// its messages and progress).

#include <cstdint>
#include <string>

#include "storage/WaveFile.h"

// Makes outputPath a full copy of the source soundfile, so that an operation that changes
// only a block of the file can work in it. An existing file with the source's channels,
// sampling rate, bits per sample and data length is kept as it is; any other (or one whose
// header cannot be read) is overwritten by the copy. An output that is the source file
// itself, under whatever spelling, is refused with a message. The copy is made beside the
// output and takes its name only when whole (WriteOutputBeside). Answers true when the output
// is ready, false when it was refused or the copy failed: the earlier output is then as it
// was (or still absent), nothing is left beside it, and one message has said why, naming the
// output and the cause of a failed write.
bool PrepareOutputCopy(const std::string& outputPath, CWaveFile* source);
// True when PrepareOutputCopy keeps the file at outputPath as it is: it exists and has the
// channels, sampling rate, bits per sample and data length of format.
bool IsKeptOutputCopy(const std::string& outputPath, const WAVEFILEHEADER& format);

// Fills every field of the canonical header: PCM, the given format, bytes per second =
// sampleRate x blockAlign, RIFF size = dataBytes + 36. Checks nothing: callers pass
// channels 1 or 2, 8 or 16 bits and blockAlign = channels x bits / 8. Answers header.
WAVEFILEHEADER* BuildWavHeader(WAVEFILEHEADER* header, std::uint16_t channels, std::uint32_t sampleRate,
                               std::uint16_t blockAlign, std::uint16_t bitsPerSample,
                               std::uint32_t dataBytes);
