#include "burnlet/CdFormatConversion.h"

#include <cerrno>
#include <string>

#include "burnlet/ConvertedCopies.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ChannelConvert.h"

namespace {
constexpr unsigned kMsgCouldNotOpen = 5165;  // "Couldn't open a file %s."
constexpr unsigned kMsgNoFreeName = 7604;  // "No free name for the converted copy of %s in %s."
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
  // link or another file put in its place.
  CWaveFile out;
  if (!out.Open(target, OF_CREATE | OF_READWRITE)) {
    copies.Remove(target);
    return false;
  }
  // No callback: the conversion shows a progress window of its own.
  const int result = ConvertToCDFormat(&in, &out, kCdQualityVeryGood, kPhaseNone, -1, -1, nullptr);
  out.Close();
  if (result != 0) {
    // A stopped or failed conversion leaves no half-converted file for the CD.
    copies.Remove(target);
    return false;
  }
  *output = target;
  return true;
}
