// Reads arbitrary bytes as the noiseprint library file "sonrest.npl": every entry it loads
// is chosen as the current noiseprint and drawn; then the library, shortened by one entry so
// that it counts as changed, is saved, read back and must hold the same entries byte for
// byte.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/SettingsDir.h"
#include "platform/UserServices.h"
#include "restore/NoisePrintLibrary.h"
#include "restore/NoisePrintPicture.h"
#include "tests/fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();
  static const std::string folder = fuzz::MemoryFolder("npl");
  static const bool made = plat::EnsureDirectory(folder);
  if (!made) return 0;
  const std::string path = folder + "/sonrest.npl";
  if (!fuzz::PutInput(path, data, size)) return 0;

  NoisePrintState state;
  CNoisePrintLibrary library(state, folder);
  library.Load();
  if (library.GetCount() > CNoisePrintLibrary::kMaxEntries) __builtin_trap();
  for (int i = 0; i < library.GetCount(); ++i) {
    // Only entries DeNoise can use are offered.
    if (!library.GetEntry(i).Problem().empty()) __builtin_trap();
    library.SelectEntry(i);
    if (!MakeNoisePrintBitmap(state.current)) __builtin_trap();
  }
  const int kept = library.GetCount() - 1;
  if (kept < 0) return 0;
  library.Remove(kept);
  if (!library.Save()) return 0;

  CNoisePrintLibrary again(state, folder);
  if (!again.Load() || again.GetCount() != kept) __builtin_trap();
  for (int i = 0; i < kept; ++i) {
    std::uint8_t a[CNoisePrintEntry::kSize], b[CNoisePrintEntry::kSize];
    library.GetEntry(i).Encode(a);
    again.GetEntry(i).Encode(b);
    if (std::memcmp(a, b, sizeof a) != 0) __builtin_trap();
  }
  return 0;
}
