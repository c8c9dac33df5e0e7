#pragma once
// The frame plan of a noise-engine run: which frames of the source are read and analysed and
// which of them produce output. Frame n (n = 1, 2, ...) covers the source positions
// R + (n-1) h ... R + (n-1) h + m - 1; its output segment is its positions c/2+1 .. c/2+h
// (1-based), so the segments of consecutive frames tile the signal. Up to v/2 context frames
// are read before (lead) and after (trail) the frames whose segments lie inside the range
// (body), so that every output frame's gains can be averaged over v frames centred on it.

#include <cstdint>

struct NoiseFramePlan {
  std::int64_t start = 0;       // P: where output begins (one hop before the range at a junction)
  std::int64_t read = 0;        // R: the first position read
  std::int64_t lead = 0;        // context frames before the body
  std::int64_t body = 0;        // frames whose output segments lie inside the range
  std::int64_t end = 0;         // Q: just past the last body frame's overlap (E when body is 0)
  std::int64_t tail = 0;        // E - Q
  std::int64_t trail = 0;       // context frames after the body
  std::int64_t frames = 0;      // T = lead + body + trail
  bool junction = false;        // output joins the untouched material before the range
  bool tooLittleLeft = false;   // "too little material on the left"
  bool tooLittleRight = false;  // "too little material on the right"

  bool Ok() const { return !tooLittleLeft && !tooLittleRight; }
};

// first..last: the range (inclusive, last < length); length: the source's frames; m, c, v:
// frame size, overlap and smoothing count (odd); rangeRun: range mode 1 or 2, where the
// output may join the material before the range. An empty range has too little material
// on both sides.
NoiseFramePlan PlanNoiseFrames(std::int64_t first, std::int64_t last, std::int64_t length, int m, int c,
                               int v, bool rangeRun);
