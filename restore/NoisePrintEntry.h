#pragma once
// CNoisePrintEntry: one stored noiseprint of the noiseprint library, 1,498 bytes in the
// library file: its name, where it was taken from, the ten noise models, the format of the
// soundfile it suits and the number of its sound-sample file. The library holds up to 30 of
// them; the program's current entry (NoisePrintState.h) is one too. A plain value, encoded
// and decoded field by field.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "restore/NoisePrint.h"

struct WAVEFILEHEADER;

class CNoisePrintEntry {
 public:
  static constexpr std::size_t kSize = 1498;     // [bytes] stored
  static constexpr std::size_t kNameField = 32;  // [bytes] with the terminating zero
  static constexpr std::size_t kPathField = 256;
  static constexpr std::int16_t kTag = 32;

  CNoisePrintEntry() = default;  // tag 32, empty name, zero models, no sample

  // Layout: int16 tag at 0, name at 2, path at 34, int32 first and last at 290 and 294,
  // int16 mono at 300, left models at 302 and right models at 772 (5 x 94 bytes each), int32
  // rate at 1242, int16 bits and channels at 1246 and 1248, int16 sample flag at 1250, int32
  // sample number at 1252; bytes 298..299 and 1256..1497 are written as zeros. Names and
  // paths longer than their fields are cut (see CutText).
  void Encode(std::uint8_t out[kSize]) const;
  void Decode(const std::uint8_t in[kSize]);

  // Takes the block, mono flag, models and source path of a noiseprint and the rate, bits
  // and channels of the soundfile format it was taken from. Name and sample stay as they are.
  void FillFromCurrent(const CNoisePrint& print, const WAVEFILEHEADER& format);
  // The entry's noiseprint as the current one (present).
  void CopyToNoisePrint(CNoisePrint& print) const;
  // Why the entry cannot serve DeNoise, empty when it can: a noise model of either channel
  // that is not usable (every stored noiseprint was taken with all ten usable), or a format
  // no soundfile has (a rate that is not positive, other than 8 or 16 bits, other than 1 or
  // 2 channels).
  std::string Problem() const;

  std::int16_t tag = kTag;  // always 32, not interpreted
  std::string name;
  std::string path;        // the soundfile the noiseprint was taken from
  std::int32_t first = 0;  // [frames]
  std::int32_t last = 0;
  std::int16_t mono = 0;
  CNoisePrint::Models left{};
  CNoisePrint::Models right{};
  std::int32_t sampleRate = 0;  // [Hz]
  std::int16_t bitsPerSample = 0;
  std::int16_t channels = 0;
  std::int16_t hasSample = 0;     // 1 when it has a sound-sample file
  std::int32_t sampleNumber = 0;  // the number n of its file "n.nps"
};

// text as it fits a zero-terminated field of fieldSize bytes: at most fieldSize - 1 bytes,
// ending before any zero byte. A text that is valid UTF-8 (a path of this system) is cut at a
// character boundary; any other text is 8-bit, one byte a character.
std::string CutText(std::string_view text, std::size_t fieldSize);
