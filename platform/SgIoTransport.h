#pragma once
// SgIoTransport: SCSI requests through the kernel's SG_IO on /dev/sg* (and /dev/sr* nodes that
// have no sg node), found through sysfs. Each device appears once; host (and channel) numbers
// are mapped in rising order to adapters 0..n-1, the SCSI target id and LUN are kept. Requests
// the kernel allows on a read-only descriptor go through one opened O_RDONLY | O_NONBLOCK;
// the rest (MODE SELECT, vendor reads, writes) through a read-write one. Not thread-safe.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ScsiTransport.h"

namespace plat {

// The raw outcome of one SG_IO call, as the kernel reports it.
struct SgIoOutcome {
  int ioctlErrno = 0;              // 0 when the ioctl itself succeeded
  std::uint8_t status = 0;         // SCSI status byte
  std::uint16_t hostStatus = 0;    // DID_ code
  std::uint16_t driverStatus = 0;  // DRIVER_ code (with suggestion bits)
  std::uint32_t info = 0;          // SG_INFO_ bits
  int resid = 0;                   // bytes not transferred
  std::uint8_t senseWritten = 0;   // sb_len_wr
};

// The one table from the kernel's outcome to the three status bytes; also sets the bytes
// transferred from resid (never negative, never above the length).
ScsiReply MapSgIoOutcome(const SgIoOutcome& outcome, std::uint32_t length);

// Whether the kernel lets an unprivileged read-only descriptor send this command.
bool ScsiOpcodeAllowedReadOnly(std::uint8_t opcode);

class SgIoTransport : public IScsiTransport {
 public:
  struct Node {
    std::string path;  // /dev/sgN or /dev/srN
    int host = 0, channel = 0, target = 0, lun = 0;
    ScsiAddress address;
  };

  // sysRoot and devRoot let tests point the search at a made-up tree.
  explicit SgIoTransport(std::string sysRoot = "/sys", std::string devRoot = "/dev");
  ~SgIoTransport() override;
  SgIoTransport(const SgIoTransport&) = delete;
  SgIoTransport& operator=(const SgIoTransport&) = delete;

  bool Open() override;
  int AdapterCount() const override { return adapterCount_; }
  ScsiReply Execute(const ScsiRequest& request) override;
  std::string Diagnostic() const override { return diagnostic_; }
  std::string NodeName(const ScsiAddress& address) const override;
  const std::vector<Node>& Nodes() const { return nodes_; }

 private:
  const Node* Find(const ScsiAddress& address) const;
  int Descriptor(const Node& node, bool readWrite);
  void CloseAll();

  std::string sysRoot_, devRoot_;
  std::vector<Node> nodes_;
  std::map<std::string, int> readOnly_, readWrite_;  // open descriptors by path
  int adapterCount_ = 0;
  std::string diagnostic_;
};

}  // namespace plat
