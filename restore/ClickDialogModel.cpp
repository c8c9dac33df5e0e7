/*
 * Maps each of the click dialog's three rows (smoothing, postfilter, threshold) between scroll
 * positions, preset combo items and values. It also steps the scroll bars, checks the form into a
 * parameter record, and works out the local preview block and which large-block radios apply. Each
 * row's scale is built once by linear interpolation between seven anchors, ten positions per step.
 * Form values and stored values must fall in matching ranges before any record is changed.
 */
#include "restore/ClickDialogModel.h"

#include <algorithm>
#include <cmath>

namespace {

using Anchors = std::array<float, 7>;

constexpr std::array<Anchors, 3> kAnchors = {{
    {0.0f, 0.005f, 0.01f, 0.05f, 0.1f, 0.2f, 0.4f},  // smoothing
    {0.0f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},     // postfilter
    {3.0f, 3.1f, 3.3f, 3.5f, 4.0f, 6.0f, 10.0f},     // threshold
}};

// The entries PresetIndexFor compares (the fifth is never reached).
constexpr std::array<std::array<float, 5>, 3> kPresetEntries = {{
    {0.005f, 0.01f, 0.05f, 0.1f, 0.2f},
    {0.05f, 0.1f, 0.2f, 0.3f, 0.4f},
    {3.1f, 3.3f, 3.5f, 4.0f, 8.0f},
}};

// Positions 10k..10k+9 run from anchor k towards anchor k+1, and position 60 is the last anchor.
// For example, threshold position 15 is 3.1 + (3.3 - 3.1) * 5 / 10 = 3.2.
std::array<float, CClickDialogModel::kPositions> MakeScale(const Anchors& a) {
  std::array<float, CClickDialogModel::kPositions> scale{};
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 10; ++j) scale[10 * k + j] = a[k] + (a[k + 1] - a[k]) * static_cast<float>(j) / 10.0f;
  scale[60] = a[6];
  return scale;
}

int ClampRow(int row) {
  return std::clamp(row, 0, 2);
}

}  // namespace

const std::array<float, CClickDialogModel::kPositions>& CClickDialogModel::Scale(int row) {
  static const std::array<std::array<float, kPositions>, 3> scales = {
      MakeScale(kAnchors[0]), MakeScale(kAnchors[1]), MakeScale(kAnchors[2])};
  return scales[ClampRow(row)];
}

float CClickDialogModel::ScaleValue(int row, int position) {
  return Scale(row)[std::clamp(position, 0, kLastPosition)];
}

int CClickDialogModel::PresetIndexFor(int row, float value) {
  const auto& entries = kPresetEntries[ClampRow(row)];
  // The first entry not below value picks the item; above the fourth entry it is item 4. Smoothing
  // and postfilter items are shifted by one, so smoothing 0.03 gives item 3 and threshold 3.2
  // gives item 1.
  int i = 4;
  for (int k = 0; k < 4; ++k) {
    if (value <= entries[k]) {
      i = k;
      break;
    }
  }
  return row == kClickRowThreshold ? i : i + 1;
}

int CClickDialogModel::ScrollPositionFor(int row, float value) {
  const auto& scale = Scale(row);
  // Answers the position whose step holds value; at or above the last anchor it is the last
  // position.
  if (value >= scale[kLastPosition]) return kLastPosition;
  for (int p = 0; p <= 58; ++p)
    if (scale[p] <= value && value < scale[p + 1]) return p;
  return 59;
}

int CClickDialogModel::ComboIndexForPosition(int row, int position) {
  const int c = std::clamp(position, 0, kLastPosition);
  // Positions 0..14 give the first item, then one more item per ten positions, at most four more.
  // Smoothing position 27 gives item 1 + 2 = 3.
  return (row != kClickRowThreshold ? 1 : 0) + std::min(std::max(c - 5, 0) / 10, 4);
}

int CClickDialogModel::PresetPosition(int row, int index) {
  // Smoothing and postfilter presets are items 1..5, threshold presets items 0..4; each is
  // one of the anchors 1..5 (positions 10..50).
  const int anchor = row == kClickRowThreshold ? index + 1 : index;
  return 10 * std::clamp(anchor, 1, 5);
}

int CClickDialogModel::StepPosition(int position, int code, int thumb) {
  int c = position;
  switch (code) {
    case kClickScrollLineLeft: c -= 1; break;
    case kClickScrollLineRight: c += 1; break;
    case kClickScrollPageLeft: c -= 5; break;
    case kClickScrollPageRight: c += 5; break;
    case kClickScrollThumbPosition:
    // Both thumb codes take the thumb's position. An unknown code keeps the position, and every
    // result is clamped to the scale.
    case kClickScrollThumbTrack: c = thumb; break;
    default: break;
  }
  return std::clamp(c, 0, kLastPosition);
}

