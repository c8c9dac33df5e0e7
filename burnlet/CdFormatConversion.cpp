#include "burnlet/CdFormatConversion.h"

#include <string>

#include "burnlet/ConvertedCopies.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ChannelConvert.h"

namespace {
constexpr unsigned kMsgNoFreeName = 7604;  // "No free name for the converted copy of %s in %s."
}  // namespace

bool ConvertSoundfileToCdFormat(const std::string& source, const std::string& folder,
                                CConvertedCopies& copies, std::string* output) {
  CWaveFile in;
  if (!in.Open(source, OF_READ)) return false;  // the file class has said why
  // The converted file keeps the source's name in the chosen folder; when a file of that name
  // is there already (another playlist entry's conversion, or the user's own file) it gets a
  // numbered name, "take (2).wav", so nothing in the folder is overwritten.
  std::string name = source;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string target = folder + name;
  for (int n = 2; plat::PathExists(target) && n < 10000; ++n) target = folder + stem + " (" + std::to_string(n) + ")" + extension;
  if (plat::PathExists(target)) {
    ShowError(plat::FormatText(plat::LoadString(kMsgNoFreeName).c_str(), name.c_str(), folder.c_str()));
    return false;
  }
  CWaveFile out;
  if (!out.Open(target, OF_CREATE | OF_READWRITE)) return false;
  copies.Add(target);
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
