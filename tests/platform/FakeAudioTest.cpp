/*
 * Drives FakeAudioSystem on its own clock: Advance moves time, a buffer is done once its play time
 * has passed, and each notification is posted to the QueuedEventPoster and reaches the handler
 * only when the poster drains. The FakeOutput fixture opens a mono 16-bit output in SetUp, and its
 * tests write 50 ms buffers, advance the clock and compare the delivered tags. The free tests
 * cover recording from scripted input, the device and format checks at open, FailNextOpen, devices
 * that outlive the system, and the process-wide system that InstallAudioSystem sets.
 */
#include "platform/FakeAudioSystem.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/EventPoster.h"
#include "tests/platform/AudioTestSupport.h"

using namespace plat;
using namespace audio_test;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// 8 kHz mono 16-bit: 50 ms of sound is 400 frames, 800 bytes.
const PcmFormat kMono16{1, 8000, 16};
// 800 bytes is 400 frames of 2 bytes, which is 50 ms at 8000 Hz.
const Bytes k50ms(800, 0x11);

class FakeOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = fake.OpenOutput(WAVE_MAPPER, kMono16, log.Handler());
    ASSERT_TRUE(opened.device) << opened.error;
    out = std::move(opened.device);
  }
  void WriteTags(std::initializer_list<std::uintptr_t> tags) {
    for (std::uintptr_t tag : tags) ASSERT_TRUE(out->Write(k50ms, tag).Ok());
  }
  Tags Delivered() {
    poster.Drain();
    return log.tags;
  }

  QueuedEventPoster poster;
  // Declared after poster, so it is built after it and destroyed before it.
  FakeAudioSystem fake{poster};
  OutLog log;
  std::unique_ptr<IWaveOut> out;
};

}  // namespace

TEST_F(FakeOutput, BuffersComeBackDoneInOrderOnceTheirPlayTimeHasPassed) {
  WriteTags({1, 2, 3});
  // One microsecond short of the 50 ms the first buffer lasts, so nothing is done yet; the next
  // microsecond completes it.
  fake.Advance(microseconds(49999));
  EXPECT_EQ(Delivered(), Tags{});
  fake.Advance(microseconds(1));
  EXPECT_EQ(Delivered(), (Tags{1}));
  // Now at 150 ms, which is exactly the end of the third buffer.
  fake.Advance(milliseconds(100));
  EXPECT_EQ(Delivered(), (Tags{1, 2, 3}));
  EXPECT_EQ(log.bytes, (std::vector<std::size_t>{800, 800, 800}));

  ASSERT_EQ(fake.Played().size(), 3u);
  for (const auto& played : fake.Played()) {
    EXPECT_EQ(played.format, kMono16);
    EXPECT_EQ(played.data, k50ms);
    EXPECT_EQ(played.playedBytes, 800u);
  }
}

TEST_F(FakeOutput, NotificationsWaitForTheUserInterfaceThreadToDrain) {
  WriteTags({1});
  fake.Advance(milliseconds(60));
  EXPECT_TRUE(log.tags.empty());  // posted, not called on the device's side
  EXPECT_EQ(poster.Pending(), 1u);
  EXPECT_EQ(Delivered(), (Tags{1}));
}

TEST_F(FakeOutput, ResetHandsBackEveryQueuedBufferAndLeavesTheDevicePlaying) {
  WriteTags({1, 2, 3});
  // 25 ms is 200 frames, which is 400 bytes of the first buffer.
  fake.Advance(milliseconds(25));
  ASSERT_TRUE(out->Pause().Ok());
  ASSERT_TRUE(out->Reset().Ok());
  EXPECT_EQ(Delivered(), (Tags{1, 2, 3}));
  EXPECT_EQ(log.bytes, (std::vector<std::size_t>{800, 800, 800}));
  EXPECT_EQ(fake.Played()[0].playedBytes, 400u);  // half of the first was heard
  EXPECT_EQ(fake.Played()[1].playedBytes, 0u);

  WriteTags({4});  // not paused any more
  fake.Advance(milliseconds(50));
  EXPECT_EQ(Delivered(), (Tags{1, 2, 3, 4}));
}

