/*
 * Runs the Resample step: the order and the new rate sit in the item's first two block ints and
 * are seeded from the remembered tool settings. Process records the source's rate, then maps
 * ResampleFile's codes onto the three step results.
 */
#include "analysis/FilterResample.h"

#include "storage/ToolRecords.h"
#include "storage/WaveFile.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/Resampler.h"

CFilterResample::CFilterResample() { SetDefaults(); }

void CFilterResample::SetDefaults() {
  CFilterItem::SetDefaults();
  const CResampleRecord::Params r = RememberedResampleSettings().Get();
  SetOrder(r.order);
  SetRate(r.destinationRate);
}

bool CFilterResample::CheckParams(std::string* reason) const {
  if ((Order() == 8 || Order() == 4) && Rate() >= 1 && Rate() <= 99999) return true;
  if (reason) *reason = "a Resample order is neither 8 nor 4 or its rate outside 1..99,999 Hz";
  return false;
}

int CFilterResample::GetHistoryRecord(void* record) const {
  CResampleRecord r;
  r.Set({Rate(), Order(), sourceRate, 0});
  r.Store(record);
  return r.GetCode();
}

int CFilterResample::Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) {
  WAVEFILEHEADER header;
  // When the header cannot be read, sourceRate keeps the previous run's value, and
  // GetHistoryRecord stores that value.
  if (source->GetHeader(&header)) sourceRate = static_cast<int>(header.sampleRate);
  const int r = ResampleFile(source, destination, Rate(), Order(), Callback(host));
  // Any code other than done or stopped counts as a failed step.
  if (r == kResampleDone) return kFilterStepDone;
  return r == kResampleStopped ? kFilterStepStopped : kFilterStepFailed;
}
