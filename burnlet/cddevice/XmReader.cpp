/*
 * Reads audio and data alike with READ(10); only the density in the block descriptor changes.
 * BeginAudioRead switches to the audio density at the requested block size. EndAudioRead and
 * RestoreDataMode switch back to 2,048-byte data, and FixAudioBuffer repacks the Q bytes of each
 * block read.
 */
#include "burnlet/cddevice/XmReader.h"

#include <cstring>

int CXmReader::ReadAudioSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  return Read10(buffer, blockSize, count, lba, 0);
}

int CXmReader::ReadDataSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  return Read10(buffer, blockSize, count, lba, 0);
}

int CXmReader::SetBlockMode(std::uint8_t sectorType, std::uint16_t blockLength) {
  std::uint8_t density;
  switch (sectorType) {
    case 0: density = 0x82; break;
    case 1: density = blockLength == 2048 ? 0x83 : 0x00; break;
    case 2: density = 0x81; break;
    default: return -101;
  }
  return SetBlockDescriptor(density, blockLength, 0);
}

int CXmReader::BeginAudioRead(int, std::uint16_t blockSize) { return CXmReader::SetBlockMode(0, blockSize); }
int CXmReader::EndAudioRead() { return CXmReader::SetBlockMode(1, 2048); }
int CXmReader::RestoreDataMode() { return CXmReader::EndAudioRead(); }

void CXmReader::FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  RepackXmQ(static_cast<std::uint8_t*>(buffer), blockSize, count);
}

// Blocks of any other size are left alone. In each block, q[0] joins the low nibbles of in[0] and
// in[1] (0x01 and 0x01 give 0x11), in[2..6] move to q[1..5], in[7..9] stay in place, and the rest
// is zeroed.
void RepackXmQ(std::uint8_t* buffer, std::uint16_t blockSize, std::uint16_t count) {
  if (blockSize != 2368) return;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t* q = buffer + static_cast<std::size_t>(i) * 2368 + 2352;
    std::uint8_t in[16];
    std::memcpy(in, q, 16);
    std::memset(q, 0, 16);
    q[0] = static_cast<std::uint8_t>((in[0] << 4) + (in[1] & 0x0F));
    std::memcpy(q + 1, in + 2, 5);
    std::memcpy(q + 7, in + 7, 3);
  }
}
