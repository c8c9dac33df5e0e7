/*
 * Implements the DeHiss and DeNoise filter items on one base, which differ only in the deNoise_
 * flag each constructor passes. The parameters live in six slots of the item's block, and
 * SettingsOf turns them into CNoiseSettings for both the history record and the run. Process
 * copies the header and then calls RunNoiseItem, which sets up a CNoiseEngine over the whole file
 * and maps its outcome to a step answer. The ratio and noiseprint name that Process records feed
 * the next history record.
 */
#include "analysis/FilterNoiseItem.h"

#include <cmath>
#include <limits>

#include "analysis/FilterItemSettings.h"
#include "restore/NoiseEngine.h"
#include "restore/NoisePrintState.h"
#include "restore/NoiseRunParams.h"
#include "restore/NoiseSettings.h"
#include "storage/MessageBoxes.h"
#include "storage/RestoreRecords.h"
#include "storage/WaveFile.h"

namespace {

constexpr unsigned kMsgNoNoisePrint = 5360;

// The level index becomes the settings' preset index, and range mode 0 asks for the whole file.
CNoiseSettings SettingsOf(const CFilterNoiseItem::Params& p) {
  CNoiseSettings s;
  s.value = p.value;
  s.presetIndex = p.levelIndex;
  s.frameSizeIndex = p.frameSizeIndex;
  s.smoothingIndex = p.smoothingIndex;
  s.carvingIndex = p.carvingIndex;
  s.overlayIndex = p.overlayIndex;
  s.rangeMode = 0;
  return s;
}

}  // namespace

CFilterDeHiss::CFilterDeHiss() : CFilterNoiseItem(false) { SetDefaults(); }
CFilterDeNoise::CFilterDeNoise() : CFilterNoiseItem(true) { SetDefaults(); }

bool CFilterDeNoise::CanRun() const {
  if (NoisePrints().current.present) return true;
  ShowErrorId(kMsgNoNoisePrint);
  return false;
}

// Slot order is value, level, smoothing, carving, frame size, overlay, which is not the field
// order of Params; Get and Set must stay in step with the block layout.
CFilterNoiseItem::Params CFilterNoiseItem::Get() const {
  Params p;
  p.value = ParamFloat(0);
  p.levelIndex = ParamInt(1);
  p.smoothingIndex = ParamInt(2);
  p.carvingIndex = ParamInt(3);
  p.frameSizeIndex = ParamInt(4);
  p.overlayIndex = ParamInt(5);
  return p;
}

void CFilterNoiseItem::Set(const Params& p) {
  SetParamFloat(0, p.value);
  SetParamInt(1, p.levelIndex);
  SetParamInt(2, p.smoothingIndex);
  SetParamInt(3, p.carvingIndex);
  SetParamInt(4, p.frameSizeIndex);
  SetParamInt(5, p.overlayIndex);
}

void CFilterNoiseItem::SetDefaults() {
  CFilterItem::SetDefaults();
  const CNoiseSettings s = deNoise_ ? FilterDeNoiseDefaults() : FilterDeHissDefaults();
  Params p;
  p.value = s.value;
  // The level index always starts at 0, whatever preset the program's settings hold.
  p.levelIndex = 0;
  p.smoothingIndex = s.smoothingIndex;
  p.carvingIndex = s.carvingIndex;
  p.frameSizeIndex = s.frameSizeIndex;
  p.overlayIndex = s.overlayIndex;
  Set(p);
}

bool CFilterNoiseItem::CheckParams(std::string* reason) const {
  const Params p = Get();
  // Carving has six entries (0..5) and the other tables have five, so carving 5 passes but
  // smoothing 5 fails.
  const auto in = [](int v, int n) { return v >= 0 && v < n; };
  const char* problem = nullptr;
  // A NaN or infinite value fails here, as does any negative value.
  if (!std::isfinite(p.value) || p.value < 0.0f) {
    problem = "a DeHiss or DeNoise value is not a finite positive number";
  } else if (!in(p.levelIndex, 5) || !in(p.smoothingIndex, 5) || !in(p.carvingIndex, 6) ||
             !in(p.frameSizeIndex, 5) || !in(p.overlayIndex, 5)) {
    problem = "a DeHiss or DeNoise index is outside its table";
  }
  if (problem && reason) *reason = problem;
  return problem == nullptr;
}

int CFilterNoiseItem::GetHistoryRecord(void* record) const {
  // The record is built from the ratio and noiseprint name left by the last Process, and !deNoise_
  // selects the DeHiss form.
  const CNoiseRecord::Params rp = MakeNoiseRecordParams(SettingsOf(Get()), !deNoise_, noisePrintName, ratio);
  CDeNoiseRecord deNoise;
  CDeHissRecord deHiss;
  CNoiseRecord& r = deNoise_ ? static_cast<CNoiseRecord&>(deNoise) : deHiss;
  r.Set(rp);
  r.Store(record);
  return r.GetCode();
}

int CFilterNoiseItem::Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) {
  if (!CopyHeader(source, destination)) return kFilterStepFailed;
  // The engine writes the result under its name itself; this object lets go of its handle
  // in between.
  destination->SetCloseBetweenAccesses(1);
  const CNoiseSettings settings = SettingsOf(Get());
  // Resetting the ratio first means a run that fails early does not keep the previous run's ratio.
  ratio = 0.0f;
  const int r = RunNoiseItem(&settings, source, destination, deNoise_, &ratio, Callback(host));
  // The noiseprint name is taken whatever the run answered.
  if (deNoise_) noisePrintName = NoisePrints().frameName;
  return r;
}

int RunNoiseItem(const CNoiseSettings* settings, CWaveFile* source, CWaveFile* destination, bool deNoise,
                 float* ratioOut, const plat::ProgressCallback& callback) {
  CNoiseRunParams params;
  FillNoiseRunParams(params, *settings, !deNoise);
  params.parentWindow = nullptr;
  params.testRun = 0;
  params.sourceFile = source;
  params.progressCallback = callback;
  params.resultName = destination->GetFileName();
  // The whole file: the engine's last frame is inclusive and cut to the file's end.
  params.rangeMode = 0;
  params.first = 0;
  params.last = std::numeric_limits<int>::max();
  params.hissShapeIndex = 0;
  auto engine = std::make_unique<CNoiseEngine>(&params);
  // An engine that could not be set up fails the step before anything is run.
  if (!engine->IsOk()) return kFilterStepFailed;
  float ratio = 0.0f;
  const int done = engine->Run(&ratio);
  // The ratio is handed back even when the run then fails.
  if (ratioOut) *ratioOut = ratio;
  if (!done) return kFilterStepFailed;
  // A finished run that was interrupted answers stopped, otherwise done.
  return engine->GetInterrupted() ? kFilterStepStopped : kFilterStepDone;
}
