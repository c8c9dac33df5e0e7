/*
 * A modal dialog for Unite. Its control layout is built once as a template under kTemplateId; it
 * shows the two input names and the output name, taken from the caller's string. Change keeps
 * offering a file chooser until the caller's check accepts a name or the user cancels. OK closes
 * the dialog only when the check passes and the output differs from both inputs.
 */
#include "toolbox/UniteDlg.h"

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "toolbox/OutputNameDlgHelpers.h"

namespace {

DialogTemplate UniteTemplate() {
  DialogTemplate t{CUniteDlg::kTemplateId, "Unite two mono files into a stereo file", QSize(420, 150), {}, false};
  t.controls.push_back({ControlKind::Label, 1057, "", QRect(12, 14, 396, 18)});
  t.controls.push_back({ControlKind::Label, 1059, "", QRect(12, 40, 396, 18)});
  t.controls.push_back({ControlKind::Label, 1061, "", QRect(12, 74, 300, 18)});
  t.controls.push_back({ControlKind::SkinButton, 1062, "#@&Change", QRect(326, 70, 82, 24)});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&Process", QRect(120, 112, 82, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(218, 112, 82, 26)});
  return t;
}

const DialogTemplateRegistration kTemplate(UniteTemplate());

// Only the name and extension of the path go into the string resource's format.
std::string Label(unsigned format, const std::string& path) {
  return plat::FormatText(plat::LoadString(format).c_str(), PathForText(GetFileNameExt(path)).c_str());
}

}  // namespace

CUniteDlg::CUniteDlg(QWidget* parent, std::string left, std::string right, std::string* output, NameCheck check)
    : CSkinDialog(kTemplateId, parent, true), left_(std::move(left)), right_(std::move(right)), output_(output),
      check_(std::move(check)) {
  SetHelpContext(20023);
}

bool CUniteDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetItemText(1057, Label(5107, left_));
  SetItemText(1059, Label(5108, right_));
  // output_ is dereferenced without a test, so the caller's string must exist for the dialog's
  // whole life.
  SetItemText(1061, Label(5116, *output_));
  return true;
}

void CUniteDlg::OnCommand(unsigned id) {
  if (id != 1062) return CSkinDialog::OnCommand(id);
  // Each pass starts from the current output again. Cancelling keeps it, and a name the check
  // refuses (nonzero) opens the chooser once more; with no check, any choice is taken.
  for (;;) {
    std::string chosen = *output_;
    if (!ChooseOutputFile(this, 1061, plat::LoadString(5041).c_str(), &chosen, false, false)) break;
    if (!check_ || check_(left_, right_, chosen) == 0) {
      *output_ = chosen;
      break;
    }
  }
  // The label is refreshed on every path, including a cancel.
  SetItemText(1061, Label(5116, *output_));
}

void CUniteDlg::OnOK() {
  // The check runs again here because the initial output may never have gone through Change.
  if (check_ && check_(left_, right_, *output_) != 0) return;
  // Plain string comparison; the left input is tested before the right one.
  if (left_ == *output_) return ShowErrorId(5117);
  if (right_ == *output_) return ShowErrorId(5118);
  EndDialog(IDOK);
}
