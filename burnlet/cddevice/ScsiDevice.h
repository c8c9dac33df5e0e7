#pragma once
// CScsiDevice: a device on the SCSI bus that the library talks to, the root of every drive
// class. It knows its address and identification and sends commands through the platform's
// SCSI transport (plat::ScsiTransport), one at a time on the caller's thread, each with a
// time-out. The builders answer the library code of the request; the checked variants throw
// the command-failure record (code -104 with the operation name) when asked to.
// InitAspi must succeed before the first request. Waits go through SleepMs, whose clock a
// test can replace; a long real wait keeps the program responsive by pumping events.

#include <cstdint>
#include <functional>
#include <string>

#include "burnlet/cddevice/CdErrors.h"
#include "platform/ScsiTransport.h"

// Categories of devices and the search masks made from them (1 << category).
inline constexpr std::uint8_t kCategoryPlain = 0;
inline constexpr std::uint8_t kCategoryRecorder = 4;
inline constexpr std::uint8_t kCategoryReader = 5;
inline constexpr std::uint8_t kCategoryChanger = 8;

// Direction flags of a request.
inline constexpr std::uint8_t kDirNone = 0;
inline constexpr std::uint8_t kDirIn = 8;
inline constexpr std::uint8_t kDirOut = 16;

// What the bus scan hands every device constructor.
struct DEVICEDESC {
  std::uint8_t category = 0;
  std::uint8_t classCode = 0;
  std::uint8_t adapter = 0;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;
  std::uint8_t identification[28] = {};  // INQUIRY bytes 8..35: vendor 8, product 16, revision 4
};

// Starts the transport and learns the adapter count: 1, or 0 when it cannot start.
int OpenAspiManager();
// OpenAspiManager; a failure throws -1 when asked to, else it is returned.
int InitAspi(bool throwOnError);
// Adapters found by the last successful InitAspi.
int HostAdapterCount();

// Suspends the caller for ms milliseconds through the installed sleep function.
void SleepMs(int ms);
void SleepSeconds(int seconds);
// Replaces the sleep function (tests: a recording clock); null puts the real one back,
// which pumps events through PumpDuringWait every 50 ms of a long wait.
void SetSleepFunction(std::function<void(int ms)> sleep);
// Keeps the program's windows alive inside a wait: the installed wait pump, else the user
// services' pump. A program that must keep the user's input out of its CD commands installs
// a pump that gates it.
void PumpDuringWait();
// Installs the wait pump (null: the user services' pump) and answers the one it replaces.
std::function<void()> SetWaitPumpFunction(std::function<void()> pump);
// Installs a wait pump for its lifetime, then puts the previous one back.
class CWaitPumpScope {
 public:
  explicit CWaitPumpScope(std::function<void()> pump) : previous_(SetWaitPumpFunction(std::move(pump))) {}
  ~CWaitPumpScope() { SetWaitPumpFunction(std::move(previous_)); }
  CWaitPumpScope(const CWaitPumpScope&) = delete;
  CWaitPumpScope& operator=(const CWaitPumpScope&) = delete;

 private:
  std::function<void()> previous_;
};

class CScsiDevice {
 public:
  explicit CScsiDevice(const DEVICEDESC& desc);
  virtual ~CScsiDevice() = default;
  CScsiDevice(const CScsiDevice&) = delete;
  CScsiDevice& operator=(const CScsiDevice&) = delete;

  // Sends one request (command 2: execute a SCSI command) and answers its library code. A
  // data-out that completes with fewer bytes taken than sent is -17.
  int ExecScsiCommand(std::uint8_t command, std::uint8_t directionFlags, const std::uint8_t* cdb,
                      std::uint8_t cdbLength, void* buffer, std::uint32_t bufferLength,
                      int timeoutMs = plat::kScsiTimeoutMs);
  // A data-in request that must move every byte: a short transfer is -17, so that stale
  // buffer bytes are never taken for data.
  int ExecReadCommand(const std::uint8_t* cdb, std::uint8_t cdbLength, void* buffer, std::uint32_t bufferLength);

