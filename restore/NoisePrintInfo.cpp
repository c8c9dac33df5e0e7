/*
 * Turns the program-wide noiseprint state into display texts from string-table formats and
 * compares the current entry's format with a window's soundfile header.
 */
#include "restore/NoisePrintInfo.h"

#include "platform/StringTable.h"
#include "restore/WaveWindow.h"
#include "storage/WaveFile.h"

namespace {

constexpr unsigned kMsgStereo = 5143;
constexpr unsigned kMsgMono = 5144;
constexpr unsigned kMsgRate = 5278;
constexpr unsigned kMsgBits = 5279;

}  // namespace

NoisePrintFacts DescribeNoisePrintEntry(const CNoisePrintEntry& entry) {
  NoisePrintFacts facts;
  facts.name = entry.name;
  facts.rate = plat::FormatText(plat::LoadString(kMsgRate).c_str(), static_cast<long>(entry.sampleRate));
  facts.bits = plat::FormatText(plat::LoadString(kMsgBits).c_str(), static_cast<int>(entry.bitsPerSample));
  // Any count other than 1 is shown as stereo.
  facts.channels = plat::LoadString(entry.channels == 1 ? kMsgMono : kMsgStereo);
  return facts;
}

NoisePrintFacts GetNoisePrintInfo(const NoisePrintState& state) {
  // Only the present flag decides; the entry's stale fields are then not shown.
  if (!state.current.present) {
    NoisePrintFacts none;
    none.showNone = true;
    return none;
  }
  return DescribeNoisePrintEntry(state.entry);
}

bool IsNoisePrintCompatible(const NoisePrintState& state, IWaveWindow* window) {
  CWaveFile* file = window ? window->GetFile() : nullptr;
  WAVEFILEHEADER format;
  if (!file || !file->GetHeader(&format)) return false;
  // The channel count is not compared, so a mono noiseprint suits a stereo file of the same rate
  // and bits.
  return static_cast<std::int64_t>(state.entry.sampleRate) == format.sampleRate &&
         state.entry.bitsPerSample == format.bitsPerSample;
}
