/*
 * Sends SCSI requests through the Linux SG_IO ioctl on the sg and sr nodes found under sysfs, and
 * turns the kernel's outcome into the ASPI-style status bytes of ScsiReply. Open scans the class
 * folders, keeps one node per host, channel, target and lun, and numbers adapters by rising (host,
 * channel) pair. Execute finds the node by address, picks a read-only or read-write descriptor by
 * opcode and direction, and reuses descriptors cached per node path until the next Open or
 * destruction. A node that cannot be opened leaves a message for the user in the diagnostic.
 */
#include "platform/SgIoTransport.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <tuple>

namespace plat {

namespace fs = std::filesystem;

namespace {

// Host codes (DID_) and driver codes (DRIVER_) of the kernel's SCSI midlayer.
constexpr std::uint16_t kDidOk = 0x00, kDidNoConnect = 0x01, kDidBusBusy = 0x02, kDidTimeOut = 0x03,
                        kDidBadTarget = 0x04, kDidAbort = 0x05, kDidParity = 0x06, kDidError = 0x07,
                        kDidReset = 0x08;
// Only the low four bits of the driver status are compared with these.
constexpr std::uint16_t kDriverTimeout = 0x06, kDriverSense = 0x08;

// A reply built here carries only the three status bytes: no sense bytes and no data moved.
ScsiReply Failed(std::uint8_t status, std::uint8_t host = kHostOk, std::uint8_t target = kTargetGood) {
  ScsiReply reply;
  reply.status = status;
  reply.hostStatus = host;
  reply.targetStatus = target;
  return reply;
}

// "H:C:T:L" of a sysfs device link; false when the name is not of that form.
bool ParseHctl(const std::string& name, int& h, int& c, int& t, int& l) {
  // The extra %c catches trailing text: "1:0:0:0x" converts five fields and is refused, while
  // "1:0:0:0" converts four and passes.
  char tail = 0;
  return std::sscanf(name.c_str(), "%d:%d:%d:%d%c", &h, &c, &t, &l, &tail) == 4 && h >= 0 && c >= 0 &&
         t >= 0 && l >= 0;
}

// The entry's device link names the device folder, whose last component is the H:C:T:L; canonical
// is tried when the entry cannot be read as a link.
bool HctlOfClassEntry(const fs::path& entry, int& h, int& c, int& t, int& l) {
  std::error_code ec;
  fs::path target = fs::read_symlink(entry / "device", ec);
  if (ec) target = fs::canonical(entry / "device", ec);
  if (ec) return false;
  return ParseHctl(target.filename().string(), h, c, t, l);
}

}  // namespace

// An ioctl errno is mapped first, as no header field is valid then; otherwise a driver time-out
// decides before the host code, and the host code before the target status.
ScsiReply MapSgIoOutcome(const SgIoOutcome& o, std::uint32_t length) {
  if (o.ioctlErrno != 0) {
    switch (o.ioctlErrno) {
      case ENODEV:
      case ENXIO:
      case ENOENT:
        return Failed(kScsiNoDevice);
      case EACCES:
      case EPERM:
      case EINVAL:
      case ENOMSG:
      case EMSGSIZE:
      case EOVERFLOW:
        return Failed(kScsiInvalidRequest);
      case ETIMEDOUT:
        return Failed(kScsiError, kHostTimeout);
      default:
        return Failed(kScsiError, kHostBusFailure);
    }
  }
  ScsiReply reply;
  // Example: length 2048 with resid 512 gives 1536 bytes moved; a negative resid or one above
  // length is clamped into 0..length.
  const long long moved = std::clamp<long long>(static_cast<long long>(length) - o.resid, 0, length);
  reply.transferred = static_cast<std::uint32_t>(moved);
  if ((o.driverStatus & 0x0F) == kDriverTimeout) {
    reply = Failed(kScsiError, kHostTimeout);
    return reply;
  }
  // Every host code other than OK answers a fresh reply, so transferred is 0 on these paths.
  switch (o.hostStatus) {
    case kDidOk:
      break;
    case kDidNoConnect:
      return Failed(kScsiError, kHostSelectionTimeout);
    case kDidBusBusy:
      return Failed(kScsiError, kHostOk, kTargetBusy);
    case kDidTimeOut:
      return Failed(kScsiError, kHostTimeout);
    case kDidBadTarget:
      return Failed(kScsiNoDevice);
    case kDidAbort:
      return Failed(kScsiAborted);
    case kDidParity:
      return Failed(kScsiError, kHostParity);
    case kDidError:
      return Failed(kScsiError, kHostBusFailure);
    case kDidReset:
      return Failed(kScsiError, kHostBusReset);
    default:
      return Failed(kScsiError, kHostOther);
  }
  // The mask drops bit 0 and the top two bits, leaving the status code itself: 0x03 reads as 0x02,
  // check condition.
  const std::uint8_t status = o.status & 0x3E;
  // Sense counts only when the driver flags it and the device wrote bytes; a good status with such
  // sense is still reported as an error.
  const bool senseGiven = (o.driverStatus & 0x0F) == kDriverSense && o.senseWritten > 0;
  if (status == kTargetGood && !senseGiven) {
    reply.status = kScsiCompleted;
    return reply;
  }
  reply.status = kScsiError;
  reply.hostStatus = kHostOk;
  // A good status that came with sense is reported as check condition, so callers look at the
  // sense bytes, of which at most 32 are kept.
  if (status == kTargetGood || status == kTargetCheckCondition) {
    reply.targetStatus = kTargetCheckCondition;
    reply.senseLength = static_cast<std::uint8_t>(std::min<std::size_t>(o.senseWritten, ScsiReply::kMaxSense));
  } else if (status == 0x28) {  // task set full: the target is busy
    reply.targetStatus = kTargetBusy;
  } else {
    // Other codes, such as reservation conflict 0x18, pass through unchanged.
    reply.targetStatus = status;
  }
  return reply;
}

// Execute uses the answer to choose the descriptor: false forces the exclusive read-write open.
bool ScsiOpcodeAllowedReadOnly(std::uint8_t opcode) {
  // The reading commands the kernel's default command filter lets through on a read-only
  // descriptor; everything else needs a read-write one.
  static const std::set<std::uint8_t> kAllowed = {0x00, 0x03, 0x12, 0x1A, 0x1E, 0x25, 0x28, 0x2F, 0x42,
                                                  0x43, 0x44, 0x46, 0x4A, 0x51, 0x52, 0x5A, 0xA8, 0xB9,
                                                  0xBD, 0xBE, 0xAD, 0xB4, 0x4D, 0x88, 0x9E};
  return kAllowed.count(opcode) != 0;
}

// Nothing is scanned or opened here; Open does that.
SgIoTransport::SgIoTransport(std::string sysRoot, std::string devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

SgIoTransport::~SgIoTransport() { CloseAll(); }

// The maps are emptied as well, so later requests open their nodes afresh.
void SgIoTransport::CloseAll() {
  for (auto& [path, fd] : readOnly_) ::close(fd);
  for (auto& [path, fd] : readWrite_) ::close(fd);
  readOnly_.clear();
  readWrite_.clear();
}

// Answers true even when no node is found; that case only sets the diagnostic, and Execute then
// answers no device for every address.
bool SgIoTransport::Open() {
  CloseAll();
  nodes_.clear();
  diagnostic_.clear();
  // Keyed by H:C:T:L, so a drive that has both an sg and an sr node is listed once, by its sg
  // node, since sg is scanned first.
  std::set<std::tuple<int, int, int, int>> seen;
  auto scan = [&](const fs::path& dir, const std::string& prefix) {
    std::error_code ec;
    std::vector<Node> found;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      Node node;
      if (!HctlOfClassEntry(entry.path(), node.host, node.channel, node.target, node.lun)) continue;
      node.path = devRoot_ + "/" + name;
      found.push_back(node);
    }
    // Sorting by path makes the choice among nodes independent of directory order; the order is by
    // string, so "sg10" comes before "sg2".
    std::sort(found.begin(), found.end(), [](const Node& a, const Node& b) { return a.path < b.path; });
    for (const Node& node : found)
      if (seen.insert({node.host, node.channel, node.target, node.lun}).second) nodes_.push_back(node);
  };
  scan(fs::path(sysRoot_) / "class/scsi_generic", "sg");
  scan(fs::path(sysRoot_) / "class/block", "sr");

  // Adapters: the (host, channel) pairs in rising order.
  std::set<std::pair<int, int>> hosts;
  for (const Node& node : nodes_) hosts.insert({node.host, node.channel});
  std::vector<std::pair<int, int>> order(hosts.begin(), hosts.end());
  for (Node& node : nodes_) {
    const auto it = std::find(order.begin(), order.end(), std::make_pair(node.host, node.channel));
    // The adapter is the pair's index in rising order: pairs (0,0) and (3,0) become adapters 0 and
    // 1; each part is capped at 255 to fit a byte.
    node.address.adapter = static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(it - order.begin(), 255));
    node.address.target = static_cast<std::uint8_t>(std::min(node.target, 255));
    node.address.lun = static_cast<std::uint8_t>(std::min(node.lun, 255));
  }
  adapterCount_ = static_cast<int>(std::min<std::size_t>(order.size(), 255));
  if (nodes_.empty())
    diagnostic_ = "No SCSI device nodes were found (" + devRoot_ + "/sg*, " + devRoot_ +
                  "/sr*). Is a CD drive connected, and is the kernel's sg module loaded?";
  return true;
}

