#pragma once
// Platform SCSI: one synchronous request to a device on a numbered adapter, answered with
// the three status bytes the CD library expects (request status, host adapter status,
// target status, with the classic ASPI values below), the sense bytes the device wrote and
// the number of bytes moved. Back ends: SG_IO on the kernel's nodes (SgIoTransport) and an
// in-process bus of emulated drives for tests (EmulatedScsiBus). The transport in use is
// chosen at run time and installed process-wide; single-threaded like the callers.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// Request status.
inline constexpr std::uint8_t kScsiPending = 0x00;
inline constexpr std::uint8_t kScsiCompleted = 0x01;
inline constexpr std::uint8_t kScsiAborted = 0x02;
inline constexpr std::uint8_t kScsiAbortFailed = 0x03;
inline constexpr std::uint8_t kScsiError = 0x04;
inline constexpr std::uint8_t kScsiInvalidRequest = 0x80;
inline constexpr std::uint8_t kScsiInvalidAdapter = 0x81;
inline constexpr std::uint8_t kScsiNoDevice = 0x82;
// Host adapter status (with kScsiError).
inline constexpr std::uint8_t kHostOk = 0x00;
inline constexpr std::uint8_t kHostTimeout = 0x09;
inline constexpr std::uint8_t kHostCommandTimeout = 0x0B;
inline constexpr std::uint8_t kHostBusReset = 0x0E;
inline constexpr std::uint8_t kHostParity = 0x0F;
inline constexpr std::uint8_t kHostSelectionTimeout = 0x11;
inline constexpr std::uint8_t kHostOverrun = 0x12;
inline constexpr std::uint8_t kHostBusFree = 0x13;
inline constexpr std::uint8_t kHostBusFailure = 0x14;
inline constexpr std::uint8_t kHostOther = 0x20;  // a host fault without a closer code
// Target status.
inline constexpr std::uint8_t kTargetGood = 0x00;
inline constexpr std::uint8_t kTargetCheckCondition = 0x02;
inline constexpr std::uint8_t kTargetBusy = 0x08;
inline constexpr std::uint8_t kTargetReservationConflict = 0x18;

// Time-outs of one request [ms]: every request has one; fixing and formatting a disc
// take the long one.
inline constexpr int kScsiTimeoutMs = 60'000;
inline constexpr int kScsiLongTimeoutMs = 30 * 60'000;

enum class ScsiDirection : std::uint8_t { kNone = 0, kIn = 8, kOut = 16 };

struct ScsiAddress {
  std::uint8_t adapter = 0;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;
};

struct ScsiRequest {
  ScsiAddress address;
  const std::uint8_t* cdb = nullptr;
  std::uint8_t cdbLength = 0;  // 6, 10, 12 or 16
  ScsiDirection direction = ScsiDirection::kNone;
  void* buffer = nullptr;
  std::uint32_t length = 0;  // [bytes]
  int timeoutMs = kScsiTimeoutMs;
};

struct ScsiReply {
  static constexpr std::size_t kMaxSense = 32;
  std::uint8_t status = kScsiPending;
  std::uint8_t hostStatus = kHostOk;
  std::uint8_t targetStatus = kTargetGood;
  std::uint8_t sense[kMaxSense] = {};
  std::uint8_t senseLength = 0;     // sense bytes the device wrote
  std::uint32_t transferred = 0;    // data bytes moved [bytes]
};

class IScsiTransport {
 public:
  virtual ~IScsiTransport() = default;
  // Finds the adapters and devices; answers false when the transport cannot work at all.
  // May be called again: it then looks afresh.
  virtual bool Open() = 0;
  virtual int AdapterCount() const = 0;
  // Sends one request and waits for it (at most its time-out).
  virtual ScsiReply Execute(const ScsiRequest& request) = 0;
  // What the user should know about the last problem the transport met that its status
  // bytes cannot say (a node without permission, no nodes at all); empty when none.
  virtual std::string Diagnostic() const { return {}; }
  // The kernel node or other name of the device at an address; empty when unknown.
  virtual std::string NodeName(const ScsiAddress&) const { return {}; }
};

// The installed transport; without one, an SG_IO transport made on first use.
// Install(nullptr) puts that back; the caller keeps ownership of what it installs.
IScsiTransport& ScsiTransport();
void InstallScsiTransport(IScsiTransport* transport);

}  // namespace plat
