// Reads arbitrary bytes as a group file: the checks of the setup record and the window
// records, the restore order through a reader, and a write-read round trip of what was
// accepted; also reads the bytes from a file.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "storage/GroupFile.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

class CountingReader : public IGroupReader {
 public:
  void ApplySetup(const CSetupRecord&) override { ++applied; }
  bool OpenWindow(const GroupWindowRecord& record) override {
    record.Path();
    return ++opened % 2 == 0;
  }
  int applied = 0;
  std::size_t opened = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();

  CGroupFile group;
  if (group.Decode(data, size)) {
    CountingReader reader;
    group.OpenWindows(reader);
    if (reader.applied != 1 || reader.opened != group.windows.size()) __builtin_trap();
    const std::vector<std::uint8_t> first = group.Encode();
    CGroupFile again;
    if (!again.Decode(first.data(), first.size())) __builtin_trap();
    if (again.windows.size() != group.windows.size() || again.Encode() != first) __builtin_trap();
  }

  static const std::string path = fuzz::MemoryFolder("group") + "/input.sqb";
  if (fuzz::PutInput(path, data, size)) {
    CGroupFile read;
    read.Read(path);
  }
  return 0;
}
