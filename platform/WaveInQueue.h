#pragma once
// WaveInQueue: the empty buffers of one input device from AddBuffer until they come back
// filled, kept by the back end on the one thread that drives the device. The first buffer is
// the one being filled; buffers hold whole frames and leave the queue in the order they came.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace plat {

class WaveInQueue {
 public:
  // A buffer handed back: data holds the bytes recorded into it.
  struct Filled {
    std::uintptr_t tag = 0;
    std::vector<std::uint8_t> data;
  };

  explicit WaveInQueue(int blockAlign);

  // Queues an empty buffer of bytes rounded down to whole frames; false (nothing queued) when
  // that is not even one frame.
  bool Add(std::size_t bytes, std::uintptr_t tag);
  // The free whole frames of the first buffer; empty when no buffer is queued.
  std::span<std::uint8_t> FreeSpace();
  // frames were recorded into FreeSpace(); answers the first buffer when that filled it.
  std::optional<Filled> CommitRecorded(std::int64_t frames);
  // The buffer being filled, when it holds anything (recording stops); empty ones stay.
  std::optional<Filled> TakePartial();
  // Every buffer with what it holds, in order; the queue is empty afterwards.
  std::vector<Filled> TakeAll();

  bool Empty() const { return items_.empty(); }
  // Free bytes of the first buffer; 0 when no buffer is queued.
  std::size_t FreeBytes() const {
    return items_.empty() ? 0 : items_.front().data.size() - items_.front().used;
  }

 private:
  struct Item {
    std::vector<std::uint8_t> data;  // the whole buffer
    std::size_t used;                // bytes recorded
    std::uintptr_t tag;
  };
  Filled TakeFront();

  std::size_t blockAlign_;  // [bytes/frame]
  std::deque<Item> items_;
};

}  // namespace plat
