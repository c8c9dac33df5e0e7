/*
 * Helpers that the tool dialogs share for their output names. They show a file's name in a label,
 * converting it from CP1252. They run the Save dialog for a new output. They give each mnemonic
 * label the nearest input control beside it or below it as its buddy.
 */
#include "toolbox/OutputNameDlgHelpers.h"

#include <QLabel>
#include <limits>

#include "platform/StringTable.h"
#include "storage/PathUtil.h"
#include "toolbox/FileNames.h"
#include "ui/Cp1252.h"
#include "ui/DialogTemplate.h"

namespace {

void SetLabel(QWidget* dialog, int controlId, const std::string& text) {
  // Does nothing for a null dialog or a missing control.
  if (QWidget* control = dialog ? FindControl(dialog, controlId) : nullptr)
    SetControlText(control, FromCp1252(text));
}

}  // namespace

void SetFileNameLabel(QWidget* dialog, int controlId, const std::string& path, const char* prefix) {
  // A null prefix counts as empty.
  SetLabel(dialog, controlId, std::string(prefix ? prefix : "") + PathForText(GetFileNameAndExt(path)));
}

std::vector<FileFilter> OutputFileFilters(bool allFiles) {
  // With allFiles, "All files" is the first filter offered.
  if (allFiles) return {kAllFilesFilter, {"RAW files (*.RAW)", "*.raw"}, {"WAVE files (*.WAV)", "*.wav"}};
  return {kWaveFilesFilter, kAllFilesFilter};
}

std::string OutputLabelText(const std::string& path, bool destinationLabel) {
  const std::string file = PathForText(GetFileNameAndExt(path));
  return destinationLabel ? plat::FormatText("Destination file: %s", file.c_str()) : file;
}

bool ChooseOutputFile(QWidget* dialog, int controlId, const char* title, std::string* name, bool allFiles,
                      bool destinationLabel) {
  if (!name) return false;
  // Works on a copy so that Cancel leaves both *name and the label untouched.
  std::string chosen = *name;
  if (!ShowSaveFileDialog(nullptr, dialog, title, chosen, allFiles ? "" : "wav", "",
                          OutputFileFilters(allFiles), 1)) {
    return false;
  }
  *name = chosen;
  SetLabel(dialog, controlId, OutputLabelText(chosen, destinationLabel));
  return true;
}

// For each direct-child label with a '&', picks the nearest direct-child sibling that takes Tab
// focus and is not a label. Example from the rate rows with y = 0: the label is
// QRect(12,32,90,20), so right() = 101 and the centre y is 41. The combo QRect(106,30,110,24) also
// centres at 41, giving a distance of 106 - 101 = 5. The edit at x 226 gives 125, so the combo
// becomes the buddy.
void LinkLabelsToFields(QWidget* dialog) {
  if (!dialog) return;
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  const QList<QWidget*> widgets = dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QLabel* label : labels) {
    if (!label->text().contains(QLatin1Char('&'))) continue;
    const QRect r = label->geometry();
    QWidget* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (QWidget* w : widgets) {
      if (w == label || qobject_cast<QLabel*>(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
      const QRect g = w->geometry();
      int distance = std::numeric_limits<int>::max();
      // Same row means centres within 8 pixels and a left edge no more than 4 pixels left of the
      // label's right edge. Below means left edges within 8 pixels.
      if (std::abs(g.center().y() - r.center().y()) <= 8 && g.left() >= r.right() - 4) {
        distance = g.left() - r.right();
      } else if (std::abs(g.left() - r.left()) <= 8 && g.top() >= r.bottom() - 4) {
        distance = g.top() - r.bottom();
      }
      // Strict comparison, so on a tie the control found first wins.
      if (distance < bestDistance) {
        bestDistance = distance;
        best = w;
      }
    }
    if (best) label->setBuddy(best);
  }
}
