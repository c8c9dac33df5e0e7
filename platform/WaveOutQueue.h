#pragma once
// WaveOutQueue: the buffers of one output device from Write to done, kept by the back end on
// the one thread that drives the device. Positions are frames of the stream of queued sound
// since the queue was made: the written position is what went to the device, the played
// position what has come out of it. A buffer is done once the played position reaches its
// end; buffers leave the queue in the order they came.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/AudioSystem.h"

namespace plat {

class WaveOutQueue {
 public:
  // The part of a buffer still to be handed to the device.
  struct Chunk {
    std::span<const std::uint8_t> bytes;  // whole frames; empty when everything is written
    std::uint64_t serial = 0;             // which buffer: 0 for the first ever pushed, then 1, ...
  };

  explicit WaveOutQueue(int blockAlign);

  void Push(std::vector<std::uint8_t> data, std::uintptr_t tag);
  Chunk Unwritten() const;
  void MarkWritten(std::int64_t frames);
  // Everything before position has been played; kept between the played and written positions.
  void MarkPlayed(std::int64_t position);
  void MarkAllPlayed() { MarkPlayed(written_); }
  // The device dropped what it had not played: writing goes on from the played position.
  void RewindToPlayed() { written_ = played_; }

  // Buffers played to their end, removed from the queue in order.
  std::vector<WaveOutDone> TakeDone();
  // Every buffer, removed in order, as Reset hands them back; the queue is empty afterwards.
  std::vector<WaveOutDone> TakeAll();

  bool Empty() const { return items_.empty(); }
  bool HasUnwritten() const { return written_ < end_; }
  std::int64_t Written() const { return written_; }
  std::int64_t Played() const { return played_; }
  // Frames still to play before the first buffer is done (0 when it is); -1 when empty.
  std::int64_t FramesToNextDone() const;

 private:
  struct Item {
    std::vector<std::uint8_t> data;
    std::uintptr_t tag;
    std::int64_t start;  // [frames]
    std::int64_t end;    // [frames]
    std::uint64_t serial;
  };

  int blockAlign_;  // [bytes/frame]
  std::deque<Item> items_;
  std::int64_t end_ = 0;      // end of the last buffer pushed [frames]
  std::int64_t written_ = 0;  // [frames]
  std::int64_t played_ = 0;   // [frames]
  std::uint64_t nextSerial_ = 0;
};

}  // namespace plat
