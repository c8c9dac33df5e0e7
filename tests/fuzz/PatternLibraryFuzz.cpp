// Reads arbitrary bytes as the pattern library "sonrest.pat": every pattern it accepts
// holds 50 to 500 samples; a refused file is never written over; an accepted library saved
// after a change reads back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/FindPatternManager.h"
#include "platform/SettingsDir.h"
#include "platform/UserServices.h"
#include "storage/ObjectArchive.h"
#include "tests/fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();
  static const std::string folder = fuzz::MemoryFolder("pat");
  const std::string path = CFindPatternManager::PathIn(folder);
  if (!fuzz::PutInput(path, data, size)) return 0;
  CFindPatternManager library;
  const bool loaded = library.Load(path);
  for (int i = 0; i < library.GetCount(); ++i) {
    const std::size_t n = library.Get(i).samples.size();
    if (n < 50 || n > 500) __builtin_trap();
  }
  library.SaveIfChanged(path);
  std::vector<std::uint8_t> now;
  if (!ReadWholeFile(path, &now) || now != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
  if (!loaded) return 0;
  if (library.GetCount() > 0) library.Remove(0);
  if (!library.SaveIfChanged(path)) return 0;
  CFindPatternManager again;
  if (!again.Load(path) || again.Encode() != library.Encode()) __builtin_trap();
  return 0;
}
