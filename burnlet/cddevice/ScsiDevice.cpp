/*
 * Keeps the transport's adapter count and the replaceable sleep and wait-pump hooks, and carries
 * CScsiDevice's request path. Each command builder fills a CDB with the LUN in the top three bits
 * of byte 1 and hands it to ExecScsiCommand. That call fills a platform request, records the
 * status bytes, transfer count and sense, and maps the reply to a library code. Reads that must
 * fill their whole buffer go through ExecReadCommand. The checked variants pass results to
 * Checked, which throws the command failure on request.
 */
#include "burnlet/cddevice/ScsiDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "burnlet/cddevice/CdErrors.h"
#include "platform/UserServices.h"

using namespace cdlib;

namespace {

// Set by OpenAspiManager, and 0 after a failed open.
int g_adapterCount = 0;
// An empty function here means RealSleep is used.
std::function<void(int)> g_sleep;
// An empty function here means the user services' pump is used.
std::function<void()> g_waitPump;

// Sleeps in slices of at most 50 ms until a steady-clock deadline. A 120 ms wait sleeps 50, 50 and
// 20 ms and pumps after each slice; a 60 ms wait never pumps.
void RealSleep(int ms) {
  // Short waits just sleep; long ones keep the program's windows alive.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    // Both operands are converted to the clock's duration type so that std::min can compare them.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(50)));
    if (ms >= 100) PumpDuringWait();
  }
}

// Only trailing bytes up to 32 (spaces, controls, NULs) are removed, so "ABC  " becomes "ABC" and
// leading blanks stay.
std::string Trimmed(const std::uint8_t* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  return s;
}

}  // namespace

int OpenAspiManager() {
  plat::IScsiTransport& transport = plat::ScsiTransport();
  if (!transport.Open()) {
    g_adapterCount = 0;
    return 0;
  }
  // Clamped to 0..255, the range of the byte-sized adapter address.
  g_adapterCount = std::clamp(transport.AdapterCount(), 0, 255);
  return 1;
}

int InitAspi(bool throwOnError) {
  const int result = OpenAspiManager();
  // Any result other than 1 is 0 here; it throws only when asked to, else it is returned.
  if (result != 1 && throwOnError) ThrowMsgVec(-1);
  return result;
}

int HostAdapterCount() { return g_adapterCount; }

void SleepMs(int ms) {
  // Zero or negative waits return at once, without calling the installed hook.
  if (ms <= 0) return;
  if (g_sleep)
    g_sleep(ms);
  else
    RealSleep(ms);
}

void SleepSeconds(int seconds) { SleepMs(seconds * 1000); }

void SetSleepFunction(std::function<void(int ms)> sleep) { g_sleep = std::move(sleep); }

void PumpDuringWait() {
  if (g_waitPump)
    g_waitPump();
  else
    plat::UserServices().PumpEvents(50);
}

// The previous pump is handed back so that a caller such as CWaitPumpScope can restore it.
std::function<void()> SetWaitPumpFunction(std::function<void()> pump) {
  std::function<void()> previous = std::move(g_waitPump);
  g_waitPump = std::move(pump);
  return previous;
}

CScsiDevice::CScsiDevice(const DEVICEDESC& desc)
    : adapter_(desc.adapter), target_(desc.target), lun_(desc.lun), category_(desc.category), classCode_(desc.classCode) {
  std::memcpy(identification_, desc.identification, sizeof identification_);
}

// Vendor, product and revision sit at offsets 0, 8 and 24 of the 28 copied identification bytes.
std::string CScsiDevice::VendorId() const { return Trimmed(identification_, 8); }
std::string CScsiDevice::ProductId() const { return Trimmed(identification_ + 8, 16); }
std::string CScsiDevice::Revision() const { return Trimmed(identification_ + 24, 4); }

