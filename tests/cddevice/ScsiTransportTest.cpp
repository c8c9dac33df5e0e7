/*
 * Checks the sg transport without real hardware. A table test feeds hand-built outcomes to
 * MapSgIoOutcome and compares the status, host status, target status and byte count it reports. A
 * second test fixes which opcodes ScsiOpcodeAllowedReadOnly admits. Two more tests build a fake
 * sysfs tree in a temporary folder, let SgIoTransport::Open scan it, and then query adapters, node
 * names, Execute and the Diagnostic text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/SgIoTransport.h"
#include "tests/support/TestFiles.h"

namespace {

using plat::MapSgIoOutcome;
using plat::SgIoOutcome;

// One expected row: the outcome fed in and the reply's status, host status, target status and
// transferred count for a 2352-byte request.
struct OutcomeCase {
  SgIoOutcome outcome;
  std::uint8_t status, host, target;
  std::uint32_t transferred;
};

TEST(SgIo, OutcomeTableGivesTheThreeStatusBytes) {
  // Builds an SgIoOutcome from errno, SCSI status, host status, driver status, residual count and
  // sense bytes written; sense defaults to zero.
  auto o = [](int err, std::uint8_t st, std::uint16_t host, std::uint16_t drv, int resid, std::uint8_t sense = 0) {
    SgIoOutcome x;
    x.ioctlErrno = err;
    x.status = st;
    x.hostStatus = host;
    x.driverStatus = drv;
    x.resid = resid;
    x.senseWritten = sense;
    return x;
  };
  // Residual arithmetic on the 2352-byte request: resid 352 leaves 2000 transferred, resid 5000
  // clamps to 0, and resid -4 clamps to the full 2352, never more.
  const OutcomeCase cases[] = {
      {o(0, 0, 0, 0, 0), 0x01, 0, 0, 2352},
      {o(0, 0, 0, 0, 352), 0x01, 0, 0, 2000},          // short transfer: completed, fewer bytes
      {o(0, 0, 0, 0, 5000), 0x01, 0, 0, 0},            // resid beyond the length
      {o(0, 0, 0, 0, -4), 0x01, 0, 0, 2352},           // never more than asked
      {o(0, 0x02, 0, 0x08, 0, 18), 0x04, 0, 0x02, 2352},
      {o(0, 0, 0, 0x08, 0, 18), 0x04, 0, 0x02, 2352},  // sense with a good status
      {o(0, 0x08, 0, 0, 0), 0x04, 0, 0x08, 2352},
      {o(0, 0x18, 0, 0, 0), 0x04, 0, 0x18, 2352},
      {o(0, 0x28, 0, 0, 0), 0x04, 0, 0x08, 2352},
      {o(0, 0, 0x01, 0, 0), 0x04, 0x11, 0, 0},
      {o(0, 0, 0x02, 0, 0), 0x04, 0, 0x08, 0},
      {o(0, 0, 0x03, 0, 0), 0x04, 0x09, 0, 0},
      {o(0, 0, 0, 0x06, 0), 0x04, 0x09, 0, 0},         // the driver's time-out
      {o(0, 0, 0x04, 0, 0), 0x82, 0, 0, 0},
      {o(0, 0, 0x05, 0, 0), 0x02, 0, 0, 0},
      {o(0, 0, 0x06, 0, 0), 0x04, 0x0F, 0, 0},
      {o(0, 0, 0x07, 0, 0), 0x04, 0x14, 0, 0},
      {o(0, 0, 0x08, 0, 0), 0x04, 0x0E, 0, 0},
      {o(0, 0, 0x0D, 0, 0), 0x04, 0x20, 0, 0},
      {o(ENODEV, 0, 0, 0, 0), 0x82, 0, 0, 0},
      {o(EACCES, 0, 0, 0, 0), 0x80, 0, 0, 0},
      {o(EINVAL, 0, 0, 0, 0), 0x80, 0, 0, 0},
      {o(ETIMEDOUT, 0, 0, 0, 0), 0x04, 0x09, 0, 0},
      {o(EIO, 0, 0, 0, 0), 0x04, 0x14, 0, 0},
  };
  int row = 0;
  for (const OutcomeCase& c : cases) {
    const plat::ScsiReply r = MapSgIoOutcome(c.outcome, 2352);
    EXPECT_EQ(r.status, c.status) << "row " << row;
    EXPECT_EQ(r.hostStatus, c.host) << "row " << row;
    EXPECT_EQ(r.targetStatus, c.target) << "row " << row;
    // The transferred count is compared only for rows expecting status 0x01 or target status 0x02;
    // other rows leave it unchecked.
    if (c.status == 0x01 || c.target == 0x02) {
      EXPECT_EQ(r.transferred, c.transferred) << "row " << row;
    }
    ++row;
  }
  // A reported 200 sense bytes is capped at ScsiReply::kMaxSense in senseLength.
  EXPECT_EQ(MapSgIoOutcome(o(0, 0x02, 0, 0x08, 0, 200), 10).senseLength, plat::ScsiReply::kMaxSense);
}

TEST(SgIo, ReadingCommandsGoReadOnlyTheRestReadWrite) {
  // Each opcode in the first list must be admitted for read-only use, and each in the second
  // refused.
  for (std::uint8_t op : {0x00, 0x12, 0x1A, 0x28, 0x42, 0x43, 0xBE}) EXPECT_TRUE(plat::ScsiOpcodeAllowedReadOnly(op)) << int(op);
  for (std::uint8_t op : {0x15, 0xD8, 0xD4, 0x2A, 0x1B, 0xBB, 0x35}) EXPECT_FALSE(plat::ScsiOpcodeAllowedReadOnly(op)) << int(op);
}

// A made-up sysfs: sg nodes and an sr node without sg, on two hosts.
TEST(SgIo, NodesAreFoundOnceAndHostsNumberedInOrder) {
  testing_support::TempDir dir;
  namespace fs = std::filesystem;
  // Each fake node is a directory under sys/class/<cls> with a device symlink whose last path
  // component is the host:channel:target:lun string; the link's target is never created.
  auto node = [&](const std::string& cls, const std::string& name, const std::string& hctl) {
    fs::create_directories(dir.File("sys/class/" + cls + "/" + name));
    fs::create_symlink("../../../devices/pci0000:00/host/target/" + hctl, dir.File("sys/class/" + cls + "/" + name + "/device"));
  };
  node("scsi_generic", "sg1", "4:0:1:0");
  node("scsi_generic", "sg0", "2:0:0:0");
  node("block", "sr0", "2:0:0:0");  // the same device as sg0
  node("block", "sr1", "7:0:3:0");  // no sg node
  node("block", "sda", "0:0:0:0");  // not a CD node
  plat::SgIoTransport t(dir.File("sys"), "/dev-test");
  ASSERT_TRUE(t.Open());
  // Hosts 2, 4 and 7 become adapters 0, 1 and 2 in rising order. sr0 shares sg0's address and sda
  // is not a CD node, so three nodes remain: sg0, sg1 and sr1, the last found only through the
  // block class.
  EXPECT_EQ(t.AdapterCount(), 3);
  ASSERT_EQ(t.Nodes().size(), 3u);
  EXPECT_EQ(t.NodeName({0, 0, 0}), "/dev-test/sg0");
  EXPECT_EQ(t.NodeName({1, 1, 0}), "/dev-test/sg1");
  EXPECT_EQ(t.NodeName({2, 3, 0}), "/dev-test/sr1");
  EXPECT_TRUE(t.Diagnostic().empty());
  // A node that cannot be opened: no device, and a message naming the node.
  std::uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
  std::uint8_t buf[36];
  plat::ScsiRequest r;
  r.address = {0, 0, 0};
  r.cdb = cdb;
  r.cdbLength = 6;
  r.direction = plat::ScsiDirection::kIn;
  r.buffer = buf;
  r.length = 36;
  // No /dev-test/sg0 exists, so Execute returns status 0x82 and Diagnostic records the node path.
  EXPECT_EQ(t.Execute(r).status, 0x82);
  EXPECT_NE(t.Diagnostic().find("/dev-test/sg0"), std::string::npos);
  // Target 5 has no node at all and gets the same 0x82.
  r.address = {0, 5, 0};
  EXPECT_EQ(t.Execute(r).status, 0x82);
}

TEST(SgIo, NoNodesSaysSo) {
  testing_support::TempDir dir;
  // An empty folder still opens successfully, with zero adapters and an explanatory diagnostic.
  plat::SgIoTransport t(dir.File("sys"), "/dev");
  ASSERT_TRUE(t.Open());
  EXPECT_EQ(t.AdapterCount(), 0);
  EXPECT_NE(t.Diagnostic().find("No SCSI device nodes"), std::string::npos);
}

}  // namespace
