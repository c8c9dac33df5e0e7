/*
 * Adds writing to CCdDrive. Sectors reach the disc through WriteWithRetry, which first passes raw
 * data sectors through TransformSector, then retries the write and advances nextWriteAddress_ on
 * success. WriteBlankSectors fills an area by building or zeroing buffers and sending them through
 * that same path, so the built sector addresses follow nextWriteAddress_. Small helpers send fixed
 * command blocks, check a write layout, estimate write time and pack catalog-number and ISRC
 * entries into 8-byte slots of a CEntryTable.
 */
#include "burnlet/cddevice/CdRecorder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/SectorCoding.h"

namespace {

constexpr int kBlankBufferBytes = 65000;
constexpr int kWriteTries = 5;
constexpr int kRetryPauseMs = 100;

// Both digits must be 0..9 and the whole byte must be below limit: IsBcd(0x59, 0x60) holds, while
// 0x5A and 0x60 fail.
bool IsBcd(std::uint8_t v, std::uint8_t limit) { return (v & 0x0F) <= 9 && (v >> 4) <= 9 && v < limit; }

}  // namespace

CCdRecorder::CCdRecorder(const DEVICEDESC& desc, std::uint16_t rawReadBlockLength, std::uint8_t maxReadSpeedIndex,
                         std::uint8_t maxAudioSpeedIndex, std::uint16_t capabilities, std::uint8_t lowestSpeedCode,
                         std::uint8_t highestSpeedCode, std::uint16_t recorderFlags)
    : CCdDrive(desc, rawReadBlockLength, maxReadSpeedIndex, maxAudioSpeedIndex, capabilities),
      lowestSpeedCode_(lowestSpeedCode),
      highestSpeedCode_(highestSpeedCode),
      recorderFlags_(recorderFlags) {}

void CCdRecorder::PrepareSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  // Only raw data sectors are scrambled: audio whose first bytes happen to look like a sync
  // pattern must reach the disc unchanged.
  if (blockSize != kRawSectorBytes || count == 0 || !IsRawDataSector(buffer)) return;
  auto* p = static_cast<std::uint8_t*>(buffer);
  // Only the first sector is checked, and it decides for the whole run; every sector is then
  // transformed in place.
  for (std::uint16_t i = 0; i < count; ++i) TransformSector(p + static_cast<std::size_t>(i) * kRawSectorBytes, false, false, true);
}

int CCdRecorder::WriteWithRetry(void* buffer, std::uint16_t blockSize, std::uint16_t count, int address,
                                bool throwOnError) {
  // The buffer is prepared once, before the tries, so a retry resends the same bytes instead of
  // transforming them again.
  PrepareSectors(buffer, blockSize, count);
  int result = 0;
  // Up to five writes, with a 100 ms pause after each failure. nextWriteAddress_ moves only on
  // success, and the last failing result goes through Checked.
  for (int attempt = 0; attempt < kWriteTries; ++attempt) {
    result = WriteSectors(buffer, blockSize, count, address);
    if (result == 1) {
      nextWriteAddress_ += count;
      return 1;
    }
    SleepMs(kRetryPauseMs);
  }
  return Checked("WRITE", result, throwOnError);
}

