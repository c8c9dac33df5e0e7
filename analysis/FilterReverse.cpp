/*
 * Runs the Reverse step: it copies the header, reverses the frames into the destination, rewrites
 * the header, then reverses a carried detection file in place. Engine codes 0, 1 and any other map
 * to done, stopped and failed.
 */
#include "analysis/FilterReverse.h"

#include "storage/DetFile.h"
#include "storage/ToolRecords.h"
#include "storage/WaveFile.h"
#include "toolbox/SimpleEdits.h"

int CFilterReverse::GetHistoryRecord(void* record) const {
  CReverseRecord r;
  r.Store(record);
  return r.GetCode();
}

int CFilterReverse::Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) {
  if (!CopyHeader(source, destination)) return kFilterStepFailed;
  // Frames are moved as stored, so 8-bit data stay 8-bit.
  const int sourceExpand = source->SetExpand8Bit(0);
  destination->SetExpand8Bit(0);
  int r = ReverseFile(source, destination, Callback(host));
  source->SetExpand8Bit(sourceExpand);
  // A failed header write turns only a success into -1, so a stop keeps its code.
  if (destination->WriteHeader() < 0 && r == 0) r = -1;
  if (r == 0 && !detFileName.empty()) {
    CDetFile det;
    if (!det.Open(detFileName, OF_READWRITE)) {
      r = -1;
    } else {
      const std::int64_t length = det.GetLength();
      // A file of 0 or 1 samples is left as it is with r still 0. At a length of 1000, samples
      // 0..999 are reversed.
      if (length > 1) r = ReverseSampleRange(0, length - 1, &det, {});
      if (!det.Close() && r == 0) r = -1;
    }
  }
  if (r == 0) return kFilterStepDone;
  return r == 1 ? kFilterStepStopped : kFilterStepFailed;
}