TEST_F(FakeOutput, PauseHoldsTheSoundAndRestartGoesOnWhereItStopped) {
  WriteTags({1});
  // 20 ms is 160 frames, which is the 320 bytes checked below.
  fake.Advance(milliseconds(20));
  ASSERT_TRUE(out->Pause().Ok());
  WriteTags({2});
  fake.Advance(std::chrono::seconds(5));
  EXPECT_EQ(Delivered(), Tags{});
  // While paused, no buffer can finish, so there is no event to step to.
  EXPECT_FALSE(fake.AdvanceToNextEvent());
  EXPECT_EQ(fake.Played()[0].playedBytes, 320u);

  ASSERT_TRUE(out->Restart().Ok());
  // Playing resumes 20 ms into buffer 1, so 30 ms finish it and buffer 2 needs a further 50 ms.
  fake.Advance(milliseconds(30));
  EXPECT_EQ(Delivered(), (Tags{1}));
  fake.Advance(milliseconds(50));
  EXPECT_EQ(Delivered(), (Tags{1, 2}));
}

TEST_F(FakeOutput, ClosingDropsUndeliveredNotificationsAndRefusesFurtherCalls) {
  WriteTags({1, 2});
  fake.Advance(milliseconds(50));  // buffer 1 done, its notification queued
  EXPECT_EQ(fake.OpenDevices(), 1);
  ASSERT_TRUE(out->Close().Ok());
  EXPECT_EQ(fake.OpenDevices(), 0);
  // Close dropped the notification for buffer 1 that was still queued on the poster.
  EXPECT_EQ(Delivered(), Tags{});
  EXPECT_FALSE(out->Write(k50ms, 3).Ok());
  EXPECT_FALSE(out->Reset().Ok());
  EXPECT_FALSE(out->Close().Ok());
}

TEST_F(FakeOutput, AdvanceToNextEventStepsFromBufferToBufferAndAPartialFrameIsNotPlayed) {
  Bytes odd(801, 0);  // 400 frames and one byte
  ASSERT_TRUE(out->Write(odd, 1).Ok());
  WriteTags({2});
  ASSERT_TRUE(fake.AdvanceToNextEvent());
  // The 801-byte buffer plays as 400 frames, which is 50 ms; the odd byte adds no time, yet its
  // notification still reports all 801 bytes.
  EXPECT_EQ(fake.Now(), milliseconds(50));
  ASSERT_TRUE(fake.AdvanceToNextEvent());
  EXPECT_EQ(fake.Now(), milliseconds(100));
  EXPECT_FALSE(fake.AdvanceToNextEvent());
  EXPECT_EQ(Delivered(), (Tags{1, 2}));
  EXPECT_EQ(log.bytes[0], 801u);
  EXPECT_EQ(fake.Played()[0].playedBytes, 800u);
}

TEST(FakeAudio, AutoAdvancePlaysARefillingPlayerThroughByDrainingAlone) {
  // A player that keeps five buffers queued and refills each one as it comes back.
  QueuedEventPoster poster;
  FakeAudioSystem fake(poster);
  // With auto-advance on, draining the poster moves the clock by itself; the handler refills until
  // 20 buffers, tags 0 to 19, have been written.
  fake.SetAutoAdvance(true);
  const PcmFormat format{2, 44100, 16};
  const std::uint32_t bytes = WaveBufferBytes(format, 16, false);
  std::unique_ptr<IWaveOut> out;
  int queued = 0;
  Tags returned;
  auto opened = fake.OpenOutput(WAVE_MAPPER, format, [&](const WaveOutDone& done) {
    returned.push_back(done.tag);
    if (queued < 20) {
      ASSERT_TRUE(out->Write(Bytes(bytes, 0), static_cast<std::uintptr_t>(queued++)).Ok());
    }
  });
  ASSERT_TRUE(opened.device);
  out = std::move(opened.device);
  while (queued < 5) ASSERT_TRUE(out->Write(Bytes(bytes, 0), static_cast<std::uintptr_t>(queued++)).Ok());

  poster.Drain();
  ASSERT_EQ(returned.size(), 20u);
  for (std::size_t i = 0; i < returned.size(); ++i) EXPECT_EQ(returned[i], i);
  // Stereo 16-bit is 4 bytes a frame.
  const std::int64_t frames = 20 * (bytes / 4);
  // Ceiling division: adding 44099 before dividing by 44100 rounds the time up to the next whole
  // microsecond.
  EXPECT_EQ(fake.Now(), microseconds((frames * 1000000 + 44099) / 44100));  // the clock stops on whole frames
}

