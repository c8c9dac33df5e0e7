#pragma once
// Soundfiles for the playlist tests: generated PCM of a given format and length, written as
// canonical WAV files, named by their parameters.

#include <cstdint>
#include <string>

#include "platform/StringTable.h"
#include "storage/BufferedFile.h"
#include "tests/support/TestFiles.h"

namespace burnlet_test {

// Burnlet's texts and file behaviour for the life of a test; Sonrest's again afterwards.
struct BurnletMode {
  BurnletMode() {
    plat::SelectProgramStrings(plat::kBurnletStringOffset);
    SetFileFlavor(FileFlavor::Burnlet);
  }
  ~BurnletMode() {
    plat::SelectProgramStrings(0);
    SetFileFlavor(FileFlavor::Sonrest);
  }
};

using testing_support::Bytes;

// frames of PCM, samples (i * 37 + 500 c) around 0; full scale when fullScale is set.
inline Bytes MakePcm(std::int64_t frames, int channels, int bits, bool fullScale = false) {
  Bytes out;
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) {
        out.push_back(fullScale ? static_cast<std::uint8_t>(i % 2 ? 255 : 0)
                                : static_cast<std::uint8_t>(128 + (i * 37 + 500 * c) % 60 - 30));
      } else {
        const auto v = static_cast<std::uint16_t>(fullScale ? (i % 2 ? 32767 : -32768)
                                                            : static_cast<int>((i * 37 + 500 * c) % 2000 - 1000));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
  }
  return out;
}

// Writes dir/name a canonical soundfile; answers its path.
inline std::string WriteWav(const testing_support::TempDir& dir, const std::string& name, int channels,
                            int bits, std::uint32_t rate, std::int64_t frames, bool fullScale = false) {
  const std::string path = dir.File(name);
  testing_support::WriteFileBytes(
      path, testing_support::WavBuilder().Format(channels, bits, rate).Data(MakePcm(frames, channels, bits, fullScale)).Build());
  return path;
}

}  // namespace burnlet_test
