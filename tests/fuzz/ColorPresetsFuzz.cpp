// Reads arbitrary bytes as a colour presets file; what is accepted must end where its counts
// say and write back to bytes that read as the same presets.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "storage/ColorPresets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ColorPresets presets;
  if (!DecodeColorPresets(data, size, &presets, nullptr)) {
    if (!presets.names.empty() || !presets.sets.empty()) std::abort();
    return 0;
  }
  if (presets.names.size() != presets.sets.size()) std::abort();
  const std::vector<std::uint8_t> bytes = EncodeColorPresets(presets);
  ColorPresets again;
  if (!DecodeColorPresets(bytes.data(), bytes.size(), &again, nullptr) || !(again == presets)) std::abort();
  // The counts account for every byte: the same file with one byte more is damaged.
  std::vector<std::uint8_t> longer(data, data + size);
  longer.push_back(0);
  if (DecodeColorPresets(longer.data(), longer.size(), &again, nullptr)) std::abort();
  return 0;
}
