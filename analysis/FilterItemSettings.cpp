/*
 * Holds one process-wide FilterItemSettingsSource whose callbacks supply the tools' current
 * settings. Each default function calls its callback when one is set, and otherwise falls back to
 * fixed values.
 */
#include "analysis/FilterItemSettings.h"

namespace {

FilterItemSettingsSource& Source() {
  static FilterItemSettingsSource source;
  return source;
}

}  // namespace

void SetFilterItemSettingsSource(FilterItemSettingsSource source) { Source() = std::move(source); }

CClickParams FilterDeClickDefaults() { return Source().declick ? Source().declick() : CClickParams{}; }

CNoiseSettings FilterDeHissDefaults() {
  if (Source().deHiss) return Source().deHiss();
  // Without a callback, only the value is set (5.0); the other fields keep CNoiseSettings' own
  // defaults.
  CNoiseSettings s;
  s.value = 5.0f;
  return s;
}

CNoiseSettings FilterDeNoiseDefaults() {
  if (Source().deNoise) return Source().deNoise();
  CNoiseSettings s;
  s.value = kDeNoiseFirstValue;
  return s;
}