int CScsiDevice::ExecScsiCommand(std::uint8_t command, std::uint8_t directionFlags, const std::uint8_t* cdb,
                                 std::uint8_t cdbLength, void* buffer, std::uint32_t bufferLength, int timeoutMs) {
  // Cleared before the argument check, so a rejected request leaves no stale count or sense
  // behind.
  lastTransferred_ = 0;
  senseLength_ = 0;
  // Only command 2 with a 1..16-byte CDB is accepted; anything else answers -4 without reaching
  // the bus.
  if (command != 2 || !cdb || cdbLength == 0 || cdbLength > 16) return -4;
  plat::ScsiRequest request;
  request.address = {adapter_, target_, lun_};
  request.cdb = cdb;
  request.cdbLength = cdbLength;
  // Any other flag value, including both bits together, means no data phase.
  request.direction = directionFlags == kDirIn    ? plat::ScsiDirection::kIn
                      : directionFlags == kDirOut ? plat::ScsiDirection::kOut
                                                  : plat::ScsiDirection::kNone;
  // With a null buffer, no buffer or length is set on the request.
  if (buffer) {
    request.buffer = buffer;
    request.length = bufferLength;
  }
  request.timeoutMs = timeoutMs;
  const plat::ScsiReply reply = plat::ScsiTransport().Execute(request);
  lastAspiStatus_ = reply.status;
  lastAdapterStatus_ = reply.hostStatus;
  lastTargetStatus_ = reply.targetStatus;
  // Capped at the requested length, so a transport reporting more never overstates what the buffer
  // holds.
  lastTransferred_ = std::min(reply.transferred, request.length);
  // No sense is recorded here, so senseLength_ stays 0 from the reset above.
  if (reply.status == plat::kScsiPending) return 0;  // no answer at all
  if (reply.status == plat::kScsiCompleted) {
    // A data-out the device took short lost sectors or table bytes, whatever its status
    // says: it fails as a short read does, so that it is retried or reported, never counted
    // as written.
    if (request.direction == plat::ScsiDirection::kOut && lastTransferred_ < request.length) return -17;
    return 1;
  }
  // The buffer is zeroed first, so bytes past this reply's sense never come from an earlier one.
  senseLength_ = std::min<std::size_t>(reply.senseLength, sizeof sense_);
  std::memset(sense_, 0, sizeof sense_);
  std::memcpy(sense_, reply.sense, senseLength_);
  return MapAspiStatus(reply.status, reply.hostStatus, reply.targetStatus, sense_, senseLength_);
}

int CScsiDevice::ExecReadCommand(const std::uint8_t* cdb, std::uint8_t cdbLength, void* buffer, std::uint32_t bufferLength) {
  const int result = ExecScsiCommand(2, kDirIn, cdb, cdbLength, buffer, bufferLength);
  // Ten 2,048-byte blocks expect 20,480 bytes, so 20,000 arriving with good status still fails.
  if (result == 1 && lastTransferred_ < bufferLength) return -17;
  return result;
}

int CScsiDevice::Inquiry(std::uint8_t* buffer) {
  const std::uint8_t cdb[6] = {0x12, LunBits(), 0, 0, 104, 0};
  return ExecScsiCommand(2, kDirIn, cdb, 6, buffer, 104);
}

int CScsiDevice::TestUnitReady() {
  const std::uint8_t cdb[6] = {0x00, LunBits(), 0, 0, 0, 0};
  return ExecScsiCommand(2, kDirNone, cdb, 6, nullptr, 0);
}

int CScsiDevice::StartStopUnit(bool start, bool loadEject) {
  // Byte 4 bit 0 is start and bit 1 is load/eject: 3 loads the medium, 2 ejects it.
  const std::uint8_t cdb[6] = {0x1B, LunBits(), 0, 0, static_cast<std::uint8_t>((loadEject ? 2 : 0) + (start ? 1 : 0)), 0};
  return ExecScsiCommand(2, kDirNone, cdb, 6, nullptr, 0);
}

int CScsiDevice::ModeSelect(const std::uint8_t* buffer, std::uint8_t length, bool pageFormat) {
  // The page-format bit is 0x10 of byte 1, and the one-byte length in byte 4 limits the list to
  // 255 bytes.
  const std::uint8_t cdb[6] = {0x15, static_cast<std::uint8_t>(LunBits() + (pageFormat ? 0x10 : 0)), 0, 0, length, 0};
  return ExecScsiCommand(2, kDirOut, cdb, 6, const_cast<std::uint8_t*>(buffer), length);
}

