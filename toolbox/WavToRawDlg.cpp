/*
 * A modal dialog for the WAV to RAW conversion. Its layout is registered once under kTemplateId;
 * it shows the input name and the output name, the latter held in the caller's string. Change
 * keeps offering a file chooser until the user picks a name without the WAV extension or cancels;
 * the caller's string is written only on an accepted choice.
 */
#include "toolbox/WavToRawDlg.h"

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "toolbox/FileNames.h"
#include "toolbox/OutputNameDlgHelpers.h"

namespace {

DialogTemplate WavToRawTemplate() {
  DialogTemplate t{CWavToRawDlg::kTemplateId, "Convert WAVE file to a RAW file", QSize(420, 120), {}, false};
  t.controls.push_back({ControlKind::Label, 1081, "", QRect(12, 14, 396, 18)});
  t.controls.push_back({ControlKind::Label, 1089, "", QRect(12, 44, 300, 18)});
  t.controls.push_back({ControlKind::SkinButton, 1090, "#@&Change", QRect(326, 40, 82, 24)});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(120, 82, 82, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(218, 82, 82, 26)});
  return t;
}

const DialogTemplateRegistration kTemplate(WavToRawTemplate());

}  // namespace

CWavToRawDlg::CWavToRawDlg(QWidget* parent, std::string input, std::string* output)
    : CSkinDialog(kTemplateId, parent, true), input_(std::move(input)), output_(output) {
  SetHelpContext(20155);
}

bool CWavToRawDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetFileNameLabel(this, 1081, input_, "Input file: ");
  SetFileNameLabel(this, 1089, *output_, "Output file: ");
  return true;
}

void CWavToRawDlg::OnCommand(unsigned id) {
  if (id != 1090) return CSkinDialog::OnCommand(id);
  for (;;) {
    std::string chosen = *output_;
    if (!ChooseOutputFile(this, 1089, plat::LoadString(5137).c_str(), &chosen, true, false)) break;
    // A name with the WAV extension is refused with a message, and the chooser opens again from
    // the previous output.
    if (!HasWavExtension(chosen)) {
      *output_ = chosen;
      break;
    }
    ShowErrorId(5138);
  }
  // The label is refreshed after every Change, including a cancelled one.
  SetFileNameLabel(this, 1089, *output_, "Output file: ");
}
