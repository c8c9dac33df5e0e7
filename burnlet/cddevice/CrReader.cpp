/*
 * Implements this family's audio read with vendor command 0xD4, its block-length setting through
 * page 0x01 and its speed factor in page 0x20.
 */
#include "burnlet/cddevice/CrReader.h"

#include <algorithm>

#include "burnlet/cddevice/DriveReader.h"
#include "burnlet/cddevice/PxReader.h"

using namespace cdlib;

int CCrReader::ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  // Only 2,352-byte blocks are accepted; any other size gets -101 and no command is sent.
  if (blockSize != 2352) return -101;
  std::uint8_t cdb[12] = {0xD4, LunBits()};
  PutBe32(cdb + 2, static_cast<std::uint32_t>(lba));
  PutBe32(cdb + 6, count);
  return ExecReadCommand(cdb, 12, buffer, static_cast<std::uint32_t>(count) * 2352);
}

int CCrReader::SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) {
  // Sector type 0 keeps the current block length and reports success.
  if (sectorType == 0) return 1;
  return SetBlockLengthThroughPage1(*this, blockLength, -1);
}

int CCrReader::SetReadSpeed(std::uint8_t speedIndex) {
  static const std::uint8_t kCodes[5] = {1, 2, 4, 6, 8};
  // Clamps to the drive's maximum and 4, so index 2 sends factor 4 and any index above 4 sends 8.
  const std::uint8_t index = std::min<std::uint8_t>({speedIndex, MaxReadSpeedIndex(), 4});
  return SendSpeedPage(*this, 0x20, kCodes[index]);
}
