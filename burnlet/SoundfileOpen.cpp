#include "burnlet/SoundfileOpen.h"

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"

namespace {
constexpr unsigned kMsgBadHeader = 5086;  // "Couldn't read the header of the file"
}  // namespace

bool OpenSoundfileReadOnly(CWaveFile& file, const std::string& path, WAVEFILEHEADER* header) {
  if (!file.Open(path, 0)) return false;
  WAVEFILEHEADER h;
  file.GetHeader(&h);
  if (h.sampleRate == 0 || h.bytesPerSecond == 0) {
    file.Close();
    ShowError(plat::LoadString(kMsgBadHeader));
    return false;
  }
  if (header) *header = h;
  return true;
}