TEST(FakeAudio, RecordingDeliversScriptedInputInFullBuffersThenSilence) {
  QueuedEventPoster poster;
  FakeAudioSystem fake(poster);
  InLog log;
  // 8 kHz mono 8-bit: one byte per frame, 1 ms = 8 frames.
  auto opened = fake.OpenInput(0, PcmFormat{1, 8000, 8}, log.Handler());
  ASSERT_TRUE(opened.device) << opened.error;
  IWaveIn& in = *opened.device;
  fake.ScriptInput(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ASSERT_TRUE(in.AddBuffer(8, 100).Ok());
  ASSERT_TRUE(in.AddBuffer(8, 101).Ok());
  ASSERT_TRUE(in.AddBuffer(8, 102).Ok());

  fake.Advance(milliseconds(5));  // stopped: nothing is recorded
  poster.Drain();
  EXPECT_TRUE(log.tags.empty());

  ASSERT_TRUE(in.Start().Ok());
  // 1 ms is 8 frames, which fills buffer 100 with script bytes 1 to 8.
  fake.Advance(milliseconds(1));
  fake.Advance(microseconds(500));  // half of the second buffer
  // Stop hands back the partly filled buffer 101 with its 4 bytes.
  ASSERT_TRUE(in.Stop().Ok());
  poster.Drain();
  ASSERT_EQ(log.tags, (Tags{100, 101}));
  EXPECT_EQ(log.data[0], (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(log.data[1], (Bytes{9, 10, 0x80, 0x80}));  // the script ran out: 8-bit silence

  fake.Advance(milliseconds(10));  // stopped again; the empty buffer stays queued
  // Reset returns buffer 102, into which nothing was recorded.
  ASSERT_TRUE(in.Reset().Ok());
  poster.Drain();
  ASSERT_EQ(log.tags, (Tags{100, 101, 102}));
  EXPECT_TRUE(log.data[2].empty());
}

TEST(FakeAudio, InputWithoutQueuedBuffersLosesTheSoundAndBuffersHoldWholeFrames) {
  QueuedEventPoster poster;
  FakeAudioSystem fake(poster);
  InLog log;
  auto opened = fake.OpenInput(WAVE_MAPPER, PcmFormat{2, 1000, 16}, log.Handler());  // 4 bytes a frame
  ASSERT_TRUE(opened.device);
  IWaveIn& in = *opened.device;
  Bytes script(40);
  for (std::size_t i = 0; i < script.size(); ++i) script[i] = static_cast<std::uint8_t>(i);
  fake.ScriptInput(script);
  EXPECT_FALSE(in.AddBuffer(3, 1).Ok());  // less than one frame
  ASSERT_TRUE(in.Start().Ok());
  // At 1000 Hz, 2 ms is two frames, script bytes 0 to 7, and they are lost.
  fake.Advance(milliseconds(2));          // two frames arrive while no buffer is queued
  ASSERT_TRUE(in.AddBuffer(10, 2).Ok());  // holds two whole frames
  EXPECT_TRUE(fake.AdvanceToNextEvent());
  // Two 4-byte frames fill the buffer 2 ms later, with script bytes 8 to 15.
  EXPECT_EQ(fake.Now(), milliseconds(4));
  poster.Drain();
  ASSERT_EQ(log.tags, (Tags{2}));
  EXPECT_EQ(log.data[0], (Bytes{8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(FakeAudio, WithoutDevicesCountsAreZeroAndEveryOpenFailsWithAText) {
  QueuedEventPoster poster;
  // Empty output and input device lists.
  FakeAudioSystem fake(poster, {}, {});
  EXPECT_EQ(fake.DeviceCount(WaveDirection::kOutput), 0);
  EXPECT_EQ(fake.DeviceCount(WaveDirection::kInput), 0);
  EXPECT_EQ(fake.DeviceName(WaveDirection::kOutput, WAVE_MAPPER), "Wave mapper");
  for (int id : {WAVE_MAPPER, 0, -2}) {
    auto out = fake.OpenOutput(id, kMono16, nullptr);
    EXPECT_FALSE(out.device);
    EXPECT_FALSE(out.error.empty()) << id;
    auto in = fake.OpenInput(id, kMono16, nullptr);
    EXPECT_FALSE(in.device);
    EXPECT_FALSE(in.error.empty()) << id;
  }
  // Failed opens leave no entry in Opens.
  EXPECT_TRUE(fake.Opens().empty());
}

TEST(FakeAudio, OpensCheckTheDeviceIdAndTheFormat) {
  QueuedEventPoster poster;
  FakeAudioSystem fake(poster, {"Card A", "Card B"}, {"Line in"});
  EXPECT_EQ(fake.DeviceNames(WaveDirection::kOutput), (std::vector<std::string>{"Card A", "Card B"}));
  EXPECT_EQ(fake.DeviceName(WaveDirection::kOutput, 1), "Card B");
  // The input list holds only "Line in", so id 1 has no name.
  EXPECT_EQ(fake.DeviceName(WaveDirection::kInput, 1), "");

  struct Case {
    int id;
    PcmFormat format;
    bool opens;
  } cases[] = {
      {1, {2, 44100, 16}, true},  {WAVE_MAPPER, {1, 11025, 8}, true},
      {2, {2, 44100, 16}, false}, {-2, {2, 44100, 16}, false},
      {0, {3, 44100, 16}, false}, {0, {2, 44100, 24}, false},
      {0, {2, 0, 16}, false},     {0, {1, 1, 8}, true},
  };
  for (const Case& c : cases) {
    auto opened = fake.OpenOutput(c.id, c.format, nullptr);
    EXPECT_EQ(opened.device != nullptr, c.opens) << c.id << " " << c.format.sampleRate;
    EXPECT_EQ(opened.error.empty(), c.opens) << opened.error;
  }
  fake.FailNextOpen("The device is busy.");
  EXPECT_EQ(fake.OpenOutput(0, kMono16, nullptr).error, "The device is busy.");
  EXPECT_TRUE(fake.OpenOutput(0, kMono16, nullptr).device);
  // Three cases opened, plus the open after the forced failure, make 4; the refused open is not
  // counted.
  ASSERT_EQ(fake.Opens().size(), 4u);
  EXPECT_EQ(fake.Opens()[0].deviceId, 1);
}

TEST(FakeAudio, DevicesMayOutliveTheSystem) {
  QueuedEventPoster poster;
  OutLog log;
  std::unique_ptr<IWaveOut> out;
  {
    FakeAudioSystem fake(poster);
    out = fake.OpenOutput(WAVE_MAPPER, kMono16, log.Handler()).device;
    ASSERT_TRUE(out);
  }
  // The device still takes buffers and Reset hands them back after the system is gone, because the
  // poster it posts to is still alive.
  ASSERT_TRUE(out->Write(k50ms, 1).Ok());
  ASSERT_TRUE(out->Reset().Ok());
  poster.Drain();
  EXPECT_EQ(log.tags, (Tags{1}));
}

TEST(AudioSystem, TheProcessWideSystemHasNoDevicesUntilOneIsInstalled) {
  EXPECT_EQ(AudioSystem().DeviceCount(WaveDirection::kOutput), 0);
  EXPECT_FALSE(AudioSystem().OpenOutput(WAVE_MAPPER, kMono16, nullptr).error.empty());
  QueuedEventPoster poster;
  FakeAudioSystem fake(poster);
  InstallAudioSystem(&fake);
  EXPECT_EQ(AudioSystem().DeviceCount(WaveDirection::kOutput), 1);
  // Uninstalling before fake goes out of scope leaves the process-wide system without devices
  // again.
  InstallAudioSystem(nullptr);
  EXPECT_EQ(AudioSystem().DeviceCount(WaveDirection::kInput), 0);
}
