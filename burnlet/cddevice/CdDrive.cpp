/*
 * Implements the base CD drive over CScsiDevice. Its default slot bodies either succeed without a
 * command or send one generic SCSI command. The checked wrappers hand a slot's result and the
 * command's name to Checked. The file also reads raw sectors and turns READ TOC into a DISCLAYOUT,
 * with optional mode, ISRC and catalogue reads, and holds the MSF, LBA and BCD conversions.
 * ReadDiscLayout throws -116 for any table of contents whose lengths, numbers or starts make no
 * sense.
 */
#include "burnlet/cddevice/CdDrive.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "burnlet/cddevice/CdErrors.h"

using namespace cdlib;

CCdDrive::CCdDrive(const DEVICEDESC& desc, std::uint16_t rawReadBlockLength, std::uint8_t maxReadSpeedIndex,
                   std::uint8_t maxAudioSpeedIndex, std::uint16_t capabilities)
    : CScsiDevice(desc),
      rawReadBlockLength_(rawReadBlockLength),
      maxReadSpeedIndex_(maxReadSpeedIndex),
      maxAudioSpeedIndex_(maxAudioSpeedIndex),
      capabilities_(capabilities) {}

// These base slots answer 1, success, without sending anything.
int CCdDrive::VendorSetup() { return 1; }
int CCdDrive::VendorReset() { return 1; }
int CCdDrive::Eject() { return StartStopUnit(false, true); }
int CCdDrive::Load() { return StartStopUnit(true, true); }

int CCdDrive::ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  return ReadCdda(buffer, blockSize, count, lba);
}

int CCdDrive::ReadDataSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  return Read10(buffer, blockSize, count, lba, 0);
}

int CCdDrive::SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) {
  // Sector type 0 keeps the drive's block length; any other type sets the block descriptor.
  if (sectorType == 0) return 1;
  return SetBlockDescriptor(0, blockLength, 0);
}

int CCdDrive::SetReadSpeed(std::uint8_t) { return 1; }
int CCdDrive::BeginAudioRead(int, std::uint16_t) { return 1; }
int CCdDrive::SetBlockModeAt(int, std::uint8_t sectorType, std::uint16_t blockLength) {
  return SetBlockMode(sectorType, blockLength);
}
int CCdDrive::EndAudioRead() { return 1; }
int CCdDrive::RestoreDataMode() { return 1; }
void CCdDrive::FixAudioBuffer(void*, std::uint16_t, std::uint16_t) {}
void CCdDrive::FixDataBuffer(void*, std::uint16_t, std::uint16_t) {}

int CCdDrive::SetBlockLength(std::uint8_t sectorType, std::uint16_t blockLength, bool throwOnError) {
  return Checked("SET BLOCK LENGTH", SetBlockMode(sectorType, blockLength), throwOnError);
}

int CCdDrive::SetSpeed(std::uint8_t speedIndex, bool throwOnError) {
  return Checked("SET SPEED", SetReadSpeed(speedIndex), throwOnError);
}

int CCdDrive::StartAudioRead(int lba, std::uint16_t blockSize, bool throwOnError) {
  return Checked("START AUDIO READ", BeginAudioRead(lba, blockSize), throwOnError);
}

int CCdDrive::StopAudioRead(bool throwOnError) { return Checked("STOP AUDIO READ", EndAudioRead(), throwOnError); }

int CCdDrive::ReadRawSector(std::uint8_t* buffer, int lba, bool setMode) {
  // The buffer must hold 2,352 bytes. A 2,340-byte read lacks the 12-byte sync field, so that
  // field is rebuilt in front of the data. Either way byte 15 is the mode byte.
  if (setMode) SetBlockLength(1, rawReadBlockLength_, true);
  if (rawReadBlockLength_ == 2340) {
    buffer[0] = 0;
    std::memset(buffer + 1, 0xFF, 10);
    buffer[11] = 0;
    return ReadData(buffer + 12, 2340, 1, lba, false, false);
  }
  if (rawReadBlockLength_ == 2352) return ReadData(buffer, 2352, 1, lba, false, false);
  ThrowMsgVec(-101);
}

