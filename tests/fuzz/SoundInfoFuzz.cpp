// Reads arbitrary bytes as an info file: the load from a file, the decode, the texts of the
// info dialog, and a check that what is written reads back to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "storage/SoundInfo.h"
#include "tests/fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();

  CSoundInfo info;
  if (info.Decode(data, size)) {
    info.ParametersText();
    info.ToolName();
    info.PlayingTimeText();
    info.RecordingDateText();
    info.ProcessingDateText();
    info.layoutVersion = CSoundInfo::kSavedLayout;
    const std::vector<std::uint8_t> first = info.Encode();
    CSoundInfo again;
    if (!again.Decode(first.data(), first.size())) __builtin_trap();
    if (again.Encode() != first) __builtin_trap();
  }

  static const std::string path = fuzz::MemoryFolder("info") + "/INPUT.INF";
  if (fuzz::PutInput(path, data, size)) {
    CSoundInfo loaded;
    loaded.Load(path);
  }
  return 0;
}
