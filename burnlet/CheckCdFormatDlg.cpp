/*
 * Builds and registers the template of the Check CD Format dialog, then drives the dialog from it.
 * SetFiles has to come before the dialog opens, since OnInitDialog fills the list and the
 * needed-space label from what it stored. MeasureSpace turns the directory's free bytes into
 * megabytes, and Refresh shows the directory and that figure and enables Convert from them. Change
 * runs the test hook chooseFolder if set, else a Qt folder dialog, and a chosen folder runs
 * MeasureSpace and Refresh again.
 */
#include "burnlet/CheckCdFormatDlg.h"

#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>

#include "storage/FileServices.h"
#include "ui/Cp1252.h"
#include "ui/DialogTemplate.h"

namespace {

DialogTemplate CheckCdFormatTemplate() {
  DialogTemplate t{CCheckCdFormatDlg::kTemplateId, "Check CD Format", QSize(420, 300), {}, false};
  t.controls = {
      {ControlKind::Label, kNoControlId, "These soundfiles are not CD compatible:", QRect(12, 10, 396, 18)},
      {ControlKind::ListBox, static_cast<int>(CCheckCdFormatDlg::kListId), "", QRect(12, 30, 396, 120)},
      {ControlKind::Label, kNoControlId, "Directory for the converted files:", QRect(12, 160, 300, 18)},
      {ControlKind::Label, static_cast<int>(CCheckCdFormatDlg::kDirectoryId), "", QRect(12, 180, 306, 36)},
      {ControlKind::SkinButton, static_cast<int>(CCheckCdFormatDlg::kChangeId), "#@C&hange", QRect(328, 178, 80, 26)},
      {ControlKind::Label, kNoControlId, "Space needed:", QRect(12, 224, 110, 18)},
      {ControlKind::Label, static_cast<int>(CCheckCdFormatDlg::kNeededId), "", QRect(126, 224, 90, 18)},
      {ControlKind::Label, kNoControlId, "Space available:", QRect(12, 246, 110, 18)},
      {ControlKind::Label, static_cast<int>(CCheckCdFormatDlg::kAvailableId), "", QRect(126, 246, 90, 18)},
      {ControlKind::SkinButton, IDOK, "#@&Convert", QRect(246, 262, 76, 26), kCtlDefault},
      {ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(332, 262, 76, 26)},
  };
  return t;
}

// A namespace-scope object, so the template is registered during static initialisation, before any
// dialog is made.
const DialogTemplateRegistration kCheckCdFormat(CheckCdFormatTemplate());

}  // namespace

CCheckCdFormatDlg::CCheckCdFormatDlg(QWidget* parent) : CSkinDialog(kTemplateId, parent, true) {}

void CCheckCdFormatDlg::SetFiles(std::vector<std::string> lines, int neededMb, const std::string& directory) {
  lines_ = std::move(lines);
  neededMb_ = neededMb;
  tempDirectory_ = directory;
  // Every directory ends with '/', as TempDirectory promises: "/tmp" becomes "/tmp/"; an empty
  // directory stays empty.
  if (!tempDirectory_.empty() && tempDirectory_.back() != '/') tempDirectory_ += '/';
}

bool CCheckCdFormatDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(kListId))) {
    // A line names a soundfile by its path and says why it is not in CD format: each wraps
    // at the list's width so the whole line can be read without scrolling sideways.
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    list->clear();
    for (const std::string& line : lines_) list->addItem(FromCp1252(line));
  }
  SetItemText(kNeededId, std::to_string(neededMb_) + " MB");
  MeasureSpace();
  Refresh();
  return true;
}

void CCheckCdFormatDlg::OnCommand(unsigned id) {
  if (id == kChangeId) {
    OnChange();
    return;
  }
  // Every other id, Convert and Cancel among them, goes to the base dialog.
  CSkinDialog::OnCommand(id);
}

void CCheckCdFormatDlg::OnChange() {
  std::string folder = tempDirectory_;
  bool chosen;
  if (chooseFolder) {
    chosen = chooseFolder(&folder);
  } else {
    const QString path = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose directory"), FromPath(folder),
                                                           QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    chosen = !path.isEmpty();
    if (chosen) folder = ToPath(path);
  }
  // A cancelled chooser or an empty folder leaves the directory, the space and folderChosen_ as
  // they were.
  if (!chosen || folder.empty()) return;
  tempDirectory_ = folder.back() == '/' ? folder : folder + "/";
  folderChosen_ = true;
  MeasureSpace();
  Refresh();
}

void CCheckCdFormatDlg::MeasureSpace() {
  const std::int64_t bytes = freeBytes ? freeBytes(tempDirectory_) : GetFreeDiskSpace(tempDirectory_);
  // A negative count is taken as 0 bytes. The division rounds down and one is added, so 5,000,000
  // bytes gives 4 + 1 = 5 MB, and 0 bytes gives 1 MB.
  availableMb_ = static_cast<int>(std::max<std::int64_t>(bytes, 0) / 1048576 + 1);
  availableText_ = std::to_string(availableMb_) + " MB";
}

void CCheckCdFormatDlg::Refresh() {
  if (QWidget* directory = GetDlgItem(kDirectoryId)) SetControlText(directory, FromPath(tempDirectory_));
  SetItemText(kAvailableId, availableText_);
  // Convert is enabled only while the available megabytes reach the needed ones: 5 against 5
  // enables it, 4 against 5 does not.
  if (QWidget* convert = GetDlgItem(IDOK)) convert->setEnabled(availableMb_ >= neededMb_);
}
