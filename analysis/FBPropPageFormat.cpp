/*
 * Builds and registers the templates for the Stereo, Mono, Resample and CD format pages, and moves
 * each page's fields to and from its controls. Stereo and CD format keep phase in a row of three
 * radio buttons, and Mono mirrors its share in two percent labels on every scroll. Resample and CD
 * format turn order into a quality index in OnInitPage and turn it back into order in OnSheetOK,
 * so their fields agree only after both have run. Resample maps its rate to a combo entry, or to
 * Other with an edit, and its save can fail on that edit.
 */
#include "analysis/FBPropPageFormat.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

#include "platform/StringTable.h"

namespace {

DialogTemplate StereoTemplate() {
  DialogTemplate t{CFBPropPageStereo::kTemplateId, "General", QSize(340, 200), {}, false};
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Phase inversion", QRect(12, 12, 240, 110)});
  const char* names[3] = {"&None", "&Left channel", "&Right channel"};
  // The radio buttons sit 26 units apart, in the order of the phase values: none, left, right.
  for (int i = 0; i < 3; ++i)
    t.controls.push_back({ControlKind::RadioButton, static_cast<int>(CFBPropPageStereo::kPhaseIds[i]),
                          names[i], QRect(28, 36 + i * 26, 200, 22)});
  return t;
}

DialogTemplate MonoTemplate() {
  RegisterPageScrollBar();
  DialogTemplate t{CFBPropPageMono::kTemplateId, "General", QSize(340, 200), {}, false};
  auto& c = t.controls;
  c.push_back({ControlKind::GroupBox, kNoControlId, "Balance", QRect(12, 12, 316, 90)});
  c.push_back({ControlKind::Label, kNoControlId, "Left", QRect(24, 34, 40, 18)});
  c.push_back(
      {ControlKind::Label, static_cast<int>(CFBPropPageMono::kLeftLabelId), "", QRect(66, 34, 50, 18)});
  c.push_back({ControlKind::Label, kNoControlId, "Right", QRect(268, 34, 48, 18), kCtlRight});
  c.push_back({ControlKind::Label, static_cast<int>(CFBPropPageMono::kRightLabelId), "",
               QRect(214, 34, 50, 18), kCtlRight});
  c.push_back({ControlKind::Custom, static_cast<int>(CFBPropPageMono::kShareId), "", QRect(24, 60, 292, 16),
               0, kPageScrollBarClass});
  // The invert flags are not offered here; they keep their values.
  c.push_back({ControlKind::CheckBox, static_cast<int>(CFBPropPageMono::kInvertLeftId), "I&nvert",
               QRect(24, 110, 90, 20), kCtlHidden});
  c.push_back({ControlKind::CheckBox, static_cast<int>(CFBPropPageMono::kInvertRightId), "In&vert",
               QRect(236, 110, 80, 20), kCtlHidden});
  return t;
}

DialogTemplate ResampleTemplate() {
  DialogTemplate t{CFBPropPageResample::kTemplateId, "General", QSize(340, 200), {}, false};
  auto& c = t.controls;
  c.push_back({ControlKind::Label, kNoControlId, "&Quality:", QRect(16, 23, 120, 20)});
  c.push_back({ControlKind::ComboBox, static_cast<int>(CFBPropPageResample::kQualityId), "",
               QRect(140, 20, 120, 24)});
  c.push_back({ControlKind::Label, kNoControlId, "&New sampling rate:", QRect(16, 63, 120, 20)});
  c.push_back({ControlKind::ComboBox, static_cast<int>(CFBPropPageResample::kRateComboId), "",
               QRect(140, 60, 120, 24)});
  c.push_back(
      {ControlKind::Edit, static_cast<int>(CFBPropPageResample::kOtherRateId), "", QRect(140, 96, 88, 24)});
  c.push_back(
      {ControlKind::Label, static_cast<int>(CFBPropPageResample::kHzId), "Hz", QRect(234, 99, 30, 20)});
  return t;
}

DialogTemplate CDFormatTemplate() {
  DialogTemplate t{CFBPropPageCDFormat::kTemplateId, "General", QSize(340, 200), {}, false};
  auto& c = t.controls;
  c.push_back({ControlKind::Label, kNoControlId, "&Quality:", QRect(16, 23, 120, 20)});
  c.push_back({ControlKind::ComboBox, static_cast<int>(CFBPropPageCDFormat::kQualityId), "",
               QRect(140, 20, 120, 24)});
  c.push_back({ControlKind::GroupBox, kNoControlId, "Phase inversion", QRect(12, 58, 316, 56)});
  const char* names[3] = {"&None", "Le&ft channel", "Right ch&annel"};
  const int x[3] = {24, 110, 216};
  for (int i = 0; i < 3; ++i)
    c.push_back({ControlKind::RadioButton, static_cast<int>(CFBPropPageCDFormat::kPhaseIds[i]), names[i],
                 QRect(x[i], 82, i == 0 ? 80 : 104, 22)});
  return t;
}

const DialogTemplateRegistration kStereo(StereoTemplate());
const DialogTemplateRegistration kMono(MonoTemplate());
const DialogTemplateRegistration kResample(ResampleTemplate());
const DialogTemplateRegistration kCDFormat(CDFormatTemplate());

// Returns the index of the first checked button among the three; if none is checked, it returns
// the fallback, the page's current phase, so that phase is kept.
int CheckedOf(const CFBPropPage& page, const unsigned (&ids)[3], int fallback) {
  for (int i = 0; i < 3; ++i)
    if (page.IsChecked(ids[i])) return i;
  return fallback;
}

}  // namespace

