#pragma once
// Split, Unite and Mix: the two-file tools of the Toolbox as file-to-file routines.
// Split writes the channels of a stereo soundfile into two mono soundfiles; Unite joins two
// mono soundfiles into one stereo soundfile (left, right), as long as the shorter; Mix adds
// two soundfiles of one format with a balance and a polarity inversion of each, clipped,
// as long as the shorter. Blocks of 8,192 frames; samples as stored (8-bit bytes, 16-bit
// words). Qt-free, user-interface thread.
//
// The routines create their outputs (truncating them) and leave each with a header that
// matches what was written, also after a stop or an error; the commands hand in files
// reserved beside the output names, which take those names only when the run ends.
// Results: 0 done, 1 stopped, -1 error (shown: "Disk full." for a short write unless the
// command watches its writes, the file's message for a failed open or read, "Out of
// memory."). Fewer than 2 frames write nothing and answer 0. The outputs are created in
// order (Split: left, then right); created, when given, gets how many of them this run
// created, so that a caller keeps only what the run wrote.

#include <cstdint>
#include <string>

#include "platform/Progress.h"

class CWaveFile;

// The message id that refuses the inputs, or 0: Split 5115 (not stereo); Unite 5119, 5120
// (not mono), 5121, 5122 (the resolutions differ); Mix 5129, 5130 (the channels differ),
// 5127, 5128 (the resolutions differ).
unsigned CheckSplitInput(const CWaveFile& input);
unsigned CheckUniteInputs(const CWaveFile& left, const CWaveFile& right);
unsigned CheckMixInputs(const CWaveFile& input1, const CWaveFile& input2);

int SplitStereoFile(CWaveFile* input, const std::string& leftPath, const std::string& rightPath,
                    const plat::ProgressCallback& progress, int* created = nullptr);
int UniteMonoFiles(CWaveFile* left, CWaveFile* right, const std::string& outputPath,
                   const plat::ProgressCallback& progress, int* created = nullptr);
// balance: input 2's share in percent (0..100, clamped).
int MixSoundfiles(CWaveFile* input1, CWaveFile* input2, const std::string& outputPath, int balance,
                  bool invert1, bool invert2, const plat::ProgressCallback& progress, int* created = nullptr);
