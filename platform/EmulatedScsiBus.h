#pragma once
// EmulatedScsiBus: an in-process SCSI bus for tests, benchmarks and runs without a drive.
// Devices sit at addresses on numbered adapters; a request to an empty address answers "no
// device". The emulated CD drives (EmulatedCdDrive.h) answer from a disc model and log every
// command. They are written from the drives' documented behaviour and share no code with the
// CD library, so that a test against them shows the library right, not merely consistent.
// Owned by its creator, who installs it with InstallScsiTransport and uninstalls it before it
// goes. SONREST_SCSI=emulated makes the program use one (see EmulatedBusFromEnvironment).

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/ScsiTransport.h"

namespace plat {

// A device on the emulated bus. lun is the LUN the request was sent to (a device may answer
// for the other LUNs of its target).
class EmulatedScsiDevice {
 public:
  virtual ~EmulatedScsiDevice() = default;
  virtual ScsiReply Handle(const ScsiRequest& request) = 0;
  // Whether the device also answers requests to the other LUNs of its target.
  virtual bool AnswersAllLuns() const { return false; }
};

class EmulatedScsiBus : public IScsiTransport {
 public:
  explicit EmulatedScsiBus(int adapters = 1) : adapters_(adapters) {}

  // Puts a device at an address (replacing one there) and answers it.
  template <class Device>
  Device& Add(ScsiAddress address, std::unique_ptr<Device> device) {
    Device& ref = *device;
    devices_[Key(address)] = std::move(device);
    return ref;
  }
  void Remove(ScsiAddress address) { devices_.erase(Key(address)); }
  void SetAdapterCount(int adapters) { adapters_ = adapters; }
  // Open answers false from now on (the transport cannot start).
  void SetOpenFails(bool fails) { openFails_ = fails; }
  int RequestCount() const { return requests_; }

  bool Open() override { return !openFails_; }
  int AdapterCount() const override { return adapters_; }
  ScsiReply Execute(const ScsiRequest& request) override;
  std::string Diagnostic() const override { return diagnostic_; }
  void SetDiagnostic(std::string text) { diagnostic_ = std::move(text); }
  std::string NodeName(const ScsiAddress& address) const override;

 private:
  using KeyT = std::tuple<int, int, int>;
  static KeyT Key(ScsiAddress a) { return {a.adapter, a.target, a.lun}; }
  std::map<KeyT, std::unique_ptr<EmulatedScsiDevice>> devices_;
  int adapters_;
  bool openFails_ = false;
  int requests_ = 0;
  std::string diagnostic_;
};

// With SONREST_SCSI=emulated: a bus with one emulated session recorder (product id "CDD2000",
// EmulatedCdRecorder.h) holding a two-track audio disc and a reader, for trying the program
// without hardware (Read track reads the disc, Write to CD burns over it); otherwise null.
std::unique_ptr<EmulatedScsiBus> EmulatedBusFromEnvironment();

}  // namespace plat
