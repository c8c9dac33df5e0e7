/*
 * Keeps, per channel, the minimum and maximum sample of each block of frames and of each group of
 * blocks, so that the extremes over a long span can be answered mostly from tables instead of
 * reading every sample. BuildFrom fills both levels group by group through a Reader that supplies
 * int16 samples, and Build provides such a reader over a file. MarkWritten records changed frames
 * as one dirty range, and Repair re-reads only the groups that range touches. Range reads the
 * ragged ends raw and takes fine blocks and coarse groups in between.
 */
#include "storage/WaveSummary.h"

#include <algorithm>
#include <limits>

#include "platform/FileApi.h"

namespace {

// Start values for running extremes: any real sample lowers the minimum from kHighest and raises
// the maximum from kLowest.
constexpr std::int16_t kHighest = std::numeric_limits<std::int16_t>::max();
constexpr std::int16_t kLowest = std::numeric_limits<std::int16_t>::min();

// Ceiling division for non-negative counts: Blocks(10, 4) is 3, the last block holding 2 frames;
// Blocks(0, 4) is 0.
std::int64_t Blocks(std::int64_t frames, std::int64_t per) {
  return (frames + per - 1) / per;
}

}  // namespace

// Empties both tables and the dirty range, while channels_ and bits_ keep their values.
void CWaveSummary::Clear() {
  length_ = 0;
  fineMin_.clear();
  fineMax_.clear();
  coarseMin_.clear();
  coarseMax_.clear();
  dirtyFrom_ = dirtyTo_ = -1;
}

// Resizing keeps existing entries and zero-fills new ones; work_ holds one group of interleaved
// samples for the readers.
void CWaveSummary::Size(std::int64_t length) {
  length_ = length;
  const auto ch = static_cast<std::size_t>(channels_);
  fineMin_.resize(static_cast<std::size_t>(Blocks(length, kBlock)) * ch);
  fineMax_.resize(fineMin_.size());
  coarseMin_.resize(static_cast<std::size_t>(Blocks(length, kGroup)) * ch);
  coarseMax_.resize(coarseMin_.size());
  work_.resize(static_cast<std::size_t>(kGroup) * ch);
}

// A channels_ of 0 (never built, or Repair gave up) matches nothing, and a length that changed
// since the summary was sized fails the match too.
bool CWaveSummary::Fits(int channels, int bits, std::int64_t length) const {
  return channels_ != 0 && channels == channels_ && bits == bits_ && length == length_;
}

namespace {

// Min and max of each channel over count frames of kCh interleaved channels; a fixed
// channel count lets the compiler vectorise the loop.
template <int kCh>
void Extremes(const std::int16_t* __restrict s, std::int64_t count, std::int16_t* lo, std::int16_t* hi) {
  std::int16_t l[kCh], h[kCh];
  for (int c = 0; c < kCh; ++c) {
    l[c] = kHighest;
    h[c] = kLowest;
  }
  for (std::int64_t i = 0; i < count; ++i) {
    for (int c = 0; c < kCh; ++c) {
      l[c] = std::min(l[c], s[i * kCh + c]);
      h[c] = std::max(h[c], s[i * kCh + c]);
    }
  }
  for (int c = 0; c < kCh; ++c) {
    lo[c] = l[c];
    hi[c] = h[c];
  }
}

}  // namespace

// frames samples starting at block firstBlock (whole blocks, the last one may be short).
void CWaveSummary::SummariseBlocks(const std::int16_t* samples, std::int64_t firstBlock, std::int64_t frames) {
  const int ch = channels_;
  for (std::int64_t done = 0, block = firstBlock; done < frames; done += kBlock, ++block) {
    // Only the final block can be shorter than kBlock; count is at least 1 because done < frames.
    const std::int64_t count = std::min(kBlock, frames - done);
    const std::int16_t* s = samples + done * ch;
    std::int16_t* lo = &fineMin_[static_cast<std::size_t>(block * ch)];
    std::int16_t* hi = &fineMax_[static_cast<std::size_t>(block * ch)];
    // BuildFrom admits only 1 or 2 channels, so anything but 2 is mono.
    if (ch == 2) {
      Extremes<2>(s, count, lo, hi);
    } else {
      Extremes<1>(s, count, lo, hi);
    }
  }
}

