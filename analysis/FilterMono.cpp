/*
 * Converts a stereo step of a filter to mono. The item keeps a right-channel share and two invert
 * flags in int slots 0, 1 and 2 of its parameter block, and takes its defaults from the Mono
 * tool's remembered settings. A run converts the sound first and then, only if that succeeded, any
 * carried detection file with the same share.
 */
#include "analysis/FilterMono.h"

#include "storage/DetFile.h"
#include "storage/ToolRecords.h"
#include "storage/WaveFile.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/ConvertSettings.h"

CFilterMono::CFilterMono() { SetDefaults(); }

CFilterMono::Params CFilterMono::Get() const { return {ParamInt(0), ParamInt(1), ParamInt(2)}; }

void CFilterMono::Set(const Params& p) {
  SetParamInt(0, p.rightShare);
  SetParamInt(1, p.invertLeft);
  SetParamInt(2, p.invertRight);
}

void CFilterMono::SetDefaults() {
  CFilterItem::SetDefaults();
  // The tool's balance fills the share, so a new item starts from the Mono tool's last settings.
  const CMonoRecord::Params m = RememberedMonoSettings().Get();
  Set({m.balance, m.invertLeft, m.invertRight});
}

bool CFilterMono::CheckParams(std::string* reason) const {
  const Params p = Get();
  const auto flag = [](int v) { return v == 0 || v == 1; };
  // The share must lie in 0..100 and each flag must be exactly 0 or 1: share 100 with flags 1, 0
  // passes, while share 101 or a flag of 2 fails.
  if (p.rightShare >= 0 && p.rightShare <= 100 && flag(p.invertLeft) && flag(p.invertRight)) return true;
  if (reason) *reason = "a Mono share is outside 0..100 or a flag neither 0 nor 1";
  return false;
}

int CFilterMono::GetHistoryRecord(void* record) const {
  CMonoRecord r;
  CMonoRecord::Params rp;
  rp.balance = Get().rightShare;
  rp.invertLeft = 0;
  rp.invertRight = 0;
  r.Set(rp);
  r.Store(record);
  return r.GetCode();
}

int CFilterMono::Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) {
  const Params p = Get();
  int r = MakeMono(source, destination, p.rightShare, p.invertLeft != 0, p.invertRight != 0, -1, -1, Callback(host));
  if (r == 0 && !detFileName.empty()) {
    const int share = p.rightShare;
    // The detection file is converted only after the sound conversion answered 0, using the same
    // share.
    r = ReplaceDetFile(detFileName,
                       [share](CDetFile* in, CDetFile* out) { return MakeMonoDetFile(in, out, share, {}); });
  }
  // MakeMono or the detection-file conversion answers 0 when done and 1 when stopped; any other
  // answer fails the step.
  if (r == 0) return kFilterStepDone;
  return r == 1 ? kFilterStepStopped : kFilterStepFailed;
}
