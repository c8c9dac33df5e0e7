// The ALSA back end against ALSA's "null" device, which takes and gives sound at once and
// needs no sound card, so the real device threads run on any machine.

#include "platform/AlsaAudioSystem.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/EventPoster.h"
#include "tests/platform/AudioTestSupport.h"

using namespace plat;
using namespace audio_test;

namespace {

// The longest each RunUntil waits for the notifications it expects.
constexpr auto kPatience = std::chrono::seconds(20);
// 2 channels at 44100 Hz in 16 bits, 4 bytes a frame.
const PcmFormat kCd{2, 44100, 16};

class AlsaNull : public ::testing::Test {
 protected:
  void SetUp() override {
    snd_pcm_t* probe = nullptr;
    // Only whether the null device opens matters; the probe is closed at once.
    const int err = snd_pcm_open(&probe, "null", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
      // CI sets SONREST_REQUIRE_ALSA_NULL, so the real back end never drops out of it unseen.
      if (std::getenv("SONREST_REQUIRE_ALSA_NULL"))
        FAIL() << "ALSA's null device does not open: " << snd_strerror(err);
      GTEST_SKIP() << "ALSA cannot be initialised here: " << snd_strerror(err);
    }
    snd_pcm_close(probe);
  }

  QueuedEventPoster poster;
  // poster is declared first, so it is built before alsa and destroyed after it; notifications
  // reach the test only when RunUntil or Drain runs them.
  AlsaAudioSystem alsa{poster, "null"};
};

}  // namespace

TEST_F(AlsaNull, PlaysAShortRangeAndHandsEveryBufferBackInOrder) {
  OutLog log;
  auto opened = alsa.OpenOutput(WAVE_MAPPER, kCd, log.Handler());
  ASSERT_TRUE(opened.device) << opened.error;
  IWaveOut& out = *opened.device;
  const std::uint32_t bytes = WaveBufferBytes(kCd, 16, false);  // 11025: a frame and a part at the end
  for (std::uintptr_t tag = 1; tag <= 5; ++tag) ASSERT_TRUE(out.Write(Bytes(bytes, 0), tag).Ok());
  // Runs posted notifications until five tags are logged or kPatience has passed.
  ASSERT_TRUE(poster.RunUntil([&] { return log.tags.size() == 5; }, kPatience));
  EXPECT_EQ(log.tags, (Tags{1, 2, 3, 4, 5}));
  EXPECT_EQ(log.bytes, std::vector<std::size_t>(5, bytes));
  EXPECT_TRUE(out.Close().Ok());
}

TEST_F(AlsaNull, APlayerRefillingFromTheNotificationsPlaysItsWholeRange) {
  const PcmFormat format{1, 22050, 8};
  const std::uint32_t bytes = WaveBufferBytes(format, 16, true);
  std::unique_ptr<IWaveOut> out;
  Tags returned;
  std::uintptr_t next = 0;
  // Each returned buffer makes the handler write the next tag; 5 are primed below and the handler
  // writes the other 55, tags 0 to 59.
  auto opened = alsa.OpenOutput(WAVE_MAPPER, format, [&](const WaveOutDone& done) {
    returned.push_back(done.tag);
    if (next < 60) {
      ASSERT_TRUE(out->Write(Bytes(bytes, 0x80), next++).Ok());
    }
  });
  ASSERT_TRUE(opened.device) << opened.error;
  out = std::move(opened.device);
  while (next < 5) ASSERT_TRUE(out->Write(Bytes(bytes, 0x80), next++).Ok());
  ASSERT_TRUE(poster.RunUntil([&] { return returned.size() == 60; }, kPatience));
  // returned[i] == i shows that no buffer was lost or reordered.
  for (std::size_t i = 0; i < returned.size(); ++i) EXPECT_EQ(returned[i], i);
}

TEST_F(AlsaNull, ResetPauseAndRestartKeepEveryBufferAccountedFor) {
  OutLog log;
  auto opened = alsa.OpenOutput(WAVE_MAPPER, kCd, log.Handler());
  ASSERT_TRUE(opened.device) << opened.error;
  IWaveOut& out = *opened.device;

  // Pausing before writing keeps all eight buffers queued.
  ASSERT_TRUE(out.Pause().Ok());
  for (std::uintptr_t tag = 1; tag <= 8; ++tag) ASSERT_TRUE(out.Write(Bytes(4000, 0), tag).Ok());
  ASSERT_TRUE(out.Pause().Ok());  // paused already: no effect
  // Reset hands back every queued buffer even while paused.
  ASSERT_TRUE(out.Reset().Ok());
  ASSERT_TRUE(poster.RunUntil([&] { return log.tags.size() == 8; }, kPatience));
  EXPECT_EQ(log.tags, (Tags{1, 2, 3, 4, 5, 6, 7, 8}));

  ASSERT_TRUE(out.Write(Bytes(4000, 0), 9).Ok());  // Reset left it playing
  ASSERT_TRUE(poster.RunUntil([&] { return log.tags.size() == 9; }, kPatience));
  ASSERT_TRUE(out.Pause().Ok());
  // Restart after Pause lets tag 10 play through.
  ASSERT_TRUE(out.Restart().Ok());
  ASSERT_TRUE(out.Write(Bytes(4000, 0), 10).Ok());
  ASSERT_TRUE(poster.RunUntil([&] { return log.tags.size() == 10; }, kPatience));
  EXPECT_EQ(log.tags.back(), 10u);
  EXPECT_TRUE(out.Close().Ok());
  // A closed device refuses further writes.
  EXPECT_FALSE(out.Write(Bytes(4000, 0), 11).Ok());
}

