/*
 * Registers the "Spectrum Settings" dialog template at static initialisation, then lets the user
 * edit a copy of a SpectrumFileValues. OnInitDialog puts the values into the controls, and
 * Validate reads them back before OK ends the dialog or Save writes the file. Two spin controls
 * beside the frames and zoom edits step those values: frames move by two while staying odd, and
 * zoom doubles or halves within 1..1000. OnCommand keeps the FFT and AR check boxes mutually
 * exclusive and passes any other command to CSkinDialog.
 */
#include "analysis/SpectrumSettingsDlg.h"

#include <algorithm>

#include "analysis/AnalysisControls.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "ui/ControlClasses.h"
#include "ui/SpinControl.h"

using namespace analysis_ui;

namespace {

constexpr unsigned kMsgSaved = 5343;
constexpr unsigned kFramesEdit = 1058, kFramesSpin = 1133, kZoomEdit = 1148, kZoomSpin = 1145;

DialogTemplate SettingsTemplate() {
  DialogTemplate t{CSpectrumSettingsDlg::kTemplate, "Spectrum Settings", QSize(400, 278), {}, false};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0) {
    t.controls.push_back({kind, id, text, r, flags});
  };
  add(ControlKind::GroupBox, kNoControlId, "Scale", QRect(10, 8, 180, 70));
  add(ControlKind::RadioButton, 1078, "L&og.", QRect(20, 28, 60, 18));
  add(ControlKind::RadioButton, 1077, "Li&n.", QRect(90, 28, 60, 18));
  add(ControlKind::Label, kNoControlId, "Min. [dB]:", QRect(20, 52, 64, 18));
  add(ControlKind::ComboBox, 1089, "", QRect(90, 49, 64, 22));
  add(ControlKind::GroupBox, kNoControlId, "Frequency marking", QRect(200, 8, 190, 70));
  add(ControlKind::RadioButton, 1193, "&Line", QRect(212, 28, 80, 18));
  add(ControlKind::RadioButton, 1194, "Poin&ts", QRect(212, 50, 80, 18));
  add(ControlKind::GroupBox, kNoControlId, "FFT", QRect(10, 84, 180, 96));
  add(ControlKind::CheckBox, 1081, "&FFT ", QRect(20, 104, 60, 18));
  add(ControlKind::Label, kNoControlId, "Frame:", QRect(20, 129, 50, 18));
  add(ControlKind::ComboBox, 1075, "", QRect(90, 126, 72, 22));
  add(ControlKind::CheckBox, 1083, "&Windowing ", QRect(20, 154, 120, 18));
  add(ControlKind::GroupBox, kNoControlId, "AR", QRect(200, 84, 190, 96));
  add(ControlKind::CheckBox, 1082, "&AR", QRect(212, 104, 60, 18));
  add(ControlKind::Label, kNoControlId, "Frame:", QRect(212, 129, 50, 18));
  add(ControlKind::ComboBox, 1086, "", QRect(290, 126, 72, 22));
  add(ControlKind::Label, kNoControlId, "Order:", QRect(212, 155, 50, 18));
  add(ControlKind::ComboBox, 1088, "", QRect(290, 152, 72, 22));
  add(ControlKind::Label, kNoControlId, "N&umber of frames:", QRect(20, 195, 130, 18));
  add(ControlKind::Edit, kFramesEdit, "", QRect(150, 192, 50, 22));
  add(ControlKind::Label, kNoControlId, "&Zoom:", QRect(232, 195, 50, 18));
  add(ControlKind::Edit, kZoomEdit, "", QRect(290, 192, 50, 22));
  add(ControlKind::Label, kNoControlId, "ms", QRect(362, 195, 24, 18));
  add(ControlKind::SkinButton, 1, "#@OK", QRect(30, 236, 100, 28), kCtlDefault);
  add(ControlKind::SkinButton, CSpectrumSettingsDlg::kSaveButton, "#@&Save", QRect(150, 236, 100, 28));
  add(ControlKind::SkinButton, 2, "#@Cancel", QRect(270, 236, 100, 28));
  return t;
}

// A namespace-scope object, so the template is registered before any dialog is built from
// kTemplate.
const DialogTemplateRegistration kSettings(SettingsTemplate());

}  // namespace

