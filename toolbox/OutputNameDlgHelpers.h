#pragma once
// Output-name helpers of the Toolbox dialogs: the label that shows a file's name and the
// choice of a new output name through the program's Save dialog. The tool dialogs call
// them on the user-interface thread; the callers check a chosen name themselves and ask
// again while their check refuses it.

#include <string>
#include <vector>

#include "ui/FileDialog.h"

class QWidget;

// Sets the text of control controlId of dialog to the name and extension of path, behind
// prefix when one is given (prefixes carry their own separator).
void SetFileNameLabel(QWidget* dialog, int controlId, const std::string& path, const char* prefix);

// The filters of the output Save dialog: "Wave files (*.WAV)" then "All files (*.*)", or
// with allFiles "All files (*.*)", "RAW files (*.RAW)", "WAVE files (*.WAV)".
std::vector<FileFilter> OutputFileFilters(bool allFiles);

// The label text of a chosen output: its name and extension, as "Destination file: %s"
// with destinationLabel.
std::string OutputLabelText(const std::string& path, bool destinationLabel);

// Opens the Save dialog over dialog with title and *name proposed (default extension "wav"
// unless allFiles). On OK *name becomes the chosen path, control controlId shows it
// (OutputLabelText) and the answer is true; on Cancel both are left as they were.
bool ChooseOutputFile(QWidget* dialog, int controlId, const char* title, std::string* name, bool allFiles,
                      bool destinationLabel);

// Gives every label of dialog whose text marks a mnemonic ('&') the field beside it (the
// nearest control starting on its row to the right, else just below it) as its buddy, so
// that Alt and the letter go to that field and the '&' shows as an underline.
void LinkLabelsToFields(QWidget* dialog);
