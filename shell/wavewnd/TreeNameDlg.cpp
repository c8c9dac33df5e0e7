#include "shell/wavewnd/TreeNameDlg.h"

#include "storage/MessageBoxes.h"
#include "ui/DialogTemplate.h"

namespace {

constexpr unsigned kTooLongId = 5153;     // "The file name must not be longer than 6 characters."
constexpr unsigned kNotAllowedId = 5335;  // "You are not allowed to use this name. Please change it."
constexpr std::size_t kMaxLength = 6;

DialogTemplate TreeNameTemplate() {
  DialogTemplate t{CTreeNameDlg::kTemplateId, "RUBO", QSize(330, 110), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId,
                        "&Enter new filename (not longer than 6 characters)", QRect(10, 10, 310, 18), 0});
  t.controls.push_back(
      {ControlKind::Edit, static_cast<int>(CTreeNameDlg::kEditId), "", QRect(10, 34, 120, 22), 0});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&OK", QRect(70, 72, 80, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@&Cancel", QRect(180, 72, 80, 26), 0});
  return t;
}

const DialogTemplateRegistration kTemplate(TreeNameTemplate());

// The name as the file system stores it (UTF-8, like every path of the program), not in
// the dialogs' 8-bit character set.
std::string EditText(const QWidget* edit) {
  return ControlText(edit).toUtf8().toStdString();
}

}  // namespace

CTreeNameDlg::CTreeNameDlg(const std::string& name, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), name_(name) {
  // A proposal cut inside a character loses that character's leading bytes.
  std::size_t end = name_.size();
  std::size_t start = end;
  while (start > 0 && (static_cast<unsigned char>(name_[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0 && static_cast<unsigned char>(name_[start - 1]) >= 0xC0) {
    const auto lead = static_cast<unsigned char>(name_[start - 1]);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (end - (start - 1) < need) end = start - 1;
  }
  SetControlText(GetDlgItem(kEditId), QString::fromUtf8(name_.data(), static_cast<qsizetype>(end)));
}

unsigned CTreeNameDlg::CheckName(const std::string& name) {
  // Lengths count stored bytes: the name becomes the first six bytes of a file name.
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
  const std::string text = EditText(GetDlgItem(kEditId));
  if (const unsigned refusal = CheckName(text)) {
    ShowErrorId(refusal);
    return;
  }
  name_ = text;
  EndDialog(IDOK);
}
