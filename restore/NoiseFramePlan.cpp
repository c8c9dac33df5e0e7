/*
 * Works out which frames a noise-engine run reads and which of them produce output. It picks where
 * output starts, counts the context frames that fit before and after, and counts the body frames
 * whose segments lie inside the range. When the body is shorter than v it flags any side with too
 * little context.
 */
#include "restore/NoiseFramePlan.h"

#include <algorithm>

namespace {

// Rounds the quotient toward negative infinity: FloorDiv(-1, 128) is -1, where -1 / 128 gives 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

NoiseFramePlan PlanNoiseFrames(std::int64_t first, std::int64_t last, std::int64_t length, int m, int c,
                               int v, bool rangeRun) {
  NoiseFramePlan plan;
  const std::int64_t h = m - c;
  const std::int64_t half = v / 2;
  const std::int64_t s = first;
  const std::int64_t e = last;
  // A hop of zero or less, or a range outside the source, flags both sides and leaves every other
  // field 0.
  if (h <= 0 || first < 0 || last < first || last >= length) {
    plan.tooLittleLeft = plan.tooLittleRight = true;
    return plan;
  }
  // A range run starts output one hop before the range when there is room, so the output can join
  // the untouched material; lead counts the whole hops of context before p, at most v/2.
  std::int64_t p = rangeRun && s - h >= 0 ? s - h : s;
  std::int64_t lead = std::min(p / h, half);
  if (lead < half && rangeRun && p == s - h) {
    // Not enough context before the hop in front of the range: start at the range itself.
    p = s;
    lead = std::min(p / h, half);
  }
  // With m 512, c 128 (h 384), p 0 and e 1999: FloorDiv(1872, 384) gives 4 body frames, q is 1536
  // + 128 = 1664 and tail is 335.
  std::int64_t body = std::max<std::int64_t>(0, FloorDiv(e - c - p + 1, h));
  std::int64_t q = body > 0 ? p + body * h + c : e;
  std::int64_t trail = std::min(FloorDiv(length - q, h), half);
  // This case needs a full hop after e; without it only the right side is flagged.
  if (body == 0 && lead == half && trail == half) {
    // A range shorter than one frame with full context: one frame produces it.
    body = 1;
    if (e + h > length) {
      plan.tooLittleRight = true;
      return plan;
    }
    q = p + body * h + c;
    trail = std::max<std::int64_t>(0, std::min(FloorDiv(length - q, h), half));
  }
  plan.start = p;
  plan.read = p - lead * h;
  plan.lead = lead;
  plan.body = body;
  plan.end = q;
  plan.tail = e - q;
  plan.trail = trail;
  plan.frames = lead + body + trail;
  plan.junction = rangeRun && p == s - h;
  // The side flags are set only when body < v; a longer body passes with short context.
  if (body < v) {
    plan.tooLittleLeft = lead < half;
    plan.tooLittleRight = trail < half;
  }
  return plan;
}