void CWaveSummary::SummariseGroup(std::int64_t group) {
  const int ch = channels_;
  const std::int64_t first = group * kBlocksPerGroup;
  // The last group may hold fewer blocks; end stops at the last block the data has, so no entry
  // past the data is folded in.
  const std::int64_t end = std::min(first + kBlocksPerGroup, Blocks(length_, kBlock));
  for (int c = 0; c < ch; ++c) {
    std::int16_t lo = kHighest, hi = kLowest;
    for (std::int64_t b = first; b < end; ++b) {
      lo = std::min(lo, fineMin_[static_cast<std::size_t>(b * ch + c)]);
      hi = std::max(hi, fineMax_[static_cast<std::size_t>(b * ch + c)]);
    }
    coarseMin_[static_cast<std::size_t>(group * ch + c)] = lo;
    coarseMax_[static_cast<std::size_t>(group * ch + c)] = hi;
  }
}

bool CWaveSummary::BuildFrom(int channels, int bits, std::int64_t length, const Reader& read,
                             const std::atomic<bool>* cancel) {
  Clear();
  // Formats are rejected before anything is sized, leaving the tables empty.
  if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || length < 0) return false;
  channels_ = channels;
  bits_ = bits;
  Size(length);
  // Each group is read whole into work_ and summarised at both levels before the next; a cancel or
  // a short read empties the tables so no half-built summary remains.
  for (std::int64_t group = 0; group * kGroup < length; ++group) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      Clear();
      return false;
    }
    // Were a group 4 frames, a length of 10 asks for 4, 4 and 2 frames in groups 0, 1 and 2.
    const auto want = static_cast<std::int32_t>(std::min(kGroup, length - group * kGroup));
    if (read(group * kGroup, want, work_.data()) != want) {
      Clear();
      return false;
    }
    SummariseBlocks(work_.data(), group * kBlocksPerGroup, want);
    SummariseGroup(group);
  }
  return true;
}

bool CWaveSummary::Build(const std::string& path, std::int64_t dataOffset, int channels, int bits,
                         std::int64_t length, const std::atomic<bool>* cancel) {
  plat::OpenRecord record;
  const plat::FileHandle h = plat::OpenFile(path, record, OF_READ | OF_REGULAR_ONLY);
  if (h == plat::kNoHandle) {
    Clear();
    return false;
  }
  const int bytes = bits / 8;
  std::vector<std::uint8_t> raw;
  std::int64_t position = -1;  // [frames] where the handle stands
  // Seeks only when start differs from where the last read left the handle, so BuildFrom's
  // consecutive groups read sequentially.
  const Reader read = [&](std::int64_t start, std::int32_t frames, std::int16_t* out) -> std::int32_t {
    const std::int64_t align = static_cast<std::int64_t>(channels) * bytes;
    if (position != start && plat::SeekHandle(h, dataOffset + start * align, 0) < 0) return -1;
    // 16-bit samples go straight into out; bytes are widened.
    void* target = out;
    if (bytes == 1) {
      raw.resize(static_cast<std::size_t>(frames * align));
      target = raw.data();
    }
    const std::int64_t got = plat::ReadHandle(h, target, frames * align);
    if (got < 0) return -1;
    // A trailing partial frame is dropped; fewer frames than asked makes BuildFrom treat the read
    // as failed.
    const auto whole = static_cast<std::int32_t>(got / align);
    position = start + whole;
    const std::size_t n = static_cast<std::size_t>(whole) * static_cast<std::size_t>(channels);
    if (bytes == 1) {
      // Each unsigned byte becomes an int16 in 0..255; 8-bit samples are not recentred.
      for (std::size_t i = 0; i < n; ++i) out[i] = raw[i];
    }
    return whole;
  };
  const bool ok = BuildFrom(channels, bits, length, read, cancel);
  plat::CloseHandle(h);
  return ok;
}

void CWaveSummary::MarkWritten(std::int64_t from, std::int64_t to, std::int64_t newLength) {
  // Writes are ignored until a summary has been built.
  if (channels_ == 0) return;
  written_ = true;
  // Growing from 1000 to 1300 frames by a write at 1200..1300 marks 1000..1300, so the zero-filled
  // entries for the gap are recomputed too.
  if (newLength != length_) {
    // Everything from the old end (or the write, if earlier) is re-read.
    from = std::min(from, length_);
    to = newLength;
    Size(newLength);
  }
  // Merging with an earlier range can cover unchanged frames in between, which are then re-read
  // needlessly but correctly.
  if (to <= from) return;
  dirtyFrom_ = dirtyFrom_ < 0 ? from : std::min(dirtyFrom_, from);
  dirtyTo_ = std::max(dirtyTo_, to);
}

