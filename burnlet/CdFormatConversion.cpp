#include "burnlet/CdFormatConversion.h"

#include "storage/MessageBoxes.h"

bool ConvertSoundfileToCdFormat(const std::string& source, const std::string&, std::string*) {
  // Stand-in until the Toolbox's ConvertToCDFormat is available to Burnlet.
  ShowError("Converting " + source + " into CD format is not available in this build.");
  return false;
}
