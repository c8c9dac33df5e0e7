#pragma once
// Frame-buffer helpers of the backward (linear-phase) passes of the filter and equalizer
// engines. A frame unit is 1 byte (8-bit mono), 2 bytes (16-bit mono, 8-bit stereo) or
// 4 bytes (16-bit stereo) and moves or clears as one, so a stereo frame's channels stay
// together. Both work in place on the caller's buffer and allocate nothing.

#include <cstdint>

// Bytes of one frame unit.
int FrameUnitBytes(bool is16Bit, bool isMono);

// Reverses the order of the first `frames` frame units; the middle unit of an odd count
// stays where it is.
void ReverseFrames(void* buffer, std::uint16_t frames, bool is16Bit, bool isMono);

// Fills `frames` frame units with silence: zero bytes for 16-bit data, the byte 128 for
// 8-bit data.
void ClearFrames(void* buffer, std::uint16_t frames, bool is16Bit, bool isMono);