int CScsiDevice::ModeSense(std::uint8_t* buffer, std::uint8_t length, std::uint8_t pageCode, std::uint8_t pageControl) {
  // Page control takes the top two bits of byte 2: control 2 with page 0x31 gives 0xB1.
  const std::uint8_t cdb[6] = {0x1A, LunBits(), static_cast<std::uint8_t>(pageControl * 64 + (pageCode & 0x3F)), 0, length, 0};
  return ExecScsiCommand(2, kDirIn, cdb, 6, buffer, length);
}

int CScsiDevice::Read10(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, std::uint8_t vendorBits) {
  std::uint8_t cdb[10] = {0x28, LunBits()};
  // The LBA goes to bytes 2..5 and the block count to bytes 7..8. Vendor bits fill the top two
  // bits of byte 9. The transfer is blockSize × count bytes, so 16 blocks of 2,352 is 37,632
  // bytes.
  PutBe32(cdb + 2, static_cast<std::uint32_t>(lba));
  PutBe16(cdb + 7, count);
  cdb[9] = static_cast<std::uint8_t>(vendorBits * 64);
  return ExecReadCommand(cdb, 10, buffer, static_cast<std::uint32_t>(blockSize) * count);
}

int CScsiDevice::Write10(const void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, std::uint8_t vendorBits) {
  std::uint8_t cdb[10] = {0x2A, LunBits()};
  PutBe32(cdb + 2, static_cast<std::uint32_t>(lba));
  PutBe16(cdb + 7, count);
  cdb[9] = static_cast<std::uint8_t>(vendorBits * 64);
  return ExecScsiCommand(2, kDirOut, cdb, 10, const_cast<void*>(buffer), static_cast<std::uint32_t>(blockSize) * count);
}

int CScsiDevice::SendB3(int first, int second) {
  std::uint8_t cdb[12] = {0xB3, LunBits()};
  // Two 32-bit values in bytes 2..5 and 6..9, with no data phase.
  PutBe32(cdb + 2, static_cast<std::uint32_t>(first));
  PutBe32(cdb + 6, static_cast<std::uint32_t>(second));
  return ExecScsiCommand(2, kDirNone, cdb, 12, nullptr, 0);
}

int CScsiDevice::SynchronizeCache() {
  const std::uint8_t cdb[10] = {0x35, LunBits()};
  // Uses the long time-out instead of the default one.
  return ExecScsiCommand(2, kDirNone, cdb, 10, nullptr, 0, plat::kScsiLongTimeoutMs);
}

int CScsiDevice::ReadToc(std::uint8_t* buffer, std::uint16_t length, std::uint8_t format) {
  std::uint8_t cdb[10] = {0x43, LunBits()};
  PutBe16(cdb + 7, length);
  // The format goes into the top two bits of byte 9.
  cdb[9] = static_cast<std::uint8_t>(format * 64);
  return ExecScsiCommand(2, kDirIn, cdb, 10, buffer, length);
}

int CScsiDevice::ReadCdda(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba) {
  std::uint8_t selector;
  // Each supported block size picks the selector in byte 10, so 2,368 gives 1. Any other size
  // answers -101 without sending anything.
  switch (blockSize) {
    case 2352: selector = 0; break;
    case 2368: selector = 1; break;
    case 2448: selector = 2; break;
    case 96: selector = 3; break;
    default: return -101;
  }
  std::uint8_t cdb[12] = {0xD8, LunBits()};
  PutBe32(cdb + 2, static_cast<std::uint32_t>(lba));
  // Unlike READ(10), the block count here is 32 bits wide, in bytes 6..9.
  PutBe32(cdb + 6, count);
  cdb[10] = selector;
  return ExecReadCommand(cdb, 12, buffer, static_cast<std::uint32_t>(blockSize) * count);
}

