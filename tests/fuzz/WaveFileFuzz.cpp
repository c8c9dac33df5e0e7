// Opens arbitrary bytes as a soundfile: header walk, frame reads in both 8-bit modes,
// the envelope in both modes, and a header rewrite.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "storage/WaveFile.h"
#include "tests/fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();
  static const std::string path = fuzz::MemoryFolder("wave") + "/input.wav";
  if (!fuzz::PutInput(path, data, size)) return 0;
  CWaveFile wave;
  // The reads and the rewrite run only when the bytes open as a read-write soundfile.
  if (wave.Open(path, OF_READWRITE)) {
    const std::int64_t frames = wave.GetLengthFrames();
    // 8192 samples hold the largest read below, 4096 frames of two channels.
    std::vector<std::int16_t> buf(4096 * 2);
    wave.SeekFrame(0, 0);
    // Reads from frame 0 until ReadFrames answers 0 or less.
    while (wave.ReadFrames(buf.data(), 2048) > 0) {
    }
    wave.SetExpand8Bit(0);
    wave.SeekFrame(frames / 2, 0);
    wave.ReadFrames(buf.data(), 4096);
    wave.SetExpand8Bit(1);
    std::vector<std::int16_t> lo(64 * 2), hi(64 * 2);
    // A step of frames / 64 + 1 lets 64 points span the whole file; 6400 frames gives a step of
    // 101, and 64 * 101 = 6464.
    wave.ReadEnvelope(0, 64, static_cast<std::int32_t>(frames / 64 + 1), lo.data(), hi.data(), 0);
    // With a step of 7, the second mode covers only the first 448 frames.
    wave.ReadEnvelope(0, 64, 7, lo.data(), hi.data(), 1);
    wave.WriteHeader();
    wave.Close();
    CWaveFile again;
    // Reopens read-only what the header rewrite left behind.
    again.Open(path, OF_READ);
  }
  return 0;
}
