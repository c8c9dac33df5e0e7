// cdscan [--toc]: lists the SCSI devices the CD library sees through SG_IO (or, with
// SONREST_SCSI=emulated, the emulated bus): node, address, type, INQUIRY ids and the class
// the factory makes; --toc adds each disc's layout. Exit status 0 when a device answered,
// 1 when none did, 2 for a bad argument.

#include <cstdio>
#include <cstring>
#include <memory>

#include "burnlet/cddevice/CdScan.h"
#include "platform/EmulatedScsiBus.h"

int main(int argc, char** argv) {
  bool toc = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--toc") == 0) {
      toc = true;
    } else {
      std::fprintf(stderr, "usage: cdscan [--toc]\n");
      return 2;
    }
  }
  std::unique_ptr<plat::EmulatedScsiBus> emulated = plat::EmulatedBusFromEnvironment();
  if (emulated) plat::InstallScsiTransport(emulated.get());
  const CdScanReport report = ScanAndList(toc);
  std::fputs(report.text.c_str(), stdout);
  plat::InstallScsiTransport(nullptr);
  return report.devices > 0 ? 0 : 1;
}
