// Reads arbitrary bytes as a Burnlet playlist file: every count, length, tag and gap of the
// loader, then the check of the entries against the disk; what was accepted must write and
// read back to the same bytes.
#include <cstdint>
#include <vector>

#include "burnlet/BurnletDoc.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  SetFileFlavor(FileFlavor::Burnlet);
  quiet->Clear();

  CBurnletDoc doc;
  if (doc.Deserialize(data, size, "fuzz.bpl")) {
    const std::vector<std::uint8_t> first = doc.Serialize();
    CBurnletDoc again;
    if (!again.Deserialize(first.data(), first.size(), "again.bpl")) __builtin_trap();
    if (again.Serialize() != first) __builtin_trap();
    for (int i = 0; i < doc.GetCount(); ++i) {
      if (doc.FormatEntry(i).size() > kEntryLineLimit) __builtin_trap();
    }
  }
  return 0;
}
