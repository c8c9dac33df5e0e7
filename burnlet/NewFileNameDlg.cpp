#include "burnlet/NewFileNameDlg.h"

#include "burnlet/BurnletDoc.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"

namespace {

const DialogTemplateRegistration kTemplate(DialogTemplate{
    CNewFileNameDlg::kTemplateId,
    "Enter new filename",
    QSize(260, 92),
    {
        {ControlKind::Edit, static_cast<int>(CNewFileNameDlg::kNameId), "", QRect(14, 14, 232, 24), 0},
        {ControlKind::SkinButton, IDOK, "#@OK", QRect(40, 52, 80, 26), kCtlDefault},
        {ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(140, 52, 80, 26), 0},
    },
    false});

}  // namespace

CNewFileNameDlg::CNewFileNameDlg(QWidget* parent, const std::string& name)
    : CSkinDialog(kTemplateId, parent, true), name_(name) {
  SetItemText(kNameId, name_);
}

void CNewFileNameDlg::OnOK() {
  const std::string text = GetItemText(kNameId);
  if (text.size() > kMaxName) {
    ShowError(FormatFrameworkText(plat::LoadString(IDS_TOO_LONG), {std::to_string(kMaxName)}));
    if (QWidget* edit = GetDlgItem(kNameId)) edit->setFocus();
    return;
  }
  name_ = text;
  CSkinDialog::OnOK();
}
