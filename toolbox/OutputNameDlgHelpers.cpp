#include "toolbox/OutputNameDlgHelpers.h"

#include "platform/StringTable.h"
#include "toolbox/FileNames.h"
#include "ui/Cp1252.h"
#include "ui/DialogTemplate.h"

namespace {

void SetLabel(QWidget* dialog, int controlId, const std::string& text) {
  if (QWidget* control = dialog ? FindControl(dialog, controlId) : nullptr)
    SetControlText(control, FromCp1252(text));
}

}  // namespace

void SetFileNameLabel(QWidget* dialog, int controlId, const std::string& path, const char* prefix) {
  SetLabel(dialog, controlId, std::string(prefix ? prefix : "") + GetFileNameAndExt(path));
}

std::vector<FileFilter> OutputFileFilters(bool allFiles) {
  if (allFiles) return {kAllFilesFilter, {"RAW files (*.RAW)", "*.raw"}, {"WAVE files (*.WAV)", "*.wav"}};
  return {kWaveFilesFilter, kAllFilesFilter};
}

std::string OutputLabelText(const std::string& path, bool destinationLabel) {
  const std::string file = GetFileNameAndExt(path);
  return destinationLabel ? plat::FormatText("Destination file: %s", file.c_str()) : file;
}

bool ChooseOutputFile(QWidget* dialog, int controlId, const char* title, std::string* name, bool allFiles,
                      bool destinationLabel) {
  if (!name) return false;
  std::string chosen = *name;
  if (!ShowSaveFileDialog(nullptr, dialog, title, chosen, allFiles ? "" : "wav", "",
                          OutputFileFilters(allFiles), 1)) {
    return false;
  }
  *name = chosen;
  SetLabel(dialog, controlId, OutputLabelText(chosen, destinationLabel));
  return true;
}
