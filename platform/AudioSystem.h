#pragma once
// Wave output and input: the sound devices, opened with a PCM format, fed with buffers that
// come back in the order they were queued. Every notification (an output buffer done, an
// input buffer filled) reaches the caller on the user-interface thread through the
// IEventPoster the audio system was made with; device methods are called from that thread
// only.
//
// Device ids: 0 .. DeviceCount - 1 in the order of DeviceNames, or WAVE_MAPPER for the
// default device ("default" in ALSA), which is open to every program even when the list is
// empty.
//
// Back ends: ALSA (AlsaAudioSystem) and an in-process fake with a virtual clock
// (FakeAudioSystem). CreateAudioSystem picks one at run time; the program installs the one it
// uses as the process-wide AudioSystem().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace plat {

class IEventPoster;

inline constexpr int WAVE_MAPPER = -1;

// String-table ids of the callers' texts about missing devices and of the mapper's name.
inline constexpr unsigned IDS_NO_RECORDING_DEVICE = 5148;
inline constexpr unsigned IDS_NO_PLAYING_DEVICE = 5195;
inline constexpr unsigned IDS_WAVE_MAPPER = 5362;

enum class WaveDirection { kOutput, kInput };

// Interleaved PCM: 8-bit unsigned or 16-bit signed little-endian samples, left channel first.
struct PcmFormat {
  int channels = 2;
  std::uint32_t sampleRate = 44100;  // [frames/s]
  int bitsPerSample = 16;

  int BlockAlign() const { return channels * bitsPerSample / 8; }  // [bytes/frame]
  std::uint64_t BytesPerSecond() const { return std::uint64_t{sampleRate} * BlockAlign(); }
  bool operator==(const PcmFormat&) const = default;
};

// Answers an empty text for a format the devices take (1 or 2 channels, 8 or 16 bits, a rate
// of at least 1 Hz), else the text that says why not.
std::string CheckPcmFormat(const PcmFormat& format);

// Size of one play or record buffer [bytes]: block align x rate / buffersPerSecond in 64 bits,
// with buffersPerSecond below 1 taken as 1; rounded down to a multiple of 256 when asked;
// above 65535 it becomes 64000; never less than one frame.
std::uint32_t WaveBufferBytes(const PcmFormat& format, int buffersPerSecond, bool multipleOf256);

// Playing time of a number of frames [microseconds], in 64 bits.
std::int64_t FramesToMicroseconds(std::int64_t frames, std::uint32_t sampleRate);

// Outcome of a device call: an empty error, or the text to show the user (at most 256
// characters).
struct WaveResult {
  std::string error;
  bool Ok() const { return error.empty(); }
};

// An output buffer handed back: played to its end, or returned unplayed by Reset or a
// device failure.
struct WaveOutDone {
  std::uintptr_t tag = 0;  // the caller's tag given to Write
  std::size_t bytes = 0;   // the length written [bytes]
};

// An input buffer handed back: filled, or returned part-filled by Stop or Reset.
struct WaveInData {
  std::uintptr_t tag = 0;              // the caller's tag given to AddBuffer
  std::span<const std::uint8_t> data;  // the bytes recorded (whole frames); valid during the call
};

using WaveOutDoneHandler = std::function<void(const WaveOutDone&)>;
using WaveInDataHandler = std::function<void(const WaveInData&)>;

// An open output device. Owned by the caller that opened it; used on the user-interface
// thread only. States: playing (buffers play as they are written), paused (written buffers
// wait), closed.
class IWaveOut {
 public:
  // Closes the device when still open; notifications not yet delivered are dropped.
  virtual ~IWaveOut() = default;

  const PcmFormat& Format() const { return format_; }

