#include "burnlet/CdFormatConversion.h"

#include "platform/FileApi.h"
#include "storage/WaveFile.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ChannelConvert.h"

bool ConvertSoundfileToCdFormat(const std::string& source, const std::string& folder, std::string* output) {
  CWaveFile in;
  if (!in.Open(source, OF_READ)) return false;  // the file class has said why
  // The converted file keeps the source's name in the chosen folder.
  std::string name = source;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::string target = folder + name;
  if (target == source) return false;
  CWaveFile out;
  if (!out.Open(target, OF_CREATE | OF_READWRITE)) return false;
  // No callback: the conversion shows a progress window of its own.
  const int result = ConvertToCDFormat(&in, &out, kCdQualityVeryGood, kPhaseNone, -1, -1, nullptr);
  out.Close();
  if (result != 0) {
    // A stopped or failed conversion leaves no half-converted file for the CD.
    plat::DeletePath(target);
    return false;
  }
  *output = target;
  return true;
}
