/*
 * Implements the five IIR filter items on one class whose block layout depends on type_: band
 * filters insert the higher frequency as word 1, which moves the index and linear-phase words one
 * word later. Get and Set walk the words with a running counter, so every method sees the same
 * layout. SetDefaults copies the remembered tool settings, and GetHistoryRecord builds the type's
 * IIR record. Process checks the frequencies against the source's sample rate before running
 * ApplyIirFilter.
 */
#include "analysis/FilterIirItem.h"

#include <cmath>

#include "storage/FilterRecords.h"
#include "storage/ProcessRecord.h"
#include "storage/WaveFile.h"
#include "toolbox/IirFilterEngine.h"

namespace {

// Index 1 gives 40 and index 2 gives 80; index 0 and any out-of-range index give 20 dB/oct.
int AttenuationDbPerOctave(int index) {
  switch (index) {
    case 1:
      return 40;
    case 2:
      return 80;
    default:
      return 20;
  }
}

// Record codes of the five filter types.
int CodeOfType(int type) {
  // BandStop, and any type not listed, takes code 8.
  switch (type) {
    case kIirLowPass:
      return 5;
    case kIirHighPass:
      return 6;
    case kIirBandPass:
      return 7;
    case kIirNotch:
      return 9;
    default:
      return 8;
  }
}

int TruncatedHz(float f) {
  // NaN, zero and negative frequencies become 0, which CheckParams later rejects.
  if (!(f > 0.0f)) return 0;
  // 2147483520 is the largest float below 2^31; anything at or above it is clamped to INT_MAX
  // instead of being cast out of range. For example, 1000.7 truncates to 1000.
  if (f >= 2147483520.0f) return 2147483647;
  return static_cast<int>(f);
}

}  // namespace

CFilterLowPass::CFilterLowPass() : CFilterIirItem(kIirLowPass) { SetDefaults(); }
CFilterHighPass::CFilterHighPass() : CFilterIirItem(kIirHighPass) { SetDefaults(); }
CFilterBandPass::CFilterBandPass() : CFilterIirItem(kIirBandPass) { SetDefaults(); }
CFilterBandStop::CFilterBandStop() : CFilterIirItem(kIirBandStop) { SetDefaults(); }
CFilterNotch::CFilterNotch() : CFilterIirItem(kIirNotch) { SetDefaults(); }

bool CFilterIirItem::IsBand() const { return type_ == kIirBandPass || type_ == kIirBandStop; }

CFilterIirItem::Params CFilterIirItem::Get() const {
  Params p;
  int w = 0;
  p.frequency = ParamInt(w++);
  // Low-pass: word 0 frequency, word 1 index, word 2 linear phase. Band-pass: word 0 lower, word 1
  // higher, word 2 index, word 3 linear phase.
  if (IsBand()) p.higherFrequency = ParamInt(w++);
  p.index = ParamInt(w++);
  p.linearPhase = ParamInt(w);
  return p;
}

void CFilterIirItem::Set(const Params& p) {
  int w = 0;
  SetParamInt(w++, p.frequency);
  if (IsBand()) SetParamInt(w++, p.higherFrequency);
  SetParamInt(w++, p.index);
  SetParamInt(w, p.linearPhase);
}

void CFilterIirItem::SetDefaults() {
  CFilterItem::SetDefaults();
  const CIirFilterParams& r = RememberedIirParams(type_);
  Params p;
  p.frequency = TruncatedHz(r.frequency);
  // This is computed for every type, but Set writes it only for band filters.
  p.higherFrequency = TruncatedHz(r.higherFrequency);
  p.index = r.index;
  p.linearPhase = r.linearPhase;
  Set(p);
}

bool CFilterIirItem::CheckParams(std::string* reason) const {
  const Params p = Get();
  // A notch has band indices 0..9; every other type has attenuation indices 0..2.
  const int indices = type_ == kIirNotch ? 10 : 3;
  const char* problem = nullptr;
  if (p.frequency <= 0 || (IsBand() && p.higherFrequency <= 0)) {
    problem = "a filter frequency is not positive";
  } else if (p.index < 0 || p.index >= indices) {
    problem = "a filter index is outside its table";
  } else if (p.linearPhase != 0 && p.linearPhase != 1) {
    problem = "a linear-phase flag is neither 0 nor 1";
  }
  if (problem && reason) *reason = problem;
  return problem == nullptr;
}

int CFilterIirItem::GetHistoryRecord(void* record) const {
  const Params p = Get();
  const std::unique_ptr<CProcessRecord> made = CreateProcessRecord(CodeOfType(type_));
  // If the created record is not an IIR record, the function answers -1, meaning no record.
  auto* r = dynamic_cast<CIirFilterRecord*>(made.get());
  if (!r) return -1;
  CIirFilterRecord::Params rp;
  rp.frequency = static_cast<float>(p.frequency);
  rp.higherFrequency = IsBand() ? static_cast<float>(p.higherFrequency) : 0.0f;
  // The field holds the notch bandwidth for the index, or the dB/oct figure for other types; for
  // example, index 2 gives 80.
  rp.attenuation = static_cast<std::int16_t>(type_ == kIirNotch ? NotchBandwidth(p.index)
                                                                : AttenuationDbPerOctave(p.index));
  rp.linearPhase = static_cast<std::int16_t>(p.linearPhase);
  r->Set(rp);
  r->Store(record);
  return CodeOfType(type_);
}

int CFilterIirItem::Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) {
  // The source header is copied first, so the destination has a format before the filter writes to
  // it.
  if (!CopyHeader(source, destination)) return kFilterStepFailed;
  const Params p = Get();
  CIirFilterParams params;
  params.frequency = static_cast<float>(p.frequency);
  params.higherFrequency = static_cast<float>(p.higherFrequency);
  params.index = p.index;
  params.linearPhase = p.linearPhase;
  // The rate may have changed along the chain: a frequency the filter cannot have at this
  // rate fails the step with the tool's own message.
  WAVEFILEHEADER header;
  source->GetHeader(&header);
  // The rate is taken from the source as it reaches this step, not from when the item was made.
  if (!CheckIirFilterParams(type_, params, header.sampleRate, true)) return kFilterStepFailed;
  const int r = ApplyIirFilter(type_, &params, source, destination, Callback(host));
  // A failed header write turns a finished run into a failure. For a stopped or failed run, r
  // keeps its own meaning: 0 is done, 1 is stopped, anything else is failed.
  if (destination->WriteHeader() < 0 && r == 0) return kFilterStepFailed;
  if (r == 0) return kFilterStepDone;
  return r == 1 ? kFilterStepStopped : kFilterStepFailed;
}
