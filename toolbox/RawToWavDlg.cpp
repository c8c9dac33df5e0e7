/*
 * Builds and registers the template of the dialog that asks for the format of a RAW file, then
 * runs that dialog. The dialog fills its radios from the caller's rate, stereo and sixteen values.
 * Collect reads the choices and checks them twice: first the output name through the frame's
 * check, then the format against the file's length through CheckRawFormat. OK writes the checked
 * values back to the caller's values. Preview builds a WAV header from the same checked values and
 * hands it to the preview function. Change keeps asking for an output name until the check accepts
 * one or the chooser is cancelled.
 */
#include "toolbox/RawToWavDlg.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <vector>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "toolbox/RawConvert.h"

namespace {

DialogTemplate RawToWavTemplate() {
  DialogTemplate t{CRawToWavDlg::kTemplateId, "Convert RAW file to a WAVE file", QSize(420, 236), {}, false};
  auto& c = t.controls;
  c.push_back({ControlKind::Label, 1079, "", QRect(12, 12, 396, 18)});
  c.push_back({ControlKind::GroupBox, kNoControlId, "Format of the input file", QRect(12, 36, 396, 114)});
  c.push_back({ControlKind::RadioButton, 1070, "&11 kHz", QRect(24, 58, 80, 20)});
  c.push_back({ControlKind::RadioButton, 1071, "&22 kHz", QRect(24, 80, 80, 20)});
  c.push_back({ControlKind::RadioButton, 1072, "&44 kHz", QRect(24, 102, 80, 20)});
  c.push_back({ControlKind::RadioButton, 1080, "&Other:", QRect(24, 124, 70, 20)});
  c.push_back({ControlKind::Edit, 1120, "", QRect(96, 122, 70, 22)});
  c.push_back({ControlKind::Label, kNoControlId, "Hz", QRect(170, 124, 24, 20)});
  c.push_back({ControlKind::GroupBox, kNoControlId, "Channels", QRect(208, 44, 90, 78)});
  c.push_back({ControlKind::RadioButton, 1073, "&Mono", QRect(218, 64, 76, 20)});
  c.push_back({ControlKind::RadioButton, 1074, "&Stereo", QRect(218, 88, 76, 20)});
  c.push_back({ControlKind::GroupBox, kNoControlId, "Bits", QRect(308, 44, 90, 78)});
  c.push_back({ControlKind::RadioButton, 1075, "&8", QRect(318, 64, 70, 20)});
  c.push_back({ControlKind::RadioButton, 1076, "1&6", QRect(318, 88, 70, 20)});
  // A combo of the template that the dialog leaves as it is.
  c.push_back({ControlKind::ComboBox, 1069, "", QRect(208, 124, 190, 22)});
  c.push_back({ControlKind::Label, 1077, "", QRect(12, 164, 300, 18)});
  c.push_back({ControlKind::SkinButton, 1078, "#@&Change", QRect(326, 160, 82, 24)});
  c.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(62, 198, 90, 26), kCtlDefault});
  c.push_back({ControlKind::SkinButton, 3, "#@Preview", QRect(166, 198, 90, 26)});
  c.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(270, 198, 90, 26)});
  return t;
}

// The template is registered by a static object of this file, under CRawToWavDlg::kTemplateId,
// which the constructor passes to CSkinDialog.
const DialogTemplateRegistration kTemplate(RawToWavTemplate());

// False when the control is missing or is not a radio button, so a template without that id reads
// as unchecked.
bool Checked(const CSkinDialog& d, unsigned id) {
  auto* radio = qobject_cast<QRadioButton*>(d.GetDlgItem(id));
  return radio && radio->isChecked();
}

void SetRadio(CSkinDialog& d, unsigned id) {
  if (auto* radio = qobject_cast<QRadioButton*>(d.GetDlgItem(id))) radio->setChecked(true);
}

}  // namespace

CRawToWavDlg::CRawToWavDlg(QWidget* parent, std::string input, std::string* output, int* rate, int* stereo,
                           int* sixteen, std::int64_t rawBytes, Check check, Preview preview)
    : CSkinDialog(kTemplateId, parent, true), input_(std::move(input)), output_(output), rate_(rate),
      stereo_(stereo), sixteen_(sixteen), rawBytes_(rawBytes), check_(std::move(check)),
      preview_(std::move(preview)) {
  SetHelpContext(20120);
  // Three groups of radios in one dialog: each is exclusive on its own.
  for (const auto& ids : {std::vector<unsigned>{1070, 1071, 1072, 1080}, std::vector<unsigned>{1073, 1074},
                          std::vector<unsigned>{1075, 1076}}) {
    // The group is parented to the dialog, so it is deleted with it; an id with no radio button is
    // simply left out of its group.
    auto* group = new QButtonGroup(this);
    for (unsigned id : ids)
      if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id))) group->addButton(radio);
  }
  // toggled fires both when a rate radio is checked and when it is unchecked, so EnableOther reads
  // radio 1080 again on each change.
  for (unsigned id : {1070u, 1071u, 1072u, 1080u})
    if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id)))
      connect(radio, &QRadioButton::toggled, this, [this] { EnableOther(); });
}

