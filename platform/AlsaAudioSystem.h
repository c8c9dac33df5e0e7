#pragma once
// AlsaAudioSystem: wave output and input through ALSA.
//
// Devices are the mapper's PCM when it opens (device 0: the system's default, usually a sound
// server), then the PCM devices of the sound cards, in card and device order, opened as
// "plughw:CARD=<id>,DEV=<n>" so that any rate and sample size is converted. WAVE_MAPPER opens
// the mapper's PCM: "default", or the name the owner gives (tests use ALSA's "null" device,
// which needs no sound card).
//
// Each open device runs one thread of its own that moves the sound with non-blocking
// snd_pcm_writei / snd_pcm_readi and waits in poll() on the PCM and a wake-up descriptor. The
// user-interface thread talks to it only through a command queue: Write and AddBuffer are
// queued, the other calls wait until the thread has carried them out. No lock is held while
// ALSA is called, the thread never calls user code (it posts), and Close joins it. A device
// that fails while running hands every buffer back at once, so callers waiting for their
// buffers never hang.
//
// Owned by the program (installed as AudioSystem()) or by a test; its methods and those of the
// devices it opens are called on the user-interface thread.

#include <string>

#include "platform/AudioSystem.h"

namespace plat {

class AlsaAudioSystem : public IAudioSystem {
 public:
  // poster must outlive the system and every device it opens.
  explicit AlsaAudioSystem(IEventPoster& poster, std::string mapperPcm = "default");

  std::vector<std::string> DeviceNames(WaveDirection direction) override;
  WaveOpenResult<IWaveOut> OpenOutput(int deviceId, const PcmFormat& format,
                                      WaveOutDoneHandler handler) override;
  WaveOpenResult<IWaveIn> OpenInput(int deviceId, const PcmFormat& format,
                                    WaveInDataHandler handler) override;

 private:
  struct Device {
    std::string pcm;   // the ALSA PCM name to open
    std::string name;  // shown to the user
  };
  std::vector<Device> Devices(WaveDirection direction);
  // The PCM name of a device id, or empty with the error text set.
  std::string PcmName(WaveDirection direction, int deviceId, std::string& error);

  IEventPoster* poster_;
  std::string mapperPcm_;
};

}  // namespace plat
