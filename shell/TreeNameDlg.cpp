#include "shell/TreeNameDlg.h"

#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kTooLongId = 5153;    // "The file name must not be longer than 6 characters."
constexpr unsigned kNotAllowedId = 5335;  // "You are not allowed to use this name. Please change it."
constexpr std::size_t kMaxLength = 6;

DialogTemplate TreeNameTemplate() {
  DialogTemplate t{CTreeNameDlg::kTemplateId, "RUBO", QSize(330, 110), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Enter new filename (not longer than 6 characters)",
                        QRect(10, 10, 310, 18), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CTreeNameDlg::kEditId), "", QRect(10, 34, 120, 22), 0});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&OK", QRect(70, 72, 80, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@&Cancel", QRect(180, 72, 80, 26), 0});
  return t;
}

const DialogTemplateRegistration kTemplate(TreeNameTemplate());

}  // namespace

CTreeNameDlg::CTreeNameDlg(const std::string& name, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), name_(name) {
  SetItemText(kEditId, name_);
}

unsigned CTreeNameDlg::CheckName(const std::string& name) {
  // Lengths count stored (8-bit) characters: the name becomes part of a file name.
  if (name.size() > kMaxLength) return kTooLongId;
  // "RESULT" is the name of the program's own result files.
  if (name == "RESULT") return kNotAllowedId;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == '.') return kNotAllowedId;
  }
  return 0;
}

void CTreeNameDlg::OnOK() {
  const std::string text = GetItemText(kEditId);
  if (const unsigned refusal = CheckName(text)) {
    ShowErrorId(refusal);
    return;
  }
  name_ = text;
  EndDialog(IDOK);
}
