/*
 * Keeps the DeClick step's five values as words of the item's parameter block, and every other
 * method reads or writes them through Get and Set. SetDefaults maps the program's DeClick
 * parameters onto the block and turns each stage's off flag into -1.0. Process passes the values
 * to RunDeClickFile, which opens the files by name, and stores the run's time ratio, intervention
 * count and channel count in public fields. GetHistoryRecord folds those fields into the DeClick
 * record, so that record reflects a run only after Process has been called.
 */
#include "analysis/FilterDeClick.h"

#include <cmath>

#include "analysis/FilterItemSettings.h"
#include "restore/ClickFileRun.h"
#include "storage/RestoreRecords.h"
#include "storage/WaveFile.h"

namespace {

// A stage that is off in the program's parameters is -1.0 in the item.
float StageOrOff(float value, std::int16_t off) { return off ? -1.0f : value; }

}  // namespace

CFilterDeClick::CFilterDeClick() { SetDefaults(); }

// Words 0 to 2 are the floats, read bit for bit, and words 3 and 4 are the ints; five 4-byte words
// make up the 20-byte block.
CFilterDeClick::Params CFilterDeClick::Get() const {
  Params p;
  p.smoothing = ParamFloat(0);
  p.threshold = ParamFloat(1);
  p.postfiltering = ParamFloat(2);
  p.mode = ParamInt(3);
  p.maxAlarm = ParamInt(4);
  return p;
}

void CFilterDeClick::Set(const Params& p) {
  SetParamFloat(0, p.smoothing);
  SetParamFloat(1, p.threshold);
  SetParamFloat(2, p.postfiltering);
  SetParamInt(3, p.mode);
  SetParamInt(4, p.maxAlarm);
}

void CFilterDeClick::SetDefaults() {
  // The whole 256-byte block is zeroed first, so every byte past the 20 in use is zero.
  CFilterItem::SetDefaults();
  const CClickParams c = FilterDeClickDefaults();
  Params p;
  // When a stage is off, the item holds -1.0 whatever value the parameters carry, for example -1.0
  // instead of 0.05 for smoothing.
  p.smoothing = StageOrOff(c.m_fSmoothing, c.m_bSmoothingOff);
  p.threshold = StageOrOff(c.m_fThreshold, c.m_bNoDetection);
  p.postfiltering = StageOrOff(c.m_fPostfilter, c.m_bPostfilterOff);
  p.mode = c.m_bSpeechMode ? 1 : 0;
  p.maxAlarm = c.m_nMaxAlarm;
  Set(p);
}

bool CFilterDeClick::CheckParams(std::string* reason) const {
  const Params p = Get();
  const char* problem = nullptr;
  // The first failing check sets the reason. An off stage (-1.0) is finite and passes.
  if (!std::isfinite(p.smoothing) || !std::isfinite(p.threshold) || !std::isfinite(p.postfiltering)) {
    problem = "a DeClick value is not a finite number";
  } else if (p.mode != 0 && p.mode != 1) {
    problem = "the DeClick mode is neither 0 nor 1";
  } else if (p.maxAlarm < 1 || p.maxAlarm > 100) {
    problem = "the DeClick alarm length is outside 1..100";
  }
  if (problem && reason) *reason = problem;
  return problem == nullptr;
}

int CFilterDeClick::GetHistoryRecord(void* record) const {
  const Params p = Get();
  CDeClickExRecord r;
  CDeClickRecord::Params rp;
  // The channel flag comes from the last Process and defaults to mono before any run; it is OR-ed
  // with the music or speech-and-music flag.
  rp.mode = static_cast<std::int16_t>((stereo ? CDeClickRecord::kStereo : CDeClickRecord::kMono) |
                                      (p.mode ? CDeClickRecord::kMusicAndSpeech : CDeClickRecord::kMusic));
  rp.smoothing = p.smoothing;
  rp.postfiltering = p.postfiltering;
  rp.threshold = p.threshold;
  rp.reTouch = 0;
  rp.interventions = interventions;
  rp.timeRatio = ratio;
  // Any negative value counts as off, not only -1.0.
  rp.detectionOff = p.threshold < 0.0f ? 1 : 0;
  rp.smoothingOff = p.smoothing < 0.0f ? 1 : 0;
  rp.postfilteringOff = p.postfiltering < 0.0f ? 1 : 0;
  rp.maxAlarmLength = static_cast<std::int16_t>(p.maxAlarm);
  r.Set(rp);
  r.Store(record);
  return r.GetCode();
}

int CFilterDeClick::Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) {
  const Params p = Get();
  DeClickItemValues values;
  values.smoothing = p.smoothing;
  values.threshold = p.threshold;
  values.postfiltering = p.postfiltering;
  values.mode = p.mode;
  values.maxAlarm = p.maxAlarm;
  const CClickParams params = MakeDeClickItemParams(values);
  // The engine opens both files by name; these objects let go of their handles meanwhile.
  source->SetCloseBetweenAccesses(1);
  destination->SetCloseBetweenAccesses(1);
  const ClickFileRun run =
      RunDeClickFile(params, source->GetFileName(), destination->GetFileName(), detFileName, Callback(host));
  // These are stored whatever the run's result, so a failed or interrupted run also overwrites the
  // previous statistics.
  ratio = run.stats.m_fTimeRatio;
  interventions = run.stats.m_nInterventions;
  stereo = run.stereo;
  if (run.result == kClickDone) return kFilterStepDone;
  // kClickDone maps to done and kClickInterrupted to stopped; any other result fails the step.
  return run.result == kClickInterrupted ? kFilterStepStopped : kFilterStepFailed;
}