TEST_F(AlsaNull, ADeviceDestroyedWithBuffersQueuedDeliversNothingMore) {
  OutLog log;
  {
    // The device is destroyed at the closing brace with its four buffers still held by the pause.
    auto opened = alsa.OpenOutput(WAVE_MAPPER, kCd, log.Handler());
    ASSERT_TRUE(opened.device) << opened.error;
    ASSERT_TRUE(opened.device->Pause().Ok());
    for (std::uintptr_t tag = 1; tag <= 4; ++tag) ASSERT_TRUE(opened.device->Write(Bytes(4000, 0), tag).Ok());
  }
  poster.Drain();
  EXPECT_TRUE(log.tags.empty());
}

TEST_F(AlsaNull, RecordsIntoQueuedBuffersAndStopAndResetHandThemBack) {
  InLog log;
  auto opened = alsa.OpenInput(WAVE_MAPPER, PcmFormat{1, 8000, 16}, log.Handler());
  ASSERT_TRUE(opened.device) << opened.error;
  IWaveIn& in = *opened.device;
  // 1 byte is less than one 2-byte frame of mono 16-bit sound.
  EXPECT_FALSE(in.AddBuffer(1, 99).Ok());
  // 1001 bytes is 500 frames and a byte, so each buffer comes back with 1000 bytes.
  for (std::uintptr_t tag = 1; tag <= 3; ++tag) ASSERT_TRUE(in.AddBuffer(1001, tag).Ok());
  ASSERT_TRUE(in.Start().Ok());
  ASSERT_TRUE(poster.RunUntil([&] { return log.tags.size() == 3; }, kPatience));
  EXPECT_EQ(log.tags, (Tags{1, 2, 3}));
  for (const Bytes& data : log.data) EXPECT_EQ(data.size(), 1000u);  // whole frames

  ASSERT_TRUE(in.Stop().Ok());
  // Added while stopped, this buffer is handed back by Reset.
  ASSERT_TRUE(in.AddBuffer(512, 4).Ok());
  ASSERT_TRUE(in.Reset().Ok());
  ASSERT_TRUE(poster.RunUntil([&] { return log.tags.size() == 4; }, kPatience));
  EXPECT_EQ(log.tags.back(), 4u);
  EXPECT_TRUE(log.data.back().empty());  // stopped: nothing recorded into it
  EXPECT_TRUE(in.Close().Ok());
}

TEST_F(AlsaNull, BadDeviceIdsAndFormatsFailWithATextBeforeAnythingOpens) {
  const int count = alsa.DeviceCount(WaveDirection::kOutput);
  EXPECT_GE(count, 1);  // the cards, or the mapper's PCM when there is none
  EXPECT_EQ(alsa.DeviceName(WaveDirection::kOutput, WAVE_MAPPER), "Wave mapper");
  // The id equal to the count, one past the last device, and -2 are both refused.
  for (int id : {count, -2}) {
    auto opened = alsa.OpenOutput(id, kCd, nullptr);
    EXPECT_FALSE(opened.device);
    EXPECT_FALSE(opened.error.empty());
  }
  // A 24-bit format is refused with a text naming "24 bits".
  auto odd = alsa.OpenInput(WAVE_MAPPER, PcmFormat{2, 44100, 24}, nullptr);
  EXPECT_FALSE(odd.device);
  EXPECT_NE(odd.error.find("24 bits"), std::string::npos) << odd.error;
}

TEST(Alsa, TheDefaultDeviceOpensOrFailsWithATextButNeverHangs) {
  // Without a sound card (as in CI) "default" finds nothing; with one it opens.
  QueuedEventPoster poster;
  AlsaAudioSystem alsa(poster);
  const std::vector<std::string> names = alsa.DeviceNames(WaveDirection::kOutput);
  auto opened = alsa.OpenOutput(WAVE_MAPPER, kCd, nullptr);
  if (opened.device) {
    EXPECT_TRUE(opened.device->Close().Ok());
  } else {
    EXPECT_NE(opened.error.find("\"default\""), std::string::npos) << opened.error;
    // The error text is expected to stay within 256 characters.
    EXPECT_LE(opened.error.size(), 256u);
  }
  auto recording = alsa.OpenInput(WAVE_MAPPER, PcmFormat{1, 22050, 16}, nullptr);
  if (recording.device) {
    EXPECT_TRUE(recording.device->Close().Ok());
  } else {
    EXPECT_FALSE(recording.error.empty());
  }
}

TEST(Alsa, TheEnvironmentChoosesTheBackEnd) {
  QueuedEventPoster poster;
  // The third argument 1 overwrites any value already set.
  setenv("SONREST_AUDIO", "fake", 1);
  EXPECT_EQ(AudioBackendFromEnvironment(), AudioBackend::kFake);
  auto fake = CreateAudioSystem(AudioBackendFromEnvironment(), poster);
  EXPECT_EQ(fake->DeviceNames(WaveDirection::kOutput), (std::vector<std::string>{"Fake output"}));
  setenv("SONREST_AUDIO", "alsa", 1);
  EXPECT_EQ(AudioBackendFromEnvironment(), AudioBackend::kAlsa);
  // EXPECT failures do not abort, so the variable is always unset again before the test ends.
  unsetenv("SONREST_AUDIO");
  EXPECT_EQ(AudioBackendFromEnvironment(), AudioBackend::kAlsa);
  // The created system is a temporary that is destroyed at the end of this statement.
  EXPECT_NE(dynamic_cast<AlsaAudioSystem*>(CreateAudioSystem(AudioBackend::kAlsa, poster).get()), nullptr);
}
