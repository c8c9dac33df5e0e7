/*
 * A filter item that converts audio to CD format with a remembered order and phase inversion.
 * SetDefaults takes both from the remembered CD format settings. CheckParams validates them, and
 * GetHistoryRecord stores them as a record. Process runs the conversion and maps its result 0, 1
 * and any other value to done, stopped and failed.
 */
#include "analysis/FilterCDFormat.h"

#include "storage/ToolRecords.h"
#include "storage/WaveFile.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ConvertSettings.h"

CFilterCDFormat::CFilterCDFormat() { SetDefaults(); }

void CFilterCDFormat::SetDefaults() {
  CFilterItem::SetDefaults();
  const CCDFormatRecord::Params c = RememberedCDFormatSettings().Get();
  SetOrder(c.order);
  SetPhaseInversion(c.phaseInversion);
}

bool CFilterCDFormat::CheckParams(std::string* reason) const {
  // Accepts order 8 or 4 with phase inversion 0, 1 or 2. Order 6 fails with the reason, which is
  // written only when a string is given.
  if ((Order() == 8 || Order() == 4) && PhaseInversion() >= 0 && PhaseInversion() <= 2) return true;
  if (reason) *reason = "a CD format order is neither 8 nor 4 or its phase inversion outside 0..2";
  return false;
}

int CFilterCDFormat::GetHistoryRecord(void* record) const {
  CCDFormatRecord r;
  r.Set({PhaseInversion(), Order()});
  r.Store(record);
  return r.GetCode();
}

int CFilterCDFormat::Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) {
  const int r = ConvertToCDFormat(source, destination, Order(), PhaseInversion(), -1, -1, Callback(host));
  if (r == 0) return kFilterStepDone;
  return r == 1 ? kFilterStepStopped : kFilterStepFailed;
}