std::string SgIoTransport::NodeName(const ScsiAddress& address) const {
  const Node* node = Find(address);
  return node ? node->path : std::string();
}

// The first node with matching adapter, target and lun wins.
const SgIoTransport::Node* SgIoTransport::Find(const ScsiAddress& a) const {
  for (const Node& node : nodes_)
    if (node.address.adapter == a.adapter && node.address.target == a.target && node.address.lun == a.lun)
      return &node;
  return nullptr;
}

// Answers an open descriptor, or the negated errno of a failed open, which Execute maps like an
// ioctl error.
int SgIoTransport::Descriptor(const Node& node, bool readWrite) {
  // Once a node is open for writing, every command to it goes through that descriptor.
  if (auto it = readWrite_.find(node.path); it != readWrite_.end()) return it->second;
  auto& cache = readWrite ? readWrite_ : readOnly_;
  if (auto it = cache.find(node.path); it != cache.end()) return it->second;
  if (readWrite) {
    // Writing takes the node exclusively, so no other program's commands come between a
    // recorder's writes; our own read-only descriptor would stand in the way and goes first.
    if (auto it = readOnly_.find(node.path); it != readOnly_.end()) {
      ::close(it->second);
      readOnly_.erase(it);
    }
  }
  // O_NONBLOCK keeps the open itself from blocking; O_EXCL makes the read-write open exclusive.
  const int fd = ::open(node.path.c_str(), (readWrite ? O_RDWR | O_EXCL : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == EBUSY) {
      diagnostic_ = node.path + " is in use by another program; close it and try again.";
    } else if (err == EACCES || err == EPERM) {
      diagnostic_ = "No permission to open " + node.path + (readWrite ? " for reading and writing" : "") +
                    ". Add your user to the group that owns the node (usually \"cdrom\"; log in again "
                    "afterwards), and make sure that group has " +
                    (readWrite ? "read and write access." : "read access.");
    } else {
      diagnostic_ = "Cannot open " + node.path + ": " + std::strerror(err) + ".";
    }
    // A failed open is not cached, so the next request to the node tries again.
    return -err;
  }
  cache[node.path] = fd;
  return fd;
}

