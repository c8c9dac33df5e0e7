#pragma once
// A small world for CD library tests: an emulated bus installed for the test's lifetime, a
// recording clock in place of real sleeps, the progress function cleared, and an empty
// device registry at both ends.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "burnlet/cddevice/CdDrive.h"
#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/DeviceRegistry.h"
#include "platform/EmulatedCdDrive.h"
#include "platform/EmulatedScsiBus.h"

namespace cdtest {

using plat::EmulatedCdDrive;
using plat::EmulatedDisc;
using plat::EmulatedDriveConfig;
using plat::EmulatedFamily;
using Bytes = std::vector<std::uint8_t>;

class CdWorld : public ::testing::Test {
 protected:
  CdWorld() {
    plat::InstallScsiTransport(&bus);
    SetSleepFunction([this](int ms) { sleeps.push_back(ms); });
    SetProgressFunction(nullptr);
    DeleteAllDevices();
  }
  ~CdWorld() override {
    DeleteAllDevices();
    SetProgressFunction(nullptr);
    SetSleepFunction(nullptr);
    plat::InstallScsiTransport(nullptr);
  }

  EmulatedCdDrive& AddDrive(plat::ScsiAddress at, EmulatedDriveConfig config, EmulatedDisc disc = {}) {
    return bus.Add(at, std::make_unique<EmulatedCdDrive>(std::move(config), std::move(disc)));
  }
  static EmulatedDriveConfig Config(const char* product, EmulatedFamily family = EmulatedFamily::kGeneric,
                                    std::uint8_t type = 5) {
    EmulatedDriveConfig c;
    c.product = product;
    c.family = family;
    c.type = type;
    return c;
  }
  // Scans the bus and answers the first device of the mask, as its drive class.
  template <class T = CCdDrive>
  T* ScanFor(std::uint16_t mask) {
    EXPECT_EQ(InitAspi(false), 1);
    ScanScsiBus(false);
    return dynamic_cast<T*>(FindDevice(mask, 0xFF, 0xFF, 0xFF));
  }
  // A device made directly for an address, without a scan.
  template <class T>
  std::unique_ptr<T> Make(plat::ScsiAddress at, std::uint8_t category = kCategoryReader) {
    EXPECT_EQ(InitAspi(false), 1);
    DEVICEDESC d;
    d.adapter = at.adapter;
    d.target = at.target;
    d.lun = at.lun;
    d.category = category;
    return std::make_unique<T>(d);
  }

  plat::EmulatedScsiBus bus{1};
  std::vector<int> sleeps;  // every wait [ms]
};

// The disc's audio bytes from one LBA on, as the disc holds them.
inline Bytes ImageBytes(const EmulatedDisc& disc, int lba, int sectors) {
  Bytes out(static_cast<std::size_t>(sectors) * 2352);
  for (int i = 0; i < sectors; ++i) disc.Sector(lba + i, out.data() + static_cast<std::size_t>(i) * 2352);
  return out;
}

// Expects a thrown MSGVEC with the code (and inner code when given).
template <class F>
MSGVEC ExpectThrows(F&& f, int code) {
  try {
    f();
  } catch (const MSGVEC& record) {
    EXPECT_EQ(record.code, code) << RenderMsgVec(record);
    return record;
  }
  ADD_FAILURE() << "nothing thrown, expected " << code;
  return {};
}

}  // namespace cdtest