CSpectrumSettingsDlg::CSpectrumSettingsDlg(const SpectrumFileValues& values, QWidget* parent, const std::string& folder)
    : CSkinDialog(kTemplate, parent, true), values_(values), folder_(folder) {
  // Each spin gets the control id its handler checks, so one lambda serves both.
  auto makeSpin = [this](unsigned id, QRect rect, const char* text) {
    auto* spin = new CSpinControl(this, QString::fromLatin1(text));
    SetControlId(spin, static_cast<int>(id));
    spin->setGeometry(rect);
    // The frames spin steps the edit's current number without validating the other fields. The
    // zoom spin first runs Validate, so an out-of-range field stops the step.
    connect(spin, &CSpinControl::vscroll, this, [this, id, spin](int code) {
      if (id == kFramesSpin) {
        bool invalid = false;
        SetItemInt(kFramesEdit, StepFrames(static_cast<int>(GetItemInt(kFramesEdit, &invalid)), code));
      } else if (Validate()) {
        // Zoom doubles going up and halves going down, within 1..1000: 32 -> 64, 600 -> 1000, 1 ->
        // 0 -> 1.
        const int next = code == SB_LINEUP ? 2 * values_.zoom : values_.zoom / 2;
        values_.zoom = std::clamp(next, 1, 1000);
        SetItemInt(kZoomEdit, values_.zoom);
      }
      spin->Acknowledge(1, 0);
    });
    return spin;
  };
  framesSpin_ = makeSpin(kFramesSpin, QRect(201, 192, 16, 22), "15,61,31");
  zoomSpin_ = makeSpin(kZoomSpin, QRect(341, 192, 16, 22), "1,1000,32");
  MakeRadioGroup(*this, {1078, 1077});
  MakeRadioGroup(*this, {1193, 1194});
}

// Examples: 31 up -> 33; 61 up -> 63 -> 61; a typed 20 up -> 22 -> 23; 16 down -> 14 -> 15. Any
// other code leaves the value but still raises an even number, 30 -> 31.
int CSpectrumSettingsDlg::StepFrames(int value, int code) {
  int next = value + (code == SB_LINEUP ? 2 : code == SB_LINEDOWN ? -2 : 0);
  if (next % 2 == 0) ++next;
  return std::clamp(next, 15, 61);
}

// Both method boxes are set from one flag, so exactly one starts checked.
bool CSpectrumSettingsDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetChecked(*this, values_.linear ? 1077 : 1078, true);
  SetChecked(*this, values_.frequencyMarking ? 1194 : 1193, true);
  FillSpectrumCombos(*this, values_.dbMinIndex, values_.fftFrameIndex, values_.arFrameIndex, values_.arOrderIndex);
  SetChecked(*this, 1081, values_.methodFft);
  SetChecked(*this, 1082, !values_.methodFft);
  SetChecked(*this, 1083, values_.windowing);
  SetItemInt(kFramesEdit, values_.frames);
  SetItemInt(kZoomEdit, values_.zoom);
  return true;
}

// A field out of range stops here with values_ partly or wholly unread; the caller then neither
// closes nor saves.
bool CSpectrumSettingsDlg::Validate() {
  if (!ReadIntFields(*this, {{kFramesEdit, 15, 61, &values_.frames}, {kZoomEdit, 1, 1000, &values_.zoom}})) return false;
  // A typed even number of frames takes the next odd one, so the current frame has a middle.
  if (values_.frames % 2 == 0) values_.frames = std::min(values_.frames + 1, 61);
  values_.linear = IsChecked(*this, 1077);
  values_.frequencyMarking = IsChecked(*this, 1194);
  values_.dbMinIndex = ComboIndex(*this, 1089);
  values_.fftFrameIndex = ComboIndex(*this, 1075);
  values_.arFrameIndex = ComboIndex(*this, 1086);
  values_.arOrderIndex = ComboIndex(*this, 1088);
  // Only the FFT box is read, which is enough because OnCommand keeps the AR box its opposite.
  values_.methodFft = IsChecked(*this, 1081);
  values_.windowing = IsChecked(*this, 1083);
  return true;
}

void CSpectrumSettingsDlg::OnOK() {
  if (!Validate()) return;
  EndDialog(IDOK);
}

void CSpectrumSettingsDlg::OnCommand(unsigned id) {
  switch (id) {
    case 1081:
    case 1082:
      // The two methods exclude each other.
      SetChecked(*this, id == 1081 ? 1082 : 1081, !IsChecked(*this, id));
      return;
    case kSaveButton:
      if (!Validate()) return;
      // The confirmation appears only on success, because Save reports its own failures; the
      // dialog stays open either way.
      if (CSpectrumSettingsFile::Save(CSpectrumSettingsFile::PathIn(folder_), values_)) ShowInfoId(kMsgSaved);
      return;
    default:
      CSkinDialog::OnCommand(id);
  }
}