void CCdDrive::ReadDiscLayout(DISCLAYOUT* layout, bool readModes, bool readCodes) {
  *layout = DISCLAYOUT{};
  WaitUnitReady(true);
  // A 4-byte header and 100 descriptors of 8 bytes: 99 tracks and the lead-out.
  constexpr std::uint16_t kTocSize = 804;
  auto toc = std::make_unique<std::uint8_t[]>(kTocSize);
  auto work = std::make_unique<std::uint8_t[]>(2352);
  std::memset(toc.get(), 0, kTocSize);
  ReadTocChecked(toc.get(), kTocSize, 0, true);

  // Only what both the reply's length field and the transfer cover is the TOC.
  std::uint32_t available = std::min<std::uint32_t>(LastTransferred(), kTocSize);
  // The length field counts the bytes after itself: a field of 34 gives (36-4)/8 = 4 descriptors.
  if (available >= 2) available = std::min<std::uint32_t>(available, 2 + GetBe16(toc.get()));
  if (available < 4) ThrowMsgVec(-116);
  const int descriptors = std::min<int>(static_cast<int>((available - 4) / 8), 100);

  int count = 0;
  bool leadOutSeen = false;
  for (int i = 0; i < descriptors; ++i) {
    const std::uint8_t* d = toc.get() + 4 + 8 * i;
    TRACKLAYOUT& track = layout->tracks[i];
    const std::uint8_t number = d[2] > 99 ? 0xAA : d[2];
    track.number = number;
    track.index = 1;
    track.start = static_cast<std::int32_t>(GetBe32(d + 4));
    const std::uint8_t c = d[1] & 0x0F;
    // Moves Q control bits into this layout: data (bit 2) to 0, copy stays 1, four channels (3) to
    // 2, pre-emphasis (0) to 3; nibble 4 gives 0x01.
    track.control = static_cast<std::uint8_t>(((c >> 2) & 1) | (c & 2) | (((c >> 3) & 1) << 2) | ((c & 1) << 3));
    // Track numbers and starts must rise, the lead-out must come after the last track.
    const TRACKLAYOUT* previous = i > 0 ? &layout->tracks[i - 1] : nullptr;
    if (track.start < -150 || (previous && track.start <= previous->start)) ThrowMsgVec(-116);
    // The lead-out stays at tracks[count], which the length loop reads as the last track's end.
    if (number == 0xAA) {
      if (count == 0) ThrowMsgVec(-116);
      layout->leadOut = track.start;
      leadOutSeen = true;
      break;
    }
    if (number < 1 || (previous && number <= previous->number)) ThrowMsgVec(-116);
    ++count;
  }
  if (!leadOutSeen) ThrowMsgVec(-116);

  for (int i = 0; i < count; ++i) {
    TRACKLAYOUT& track = layout->tracks[i];
    // Starts rise, but a damaged reply can put them so far apart that the length does not
    // fit the field: such a table of contents is refused like any other damaged one.
    const std::int64_t length = std::int64_t{layout->tracks[i + 1].start} - track.start;
    if (length > INT32_MAX) ThrowMsgVec(-116);
    track.length = static_cast<std::int32_t>(length);
    if (!(track.control & kControlData)) {
      track.kind = kTrackAudio;
    } else {
      track.kind = kTrackData;
      // If the raw read does not answer 1, the track stays kind 1. Otherwise mode 1 gives kind 3.
      if (readModes && ReadRawSector(work.get(), track.start, true) == 1) {
        const std::uint8_t mode = work[15];
        if (mode > 2) ThrowMsgVec(-101);
        track.dataMode = mode;
        track.kind = static_cast<std::uint8_t>(2 + mode);
      }
    }
    // A code that cannot be read leaves the ISRC zero and bit 4 unset.
    if (readCodes && ReadIsrc(track.number, track.isrc, false)) track.control |= kControlIsrcValid;
  }
  layout->firstTrack = 1;
  layout->trackCount = static_cast<std::uint8_t>(count);
  if (readCodes && ReadMcn(layout->mcn, false)) layout->flags |= 1;
}

bool CCdDrive::ReadMcn(char* mcn, bool throwOnError) {
  std::uint8_t reply[48] = {};
  if (ReadSubchannelChecked(reply, 2, 0, true, false, throwOnError) != 1) return false;
  // The 13 digits at bytes 9..21 need 22 bytes; byte 8 bit 7 marks them valid. The zeroed 14th
  // byte ends them.
  if (LastTransferred() < 22 || !(reply[8] & 0x80)) return false;
  for (int i = 0; i < 13; ++i)
    if (reply[9 + i] < '0' || reply[9 + i] > '9') return false;
  std::memcpy(mcn, reply + 9, 13);
  return true;
}

bool CCdDrive::ReadIsrc(std::uint8_t track, char* isrc, bool throwOnError) {
  std::uint8_t reply[48] = {};
  if (ReadSubchannelChecked(reply, 3, track, true, false, throwOnError) != 1) return false;
  // Bytes 9..20 need 21 bytes; only the first five may be capital letters.
  if (LastTransferred() < 21 || !(reply[8] & 0x80)) return false;
  for (int i = 0; i < 12; ++i) {
    const std::uint8_t ch = reply[9 + i];
    const bool digit = ch >= '0' && ch <= '9';
    const bool letter = i < 5 && ch >= 'A' && ch <= 'Z';
    if (!digit && !letter) return false;
  }
  std::memcpy(isrc, reply + 9, 12);
  return true;
}

int MsfToLba(std::uint8_t minute, std::uint8_t second, std::uint8_t frame) {
  // 75 sectors a second: MSF 00:02:00 is LBA 0.
  return minute * 4500 + second * 75 + frame - 150;
}

void LbaToMsf(int lba, std::uint8_t msf[3]) {
  const int x = lba + 150;
  msf[0] = static_cast<std::uint8_t>(x / 4500);
  msf[1] = static_cast<std::uint8_t>((x % 4500) / 75);
  msf[2] = static_cast<std::uint8_t>(x % 75);
}

int MsfDistance(const std::uint8_t* a, const std::uint8_t* b) {
  // Reads the MSF at bytes 3..5 of each record and answers b's LBA minus a's.
  return MsfToLba(b[3], b[4], b[5]) - MsfToLba(a[3], a[4], a[5]);
}

std::uint8_t ToBcd(std::uint8_t value) {
  if (value > 99) ThrowMsgVec(-101);
  // 42 becomes 42 + 24 = 66 = 0x42.
  return static_cast<std::uint8_t>(value + (value / 10) * 6);
}