void CRawToWavDlg::EnableOther() {
  if (QWidget* edit = GetDlgItem(1120)) edit->setEnabled(Checked(*this, 1080));
}

bool CRawToWavDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetFileNameLabel(this, 1079, input_, "Input file: ");
  SetFileNameLabel(this, 1077, *output_, "Output file: ");
  // A rate outside the three presets selects Other, e.g. 48000 checks 1080, and the edit below is
  // filled in every case.
  SetRadio(*this, *rate_ == 11025 ? 1070 : *rate_ == 22050 ? 1071 : *rate_ == 44100 ? 1072 : 1080);
  SetItemInt(1120, *rate_);
  SetRadio(*this, *stereo_ ? 1074 : 1073);
  SetRadio(*this, *sixteen_ ? 1076 : 1075);
  // Called directly so that the edit's enabled state is right even when setting the radios fired
  // no toggle.
  EnableOther();
  return true;
}

bool CRawToWavDlg::Collect(int& rate, int& stereo, int& sixteen) {
  // The output name is checked before any format value is read; a nonzero result refuses at once.
  if (check_ && check_(input_, *output_) != 0) return false;
  // A preset radio gives its rate and 0 means Other. An edit that does not parse also ends at 0,
  // which CheckRawFormat refuses as a rate below 1 Hz (5338).
  std::int64_t r = Checked(*this, 1070) ? 11025 : Checked(*this, 1071) ? 22050 : Checked(*this, 1072) ? 44100 : 0;
  if (r == 0) {
    bool invalid = false;
    r = GetItemInt(1120, &invalid);
    if (invalid) r = 0;
  }
  stereo = Checked(*this, 1074) ? 1 : 0;
  sixteen = Checked(*this, 1076) ? 1 : 0;
  const unsigned refusal = CheckRawFormat(rawBytes_, r, stereo ? 2 : 1, sixteen ? 16 : 8);
  // Only the two length messages take the input's file name as an argument; every other refusal is
  // shown by its id alone.
  if (refusal == 5131 || refusal == 5132) {
    ShowError(
        plat::FormatText(plat::LoadString(refusal).c_str(), PathForText(GetFileNameExt(input_)).c_str()));
    return false;
  }
  if (refusal) {
    ShowErrorId(refusal);
    return false;
  }
  rate = static_cast<int>(r);
  return true;
}

void CRawToWavDlg::OnOK() {
  int rate = 0, stereo = 0, sixteen = 0;
  // The caller's values are written only after every check passes, so a refused OK leaves them as
  // they were and keeps the dialog open.
  if (!Collect(rate, stereo, sixteen)) return;
  *rate_ = rate;
  *stereo_ = stereo;
  *sixteen_ = sixteen;
  EndDialog(IDOK);
}

void CRawToWavDlg::OnCommand(unsigned id) {
  if (id == 3) {
    int rate = 0, stereo = 0, sixteen = 0;
    // Preview runs the same checks as OK but never writes the caller's values. Example: stereo, 16
    // bits, 22050 Hz gives blockAlign 2 x 16 / 8 = 4 and bytesPerSecond 88200.
    if (!Collect(rate, stereo, sixteen) || !preview_) return;
    WAVEFILEHEADER h;
    const auto channels = static_cast<std::uint16_t>(stereo ? 2 : 1);
    const auto bits = static_cast<std::uint16_t>(sixteen ? 16 : 8);
    h.channels = channels;
    h.bitsPerSample = bits;
    h.sampleRate = static_cast<std::uint32_t>(rate);
    h.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    h.bytesPerSecond = h.sampleRate * h.blockAlign;
    preview_(h);
    return;
  }
  if (id == 1078) {
    // *output_ changes only when the check accepts a chosen name; a refused name opens the chooser
    // again, starting from the last accepted name.
    for (;;) {
      std::string chosen = *output_;
      if (!ChooseOutputFile(this, 1077, plat::LoadString(5133).c_str(), &chosen, false, false)) break;
      if (!check_ || check_(input_, chosen) == 0) {
        *output_ = chosen;
        break;
      }
    }
    // Rewritten from *output_ so that the label shows the accepted name, also after a cancel.
    SetFileNameLabel(this, 1077, *output_, "Output file: ");
    return;
  }
  CSkinDialog::OnCommand(id);
}
