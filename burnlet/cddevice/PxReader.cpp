/*
 * Sends vendor speed codes as a one-page MODE SELECT, and writes error-recovery page 0x01 on
 * vendor setup and on reset.
 */
#include "burnlet/cddevice/PxReader.h"

#include <algorithm>

int SendSpeedPage(CScsiDevice& device, std::uint8_t pageCode, std::uint8_t speedCode) {
  const std::uint8_t list[8] = {0, 0, 0, 0, pageCode, 2, speedCode, 0};
  return device.ModeSelect(list, 8, true);
}

int CPxReader::VendorSetup() { return SetErrorRecovery(0x26, 3); }
int CPxReader::VendorReset() { return SetErrorRecovery(0, 3); }

int CPxReader::SetReadSpeed(std::uint8_t speedIndex) {
  // 0xFF passes through unchanged; every other index is capped at MaxReadSpeedIndex.
  const std::uint8_t code = speedIndex == 0xFF ? 0xFF : std::min(speedIndex, MaxReadSpeedIndex());
  return SendSpeedPage(*this, 0x31, code);
}
