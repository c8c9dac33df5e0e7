/*
 * Sets up the drive families that read audio with vendor command 0xD4 and change their block
 * length through mode page 0x01. SetBlockLengthThroughPage1 reads the block descriptor and page,
 * edits them and sends them back. CDriveReader's SetBlockMode calls it with three retries.
 */
#include "burnlet/cddevice/DriveReader.h"

#include <cstring>

using namespace cdlib;

int SetBlockLengthThroughPage1(CScsiDevice& device, std::uint16_t blockLength, int retries) {
  std::uint8_t list[20] = {};
  const int result = device.ModeSense(list, 20, 0x01, 0);
  if (result != 1) return result;
  // The offsets assume a 4-byte header, an 8-byte descriptor at bytes 4..11 and the page at byte
  // 12.
  if (device.LastTransferred() < 20 || list[3] != 8 || (list[12] & 0x3F) != 0x01 || list[13] < 6) return -101;
  // The mode data length is not sent back on MODE SELECT, so it is zeroed and only the descriptor
  // length is kept.
  list[0] = list[1] = list[2] = 0;
  list[3] = 8;
  PutBe24(list + 9, blockLength);
  list[12] &= 0x3F;  // the saveable bit is not for sending back
  if (retries >= 0) list[15] = static_cast<std::uint8_t>(retries);
  return device.ModeSelect(list, 20, true);
}

int CDriveReader::ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  if (blockSize != 2352) return -101;
  std::uint8_t cdb[10] = {0xD4, LunBits()};
  PutBe32(cdb + 2, static_cast<std::uint32_t>(lba));
  PutBe16(cdb + 7, count);
  return ExecReadCommand(cdb, 10, buffer, static_cast<std::uint32_t>(count) * 2352);
}

int CDriveReader::SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) {
  // Type 0 leaves the drive's block length as it is.
  if (sectorType == 0) return 1;
  return SetBlockLengthThroughPage1(*this, blockLength, 3);
}
