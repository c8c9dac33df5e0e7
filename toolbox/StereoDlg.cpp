/*
 * Registers the Stereo template (three phase radios plus the audition controls) and keeps the
 * chosen inversion in phase_ as 0, 1 or 2, matching the radios in kPhaseIds order. The constructor
 * loads the remembered settings into phase_ and copies them into params_. The preview opens the
 * source file and runs MakeStereo over the block into the result file.
 */
#include "toolbox/StereoDlg.h"

#include <QRadioButton>

#include "storage/WaveFile.h"
#include "toolbox/ChannelConvert.h"
#include "toolbox/ConvertSettings.h"
#include "ui/AuditionHost.h"

namespace {

DialogTemplate StereoTemplate() {
  DialogTemplate t{CStereoDlg::kTemplateId, "Stereo", QSize(380, 0), {}, false};
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Phase inversion", QRect(12, 8, 356, 52)});
  t.controls.push_back({ControlKind::RadioButton, 1285, "&None", QRect(24, 30, 90, 20)});
  t.controls.push_back({ControlKind::RadioButton, 1286, "Le&ft channel", QRect(124, 30, 110, 20)});
  t.controls.push_back({ControlKind::RadioButton, 1287, "Right ch&annel", QRect(244, 30, 118, 20)});
  AddAuditionControls(t, 72);
  return t;
}

const DialogTemplateRegistration kTemplate(StereoTemplate());

}  // namespace

CStereoDlg::CStereoDlg(IAuditionHost* source) : CAuditionDlg(kTemplateId, source) {
  SetHelpContext(20159);
  LoadParams(RememberedStereoSettings());
  params_ = RememberedStereoSettings();
}

CProcessRecord* CStereoDlg::GetSavedSettings() {
  return &RememberedStereoSettings();
}

bool CStereoDlg::DoDataExchange(bool save) {
  if (!CAuditionDlg::DoDataExchange(save)) return false;
  // The checked radio's index becomes phase_; with none checked, phase_ keeps its value, and a
  // missing radio is skipped.
  for (int i = 0; i < 3; ++i) {
    auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kPhaseIds[i]));
    if (!radio) continue;
    if (save && radio->isChecked()) phase_ = i;
    if (!save) radio->setChecked(i == phase_);
  }
  return true;
}

void CStereoDlg::LoadParams(const CProcessRecord& record) {
  phase_ = static_cast<const CStereoRecord&>(record).PhaseInversion();
  // A stored value outside 0..2 falls back to 2, the right channel.
  if (phase_ < 0 || phase_ > 2) phase_ = 2;
}

void CStereoDlg::StoreParams(CProcessRecord& record) const {
  static_cast<CStereoRecord&>(record).SetPhaseInversion(phase_);
}

bool CStereoDlg::ProcessBlock(std::int64_t first, std::int64_t last) {
  if (!UpdateData(true) || !Source()) return false;
  CWaveFile source;
  if (!source.Open(Source()->GetPathName(), OF_READ)) return false;
  // The progress callback always answers 0, so the preview is never stopped; only an answer of 0
  // from MakeStereo counts as success.
  return MakeStereo(&source, &ResultFile(), phase_, first, last, [](double) { return 0; }) == 0;
}
