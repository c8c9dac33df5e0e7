// Feeds arbitrary bytes to the CD library as a drive's replies: the READ TOC reply of a disc
// layout, the INQUIRY data of the bus scan, the page 0x01 reply a DRIVE reader edits, and
// sense bytes. Checks that a layout taken is consistent (rising tracks, a lead-out after
// them) and that nothing reads outside what the drive sent.
#include <cstdint>
#include <cstring>
#include <memory>

#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/DeviceRegistry.h"
#include "burnlet/cddevice/DriveReader.h"
#include "burnlet/cddevice/GenericCdDrive.h"
#include "platform/EmulatedCdDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::EmulatedScsiBus* bus = [] {
    auto* b = new plat::EmulatedScsiBus(1);
    plat::InstallScsiTransport(b);
    SetSleepFunction([](int) {});
    return b;
  }();
  const std::vector<std::uint8_t> bytes(data, data + size);

  plat::EmulatedDriveConfig config;
  config.family = plat::EmulatedFamily::kDrive;
  auto& drive = bus->Add(plat::ScsiAddress{0, 1, 0}, std::make_unique<plat::EmulatedCdDrive>(config, plat::EmulatedDisc::Audio({100})));
  drive.Faults().rawToc = bytes;
  drive.Faults().rawModeSense = bytes;
  InitAspi(true);
  DEVICEDESC desc;
  desc.target = 1;
  CDRIVE222Drive cd(desc);
  auto layout = std::make_unique<DISCLAYOUT>();
  try {
    cd.ReadDiscLayout(layout.get(), true, true);
    if (layout->trackCount < 1 || layout->trackCount > 99) __builtin_trap();
    for (int i = 0; i < layout->trackCount; ++i)
      if (layout->tracks[i].length <= 0 || (i > 0 && layout->tracks[i].number <= layout->tracks[i - 1].number))
        __builtin_trap();
    if (layout->leadOut <= layout->tracks[layout->trackCount - 1].start) __builtin_trap();
  } catch (const MSGVEC& record) {
    (void)RenderMsgVec(record);
  }
  cd.SetBlockMode(1, 2048);

  std::uint8_t inquiry[104] = {};
  std::memcpy(inquiry, data, std::min<std::size_t>(size, sizeof inquiry));
  CreateDeviceFromInquiry(0, 2, 0, inquiry);
  DeleteAllDevices();
  (void)MapAspiStatus(0x04, 0, 0x02, data, size);
  bus->Remove({0, 1, 0});
  return 0;
}
