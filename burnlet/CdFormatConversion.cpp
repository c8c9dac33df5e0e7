#include "burnlet/CdFormatConversion.h"

#include <cerrno>
#include <string>

#include "burnlet/ConvertedCopies.h"
#include "burnlet/SoundfileOpen.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/WriteFailureWatch.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "toolbox/CdFormat.h"
#include "toolbox/Resampler.h"
#include "toolbox/ChannelConvert.h"

namespace {
constexpr unsigned kMsgCouldNotOpen = 5165;  // "Couldn't open a file %s."
constexpr unsigned kMsgNoFreeName = 7604;  // "No free name for the converted copy of %s in %s."
constexpr unsigned kMsgNotConverted = 5900;  // the source, the folder, the cause; no CD written
constexpr unsigned kMsgCopyTaken = 5901;     // the copy, the source: another file under its name

// The folder as the user chose it, without the slash that ends it.
std::string FolderForText(std::string folder) {
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return PathForText(folder);
}

// The copy was created as a regular file of the program's own: an open refused because its
// name now holds something else (another file or a hard link, EEXIST; a symbolic link, ELOOP;
// a folder, EISDIR; a named pipe or a device, ENXIO).
bool AnotherFileUnderTheName(int error) {
  return error == EEXIST || error == ELOOP || error == EISDIR || error == ENXIO;
}

void SayCopyTaken(const std::string& copy, const std::string& source) {
  ShowError(plat::FormatText(plat::LoadString(kMsgCopyTaken).c_str(), PathForText(copy).c_str(),
                             PathForText(source).c_str()));
}

}  // namespace

std::function<void(const std::string&)>& CdCopyCreatedHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

bool ConvertSoundfileToCdFormat(const std::string& source, const std::string& folder,
                                CConvertedCopies& copies, std::string* output) {
  CWaveFile in;
  if (!in.Open(source, OF_READ)) return false;  // the file class has said why
  // The converted file keeps the source's name in the chosen folder; when anything is there
  // under that name (another playlist entry's conversion, the user's own file, a folder or a
  // link, even one to nothing) it gets a numbered name, "take (2).wav". Each name is tried
  // with an exclusive create, never checked first: a name taken at any moment is passed over,
  // nothing in the folder is overwritten or written through, and only the file created here
  // is entered in copies, to be removed later.
  std::string name = source;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string target;
  for (int n = 1; n < 10000 && target.empty(); ++n) {
    const std::string candidate =
        n == 1 ? folder + name : folder + stem + " (" + std::to_string(n) + ")" + extension;
    int error = 0;
    if (plat::CreateNewFile(candidate, error)) {
      target = candidate;
    } else if (error != EEXIST) {
      ShowError(plat::FormatText(plat::LoadString(kMsgCouldNotOpen).c_str(), PathForText(candidate).c_str()));
      return false;
    }
  }
  if (target.empty()) {
    ShowError(plat::FormatText(plat::LoadString(kMsgNoFreeName).c_str(), name.c_str(), folder.c_str()));
    return false;
  }
  copies.Add(target);
  if (CdCopyCreatedHook()) CdCopyCreatedHook()(target);
  // The file is empty and the program's own: the open takes only the file created, never a
  // link or another file put in its place. The copy's own messages are said here, once, in
  // the words of this command: the file class says nothing of the copy, and a write that
  // fails or stops short (a full disk, a quota, the file-size limit) is noted in the watch.
  CWaveFile out;
  out.SetQuiet(true);
  int result = kResampleWriteError;
  int writeError = 0;
  {
    plat::WriteFailureWatch watch;
    // No callback: the conversion shows a progress window of its own.
    if (out.Open(target, OF_CREATE | OF_READWRITE))
      result = ConvertToCDFormat(&in, &out, kCdQualityVeryGood, kPhaseNone, -1, -1, nullptr);
    writeError = watch.Error();
    // A close that fails may have lost what was written (a network file system reports a
    // full disk or a quota only then).
    errno = 0;
    if (out.IsHandleOpen() && out.Close() == 0 && writeError == 0) writeError = errno != 0 ? errno : EIO;
  }
  if (result == kResampleDone && writeError == 0) {
    *output = target;
    return true;
  }
  // A stopped or failed conversion leaves no half-converted file for the CD; another file
  // that took the copy's name is left as it is (copies removes only the file created).
  copies.Remove(target);
  const int openError = out.OpenError();
  if (writeError == 0 && AnotherFileUnderTheName(openError)) {
    SayCopyTaken(target, source);
  } else if (writeError != 0 || result == kResampleWriteError) {
    // A write that failed, or an open of the copy (its first one, or the one that empties it
    // before the conversion) refused for another reason.
    const int error = writeError != 0 ? writeError : openError;
    ShowError(plat::FormatText(plat::LoadString(kMsgNotConverted).c_str(), PathForText(source).c_str(),
                               FolderForText(folder).c_str(), WriteFailureCause(error).c_str()));
  }
  // Stopped by the user: nothing to say. A source that could not be read: its file has said so.
  return false;
}

bool OpenConvertedCopy(CWaveFile& file, const std::string& copy, const std::string& source, WAVEFILEHEADER* header) {
  file.SetQuiet(true);
  const int opened = file.Open(copy, OF_READ);
  file.SetQuiet(false);
  if (!opened && AnotherFileUnderTheName(file.OpenError())) {
    SayCopyTaken(copy, source);
    return false;
  }
  if (opened) {
    WAVEFILEHEADER h;
    file.GetHeader(&h);
    if (h.sampleRate != 0 && h.bytesPerSecond != 0) {
      if (header) *header = h;
      return true;
    }
    file.Close();
  }
  // Refused for another reason: opened again as any soundfile, which says why it fails.
  return OpenSoundfileReadOnly(file, copy, header);
}
