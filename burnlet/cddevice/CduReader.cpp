/*
 * Sets read speed for this drive family by sending a code taken from a fixed table through page
 * 0x31.
 */
#include "burnlet/cddevice/CduReader.h"

#include <algorithm>

#include "burnlet/cddevice/PxReader.h"

int CCduReader::SetReadSpeed(std::uint8_t speedIndex) {
  static const std::uint8_t kCodes[9] = {0, 1, 3, 5, 7, 0xFF, 0xFF, 0xFF, 0xFF};
  // Clamps to the drive's maximum and 8; indexes 5–8 all send 0xFF.
  const std::uint8_t index = std::min<std::uint8_t>({speedIndex, MaxReadSpeedIndex(), 8});
  return SendSpeedPage(*this, 0x31, kCodes[index]);
}
