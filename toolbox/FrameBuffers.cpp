/*
 * Reverses or silences whole frame units in place. FrameUnitBytes decides how many bytes move or
 * clear together.
 */
#include "toolbox/FrameBuffers.h"

#include <algorithm>
#include <cstring>

int FrameUnitBytes(bool is16Bit, bool isMono) {
  return (is16Bit ? 2 : 1) * (isMono ? 1 : 2);
}

void ReverseFrames(void* buffer, std::uint16_t frames, bool is16Bit, bool isMono) {
  const auto unit = static_cast<std::size_t>(FrameUnitBytes(is16Bit, isMono));
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  // i and j close in from both ends, swapping unit i with unit j - 1. With 5 units, 0↔4 and 1↔3
  // swap and unit 2 stays; 0 or 1 frames swap nothing.
  for (std::size_t i = 0, j = frames; i + 1 < j; ++i, --j) {
    std::swap_ranges(bytes + i * unit, bytes + (i + 1) * unit, bytes + (j - 1) * unit);
  }
}

void ClearFrames(void* buffer, std::uint16_t frames, bool is16Bit, bool isMono) {
  const auto bytes =
      static_cast<std::size_t>(frames) * static_cast<std::size_t>(FrameUnitBytes(is16Bit, isMono));
  // 128 is the midpoint of unsigned 8-bit samples; an 8-bit stereo unit gets two such bytes.
  std::memset(buffer, is16Bit ? 0 : 128, bytes);
}
