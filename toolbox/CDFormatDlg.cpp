/*
 * Builds and registers the CD format dialog's template (a quality combo, three phase radios and
 * the audition controls), then implements the dialog on the audition base. The constructor fills
 * the combo and loads the remembered record into quality_ and phase_. DoDataExchange moves those
 * two members to and from the controls, and LoadParams and StoreParams translate them to and from
 * a CCDFormatRecord. ProcessBlock reads the controls, then previews the block through
 * ConvertToCDFormat with the same order and phase that StoreParams would save.
 */
#include "toolbox/CDFormatDlg.h"

#include <QComboBox>
#include <QRadioButton>

#include "storage/WaveFile.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ConvertSettings.h"
#include "ui/AuditionHost.h"

namespace {

DialogTemplate CDFormatTemplate() {
  DialogTemplate t{CCDFormatDlg::kTemplateId, "CD Format", QSize(380, 0), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Quality:", QRect(12, 14, 60, 20)});
  t.controls.push_back({ControlKind::ComboBox, static_cast<int>(CCDFormatDlg::kQualityId), "", QRect(76, 12, 140, 24)});
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Phase inversion", QRect(12, 44, 356, 52)});
  t.controls.push_back({ControlKind::RadioButton, 1297, "&None", QRect(24, 66, 90, 20)});
  t.controls.push_back({ControlKind::RadioButton, 1298, "Le&ft channel", QRect(124, 66, 110, 20)});
  t.controls.push_back({ControlKind::RadioButton, 1299, "Right ch&annel", QRect(244, 66, 118, 20)});
  AddAuditionControls(t, 108);
  return t;
}

// Registers the template once, while this file's statics are initialized.
const DialogTemplateRegistration kTemplate(CDFormatTemplate());

}  // namespace

CCDFormatDlg::CCDFormatDlg(IAuditionHost* source, bool stereo, int rate)
    : CAuditionDlg(kTemplateId, source), stereo_(stereo), rate_(rate) {
  // The item order matters: index 0 "Very good" and index 1 "Good" are the quality_ values 0 and 1
  // used by DoDataExchange and LoadParams.
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kQualityId))) {
    combo->addItem(QStringLiteral("Very good"));
    combo->addItem(QStringLiteral("Good"));
  }
  // LoadParams sets quality_ and phase_ from the remembered record, and params_ starts as a copy
  // of that same record.
  LoadParams(RememberedCDFormatSettings());
  params_ = RememberedCDFormatSettings();
}

CProcessRecord* CCDFormatDlg::GetSavedSettings() {
  return &RememberedCDFormatSettings();
}

bool CCDFormatDlg::OnInitDialog() {
  CAuditionDlg::OnInitDialog();
  // The phase choice applies only to a mono source, so a stereo source gets the radios disabled.
  for (unsigned id : kPhaseIds)
    if (QWidget* radio = GetDlgItem(id)) radio->setEnabled(!stereo_);
  if (QWidget* combo = GetDlgItem(kQualityId)) combo->setEnabled(rate_ != 44100);
  return true;
}

bool CCDFormatDlg::DoDataExchange(bool save) {
  if (!CAuditionDlg::DoDataExchange(save)) return false;
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kQualityId));
  if (save) {
    // Radio index i is the phase value (0 none, 1 left, 2 right), and the last checked radio wins.
    // If no radio is checked, phase_ keeps its value.
    int phase = phase_;
    for (int i = 0; i < 3; ++i)
      if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kPhaseIds[i])); radio && radio->isChecked()) phase = i;
    phase_ = phase;
    // Any index but 1, including -1 for an empty combo, becomes 0 (very good).
    if (combo) quality_ = combo->currentIndex() == 1 ? 1 : 0;
    return true;
  }
  for (int i = 0; i < 3; ++i)
    if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kPhaseIds[i]))) radio->setChecked(i == phase_);
  if (combo) combo->setCurrentIndex(quality_);
  return true;
}

void CCDFormatDlg::LoadParams(const CProcessRecord& record) {
  const CCDFormatRecord::Params p = static_cast<const CCDFormatRecord&>(record).Get();
  // A phase outside 0..2 becomes 2 (right). For example, 5 or -1 both load as 2.
  phase_ = p.phaseInversion < 0 || p.phaseInversion > 2 ? 2 : p.phaseInversion;
  // Any order but kCdQualityGood (4) loads as very good. For example, an order of 6 gives quality_
  // 0.
  quality_ = p.order == kCdQualityGood ? 1 : 0;
}

void CCDFormatDlg::StoreParams(CProcessRecord& record) const {
  CCDFormatRecord::Params p;
  p.phaseInversion = phase_;
  // quality_ 1 stores order 4, and anything else stores order 8.
  p.order = quality_ == 1 ? kCdQualityGood : kCdQualityVeryGood;
  static_cast<CCDFormatRecord&>(record).Set(p);
}

bool CCDFormatDlg::ProcessBlock(std::int64_t first, std::int64_t last) {
  // Pulls the controls into quality_ and phase_ first, so the preview follows what is currently
  // shown.
  if (!UpdateData(true) || !Source()) return false;
  CWaveFile source;
  if (!source.Open(Source()->GetPathName(), OF_READ)) return false;
  // The lambda always answers 0, so the preview is never stopped and no progress window of its own
  // is opened. Only answer 0 (done) counts as success.
  const int order = quality_ == 1 ? kCdQualityGood : kCdQualityVeryGood;
  // The block is first..last inclusive; the conversion takes one past the last.
  return ConvertToCDFormat(&source, &ResultFile(), order, phase_, first, last + 1, [](double) { return 0; }) == 0;
}