int CScsiDevice::SetCdSpeed(std::uint8_t readSpeedIndex, std::uint8_t writeSpeedIndex) {
  static const std::uint16_t kKbps[11] = {177, 354, 708, 1062, 1416, 1770, 2124, 2478, 2832, 3186, 3540};
  // Index n reads kKbps[n], so index 3 sends 1062. Indexes above 10 send 0xFFFF.
  auto kbps = [](std::uint8_t index) -> std::uint16_t { return index <= 10 ? kKbps[index] : 0xFFFF; };
  std::uint8_t cdb[12] = {0xBB, 0};
  PutBe16(cdb + 2, kbps(readSpeedIndex));
  PutBe16(cdb + 4, kbps(writeSpeedIndex));
  return ExecScsiCommand(2, kDirNone, cdb, 12, nullptr, 0);
}

int CScsiDevice::ReadSubchannel(std::uint8_t* buffer, std::uint8_t format, std::uint8_t track, bool subQ, bool msf) {
  // MSF is bit 0x02 of byte 1 and SubQ is bit 0x40 of byte 2. The format goes in byte 3, the track
  // in byte 6, and the 48-byte allocation length in byte 8.
  const std::uint8_t cdb[10] = {0x42, static_cast<std::uint8_t>(LunBits() + (msf ? 2 : 0)),
                                static_cast<std::uint8_t>(subQ ? 0x40 : 0), format, 0, 0, track, 0, 48, 0};
  return ExecScsiCommand(2, kDirIn, cdb, 10, buffer, 48);
}

int CScsiDevice::SetBlockDescriptor(std::uint8_t density, std::uint16_t blockLength, int blockCount) {
  // The 4-byte header gives a descriptor length of 8 in byte 3. The descriptor holds the density
  // in byte 4, the block count in bytes 5..7 and the block length in bytes 9..11. The list is sent
  // without page format.
  std::uint8_t list[12] = {0, 0, 0, 8, density};
  PutBe24(list + 5, static_cast<std::uint32_t>(blockCount));
  PutBe24(list + 9, blockLength);
  return ModeSelect(list, 12, false);
}

int CScsiDevice::SetErrorRecovery(std::uint8_t recoveryFlags, std::uint8_t retryCount) {
  // Page 0x01 with page length 6: the recovery flags, the retry count, then four zero bytes.
  const std::uint8_t list[12] = {0, 0, 0, 0, 0x01, 6, recoveryFlags, retryCount, 0, 0, 0, 0};
  return ModeSelect(list, 12, true);
}

void CScsiDevice::ThrowCommandFailure(const char* operation, int result) const {
  ThrowMsgVec(-104, {operation, adapter_, target_, lun_}, result, {lastAspiStatus_, lastAdapterStatus_, lastTargetStatus_});
}

int CScsiDevice::Checked(const char* operation, int result, bool throwOnError) const {
  // A result of 1 always passes; any other result comes back unchanged unless throwOnError is set.
  if (result != 1 && throwOnError) ThrowCommandFailure(operation, result);
  return result;
}

int CScsiDevice::WaitUnitReady(bool throwOnError) {
  int result = 0;
  // Six tries, each failure followed by a 500 ms wait, take up to 3 s in all; only the last try's
  // result is reported.
  for (int attempt = 0; attempt < 6; ++attempt) {
    result = TestUnitReady();
    if (result == 1) return 1;
    SleepMs(500);
  }
  return Checked("TEST UNIT READY", result, throwOnError);
}

int CScsiDevice::ModeSelectChecked(const std::uint8_t* buffer, std::uint8_t length, bool pageFormat, bool throwOnError) {
  return Checked("MODE SELECT", ModeSelect(buffer, length, pageFormat), throwOnError);
}

int CScsiDevice::SynchronizeCacheChecked(bool throwOnError) {
  return Checked("SYNCHRONIZE CACHE", SynchronizeCache(), throwOnError);
}

int CScsiDevice::ReadTocChecked(std::uint8_t* buffer, std::uint16_t length, std::uint8_t format, bool throwOnError) {
  return Checked("READ TOC", ReadToc(buffer, length, format), throwOnError);
}

int CScsiDevice::ReadSubchannelChecked(std::uint8_t* buffer, std::uint8_t format, std::uint8_t track, bool subQ, bool msf,
                                       bool throwOnError) {
  return Checked("READ SUBCHANNEL", ReadSubchannel(buffer, format, track, subQ, msf), throwOnError);
}