  // Queues a copy of data after the buffers queued before; its WaveOutDone comes back once
  // it has been played. A trailing part of a frame is not played.
  virtual WaveResult Write(std::span<const std::uint8_t> data, std::uintptr_t tag) = 0;
  // Holds the sound where it is; written buffers keep waiting. No effect when paused.
  virtual WaveResult Pause() = 0;
  // Continues after Pause. No effect when not paused.
  virtual WaveResult Restart() = 0;
  // Stops at once: every queued buffer comes back done, in order; the device is left playing
  // (not paused) and empty. When Reset returns, the sound has stopped.
  virtual WaveResult Reset() = 0;
  // Stops and closes the device; buffers still queued are dropped with the notifications not
  // yet delivered. Further calls fail.
  virtual WaveResult Close() = 0;

 protected:
  explicit IWaveOut(const PcmFormat& format) : format_(format) {}

 private:
  PcmFormat format_;
};

// An open input device. Owned by the caller that opened it; used on the user-interface
// thread only. States: stopped (buffers wait), recording (the first buffer fills; each full
// buffer comes back), closed.
class IWaveIn {
 public:
  // Closes the device when still open; notifications not yet delivered are dropped.
  virtual ~IWaveIn() = default;

  const PcmFormat& Format() const { return format_; }

  // Queues an empty buffer of the given size [bytes] (whole frames are filled) behind the
  // others. A size below one frame is refused.
  virtual WaveResult AddBuffer(std::size_t bytes, std::uintptr_t tag) = 0;
  // Starts recording into the queued buffers; sound arriving while none is queued is lost.
  virtual WaveResult Start() = 0;
  // Stops recording; the buffer being filled comes back with what it holds, empty ones stay
  // queued.
  virtual WaveResult Stop() = 0;
  // Stops recording; every queued buffer comes back, in order, with what it holds.
  virtual WaveResult Reset() = 0;
  // Stops and closes the device; buffers still queued are dropped with the notifications not
  // yet delivered. Further calls fail.
  virtual WaveResult Close() = 0;

 protected:
  explicit IWaveIn(const PcmFormat& format) : format_(format) {}

 private:
  PcmFormat format_;
};

template <class Device>
struct WaveOpenResult {
  std::unique_ptr<Device> device;  // null on failure
  std::string error;               // the text to show when device is null
};

class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;

  // Names of the devices in device-id order, as they are now; empty when there is none.
  virtual std::vector<std::string> DeviceNames(WaveDirection direction) = 0;
  // Opens device id (or WAVE_MAPPER) with format. handler runs on the user-interface thread
  // once per buffer done, in the order the buffers were written.
  virtual WaveOpenResult<IWaveOut> OpenOutput(int deviceId, const PcmFormat& format,
                                              WaveOutDoneHandler handler) = 0;
  virtual WaveOpenResult<IWaveIn> OpenInput(int deviceId, const PcmFormat& format,
                                            WaveInDataHandler handler) = 0;

  int DeviceCount(WaveDirection direction) { return static_cast<int>(DeviceNames(direction).size()); }
  // The name of one device: "Wave mapper" for WAVE_MAPPER, empty for an id that does not exist.
  std::string DeviceName(WaveDirection direction, int deviceId);
};

enum class AudioBackend { kAlsa, kFake };

// SONREST_AUDIO=fake selects the fake device; anything else (or nothing) ALSA.
AudioBackend AudioBackendFromEnvironment();

// The audio system of a back end, delivering its notifications through poster, which must
// outlive it and every device it opens. The fake made here has one output and one input
// device and advances its clock by itself through the poster (FakeAudioSystem::SetAutoAdvance).
std::unique_ptr<IAudioSystem> CreateAudioSystem(AudioBackend backend, IEventPoster& poster);

// The process-wide audio system. Until one is installed it has no devices and every open
// fails. Install(nullptr) puts that back; the caller keeps ownership.
IAudioSystem& AudioSystem();
void InstallAudioSystem(IAudioSystem* system);
// Whether a system is installed (else AudioSystem() is the one without devices).
bool AudioSystemInstalled();

// A device error text limited to the 256 characters the callers show.
std::string LimitErrorText(std::string text);

}  // namespace plat
