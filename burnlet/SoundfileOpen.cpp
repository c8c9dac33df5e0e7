#include "burnlet/SoundfileOpen.h"

#include <cerrno>
#include <cstring>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"

namespace {
constexpr unsigned kMsgBadHeader = 5086;     // "Couldn't read the header of the file"
constexpr unsigned kReasonFolder = 5903;     // "it is a folder"
constexpr unsigned kReasonNotRegular = 5904; // "it is not a regular file (...)"
constexpr unsigned kReasonNoRate = 5905;     // "its header gives no sampling rate or ..."

bool HasNoRate(const WAVEFILEHEADER& h) { return h.sampleRate == 0 || h.bytesPerSecond == 0; }
}  // namespace

bool OpenSoundfileReadOnly(CWaveFile& file, const std::string& path, WAVEFILEHEADER* header) {
  if (!file.Open(path, 0)) return false;
  WAVEFILEHEADER h;
  file.GetHeader(&h);
  if (HasNoRate(h)) {
    file.Close();
    ShowError(plat::LoadString(kMsgBadHeader));
    return false;
  }
  if (header) *header = h;
  return true;
}

SoundfileOpening OpenSoundfileQuietly(CWaveFile& file, const std::string& path, WAVEFILEHEADER* header,
                                      std::string* reason) {
  const bool wasQuiet = file.IsQuiet();
  file.SetQuiet(true);
  const int opened = file.Open(path, 0);
  file.SetQuiet(wasQuiet);
  std::string why;
  if (!opened) {
    switch (const int error = file.OpenError()) {
      case 0: why = file.GetRefusal(); break;  // opened, but its header is no soundfile's
      case ENOENT:                             // no file, or a link to nothing
      case ELOOP:                              // a loop of links
      case ENOTDIR:                            // a folder on the way is a file
      case ENAMETOOLONG: return SoundfileOpening::kMissing;
      case EISDIR: why = plat::LoadString(kReasonFolder); break;
      case ENXIO: why = plat::LoadString(kReasonNotRegular); break;
      default: why = std::strerror(error); break;
    }
  } else {
    WAVEFILEHEADER h;
    file.GetHeader(&h);
    if (!HasNoRate(h)) {
      if (header) *header = h;
      return SoundfileOpening::kOpened;
    }
    file.Close();
    why = plat::LoadString(kReasonNoRate);
  }
  if (reason) *reason = why.empty() ? plat::LoadString(kMsgBadHeader) : why;
  return SoundfileOpening::kUnusable;
}
