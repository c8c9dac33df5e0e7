/*
 * Keeps input buffers in arrival order and fills the first one frame by frame. FreeSpace exposes
 * its free part, and CommitRecorded advances it and hands it back once it is full. TakeFront trims
 * any buffer to its recorded bytes before returning it.
 */
#include "platform/WaveInQueue.h"

#include <algorithm>
#include <utility>

namespace plat {

WaveInQueue::WaveInQueue(int blockAlign) : blockAlign_(static_cast<std::size_t>(std::max(blockAlign, 1))) {}

bool WaveInQueue::Add(std::size_t bytes, std::uintptr_t tag) {
  // With blockAlign 4, a request for 10 bytes queues an 8-byte buffer.
  const std::size_t whole = bytes / blockAlign_ * blockAlign_;
  if (whole == 0) return false;
  items_.push_back(Item{std::vector<std::uint8_t>(whole), 0, tag});
  return true;
}

std::span<std::uint8_t> WaveInQueue::FreeSpace() {
  if (items_.empty()) return {};
  Item& front = items_.front();
  return std::span<std::uint8_t>(front.data).subspan(front.used);
}

std::optional<WaveInQueue::Filled> WaveInQueue::CommitRecorded(std::int64_t frames) {
  if (items_.empty() || frames <= 0) return std::nullopt;
  Item& front = items_.front();
  // Clamped to this buffer: frames beyond its free space are not carried over to the next buffer.
  front.used = std::min(front.data.size(), front.used + static_cast<std::size_t>(frames) * blockAlign_);
  if (front.used < front.data.size()) return std::nullopt;
  return TakeFront();
}

std::optional<WaveInQueue::Filled> WaveInQueue::TakePartial() {
  if (items_.empty() || items_.front().used == 0) return std::nullopt;
  return TakeFront();
}

// Empty buffers come back too, with no data.
std::vector<WaveInQueue::Filled> WaveInQueue::TakeAll() {
  std::vector<Filled> all;
  while (!items_.empty()) all.push_back(TakeFront());
  return all;
}

WaveInQueue::Filled WaveInQueue::TakeFront() {
  Item& front = items_.front();
  front.data.resize(front.used);
  Filled filled{front.tag, std::move(front.data)};
  items_.pop_front();
  return filled;
}

}  // namespace plat