bool CWaveSummary::Repair(const Reader& read) {
  if (dirtyFrom_ < 0) return true;
  const std::int64_t firstGroup = dirtyFrom_ / kGroup;
  // Groups are recomputed whole, and a dirty end past the current length is clamped to the last
  // group.
  const std::int64_t endGroup = std::min(Blocks(dirtyTo_, kGroup), Blocks(length_, kGroup));
  dirtyFrom_ = dirtyTo_ = -1;
  for (std::int64_t group = firstGroup; group < endGroup; ++group) {
    const auto want = static_cast<std::int32_t>(std::min(kGroup, length_ - group * kGroup));
    if (read(group * kGroup, want, work_.data()) != want) {
      // With channels_ at 0, Fits fails and MarkWritten ignores writes until BuildFrom succeeds
      // again.
      channels_ = 0;  // no longer fits anything
      Clear();
      return false;
    }
    SummariseBlocks(work_.data(), group * kBlocksPerGroup, want);
    SummariseGroup(group);
  }
  return true;
}

// Folds the raw samples of [a, b) into lo and hi without resetting them, one group-sized chunk at
// a time so work_ is big enough.
bool CWaveSummary::ReadSpan(std::int64_t a, std::int64_t b, const Reader& read, std::int16_t* lo,
                            std::int16_t* hi) {
  const int ch = channels_;
  while (a < b) {
    const auto want = static_cast<std::int32_t>(std::min(kGroup, b - a));
    if (read(a, want, work_.data()) != want) return false;
    for (std::int32_t i = 0; i < want; ++i) {
      for (int c = 0; c < ch; ++c) {
        const std::int16_t v = work_[static_cast<std::size_t>(i * ch + c)];
        lo[c] = std::min(lo[c], v);
        hi[c] = std::max(hi[c], v);
      }
    }
    a += want;
  }
  return true;
}

bool CWaveSummary::Range(std::int64_t a, std::int64_t b, const Reader& read, std::int16_t* lo,
                         std::int16_t* hi) {
  const int ch = channels_;
  for (int c = 0; c < ch; ++c) {
    lo[c] = kHighest;
    hi[c] = kLowest;
  }
  const auto take = [&](const std::vector<std::int16_t>& mins, const std::vector<std::int16_t>& maxs,
                        std::int64_t from, std::int64_t to) {
    for (std::int64_t i = from; i < to; ++i) {
      for (int c = 0; c < ch; ++c) {
        lo[c] = std::min(lo[c], mins[static_cast<std::size_t>(i * ch + c)]);
        hi[c] = std::max(hi[c], maxs[static_cast<std::size_t>(i * ch + c)]);
      }
    }
  };
  // Whole blocks: those starting at or after a and ending (at the data's end, for the
  // last one) at or before b.
  const std::int64_t blocks = Blocks(length_, kBlock);
  const std::int64_t i0 = Blocks(a, kBlock);
  // Whole blocks run from i0 (rounded up) to i1 (rounded down, or every block when b reaches the
  // end). Were blocks 4 frames, a = 5 and b = 18 give i0 = 2 and i1 = 4: frames 5..7 and 16..17
  // are read raw, and blocks 2 and 3 cover 8..15.
  const std::int64_t i1 = b >= length_ ? blocks : b / kBlock;
  // No whole block lies inside, so the span is read entirely raw.
  if (i0 >= i1) return ReadSpan(a, b, read, lo, hi);
  if (!ReadSpan(a, i0 * kBlock, read, lo, hi)) return false;
  if (!ReadSpan(std::min(i1 * kBlock, b), b, read, lo, hi)) return false;
  const std::int64_t groups = Blocks(length_, kGroup);
  const std::int64_t g0 = Blocks(i0, kBlocksPerGroup);
  // Groups are chosen the same way inside the whole blocks: whole groups g0..g1 come from the
  // coarse table, and the blocks on either side come from the fine table.
  const std::int64_t g1 = i1 >= blocks ? groups : i1 / kBlocksPerGroup;
  if (g0 >= g1) {
    take(fineMin_, fineMax_, i0, i1);
  } else {
    take(fineMin_, fineMax_, i0, g0 * kBlocksPerGroup);
    take(coarseMin_, coarseMax_, g0, g1);
    take(fineMin_, fineMax_, std::min(g1 * kBlocksPerGroup, i1), i1);
  }
  return true;
}