ScsiReply SgIoTransport::Execute(const ScsiRequest& request) {
  const Node* node = Find(request.address);
  // A missing CDB or one longer than the 16-byte local copy is answered as no device, as is an
  // unknown address.
  if (!node || !request.cdb || request.cdbLength == 0 || request.cdbLength > 16) return Failed(kScsiNoDevice);
  // Any data-out request needs the read-write descriptor, even for an opcode on the read-only
  // list.
  const bool readWrite = !ScsiOpcodeAllowedReadOnly(request.cdb[0]) || request.direction == ScsiDirection::kOut;
  const int fd = Descriptor(*node, readWrite);
  if (fd < 0) {
    SgIoOutcome outcome;
    outcome.ioctlErrno = -fd;
    return MapSgIoOutcome(outcome, request.length);
  }
  std::uint8_t cdb[16] = {};
  std::memcpy(cdb, request.cdb, request.cdbLength);
  std::uint8_t sense[ScsiReply::kMaxSense] = {};
  sg_io_hdr_t hdr;
  std::memset(&hdr, 0, sizeof hdr);
  // SG_IO requires 'S' as its interface id.
  hdr.interface_id = 'S';
  hdr.cmdp = cdb;
  hdr.cmd_len = request.cdbLength;
  hdr.sbp = sense;
  hdr.mx_sb_len = sizeof sense;
  // Without a buffer, a length or a direction no data phase is sent.
  const bool hasData = request.buffer && request.length > 0 && request.direction != ScsiDirection::kNone;
  hdr.dxfer_direction = !hasData ? SG_DXFER_NONE
                        : request.direction == ScsiDirection::kIn ? SG_DXFER_FROM_DEV
                                                                  : SG_DXFER_TO_DEV;
  hdr.dxferp = hasData ? request.buffer : nullptr;
  hdr.dxfer_len = hasData ? request.length : 0;
  // A zero or negative time-out is raised to 1 ms.
  hdr.timeout = static_cast<unsigned>(std::max(request.timeoutMs, 1));
  SgIoOutcome outcome;
  // After a failed ioctl only its errno is mapped; the header fields are left unread.
  if (::ioctl(fd, SG_IO, &hdr) < 0) {
    outcome.ioctlErrno = errno;
  } else {
    outcome.status = hdr.status;
    outcome.hostStatus = hdr.host_status;
    outcome.driverStatus = hdr.driver_status;
    outcome.info = hdr.info;
    outcome.resid = hdr.resid;
    outcome.senseWritten = hdr.sb_len_wr;
  }
  // Passing 0 when no data phase was sent keeps the count of bytes moved at 0.
  ScsiReply reply = MapSgIoOutcome(outcome, hasData ? request.length : 0);
  // Only as many sense bytes as the mapping accepted are copied, at most 32.
  std::memcpy(reply.sense, sense, reply.senseLength);
  return reply;
}

}  // namespace plat
