// Reads arbitrary bytes as an equalizer presets file; what is accepted must be as long as
// its count says and write back to bytes that read as the same presets.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolbox/EqualizerPresets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EqualizerPresets presets;
  if (!DecodeEqualizerPresets(data, size, &presets, nullptr)) {
    if (!(presets == EqualizerPresets{})) std::abort();
    return 0;
  }
  if (presets.count < 0 || presets.count > kMaxEqualizerPresets) std::abort();
  const std::vector<std::uint8_t> bytes = EncodeEqualizerPresets(presets);
  if (bytes.size() != kEqualizerPresetsFixedSize + kEqualizerPresetName * static_cast<std::size_t>(presets.count))
    std::abort();
  // An accepted file is exactly as long as its count says, so no table was read shifted.
  if (bytes.size() != size) std::abort();
  EqualizerPresets again;
  if (!DecodeEqualizerPresets(bytes.data(), bytes.size(), &again, nullptr) || !(again == presets)) std::abort();
  return 0;
}
