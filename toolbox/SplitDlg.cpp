/*
 * Builds and registers the Split dialog's template, shows the input and both output names as
 * labels, and lets the two Change buttons pick new outputs. Each candidate name, and the full set
 * on Process, goes through the supplied check, which shows its own message; Process also refuses
 * any two equal names. Accepted names are written straight through the caller's left and right
 * pointers.
 */
#include "toolbox/SplitDlg.h"

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "toolbox/OutputNameDlgHelpers.h"

namespace {

DialogTemplate SplitTemplate() {
  DialogTemplate t{CSplitDlg::kTemplateId, "Split stereo file into two mono files", QSize(420, 150), {}, false};
  t.controls.push_back({ControlKind::Label, 1035, "", QRect(12, 14, 396, 18)});
  t.controls.push_back({ControlKind::Label, 1037, "", QRect(12, 44, 300, 18)});
  t.controls.push_back({ControlKind::SkinButton, 1036, "#@&Change", QRect(326, 40, 82, 24)});
  t.controls.push_back({ControlKind::Label, 1055, "", QRect(12, 74, 300, 18)});
  t.controls.push_back({ControlKind::SkinButton, 1056, "#@C&hange", QRect(326, 70, 82, 24)});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&Process", QRect(120, 112, 82, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(218, 112, 82, 26)});
  return t;
}

const DialogTemplateRegistration kTemplate(SplitTemplate());

// Loads the format string by id and fills in only the file name with its extension, not the
// folder.
std::string Label(unsigned format, const std::string& path) {
  return plat::FormatText(plat::LoadString(format).c_str(), PathForText(GetFileNameExt(path)).c_str());
}

}  // namespace

CSplitDlg::CSplitDlg(QWidget* parent, std::string input, std::string* left, std::string* right, NameCheck check)
    : CSkinDialog(kTemplateId, parent, true), input_(std::move(input)), left_(left), right_(right),
      check_(std::move(check)) {
  SetHelpContext(20022);
}

bool CSplitDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetItemText(1035, Label(5106, input_));
  SetItemText(1037, Label(5107, *left_));
  SetItemText(1055, Label(5108, *right_));
  return true;
}

void CSplitDlg::ChangeOutput(bool left) {
  std::string& name = left ? *left_ : *right_;
  for (;;) {
    // Each round restarts the chooser from the accepted name, so a refused choice is dropped and
    // the chooser opens again until a name passes or the user cancels; a cancel keeps the old name
    // but still refreshes the label.
    std::string chosen = name;
    if (!ChooseOutputFile(this, left ? 1037 : 1055, plat::LoadString(left ? 5113 : 5114).c_str(), &chosen, false,
                          false))
      break;
    // The candidate takes the place of the side being changed: changing left asks check(input,
    // chosen, right). With no check set, the answer counts as 0.
    const int problem = check_ ? check_(input_, left ? chosen : *left_, left ? *right_ : chosen) : 0;
    if (problem == 0) {
      name = chosen;
      break;
    }
  }
  SetItemText(left ? 1037 : 1055, Label(left ? 5107 : 5108, name));
}

void CSplitDlg::OnCommand(unsigned id) {
  if (id == 1036 || id == 1056) {
    ChangeOutput(id == 1036);
    return;
  }
  CSkinDialog::OnCommand(id);
}

void CSplitDlg::OnOK() {
  // Each refusal returns without EndDialog, so the dialog stays open.
  if (check_ && check_(input_, *left_, *right_) != 0) return;
  if (input_ == *left_) return ShowErrorId(5109);
  if (input_ == *right_) return ShowErrorId(5110);
  if (*left_ == *right_) return ShowErrorId(5111);
  EndDialog(IDOK);
}
