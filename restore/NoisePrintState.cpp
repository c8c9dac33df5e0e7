/*
 * Holds the one NoisePrintState of the run; ResetNoisePrints replaces it with a default one.
 */
#include "restore/NoisePrintState.h"

namespace {

NoisePrintState g_noisePrints;

}  // namespace

NoisePrintState& NoisePrints() {
  return g_noisePrints;
}

void ResetNoisePrints() {
  g_noisePrints = NoisePrintState();
}