unsigned CClickDialogModel::Collect(const ClickFormValues& form, CClickParams& record, float* localTime) {
  // Works on a copy and writes record only when every check passes, so a refused form leaves it as
  // it was; the first failing check gives its message id.
  CClickParams p = record;
  // NaN fails every comparison and is refused with the out-of-range values.
  if (form.smoothingOn && !(form.smoothing >= 0.0f && form.smoothing <= 5.0f)) return kMsgBadSmoothing;
  // A value is checked only while its row is on, but it is stored either way.
  p.m_fSmoothing = form.smoothing;
  if (form.declickForm) {
    if (form.thresholdOn && !(form.threshold >= 3.0f && form.threshold <= 10.0f)) return kMsgBadThreshold;
    p.m_fThreshold = form.threshold;
    p.m_bSpeechMode = form.speech ? 1 : 0;
  }
  if (form.postfilterOn && !(form.postfilter >= 0.0f && form.postfilter <= 2.0f)) return kMsgBadPostfilter;
  p.m_fPostfilter = form.postfilter;
  if (form.declickForm) {
    p.m_bNoDetection = form.thresholdOn ? 0 : 1;
    p.m_bSmoothingOff = form.smoothingOn ? 0 : 1;
    p.m_bPostfilterOff = form.postfilterOn ? 0 : 1;
  } else if (form.largeBlocks >= -1 && form.largeBlocks <= 2) {
    p.m_nLargeBlocks = static_cast<std::int16_t>(form.largeBlocks);
  }
  if (form.hasLocalTime && !(form.localTime > 0.0f && std::isfinite(form.localTime))) return kMsgBadLocalTime;
  if (!form.maxAlarmValid || form.maxAlarm < 1 || form.maxAlarm > 100) return kMsgBadMaxAlarm;
  p.m_nMaxAlarm = static_cast<std::int16_t>(form.maxAlarm);
  record = p;
  if (form.hasLocalTime && localTime) *localTime = form.localTime;
  return 0;
}

bool CClickDialogModel::LocalBlock(std::int64_t cursor, std::int64_t length, int rate, float t,
                                   std::int64_t& first, std::int64_t& last) {
  if (!(t > 0.0f) || !std::isfinite(t) || length <= 0 || rate <= 0) return false;
  // In double and clamped to the file before it becomes an integer: a long time never
  // overflows.
  const double n = std::min(std::trunc(static_cast<double>(static_cast<float>(rate) * t)),
                            static_cast<double>(length));
  const auto span = static_cast<std::int64_t>(n);
  // With rate 44100 and t 0.5, span is 22050. Cursor 1000 of 100000 gives 0..22050. Cursor 99000
  // runs past the end, so last becomes 99999 and first 77949.
  first = std::max<std::int64_t>(0, std::clamp<std::int64_t>(cursor, 0, length) - span / 2);
  last = first + span;
  if (last >= length) {
    last = length - 1;
    first = std::max<std::int64_t>(last - span, 0);
  }
  return true;
}

bool CClickDialogModel::PreviewDiffers(const CClickParams& a, float lastTime, const CClickParams& b, float t) {
  return a.m_bSpeechMode != b.m_bSpeechMode || a.m_bNoDetection != b.m_bNoDetection ||
         a.m_nLargeBlocks != b.m_nLargeBlocks || a.m_fSmoothing != b.m_fSmoothing ||
         a.m_fThreshold != b.m_fThreshold || a.m_fPostfilter != b.m_fPostfilter ||
         a.m_bSmoothingOff != b.m_bSmoothingOff || a.m_bPostfilterOff != b.m_bPostfilterOff ||
         a.m_nMaxAlarm != b.m_nMaxAlarm || lastTime != t;
}

CClickDialogModel::LargeBlockRadios CClickDialogModel::RadiosForScan(int flags, bool rangeAll) {
  const bool noBlocks = (flags & 8) != 0;
  const bool tooClose = (flags & 4) != 0;
  LargeBlockRadios r;
  // Both needs blocks, not too close and no full range; left needs blocks; right needs blocks that
  // are not too close; none is always allowed. The checked radio is -1 without blocks, 2 when both
  // is allowed, else 0.
  r.both = !(noBlocks || tooClose || rangeAll);
  r.left = !noBlocks;
  r.right = !(noBlocks || tooClose);
  r.none = true;
  r.checked = noBlocks ? -1 : (tooClose || rangeAll) ? 0 : 2;
  return r;
}

bool CClickDialogModel::DecodeStored(const std::uint8_t* block, CClickParams& params) {
  const CClickParams p = CClickParams::Decode(block);
  // Flags must be 0 or 1, and the float ranges match those Collect accepts; the remaining floats
  // need only be finite. params is untouched when any check fails.
  auto flag = [](std::int16_t v) { return v == 0 || v == 1; };
  const bool ok = p.m_wInit == 1 && flag(p.m_bSpeechMode) && flag(p.m_bNoDetection) && flag(p.m_bSmoothingOff) &&
                  flag(p.m_bPostfilterOff) && p.m_nLargeBlocks >= -1 && p.m_nLargeBlocks <= 2 &&
                  p.m_fSmoothing >= 0.0f && p.m_fSmoothing <= 5.0f && p.m_fThreshold >= 3.0f &&
                  p.m_fThreshold <= 10.0f && p.m_fPostfilter >= 0.0f && p.m_fPostfilter <= 2.0f &&
                  p.m_nMaxAlarm >= 1 && p.m_nMaxAlarm <= 100 && std::isfinite(p.m_fPostStepDown) &&
                  std::isfinite(p.m_fPostStepUp) && std::isfinite(p.m_fPreEmphasis);
  if (!ok) return false;
  params = p;
  // The range and mode fields belong to one run, not to the stored settings.
  params.m_bRange = 0;
  params.m_nFirst = params.m_nLast = 0;
  return true;
}
