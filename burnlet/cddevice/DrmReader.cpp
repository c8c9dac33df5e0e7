/*
 * Maps read-speed indexes to this family's page-0x31 codes, and rewrites the binary Q bytes of
 * 2,368-byte audio blocks as BCD.
 */
#include "burnlet/cddevice/DrmReader.h"

#include "burnlet/cddevice/PxReader.h"

int CDrmReader::SetReadSpeed(std::uint8_t speedIndex) {
  // Index 2 becomes code 3, and any index above 2 sends 0xFF.
  const std::uint8_t code = speedIndex == 0 ? 0 : speedIndex == 1 ? 1 : speedIndex == 2 ? 3 : 0xFF;
  return SendSpeedPage(*this, 0x31, code);
}

void CDrmReader::FixAudioBuffer(void* buffer, std::uint16_t blockSize, std::uint16_t count) {
  // Only 2,368-byte blocks carry 16 extra bytes after the 2,352 audio bytes.
  if (blockSize != 2368) return;
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t* q = p + static_cast<std::size_t>(i) * 2368 + 2352;
    q[1] = ToBcd(q[1]);
    q[2] = ToBcd(q[2]);
  }
}