void CCdRecorder::WriteBlankSectors(std::uint8_t area, std::uint8_t sectorMode, std::uint16_t blockSize,
                                    std::uint32_t count, bool reportProgress) {
  if (area > kAreaLeadOut) ThrowMsgVec(kErrBadParameter);
  switch (blockSize) {
    case 2048: case 2324: case 2336: case 2352: case 2448: break;
    default: ThrowMsgVec(kErrBadParameter);  // a run length of 0 sectors would never end
  }
  std::vector<std::uint8_t> buffer(kBlankBufferBytes, 0);
  // Sectors per buffer: 27 at 2352 bytes, 26 at 2448 and 31 at 2048, so 100 raw sectors go out as
  // 27, 27, 27 and 19.
  const std::uint32_t perBuffer = kBlankBufferBytes / blockSize;
  // Sectors are built only for raw 2352-byte blocks with a sector mode of 1 or more; mode 1 builds
  // kSectorMode1 and any higher mode kSectorMode2Form2.
  const bool build = sectorMode >= 1 && blockSize == kRawSectorBytes;
  const std::uint8_t kind = sectorMode == 1 ? kSectorMode1 : kSectorMode2Form2;
  if (reportProgress) NotifyProgress(kEventBlankBegin, {area, static_cast<std::int32_t>(count)});
  for (std::uint32_t done = 0; done < count;) {
    const auto n = static_cast<std::uint16_t>(std::min(perBuffer, count - done));
    if (build) {
      // Each buffer's addresses start at nextWriteAddress_, which WriteWithRetry advanced by the
      // previous buffer's count.
      for (std::uint16_t i = 0; i < n; ++i)
        BuildRawSector(buffer.data() + static_cast<std::size_t>(i) * kRawSectorBytes, kind, nextWriteAddress_ + i,
                       nullptr, nullptr, false, area == kAreaLeadIn, false);
    } else {
      std::fill(buffer.begin(), buffer.end(), 0);
    }
    WriteWithRetry(buffer.data(), blockSize, n, 0, true);
    done += n;
    // A zero from the progress callback stops the run with kAborted, after the current buffer has
    // been written.
    if (reportProgress && NotifyProgress(kEventBlankWritten, {area, n}) == 0) ThrowMsgVec(cdlib::kAborted);
  }
  if (reportProgress) NotifyProgress(kEventBlankEnd, {area});
}

int CCdRecorder::Command(const std::uint8_t* cdb, std::uint8_t cdbLength, int timeoutMs) {
  return ExecScsiCommand(2, kDirNone, cdb, cdbLength, nullptr, 0, timeoutMs);
}

int CCdRecorder::CommandOut(const std::uint8_t* cdb, std::uint8_t cdbLength, const void* data, std::uint32_t length,
                            int timeoutMs) {
  return ExecScsiCommand(2, kDirOut, cdb, cdbLength, const_cast<void*>(data), length, timeoutMs);
}

int CCdRecorder::CommandIn(const std::uint8_t* cdb, std::uint8_t cdbLength, void* data, std::uint32_t length) {
  return ExecReadCommand(cdb, cdbLength, data, length);
}

int CCdRecorder::FixateSession(std::uint8_t writeType, bool openNext) {
  // writeType indexes kCodes, and openNext adds 0x08 in byte 8: type 2 with openNext sends 0x0B.
  static const std::uint8_t kCodes[4] = {0, 1, 3, 4};
  if (writeType > kWriteCdi) return kErrBadParameter;
  std::uint8_t cdb[10] = {0xE9, LunBits()};
  cdb[8] = static_cast<std::uint8_t>(kCodes[writeType] + (openNext ? 0x08 : 0));
  return Command(cdb, 10, plat::kScsiLongTimeoutMs);
}

int CCdRecorder::ReadNextWritableAddress(int* address) {
  std::uint8_t cdb[10] = {0xE2, LunBits(), 0, 1};
  cdb[8] = 6;
  std::uint8_t reply[6] = {};
  const int result = CommandIn(cdb, 10, reply, 6);
  // The address is the big-endian value in reply bytes 1 to 4, stored only when the command
  // succeeds.
  if (result == 1) *address = static_cast<int>(cdlib::GetBe32(reply + 1));
  return result;
}

int CCdRecorder::SelectPage(std::uint8_t listLength, std::uint8_t page,
                            std::initializer_list<std::pair<int, std::uint8_t>> pageBytes, bool throwOnError) {
  // The page starts at byte 4 with its code, and byte 5 holds its length listLength - 6 (20 gives
  // 14). pageBytes offsets count from the page start, so listLength and 4 plus each offset must
  // stay within the 64 bytes.
  std::uint8_t list[64] = {};
  list[4] = page;
  list[5] = static_cast<std::uint8_t>(listLength - 6);
  for (const auto& [at, value] : pageBytes) list[4 + at] = value;
  return Checked("MODE SELECT", ModeSelect(list, listLength, true), throwOnError);
}