bool CFBPropPageStereo::DoDataExchange(bool save) {
  if (save)
    phase = CheckedOf(*this, kPhaseIds, phase);
  else
    for (int i = 0; i < 3; ++i) SetChecked(kPhaseIds[i], i == phase);
  return true;
}

CFBPropPageMono::CFBPropPageMono() : CFBPropPage(kTemplateId) {
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kShareId))) {
    bar->setRange(0, 100);
    // The range 0..100 is the right channel's percentage; a page step moves it by ten.
    bar->setPageStep(10);
    connect(bar, &QScrollBar::valueChanged, this, [this](int v) { OnScroll(v); });
  }
}

void CFBPropPageMono::OnScroll(int position) {
  share = std::clamp(position, 0, 100);
  // Left shows the remainder: a share of 30 gives Left 70% and Right 30%.
  SetItemText(kLeftLabelId, plat::FormatText("%d%%", 100 - share));
  SetItemText(kRightLabelId, plat::FormatText("%d%%", share));
}

bool CFBPropPageMono::DoDataExchange(bool save) {
  if (save) {
    // Only share is read back; the hidden invert boxes are written on load but never read, so
    // invertLeft and invertRight stay unchanged.
    if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kShareId))) share = bar->value();
    return true;
  }
  SetChecked(kInvertLeftId, invertLeft != 0);
  SetChecked(kInvertRightId, invertRight != 0);
  const int s = std::clamp(share, 0, 100);
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kShareId))) {
    // Signals are blocked so that setValue does not call OnScroll. OnScroll then runs once
    // explicitly, which also updates the labels when the bar already held this value and emitted
    // nothing.
    const QSignalBlocker quiet(bar);
    bar->setValue(s);
  }
  OnScroll(s);
  return true;
}

CFBPropPageResample::CFBPropPageResample() : CFBPropPage(kTemplateId) {
  FillCombo(kQualityId, {"Very good", "Good"});
  FillCombo(kRateComboId, {"8000 Hz", "11025 Hz", "16000 Hz", "22050 Hz", "24000 Hz", "32000 Hz", "44100 Hz",
                           "48000 Hz", "Other"});
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kRateComboId)))
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int) { OnRateChanged(); });
}

void CFBPropPageResample::OnInitPage() {
  // Order 8 selects the first quality entry; any other order selects the second.
  quality = order == 8 ? 0 : 1;
  otherRate = 44100;
  // A rate in the list selects its entry, and the Other edit shows 44100. Any other rate, such as
  // 96000, selects Other (index 8) and fills the edit with that rate.
  const auto* it = std::find(std::begin(kRates), std::end(kRates), rate);
  if (it != std::end(kRates)) {
    rateIndex = static_cast<int>(it - std::begin(kRates));
  } else {
    rateIndex = kOtherIndex;
    otherRate = rate;
  }
  DoDataExchange(false);
  // Runs after the load so it sees the combo index just set. It shows the edit and the Hz label
  // only for Other and then focuses the edit.
  ShowOther(true);
}

void CFBPropPageResample::ShowOther(bool focus) {
  const bool other = ComboIndex(kRateComboId) == kOtherIndex;
  for (unsigned id : {kOtherRateId, kHzId})
    if (QWidget* w = GetDlgItem(id)) w->setVisible(other);
  if (other && focus)
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kOtherRateId))) {
      edit->setFocus();
      edit->selectAll();
    }
}

void CFBPropPageResample::OnRateChanged() {
  ShowOther(true);
}

bool CFBPropPageResample::DoDataExchange(bool save) {
  if (!save) {
    SetComboIndex(kQualityId, quality);
    SetComboIndex(kRateComboId, rateIndex);
    SetItemInt(kOtherRateId, otherRate);
    return true;
  }
  int other = 0;
  // The edit is checked against 1..99,999 before anything is stored; on failure false is returned
  // and every field keeps its old value.
  if (!ReadIntInRange(kOtherRateId, 1, 99'999, other)) return false;
  otherRate = other;
  quality = ComboIndex(kQualityId);
  rateIndex = ComboIndex(kRateComboId);
  return true;
}

bool CFBPropPageResample::OnSheetOK() {
  if (!DoDataExchange(true)) return false;
  order = quality == 0 ? 8 : 4;
  // Indices 0..7 take the listed rate (index 3 gives 22050); Other and an unset index of -1 take
  // the edit's rate.
  rate = rateIndex >= 0 && rateIndex < kOtherIndex ? kRates[rateIndex] : otherRate;
  return true;
}

CFBPropPageCDFormat::CFBPropPageCDFormat() : CFBPropPage(kTemplateId) {
  FillCombo(kQualityId, {"Very good", "Good"});
}

void CFBPropPageCDFormat::OnInitPage() {
  // Only order 4 selects Good; any other order becomes Very good and is written back as 8 on OK.
  quality = order == 4 ? 1 : 0;
  DoDataExchange(false);
}

bool CFBPropPageCDFormat::DoDataExchange(bool save) {
  if (save) {
    quality = ComboIndex(kQualityId);
    phase = CheckedOf(*this, kPhaseIds, phase);
    return true;
  }
  SetComboIndex(kQualityId, quality);
  for (int i = 0; i < 3; ++i) SetChecked(kPhaseIds[i], i == phase);
  return true;
}

bool CFBPropPageCDFormat::OnSheetOK() {
  if (!DoDataExchange(true)) return false;
  order = quality == 0 ? 8 : 4;
  return true;
}
