/*
 * Converts mono sound to stereo, with the phase inversion held in the first integer parameter, and
 * passes any carried detection file through the same conversion. Process converts the detection
 * file only after the sound step has returned 0.
 */
#include "analysis/FilterStereo.h"

#include "storage/DetFile.h"
#include "storage/ToolRecords.h"
#include "storage/WaveFile.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/ConvertSettings.h"

CFilterStereo::CFilterStereo() { SetDefaults(); }

void CFilterStereo::SetDefaults() {
  CFilterItem::SetDefaults();
  SetPhaseInversion(RememberedStereoSettings().PhaseInversion());
}

bool CFilterStereo::CheckParams(std::string* reason) const {
  const int phase = PhaseInversion();
  if (phase >= 0 && phase <= 2) return true;
  if (reason) *reason = "a phase inversion is outside 0..2";
  return false;
}

int CFilterStereo::GetHistoryRecord(void* record) const {
  CStereoRecord r;
  r.SetPhaseInversion(PhaseInversion());
  r.Store(record);
  return r.GetCode();
}

int CFilterStereo::Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) {
  int r = MakeStereo(source, destination, PhaseInversion(), -1, -1, Callback(host));
  if (r == 0 && !detFileName.empty()) {
    r = ReplaceDetFile(detFileName, [](CDetFile* in, CDetFile* out) { return MakeStereoDetFile(in, out, {}); });
  }
  if (r == 0) return kFilterStepDone;
  // A 1 from either step maps to stopped; any other nonzero code maps to failed.
  return r == 1 ? kFilterStepStopped : kFilterStepFailed;
}
