// The audio and data reads of CCdDrive and the jitter-corrected audio extraction.
//
// Extraction state, chunk by chunk:
//   no reference   read from pos exactly; deliver the whole chunk
//   reference      read from a few sectors before pos; find the reference (the last sector
//                  delivered before) in the new data; deliver what follows it
// With jitter correction the delivered run is cut after its last non-silent sector (from the
// third on), which becomes the next reference; an all-silent run keeps none.

#include <algorithm>
#include <cstring>
#include <memory>

#include "burnlet/cddevice/CdDrive.h"
#include "burnlet/cddevice/CdErrors.h"

namespace {

ProgressFunction g_progress = nullptr;

constexpr int kRaw = 2352;
constexpr std::uint32_t kChunkBytes = 65000;
constexpr int kOverlap = 3;      // sectors read again before pos
constexpr int kSlack = 2;        // sectors read past the run's end with a reference: room for
                                 // a drive that delivers up to two sectors early

}  // namespace

void SetProgressFunction(ProgressFunction function) { g_progress = function; }

int NotifyProgress(std::uint16_t event, std::initializer_list<std::int32_t> args) {
  if (!g_progress) return 1;
  PROGRESSMSG message;
  message.event = event;
  for (std::int32_t v : args) {
    if (message.argCount == 8) break;
    message.args[message.argCount++] = v;
  }
  return g_progress(&message);
}

void SwapBytes16(void* data, std::uint32_t byteCount) {
  auto* p = static_cast<std::uint8_t*>(data);
  for (std::uint32_t i = 0; i + 1 < byteCount; i += 2) std::swap(p[i], p[i + 1]);
}

bool SectorsEqual(const std::uint32_t* a, const std::uint32_t* b) { return std::memcmp(a, b, kRaw) == 0; }

bool IsZeroSector(const std::uint32_t* sector) {
  for (int i = 0; i < 588; ++i)
    if (sector[i] != 0) return false;
  return true;
}

const std::uint8_t* FindReferenceSector(const std::uint32_t* reference, const std::uint8_t* data,
                                        std::uint16_t sectors, std::uint32_t nominalOffset) {
  if (sectors < 2) return nullptr;
  // Candidates j = 0 .. (sectors - 1) x 588 - 1 (in dwords), tried nearest the nominal place
  // first: a reference that repeats within the data (a steady level, a tone whose period
  // divides a sector) must not be matched early.
  const long last = static_cast<long>(sectors - 1) * 588 - 1;
  const long nominal = std::clamp<long>(static_cast<long>(nominalOffset / 4), 0, last);
  auto matches = [&](long j) { return std::memcmp(data + 4 * j, reference, kRaw) == 0; };
  for (long k = 0; nominal - k >= 0 || nominal + k <= last; ++k) {
    if (nominal - k >= 0 && matches(nominal - k)) return data + 4 * (nominal - k);
    if (k > 0 && nominal + k <= last && matches(nominal + k)) return data + 4 * (nominal + k);
  }
  return nullptr;
}

int CCdDrive::ReadSectors(bool audio, void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, bool retry,
                          bool throwOnError) {
  while (true) {
    const int result =
        audio ? ReadAudioSectors(buffer, blockSize, count, lba) : ReadDataSectors(buffer, blockSize, count, lba);
    if (result == 1) {
      if (audio)
        FixAudioBuffer(buffer, blockSize, count);
      else
        FixDataBuffer(buffer, blockSize, count);
      return 1;
    }
    if (retry && NotifyProgress(40, {lba, lba + count - 1, Adapter(), Target(), Lun()}) == 0) {
      TestUnitReady();
      continue;
    }
    if (throwOnError) ThrowMsgVec(audio ? -105 : -106, {lba, lba + count - 1, Adapter(), Target(), Lun()}, result);
    return result;
  }
}

int CCdDrive::ReadAudio(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, bool retry, bool throwOnError) {
  return ReadSectors(true, buffer, blockSize, count, lba, retry, throwOnError);
}

int CCdDrive::ReadData(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, bool retry, bool throwOnError) {
  return ReadSectors(false, buffer, blockSize, count, lba, retry, throwOnError);
}

void CCdDrive::ExtractAudio(std::uint16_t blockSize, int startLba, int count, std::uint8_t jitterMode,
                            AudioDataFunction callback, void* user, bool byteSwap, bool notify) {
  if (blockSize != 2352 && blockSize != 2448) ThrowMsgVec(-101);
  auto chunk = std::make_unique<std::uint8_t[]>(kChunkBytes);
  auto reference = std::make_unique<std::uint32_t[]>(588);
  const int sectorsPerChunk = static_cast<int>(kChunkBytes / blockSize);
  bool jitter = false;
  if (blockSize == 2352) jitter = jitterMode == 2 || (jitterMode == 0 && (Capabilities() & kCapJitterCorrection));

  StartAudioRead(startLba, blockSize, true);
  try {
    const int last = startLba + count - 1;
    if (notify) NotifyProgress(6, {startLba, last});
    int pos = startLba;
    bool haveReference = false;
    int previousDrift = 0;
    while (pos <= last) {
      const int readStart = haveReference ? pos - kOverlap : pos;
      int n = std::min(sectorsPerChunk, last - readStart + 1);
      // A read with a reference asks for a few sectors past the end of the run, so that a
      // drive that delivers early still brings the run's last sector; a drive that refuses
      // them (the lead-out) is asked again for the run alone.
      const int longer = std::min(sectorsPerChunk, last - readStart + 1 + kSlack);
      if (!haveReference || longer == n ||
          ReadAudio(chunk.get(), blockSize, static_cast<std::uint16_t>(longer), readStart, false, false) != 1) {
        ReadAudio(chunk.get(), blockSize, static_cast<std::uint16_t>(n), readStart, true, true);
      } else {
        n = longer;
      }
      std::uint8_t* data = chunk.get();
      int drift = 0;
      if (haveReference) {
        const std::uint8_t* p = FindReferenceSector(reference.get(), chunk.get(), static_cast<std::uint16_t>(n));
        if (!p) ThrowMsgVec(-115);
        data = chunk.get() + (p - chunk.get()) + kRaw;
        const long skipped = data - chunk.get();
        n = std::min(static_cast<int>((static_cast<long>(n) * kRaw - skipped) / kRaw), last - pos + 1);
        drift = static_cast<std::int16_t>(skipped - 7056);
      }
      if (jitter) {
        haveReference = false;
        for (int i = n - 1; i >= 2; --i) {
          const std::uint8_t* sector = data + static_cast<std::size_t>(i) * kRaw;
          std::memcpy(reference.get(), sector, kRaw);
          if (!IsZeroSector(reference.get())) {
            n = i + 1;
            haveReference = true;
            break;
          }
        }
      }
      if (byteSwap) SwapBytes16(data, static_cast<std::uint32_t>(n) * blockSize);
      callback(user, data, blockSize, static_cast<std::uint16_t>(n));
      const int change = drift - previousDrift;
      previousDrift = drift;
      if (notify && NotifyProgress(7, {pos, pos + n - 1, jitter ? 1 : 0, change / 4}) == 0) ThrowMsgVec(2);
      pos += n;
    }
    if (notify) NotifyProgress(8);
  } catch (...) {
    // Never leave the drive in its audio mode; the first failure is the one reported.
    StopAudioRead(false);
    throw;
  }
  StopAudioRead(true);
}
