/*
 * Gives each pushed buffer a frame range in one running stream. The written position then picks
 * the buffer to feed next, and the played position decides which buffers are done.
 */
#include "platform/WaveOutQueue.h"

#include <algorithm>
#include <utility>

namespace plat {

WaveOutQueue::WaveOutQueue(int blockAlign) : blockAlign_(std::max(blockAlign, 1)) {}

void WaveOutQueue::Push(std::vector<std::uint8_t> data, std::uintptr_t tag) {
  // Bytes past the last whole frame stay in data and in the size reported when the buffer is done,
  // but add no frames.
  const auto frames = static_cast<std::int64_t>(data.size() / static_cast<std::size_t>(blockAlign_));
  items_.push_back(Item{std::move(data), tag, end_, end_ + frames, nextSerial_++});
  end_ += frames;
}

WaveOutQueue::Chunk WaveOutQueue::Unwritten() const {
  for (const Item& item : items_) {
    if (written_ >= item.end) continue;
    // With blockAlign 4, buffers covering frames 0..100 and 100..150, and written at 120, the
    // second buffer is fed from byte 80 for 120 bytes.
    const auto offset =
        static_cast<std::size_t>(written_ - item.start) * static_cast<std::size_t>(blockAlign_);
    const auto length = static_cast<std::size_t>(item.end - written_) * static_cast<std::size_t>(blockAlign_);
    return Chunk{std::span<const std::uint8_t>(item.data.data() + offset, length), item.serial};
  }
  return Chunk{};
}

void WaveOutQueue::MarkWritten(std::int64_t frames) {
  // Never moves backwards and never past the end of what was pushed.
  written_ = std::clamp(written_ + frames, written_, end_);
}

void WaveOutQueue::MarkPlayed(std::int64_t position) {
  played_ = std::clamp(position, played_, written_);
}

std::vector<WaveOutDone> WaveOutQueue::TakeDone() {
  std::vector<WaveOutDone> done;
  while (!items_.empty() && items_.front().end <= played_) {
    done.push_back(WaveOutDone{items_.front().tag, items_.front().data.size()});
    items_.pop_front();
  }
  return done;
}

std::vector<WaveOutDone> WaveOutQueue::TakeAll() {
  std::vector<WaveOutDone> done;
  for (const Item& item : items_) done.push_back(WaveOutDone{item.tag, item.data.size()});
  items_.clear();
  // The positions jump to the end, so buffers pushed later continue the same stream.
  written_ = played_ = end_;
  return done;
}

std::int64_t WaveOutQueue::FramesToNextDone() const {
  if (items_.empty()) return -1;
  return std::max<std::int64_t>(items_.front().end - played_, 0);
}

}  // namespace plat
