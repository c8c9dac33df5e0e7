/*
 * Shared helpers behind the wave interfaces: format checks, buffer sizing, frame-to-time
 * conversion, error texts and the process-wide audio system slot. AudioSystem() answers the
 * installed system or a built-in one without devices, so callers always get a usable reference.
 * InstallAudioSystem only stores the pointer; ownership stays with the caller, who must install
 * nullptr before destroying it.
 */
#include "platform/AudioSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/AlsaAudioSystem.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/WaveBackend.h"

namespace plat {

namespace {

constexpr std::size_t kMaxErrorText = 256;
constexpr std::uint64_t kMaxBufferBytes = 65535;
constexpr std::uint32_t kOversizeBufferBytes = 64000;

// The audio system before the program installs one: no devices, every open fails.
class NoAudioSystem : public IAudioSystem {
 public:
  std::vector<std::string> DeviceNames(WaveDirection) override { return {}; }
  WaveOpenResult<IWaveOut> OpenOutput(int, const PcmFormat&, WaveOutDoneHandler) override {
    return {nullptr, NoSuchDeviceText(WAVE_MAPPER)};
  }
  WaveOpenResult<IWaveIn> OpenInput(int, const PcmFormat&, WaveInDataHandler) override {
    return {nullptr, NoSuchDeviceText(WAVE_MAPPER)};
  }
};

// Non-owning; null means the device-less fallback is in use.
IAudioSystem* g_installed = nullptr;

}  // namespace

std::string CheckPcmFormat(const PcmFormat& format) {
  const bool ok = (format.channels == 1 || format.channels == 2) &&
                  (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.sampleRate >= 1;
  if (ok) return {};
  return FormatText("The sound format of %u Hz, %d bits and %d channels is not supported.", format.sampleRate,
                    format.bitsPerSample, format.channels);
}

std::uint32_t WaveBufferBytes(const PcmFormat& format, int buffersPerSecond, bool multipleOf256) {
  // At least 1 so a zero-channel or zero-bit format still yields a one-byte minimum instead of
  // zero.
  const auto blockAlign = static_cast<std::uint64_t>(std::max(format.BlockAlign(), 1));
  std::uint64_t bytes = format.BytesPerSecond() / static_cast<std::uint64_t>(std::max(buffersPerSecond, 1));
  // Example: 44100 Hz, 16-bit stereo gives 176400 bytes/s; at 10 buffers/s that is 17640, rounded
  // down to 17408. At 1 buffer/s, 176400 exceeds 65535 and becomes 64000, itself a multiple of
  // 256.
  if (multipleOf256) bytes -= bytes % 256;
  if (bytes > kMaxBufferBytes) bytes = kOversizeBufferBytes;
  // Rounding can reach zero, e.g. 8-bit mono at 100 Hz gives 100, then 0, so the frame size is the
  // floor.
  return static_cast<std::uint32_t>(std::max(bytes, blockAlign));
}

std::int64_t FramesToMicroseconds(std::int64_t frames, std::uint32_t sampleRate) {
  if (sampleRate == 0) return 0;
  // Whole seconds and remainder are scaled apart so frames × 1000000 cannot overflow. Example:
  // 66150 frames at 44100 Hz gives 1000000 + 22050 × 1000000 / 44100 = 1500000.
  return frames / sampleRate * 1000000 + frames % sampleRate * 1000000 / sampleRate;
}

std::string LimitErrorText(std::string text) {
  if (text.size() > kMaxErrorText) text.resize(kMaxErrorText);
  return text;
}

std::string NoSuchDeviceText(int deviceId) {
  if (deviceId == WAVE_MAPPER) return "No sound device is available.";
  return FormatText("The sound device %d does not exist.", deviceId);
}

std::string DeviceClosedText() {
  return "The sound device is closed.";
}

std::string BufferTooSmallText() {
  return "The recording buffer is smaller than one frame.";
}

std::string IAudioSystem::DeviceName(WaveDirection direction, int deviceId) {
  // The mapper's name comes from the string table, not from the device list.
  if (deviceId == WAVE_MAPPER) return LoadString(IDS_WAVE_MAPPER);
  const std::vector<std::string> names = DeviceNames(direction);
  if (deviceId < 0 || deviceId >= static_cast<int>(names.size())) return {};
  return names[static_cast<std::size_t>(deviceId)];
}

AudioBackend AudioBackendFromEnvironment() {
  const char* value = std::getenv("SONREST_AUDIO");
  return value && std::strcmp(value, "fake") == 0 ? AudioBackend::kFake : AudioBackend::kAlsa;
}

std::unique_ptr<IAudioSystem> CreateAudioSystem(AudioBackend backend, IEventPoster& poster) {
  if (backend == AudioBackend::kFake) {
    auto fake = std::make_unique<FakeAudioSystem>(poster);
    // The fake moves its own clock through the poster, so nothing has to drive it.
    fake->SetAutoAdvance(true);
    return fake;
  }
  return std::make_unique<AlsaAudioSystem>(poster);
}

IAudioSystem& AudioSystem() {
  // A function-local static, so the fallback exists on first use and lives to program end.
  static NoAudioSystem none;
  return g_installed ? *g_installed : none;
}

void InstallAudioSystem(IAudioSystem* system) {
  g_installed = system;
}

bool AudioSystemInstalled() {
  return g_installed != nullptr;
}

}  // namespace plat
