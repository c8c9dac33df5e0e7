#pragma once
// FakeAudioSystem: an in-process sound card for tests and for runs without sound hardware.
// Its devices are named by the test; a virtual clock moves the sound only when the test
// advances it (or, with auto-advance, when the poster runs the fake's own tick); it records
// every buffer written with its format and how much of it was played, and records scripted
// input. Single-threaded: the thread that drains the poster plays the user-interface thread,
// and notifications run only when it drains. Owned by a test (or, chosen by SONREST_AUDIO, by
// the program); devices may outlive the system object.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioSystem.h"

namespace plat {

class FakeAudioSystem : public IAudioSystem {
 public:
  // One buffer written to an output device, in the order of writing over all devices.
  struct PlayedBuffer {
    int deviceId = 0;
    PcmFormat format;
    std::uintptr_t tag = 0;
    std::vector<std::uint8_t> data;  // as written
    std::size_t playedBytes = 0;     // how much of it has come out so far (less after a Reset)
  };
  struct OpenRecord {
    WaveDirection direction = WaveDirection::kOutput;
    int deviceId = 0;
    PcmFormat format;
  };

  explicit FakeAudioSystem(IEventPoster& poster, std::vector<std::string> outputs = {"Fake output"},
                           std::vector<std::string> inputs = {"Fake input"});
  ~FakeAudioSystem() override;
  FakeAudioSystem(const FakeAudioSystem&) = delete;
  FakeAudioSystem& operator=(const FakeAudioSystem&) = delete;

  std::vector<std::string> DeviceNames(WaveDirection direction) override;
  WaveOpenResult<IWaveOut> OpenOutput(int deviceId, const PcmFormat& format,
                                      WaveOutDoneHandler handler) override;
  WaveOpenResult<IWaveIn> OpenInput(int deviceId, const PcmFormat& format,
                                    WaveInDataHandler handler) override;

  // Replaces the device list of a direction; an empty list means no device (the mapper then
  // fails to open too).
  void SetDevices(WaveDirection direction, std::vector<std::string> names);
  // The next open fails with this text.
  void FailNextOpen(std::string error);
  // Appends bytes to what the input devices record; once used up they record silence.
  void ScriptInput(std::span<const std::uint8_t> bytes);

  // Moves the virtual clock on: running output devices play and running input devices record
  // for that long; finished buffers are posted.
  void Advance(std::chrono::microseconds time);
  // Moves the clock to the next moment a buffer finishes; false (clock unchanged) when no
  // running device has one coming.
  bool AdvanceToNextEvent();
  // On: the fake posts a tick of its own whenever a device has a buffer coming, which moves the
  // clock to it; draining the poster then plays everything without the test's help.
  void SetAutoAdvance(bool on);
  std::chrono::microseconds Now() const;

  const std::vector<PlayedBuffer>& Played() const;
  const std::vector<OpenRecord>& Opens() const;
  // Devices open now.
  int OpenDevices() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace plat
