// Reads arbitrary bytes as the spectrum settings file "sonrest.svs": a record it accepts
// must hold only values the spectral view can use, and must encode back to the same bytes
// apart from the unchecked first value and the zero tail.
#include <cstdint>
#include <cstring>

#include "analysis/SpectrumSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SpectrumFileValues v;
  if (!CSpectrumSettingsFile::Decode(data, size, &v)) return 0;
  if (v.frames < 15 || v.frames > 61 || v.frames % 2 == 0 || v.zoom < 1 || v.zoom > 1000 || v.arOrderIndex < 0 ||
      v.arOrderIndex > 5 || v.dbMinIndex < 0 || v.dbMinIndex > 6 || v.fftFrameIndex < 0 || v.fftFrameIndex > 4 ||
      v.arFrameIndex < 0 || v.arFrameIndex > 4) {
    __builtin_trap();
  }
  std::uint8_t again[CSpectrumSettingsFile::kSize];
  CSpectrumSettingsFile::Encode(v, again);
  if (std::memcmp(again + 4, data + 4, 44) != 0) __builtin_trap();
  SpectrumFileValues back;
  if (!CSpectrumSettingsFile::Decode(again, sizeof again, &back)) __builtin_trap();
  return 0;
}
