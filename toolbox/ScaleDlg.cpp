/*
 * Builds and registers the Scale dialog's layout and runs the dialog. "Find maximum gain" calls
 * the supplied peak function and shows MaximumGain of its answer in a read-only field. Process
 * accepts the factor only if IsValidScaleFactor passes, and then writes it through the caller's
 * pointer.
 */
#include "toolbox/ScaleDlg.h"

#include "storage/MessageBoxes.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "toolbox/SimpleEdits.h"

namespace {

constexpr unsigned kMsgFactorNotPositive = 5102;

DialogTemplate ScaleTemplate() {
  DialogTemplate t{CScaleDlg::kTemplateId, "Scale", QSize(320, 150), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Scaling factor", QRect(14, 17, 130, 20), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CScaleDlg::kFactor), "", QRect(150, 14, 150, 24), 0});
  t.controls.push_back(
      {ControlKind::SkinButton, static_cast<int>(CScaleDlg::kFindGain), "#@&Find maximum gain", QRect(14, 54, 160, 28), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CScaleDlg::kGain), "", QRect(190, 56, 110, 24), kCtlReadOnly});
  t.controls.push_back({ControlKind::SkinButton, 1, "#@&Process", QRect(66, 106, 86, 28), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, 2, "#@&Cancel", QRect(168, 106, 86, 28), 0});
  return t;
}

const DialogTemplateRegistration kScaleTemplate(ScaleTemplate());

}  // namespace

CScaleDlg::CScaleDlg(float* factor, bool is8Bit, std::function<int()> findPeak, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), factor_(factor), is8Bit_(is8Bit), findPeak_(std::move(findPeak)) {
  SetHelpContext(20016);
}

bool CScaleDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The factor field starts at 1.0 whatever *factor_ holds.
  SetItemFloat(kFactor, 1.0f);
  LinkLabelsToFields(this);
  SetItemText(kGain, "");
  return true;
}

void CScaleDlg::OnCommand(unsigned id) {
  if (id == kFindGain) {
    OnFindGain();
  } else {
    CSkinDialog::OnCommand(id);
  }
}

void CScaleDlg::OnFindGain() {
  PumpMessages();
  // Without a peak function the peak is 0, which MaximumGain treats as a peak of 1.
  const int peak = findPeak_ ? findPeak_() : 0;
  // FindPeak answers -32768 for a peak of 32768, so that value is a real peak. Any other negative
  // value is an error.
  if (peak < 0 && peak != -32768) return;  // a read error, reported by the file
  SetItemFloat(kGain, MaximumGain(peak, is8Bit_));
}

void CScaleDlg::OnOK() {
  const float factor = GetItemFloat(kFactor);
  // "inf" and "nan" read as numbers and pass a test for <= 0; neither scales anything.
  if (!IsValidScaleFactor(factor)) {
    ShowErrorId(kMsgFactorNotPositive);
    return;
  }
  *factor_ = factor;
  EndDialog(IDOK);
}
