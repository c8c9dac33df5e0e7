// ReTouch driven by arbitrary detection files. The first input byte chooses the run: bit 0
// the stereo pair, bits 1-2 the large-block choice (-1, 0, 1), bit 3 a range, bit 4 the
// input taken as the file's bytes (a damaged file) instead of as the flags of its positions.
// The source is a fixed soundfile of a few thousand frames made once per process.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "restore/ReTouchEngine.h"
#include "restore/ReTouchStereoEngine.h"
#include "storage/DetFile.h"
#include "storage/WaveFile.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

// Positions are taken modulo twice this, so the detection file may hold up to 11999 flags, more
// than the source has frames.
constexpr int kFrames = 6000;

std::string TempPath(const char* name) {
  // The folder is mounted on the first call only; every name shares it, so ".det" gives
  // "<folder>/work.det".
  static const std::string folder = fuzz::MemoryFolder("retouch");
  return folder + "/work" + name;
}

void MakeSource(const std::string& path, int channels) {
  CWaveFile file;
  // If the file does not open, it returns without writing anything.
  if (!file.Open(path, OF_CREATE | OF_READWRITE)) return;
  WAVEFILEHEADER h;
  h.channels = static_cast<std::uint16_t>(channels);
  h.sampleRate = 44100;
  h.blockAlign = static_cast<std::uint16_t>(2 * channels);
  h.bytesPerSecond = 44100u * h.blockAlign;
  file.SetHeader(h);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(kFrames * channels));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Integer division gives both channels of a frame the same t; in stereo, i = 5 gives t = 2.
    const double t = static_cast<double>(i / static_cast<std::size_t>(channels));
    // (i * 7919) % 61 lies in 0..60, so the ripple is -30..30 and the largest magnitude is 6000 +
    // 2000 + 30 = 8030, which fits in int16.
    samples[i] = static_cast<std::int16_t>(6000 * std::sin(t * 0.07) + 2000 * std::sin(t * 0.31) +
                                           ((i * 7919) % 61) - 30);
  }
  file.WriteFrames(samples.data(), kFrames);
  file.WriteHeader();
  file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  static const std::string mono = TempPath("-mono.wav");
  static const std::string stereo = TempPath("-stereo.wav");
  static const std::string result = TempPath("-result.wav");
  static const std::string det = TempPath(".det");
  // The sources are written for the first input only and are reused after that.
  static bool made = false;
  if (!made) {
    MakeSource(mono, 1);
    MakeSource(stereo, 2);
    made = true;
  }
  quiet->Clear();
  if (size < 3) return 0;
  const std::uint8_t mode = data[0];
  // Little-endian from bytes 1 and 2; 0xFF, 0xFF gives 65535 % 12000 = 5535 positions.
  const int positions = (data[1] | data[2] << 8) % (2 * kFrames);
  data += 3;
  size -= 3;

  // Bit 4 writes the remaining bytes as the detection file as they are; otherwise the file is
  // built from flags.
  if (mode & 16) {
    fuzz::PutInput(det, data, size);
  } else {
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(positions), 0);
    // The flags repeat the remaining input cyclically; if no bytes remain, they all stay 0.
    for (std::size_t i = 0; i < flags.size() && size > 0; ++i) flags[i] = data[i % size];
    CDetFile file;
    if (file.Open(det, OF_CREATE | OF_READWRITE)) {
      // With zero positions the file is created empty.
      if (!flags.empty()) file.Write(flags.data(), static_cast<std::int32_t>(flags.size()));
      file.Close();
    }
  }

  CClickParams p;
  p.m_bDetect = 0;
  p.m_bSpeechMode = 1;
  // ((mode >> 1) & 3) is 0..3; % 3 folds 3 onto 0, so the values give -1, 0, 1, -1.
  p.m_nLargeBlocks = static_cast<std::int16_t>(((mode >> 1) & 3) % 3 - 1);
  if (mode & 8) {
    p.m_bRange = 1;
    // The range 2500..3500 lies inside the 6000 source frames.
    p.m_nFirst = 2500;
    p.m_nLast = 3500;
  }
  if (mode & 1) {
    CReTouchStereoEngine engine;
    engine.SetProgressCallback([](double) { return 0; });
    engine.Run(&p, nullptr, stereo.c_str(), result.c_str(), det.c_str());
  } else {
    CReTouchEngine engine;
    engine.SetProgressCallback([](double) { return 0; });
    engine.Run(&p, nullptr, mono.c_str(), result.c_str(), det.c_str());
  }
  return 0;
}
