// The helpers under the back ends: buffer sizes, the event queue, and the output and input
// buffer queues, including the paths the null device cannot show (a pause that drops sound
// still in the ring).

#include <gtest/gtest.h>

#include <thread>

#include "platform/AudioSystem.h"
#include "platform/EventPoster.h"
#include "platform/WaveInQueue.h"
#include "platform/WaveOutQueue.h"
#include "tests/platform/AudioTestSupport.h"

using namespace plat;
using namespace audio_test;

TEST(WaveBufferBytes, FollowsRateBlockAlignAndBuffersPerSecondWithoutOverflowOrDivisionByZero) {
  struct Case {
    PcmFormat format;
    int buffersPerSecond;
    bool multipleOf256;
    std::uint32_t bytes;
  } cases[] = {
      {{2, 44100, 16}, 16, false, 11025},  // 2756 frames and a part
      {{2, 44100, 16}, 8, true, 22016},    // 22050 rounded down
      {{2, 44100, 16}, 1, false, 64000},   // 176400 is too big
      {{2, 44100, 16}, 0, false, 64000},   // no buffers per second counts as one
      {{2, 44100, 16}, -3, true, 64000},
      {{2, 1u << 30, 16}, 16, false, 64000},  // rate x block align is 2^32
      {{1, 4000000000u, 16}, 1, true, 64000},
      {{1, 11025, 8}, 16, true, 512},  // 689
      {{1, 8, 8}, 16, false, 1},       // less than a frame becomes one frame
      {{2, 100, 16}, 8, true, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WaveBufferBytes(c.format, c.buffersPerSecond, c.multipleOf256), c.bytes)
        << c.format.sampleRate << " Hz, " << c.buffersPerSecond << " per second";
  }
  EXPECT_EQ(FramesToMicroseconds(44100, 44100), 1000000);
  EXPECT_EQ(FramesToMicroseconds(2756, 44100), 62494);
  EXPECT_EQ(FramesToMicroseconds(std::int64_t{1} << 40, 48000), 22906492245333);  // about 265 days
}

TEST(QueuedEventPoster, RunsCallsInOrderIncludingThoseTheyPostAndWaitsForOtherThreads) {
  QueuedEventPoster poster;
  std::vector<int> order;
  poster.Post([&] {
    order.push_back(1);
    poster.Post([&] { order.push_back(3); });
  });
  poster.Post([&] { order.push_back(2); });
  EXPECT_EQ(poster.Drain(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  std::thread device([&] {
    for (int i = 4; i <= 6; ++i) poster.Post([&order, i] { order.push_back(i); });
  });
  EXPECT_TRUE(poster.RunUntil([&] { return order.size() == 6; }, std::chrono::seconds(10)));
  device.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(poster.RunUntil([] { return false; }, std::chrono::milliseconds(1)));
}

TEST(WaveOutQueue, ABufferIsDoneOnlyWhenPlayedToItsEndAndARewindWritesTheUnplayedPartAgain) {
  WaveOutQueue queue(4);
  queue.Push(Bytes(40, 1), 10);  // 10 frames
  queue.Push(Bytes(42, 2), 11);  // 10 frames and a part
  queue.Push(Bytes(), 12);       // nothing to play
  queue.Push(Bytes(20, 3), 13);  // 5 frames

  ASSERT_EQ(queue.Unwritten().bytes.size(), 40u);
  queue.MarkWritten(10);
  ASSERT_EQ(queue.Unwritten().bytes.size(), 40u);
  EXPECT_EQ(queue.Unwritten().serial, 1u);
  queue.MarkWritten(7);
  queue.MarkPlayed(12);
  std::vector<WaveOutDone> done = queue.TakeDone();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].tag, 10u);
  EXPECT_EQ(queue.FramesToNextDone(), 8);

  // A pause drops the ring: writing goes on from frame 12, two frames into the second buffer.
  queue.RewindToPlayed();
  WaveOutQueue::Chunk chunk = queue.Unwritten();
  ASSERT_EQ(chunk.bytes.size(), 32u);
  EXPECT_EQ(chunk.serial, 1u);
  EXPECT_EQ(chunk.bytes[0], 2);

  queue.MarkWritten(100);  // more than there is: only up to the end
  EXPECT_EQ(queue.Written(), 25);
  queue.MarkPlayed(20);
  done = queue.TakeDone();  // the empty buffer follows the one before it at once
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].bytes, 42u);
  EXPECT_EQ(done[1].tag, 12u);
  queue.MarkPlayed(19);  // never backwards
  EXPECT_EQ(queue.Played(), 20);
  done = queue.TakeAll();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].tag, 13u);
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.HasUnwritten());
  EXPECT_EQ(queue.FramesToNextDone(), -1);
}

TEST(WaveInQueue, FillsTheFirstBufferInWholeFramesAndHandsBackPartsOnStop) {
  WaveInQueue queue(4);
  EXPECT_FALSE(queue.Add(3, 1));
  ASSERT_TRUE(queue.Add(10, 2));  // two frames
  ASSERT_TRUE(queue.Add(8, 3));
  EXPECT_FALSE(queue.TakePartial());  // nothing recorded yet

  std::span<std::uint8_t> space = queue.FreeSpace();
  ASSERT_EQ(space.size(), 8u);
  space[0] = 7;
  EXPECT_FALSE(queue.CommitRecorded(1));
  EXPECT_EQ(queue.FreeBytes(), 4u);
  auto filled = queue.CommitRecorded(1);
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->tag, 2u);
  EXPECT_EQ(filled->data.size(), 8u);
  EXPECT_EQ(filled->data[0], 7);

  ASSERT_TRUE(queue.CommitRecorded(1) == std::nullopt);
  auto partial = queue.TakePartial();
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->data.size(), 4u);
  EXPECT_TRUE(queue.Empty());
  ASSERT_TRUE(queue.Add(8, 4));
  std::vector<WaveInQueue::Filled> all = queue.TakeAll();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].data.empty());
}
