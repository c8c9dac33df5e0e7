/*
 * Routes each request on the emulated bus to the device registered at its adapter, target and LUN,
 * names occupied addresses, and builds the bus an environment variable asks for.
 */
#include "platform/EmulatedScsiBus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/EmulatedCdDrive.h"
#include "platform/EmulatedCdRecorder.h"

namespace plat {

// Every request is counted, refused ones included; an adapter number past the count is refused
// before any device is looked up.
ScsiReply EmulatedScsiBus::Execute(const ScsiRequest& request) {
  ++requests_;
  ScsiReply reply;
  if (request.address.adapter >= adapters_) {
    reply.status = kScsiInvalidAdapter;
    return reply;
  }
  auto it = devices_.find(Key(request.address));
  if (it == devices_.end()) {
    // A LUN with no device of its own falls to LUN 0 of the same target, but only if that device
    // answers all LUNs; for example, 0:2:3 reaches the device at 0:2:0 only then.
    ScsiAddress lun0 = request.address;
    lun0.lun = 0;
    auto first = devices_.find(Key(lun0));
    if (first != devices_.end() && first->second->AnswersAllLuns()) return first->second->Handle(request);
    reply.status = kScsiNoDevice;
    return reply;
  }
  return it->second->Handle(request);
}

std::string EmulatedScsiBus::NodeName(const ScsiAddress& a) const {
  // An empty address has no node name.
  if (!devices_.count(Key(a))) return {};
  char name[40];
  std::snprintf(name, sizeof name, "emulated/%u:%u:%u", a.adapter, a.target, a.lun);
  return name;
}

// Answers null unless the variable is set to exactly "emulated"; otherwise one adapter with a
// recorder at 0:2:0 and a reader at 0:4:0, both built from the same two-track audio disc of 20 and
// 35 seconds at 75 sectors per second.
std::unique_ptr<EmulatedScsiBus> EmulatedBusFromEnvironment() {
  const char* value = std::getenv("SONREST_SCSI");
  if (!value || std::strcmp(value, "emulated") != 0) return nullptr;
  auto bus = std::make_unique<EmulatedScsiBus>(1);
  EmulatedDriveConfig recorder;
  // 5 is the SCSI peripheral device type of a CD drive.
  recorder.type = 5;
  recorder.vendor = "EMULATED";
  recorder.product = "CDD2000";
  EmulatedDisc disc = EmulatedDisc::Audio({75 * 20, 75 * 35}, EmulatedToneSectors(441.0));
  disc.mcn = "0000000000000";
  bus->Add(ScsiAddress{0, 2, 0}, std::make_unique<EmulatedCdRecorder>(recorder, EmulatedRecorderFamily::kSession, disc));
  EmulatedDriveConfig reader;
  reader.family = EmulatedFamily::kXm;
  reader.product = "CD-ROM XM-3401TA";
  bus->Add(ScsiAddress{0, 4, 0}, std::make_unique<EmulatedCdDrive>(reader, disc));
  return bus;
}

}  // namespace plat
