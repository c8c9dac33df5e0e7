/*
 * Checks every model of both channels, all five frame sizes, with IsUsable.
 */
#include "restore/NoisePrint.h"

#include <algorithm>

bool CNoisePrint::AllModelsUsable() const {
  const auto usable = [](const CNoiseModel& m) { return m.IsUsable(); };
  return std::all_of(left.begin(), left.end(), usable) && std::all_of(right.begin(), right.end(), usable);
}
