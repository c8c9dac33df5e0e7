// Plays a stream of buffers the way the players do (five queued, each refilled from memory as
// it comes back) through the fake device and through ALSA's "null" device, and prints the
// time our layer spends per buffer as a ratio to the buffer's playing time. A ratio well below
// 1 leaves the user-interface thread free while sound plays.
//
// Usage: bench_audio [buffers]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/AlsaAudioSystem.h"
#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"

namespace {

using namespace plat;

struct Result {
  bool ran = false;
  double seconds = 0;
};

// Plays total buffers on a device opened from system; wait() runs the notifications until
// done() holds.
Result Play(IAudioSystem& system, const PcmFormat& format, int total,
            const std::function<void(const std::function<bool()>&)>& wait) {
  const std::uint32_t bytes = WaveBufferBytes(format, 16, false);
  std::vector<std::uint8_t> source(static_cast<std::size_t>(bytes) * 64);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> buffer(bytes);
  std::unique_ptr<IWaveOut> out;
  int written = 0;
  int returned = 0;
  auto refill = [&] {
    const std::size_t offset = static_cast<std::size_t>(written % 64) * bytes;
    std::memcpy(buffer.data(), source.data() + offset, bytes);
    out->Write(buffer, static_cast<std::uintptr_t>(written++));
  };
  auto opened = system.OpenOutput(WAVE_MAPPER, format, [&](const WaveOutDone&) {
    ++returned;
    if (written < total) refill();
  });
  if (!opened.device) {
    std::printf("  (not run: %s)\n", opened.error.c_str());
    return {};
  }
  out = std::move(opened.device);
  const auto t0 = std::chrono::steady_clock::now();
  while (written < 5) refill();
  wait([&] { return returned == total; });
  const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
  out->Close();
  return {true, dt.count()};
}

void Report(const char* what, const Result& r, int total, const PcmFormat& format) {
  if (!r.ran) return;
  const std::uint32_t bytes = WaveBufferBytes(format, 16, false);
  const double playSeconds =
      static_cast<double>(
          FramesToMicroseconds(bytes / static_cast<std::uint32_t>(format.BlockAlign()), format.sampleRate)) /
      1e6;
  const double perBuffer = r.seconds / total;
  std::printf("%-14s %8.2f us per buffer of %.1f ms: ratio %.6f\n", what, perBuffer * 1e6, playSeconds * 1e3,
              perBuffer / playSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::max(std::atoi(argv[1]), 5) : 4000;
  const PcmFormat format{2, 44100, 16};
  std::printf("%d buffers of 1/16 s, 44100 Hz stereo 16-bit, five queued\n", total);

  QueuedEventPoster poster;
  FakeAudioSystem fake(poster);
  Result fakeResult = Play(fake, format, total, [&](const std::function<bool()>& done) {
    while (!done() && fake.AdvanceToNextEvent()) poster.Drain();
  });
  Report("fake device", fakeResult, total, format);

  AlsaAudioSystem alsa(poster, "null");
  Result alsaResult = Play(alsa, format, total, [&](const std::function<bool()>& done) {
    poster.RunUntil(done, std::chrono::minutes(5));
  });
  Report("ALSA null", alsaResult, total, format);
  return 0;
}
