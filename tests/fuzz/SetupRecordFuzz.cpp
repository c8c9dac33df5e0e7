// Reads arbitrary bytes as a setup record, applies it, and checks that what the settings
// then hold is written and read back unchanged; also loads the bytes as a setup file.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/UserServices.h"
#include "storage/SetupFile.h"
#include "storage/SetupRecord.h"
#include "tests/fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();

  CSetupRecord record;
  if (record.Decode(data, size)) {
    SetupSettings settings;
    ApplySetup(record, settings);

    CSetupRecord captured;
    CaptureSetup(settings, captured);
    std::uint8_t first[CSetupRecord::kSize];
    captured.Encode(first);

    CSetupRecord again;
    if (!again.Decode(first, sizeof first)) __builtin_trap();
    SetupSettings reapplied = settings;
    ApplySetup(again, reapplied);
    CaptureSetup(reapplied, captured);
    std::uint8_t second[CSetupRecord::kSize];
    captured.Encode(second);
    if (std::memcmp(first, second, sizeof first) != 0) __builtin_trap();
  }

  static const std::string folder = fuzz::MemoryFolder("setup");
  static const bool made = plat::EnsureDirectory(folder);
  if (!made) return 0;
  if (fuzz::PutInput(SetupFilePath(folder), data, size)) {
    SetupSettings settings;
    LoadSetupFile(settings, folder);
  }
  return 0;
}