int SpeedFactorOfCode(std::uint8_t code) {
  static const int kFactors[4] = {1, 2, 4, 6};
  // Codes above 3 use the factor of code 3.
  return kFactors[std::min<int>(code, 3)];
}

std::uint16_t WriteTimeEstimateMinutes(std::uint32_t blocks, std::uint8_t code) {
  const std::uint32_t perMinute = 4500u * static_cast<std::uint32_t>(SpeedFactorOfCode(code));
  // Adds one minute and a 19999-block margin to the block count before dividing: code 1 with
  // 270000 blocks gives 298999 / 9000 = 33.
  return static_cast<std::uint16_t>((perMinute + blocks + 19999u) / perMinute);
}

int SessionFormatOf(std::uint8_t writeType) {
  switch (writeType) {
    case kWriteAudio: case kWriteMode1: return 0x00;
    case kWriteXa: return 0x20;
    case kWriteCdi: return 0x10;
    default: return -1;
  }
}

bool IsRawDataSector(const void* data) {
  const auto* s = static_cast<const std::uint8_t*>(data);
  // Besides the sync pattern, the mode byte must be 0 to 2 and the header address bytes valid BCD;
  // a minute with 0xA0 added, such as 0xA3, is checked as 0x03.
  if (!HasSyncPattern(s) || s[15] > 2) return false;
  std::uint8_t minute = s[12];
  if (minute >= 0xA0) minute = static_cast<std::uint8_t>(minute - 0xA0);
  return IsBcd(minute, 0x9A) && IsBcd(s[13], 0x60) && IsBcd(s[14], 0x75);
}

// 00:02:00 gives LBA 0, and 01:00:00 gives 4350.
int PointLba(const INDEXPOINT& p) { return p.minute * 4500 + p.second * 75 + p.frame - 150; }

int CheckWriteLayout(const WRITELAYOUT& layout) {
  if (layout.pointCount > kMaxIndexPoints || layout.disc.trackCount > 99) return kErrBadParameter;
  int tracks = 0;
  int previous = -1;
  // Each run of consecutive points with the same track counts once, up to the first lead-out
  // point; a track that reappears after another one counts again.
  for (int i = 0; i < layout.pointCount; ++i) {
    const INDEXPOINT& p = layout.points[i];
    if (p.track == kLeadOutTrack) break;
    if (p.track != previous) ++tracks;
    previous = p.track;
  }
  return tracks <= layout.disc.trackCount ? 1 : kErrBadParameter;
}

std::uint8_t* CEntryTable::Add() {
  // A full table returns null and sets overflowed_; a granted entry is 8 zeroed bytes in buffer_.
  if (count_ >= maxEntries_) {
    overflowed_ = true;
    return nullptr;
  }
  std::uint8_t* entry = buffer_ + static_cast<std::size_t>(count_++) * 8;
  std::memset(entry, 0, 8);
  return entry;
}

bool CEntryTable::AddCatalogNumber(const char* mcn) {
  std::uint8_t* a = Add();
  std::uint8_t* b = Add();
  if (!a || !b) return false;
  a[0] = b[0] = 0x02;
  // mcn supplies 13 characters, 7 in the first entry and 6 in the second, each after the 0x02
  // byte.
  std::memcpy(a + 1, mcn, 7);
  std::memcpy(b + 1, mcn + 7, 6);
  return true;
}

bool CEntryTable::AddIsrc(std::uint8_t head, std::uint8_t track, const char* isrc) {
  std::uint8_t* a = Add();
  std::uint8_t* b = Add();
  if (!a || !b) return false;
  a[0] = b[0] = head;
  a[1] = b[1] = track;
  // isrc supplies 12 characters, 6 per entry after the head and track bytes.
  std::memcpy(a + 2, isrc, 6);
  std::memcpy(b + 2, isrc + 6, 6);
  return true;
}