  // Command builders.
  int Inquiry(std::uint8_t* buffer);  // 104 bytes
  int TestUnitReady();
  int StartStopUnit(bool start, bool loadEject);
  int ModeSelect(const std::uint8_t* buffer, std::uint8_t length, bool pageFormat);
  int ModeSense(std::uint8_t* buffer, std::uint8_t length, std::uint8_t pageCode, std::uint8_t pageControl);
  int Read10(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, std::uint8_t vendorBits);
  int Write10(const void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba, std::uint8_t vendorBits);
  int SendB3(int first, int second);
  int SynchronizeCache();
  int ReadToc(std::uint8_t* buffer, std::uint16_t length, std::uint8_t format);
  int ReadCdda(void* buffer, std::uint16_t blockSize, std::uint16_t count, int lba);
  int SetCdSpeed(std::uint8_t readSpeedIndex, std::uint8_t writeSpeedIndex);
  int ReadSubchannel(std::uint8_t* buffer, std::uint8_t format, std::uint8_t track, bool subQ, bool msf);  // 48 bytes
  int SetBlockDescriptor(std::uint8_t density, std::uint16_t blockLength, int blockCount);
  int SetErrorRecovery(std::uint8_t recoveryFlags, std::uint8_t retryCount);

  // Checked variants.
  int WaitUnitReady(bool throwOnError);
  int ModeSelectChecked(const std::uint8_t* buffer, std::uint8_t length, bool pageFormat, bool throwOnError);
  int SynchronizeCacheChecked(bool throwOnError);
  int ReadTocChecked(std::uint8_t* buffer, std::uint16_t length, std::uint8_t format, bool throwOnError);
  int ReadSubchannelChecked(std::uint8_t* buffer, std::uint8_t format, std::uint8_t track, bool subQ, bool msf,
                            bool throwOnError);
  // Throws -104 for the operation with the result as inner code and the status bytes.
  [[noreturn]] void ThrowCommandFailure(const char* operation, int result) const;
  // Returns result, or throws the command failure when it is not 1 and throwOnError is set.
  int Checked(const char* operation, int result, bool throwOnError) const;

  std::uint8_t Adapter() const { return adapter_; }
  std::uint8_t Target() const { return target_; }
  std::uint8_t Lun() const { return lun_; }
  std::uint8_t Category() const { return category_; }
  std::uint8_t ClassCode() const { return classCode_; }
  const std::uint8_t* Identification() const { return identification_; }
  std::string VendorId() const;   // trimmed
  std::string ProductId() const;  // trimmed
  std::string Revision() const;   // trimmed
  const std::uint8_t* SenseData() const { return sense_; }
  // The sense the last request's reply brought, read in its format; not valid when the last
  // request succeeded or failed without sense data (a time-out, a bus error, a busy target,
  // no answer), so no earlier request's sense is ever taken for it.
  SENSEFACTS LastSense() const { return ReadSenseFacts(sense_, senseLength_); }
  std::uint8_t LastAspiStatus() const { return lastAspiStatus_; }
  std::uint8_t LastAdapterStatus() const { return lastAdapterStatus_; }
  std::uint8_t LastTargetStatus() const { return lastTargetStatus_; }
  std::uint32_t LastTransferred() const { return lastTransferred_; }  // [bytes]

 protected:
  std::uint8_t LunBits() const { return static_cast<std::uint8_t>(lun_ << 5); }

 private:
  std::uint8_t sense_[plat::ScsiReply::kMaxSense] = {};  // sense of the last request that did not complete
  std::size_t senseLength_ = 0;  // sense bytes the last request's reply brought
  std::uint8_t identification_[28] = {};
  std::uint8_t adapter_ = 0, target_ = 0, lun_ = 0;
  std::uint8_t category_ = 0, classCode_ = 0;
  std::uint8_t lastAspiStatus_ = 0, lastAdapterStatus_ = 0, lastTargetStatus_ = 0;
  std::uint32_t lastTransferred_ = 0;
};

// Big-endian helpers for CDBs and replies.
namespace cdlib {
inline void PutBe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutBe24(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 16);
  PutBe16(p + 1, v);
}
inline void PutBe32(std::uint8_t* p, std::uint32_t v) {
  PutBe16(p, v >> 16);
  PutBe16(p + 2, v);
}
inline std::uint32_t GetBe16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
inline std::uint32_t GetBe32(const std::uint8_t* p) { return (GetBe16(p) << 16) | GetBe16(p + 2); }
}  // namespace cdlib
