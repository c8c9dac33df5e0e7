#pragma once
// Raw sample access of the Toolbox's in-place tools: a guard that turns a soundfile's 8-bit
// expansion off for a run and gives the previous setting back, and the facts of a file's
// stored format the sample loops need.

#include <cstdint>

#include "storage/WaveFile.h"

class ExpansionOff {
 public:
  explicit ExpansionOff(CWaveFile* file) : file_(file), previous_(file ? file->SetExpand8Bit(0) : 0) {}
  ~ExpansionOff() {
    if (file_) file_->SetExpand8Bit(previous_);
  }
  ExpansionOff(const ExpansionOff&) = delete;
  ExpansionOff& operator=(const ExpansionOff&) = delete;

 private:
  CWaveFile* file_;
  int previous_;
};

// The stored format of an open soundfile: 8 or 16 bits, channels, bytes per frame.
struct RawFormat {
  bool is8Bit = false;
  int channels = 1;
  int frameBytes = 2;
  int rate = 0;
};

inline bool GetRawFormat(const CWaveFile* file, RawFormat& out) {
  WAVEFILEHEADER h;
  if (!file || !file->GetHeader(&h)) return false;
  out.is8Bit = h.bitsPerSample == 8;
  out.channels = h.channels;
  out.frameBytes = h.blockAlign;
  out.rate = static_cast<int>(h.sampleRate);
  return out.frameBytes > 0;
}
