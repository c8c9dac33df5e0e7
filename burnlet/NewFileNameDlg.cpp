#include "burnlet/NewFileNameDlg.h"

#include <QLineEdit>
#include <algorithm>

#include "burnlet/BurnletDoc.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "ui/DialogTemplate.h"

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
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kNameId))) {
    // Typing stops at 12 characters. A longer title put in beforehand stays whole, so that
    // OK can refuse it, and can only get shorter: the limit follows it down to 12.
    const auto limit = [edit] { edit->setMaxLength(std::max<int>(kMaxName, static_cast<int>(edit->text().size()))); };
    limit();
    connect(edit, &QLineEdit::textEdited, edit, limit);
  }
}

void CNewFileNameDlg::OnOK() {
  // The stored title is 8-bit text (Windows-1252): a character it cannot hold would turn
  // into '?' unseen, so the title is refused instead.
  const QString typed = ControlText(GetDlgItem(kNameId));
  for (const QChar ch : typed) {
    if (ch != QLatin1Char('?') && Cp1252Byte(ch.unicode()) == '?') {
      ShowErrorId(IDS_NOT_IN_TITLE_SET);
      if (QWidget* edit = GetDlgItem(kNameId)) edit->setFocus();
      return;
    }
  }
  const std::string text = GetItemText(kNameId);
  if (text.size() > kMaxName) {
    ShowError(FormatFrameworkText(plat::LoadString(IDS_TOO_LONG), {std::to_string(kMaxName)}));
    if (QWidget* edit = GetDlgItem(kNameId)) edit->setFocus();
    return;
  }
  name_ = text;
  CSkinDialog::OnOK();
}
