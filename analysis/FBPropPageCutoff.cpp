/*
 * Gives the five filter pages their specs and builds one dialog template per spec, registered
 * during static initialisation. A Spec lists the template id, caption, band and notch flags, then
 * the ids of the combo, low edit, low spin, high edit, high spin and check box. The
 * single-frequency pages set the two high ids to 0. The shared page class moves index, frequency,
 * higher and linearPhase between those controls. A spin step reads the page, changes one frequency
 * and writes everything back.
 */
#include "analysis/FBPropPageCutoff.h"

#include <algorithm>

#include "storage/MessageBoxes.h"
#include "ui/SpinControl.h"

const CFBPropPageCutoff::Spec CFBPropPageLowPass::kSpec = {11064, "Settings", false, false, 1227,
                                                           1229,  1228,       0,     0,     1230};
const CFBPropPageCutoff::Spec CFBPropPageHighPass::kSpec = {11065, "Settings", false, false, 1233,
                                                            1231,  1232,       0,     0,     1234};
const CFBPropPageCutoff::Spec CFBPropPageBandPass::kSpec = {11073, "Settings", true, false, 1277,
                                                            1275,  1276,       1279, 1280,  1278};
const CFBPropPageCutoff::Spec CFBPropPageBandStop::kSpec = {11066, "Settings", true, false, 1250,
                                                            1248,  1249,       1231, 1232,  1251};
const CFBPropPageCutoff::Spec CFBPropPageNotch::kSpec = {11074, "Settings", false, true, 1284,
                                                         1281,  1282,       0,     0,    1283};

DialogTemplate CFBPropPageCutoff::MakeTemplate(const Spec& s) {
  DialogTemplate t{s.templateId, s.caption, QSize(340, 200), {}, false};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0,
                  const char* cls = nullptr) {
    t.controls.push_back({kind, id, text, r, flags, cls});
  };
  // The rows are 36 px apart, with 40 px before the check box. A band page places its rows at y
  // 20, 56, 92 and 132; a single page at 20, 56 and 96.
  int y = 20;
  // notch is tested before band, so the notch label wins if a spec sets both flags.
  const char* lowLabel = s.notch  ? "&Notch frequency [Hz]:"
                         : s.band ? "&Lower cutoff frequency [Hz]:"
                                  : "&Cutoff frequency [Hz]:";
  add(ControlKind::Label, kNoControlId, lowLabel, QRect(16, y + 3, 190, 20));
  add(ControlKind::Edit, static_cast<int>(s.lowEdit), "", QRect(210, y, 90, 24));
  add(ControlKind::Custom, static_cast<int>(s.lowSpin), "", QRect(302, y, 16, 24), 0, kSpinClassName);
  if (s.band) {
    y += 36;
    add(ControlKind::Label, kNoControlId, "&Higher cutoff frequency [Hz]:", QRect(16, y + 3, 190, 20));
    add(ControlKind::Edit, static_cast<int>(s.highEdit), "", QRect(210, y, 90, 24));
    add(ControlKind::Custom, static_cast<int>(s.highSpin), "", QRect(302, y, 16, 24), 0, kSpinClassName);
  }
  y += 36;
  add(ControlKind::Label, kNoControlId,
      s.notch ? "3-dB &rejection band [Hz]:" : "&Stopband attenuation [dB/oct]:", QRect(16, y + 3, 190, 20));
  add(ControlKind::ComboBox, static_cast<int>(s.combo), "", QRect(210, y, 108, 24));
  y += 40;
  add(ControlKind::CheckBox, static_cast<int>(s.check), "Linear &phase", QRect(16, y, 200, 22));
  return t;
}

namespace {

const DialogTemplateRegistration kLowPass(CFBPropPageCutoff::MakeTemplate(CFBPropPageLowPass::kSpec));
const DialogTemplateRegistration kHighPass(CFBPropPageCutoff::MakeTemplate(CFBPropPageHighPass::kSpec));
const DialogTemplateRegistration kBandPass(CFBPropPageCutoff::MakeTemplate(CFBPropPageBandPass::kSpec));
const DialogTemplateRegistration kBandStop(CFBPropPageCutoff::MakeTemplate(CFBPropPageBandStop::kSpec));
const DialogTemplateRegistration kNotch(CFBPropPageCutoff::MakeTemplate(CFBPropPageNotch::kSpec));

}  // namespace

CFBPropPageCutoff::CFBPropPageCutoff(const Spec& spec) : CFBPropPage(spec.templateId), spec_(spec) {
  for (unsigned id : {spec_.lowSpin, spec_.highSpin}) {
    // A zero id (the high spin of a single-frequency page) is never looked up, so only the spins
    // that exist get connected.
    if (auto* spin = qobject_cast<CSpinControl*>(id ? GetDlgItem(id) : nullptr))
      connect(spin, &CSpinControl::vscroll, this, [this, id, spin](int code) {
        OnSpin(id, code);
        spin->Acknowledge(1, 0);
      });
  }
}

void CFBPropPageCutoff::OnInitPage() {
  // The combo is filled before the base OnInitPage, because the base's load selects index. In an
  // empty combo, SetComboIndex would clear the selection instead.
  if (spec_.notch)
    FillCombo(spec_.combo, {"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"});
  else
    FillCombo(spec_.combo, {"20", "40", "80"});
  CFBPropPage::OnInitPage();
}

bool CFBPropPageCutoff::DoDataExchange(bool save) {
  if (!save) {
    SetComboIndex(spec_.combo, index);
    SetItemInt(spec_.lowEdit, frequency);
    if (spec_.band) SetItemInt(spec_.highEdit, higher);
    SetChecked(spec_.check, linearPhase != 0);
    return true;
  }
  // high starts from higher, so a single-frequency page writes back the value it already held. No
  // field changes unless every read passes.
  int low = 0, high = higher;
  if (!ReadIntInRange(spec_.lowEdit, kMinFrequency, kMaxFrequency, low)) return false;
  if (spec_.band && !ReadIntInRange(spec_.highEdit, kMinFrequency, kMaxFrequency, high)) return false;
  // The combo is not range-checked: nothing selected stores -1.
  index = ComboIndex(spec_.combo);
  frequency = low;
  higher = high;
  linearPhase = IsChecked(spec_.check) ? 1 : 0;
  return true;
}

bool CFBPropPageCutoff::OnSheetOK() {
  if (!DoDataExchange(true)) return false;
  // Equal frequencies are refused too: 3000 and 3000 fails. The focus goes to the lower
  // frequency's edit.
  if (spec_.band && !(frequency < higher)) {
    ShowErrorId(kMsgLowerNotBelowHigher);
    if (QWidget* field = GetDlgItem(spec_.lowEdit)) field->setFocus();
    return false;
  }
  return true;
}

void CFBPropPageCutoff::OnSpin(unsigned spinId, int code) {
  // The edits are read first, so a value the user has just typed is what gets stepped. A bad entry
  // shows the range message and no step is taken.
  if (!DoDataExchange(true)) return;
  // The high spin steps higher only on band pages; any other spin steps frequency.
  int& value = spinId == spec_.highSpin && spec_.band ? higher : frequency;
  value = ApplySpinStep(value, code, kMinFrequency, kMaxFrequency);
  // All controls are written back from the fields, showing the stepped value.
  DoDataExchange(false);
}
