/*
 * Builds the program's non-native QFileDialog with the program's filters turned into Qt name
 * filters. The Open kinds also get three extra buttons wired to OnInfo, OnPlay and OnDelete. These
 * handlers read the selection through ChosenPaths, which parses the file-name field with
 * SplitDialogSelection, and act through the host kept in g_host. OnDelete brackets its loop with
 * the delete-series flags, and each file is handled under the host's redraw lock. The Show
 * functions build a dialog, run it modally through RunDialog and copy out the chosen paths.
 */
#include "ui/FileDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "ui/Cp1252.h"
#include "ui/DeleteFileDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/SkinDialog.h"

const FileFilter kAllFilesFilter{"All files (*.*)", "*.*"};
const FileFilter kWaveFilesFilter{"Wave files (*.WAV)", "*.wav"};
const FileFilter kBinaryFilesFilter{"Binary files (*.DET)", "*.det"};
const FileFilter kGroupFilesFilter{"RUBO group files (*.sqb)", "*.sqb"};
const FileFilter kSoundTreeFilter{"Sound file manager files (*.sfm)", "*.sfm"};

namespace {

constexpr unsigned kOpenTitleId = 5033;       // "RUBO: Open File"
constexpr unsigned kSaveTitleId = 5035;       // "RUBO: Save File"
constexpr unsigned kDeleteQuestionId = 5032;  // "Are you sure you want to delete the file \n%s?"
constexpr unsigned kDeleteTreeQuestionId = 5294;

// Null until SetFileDialogHost; every use checks it first.
IFileDialogHost* g_host = nullptr;

// A null title loads the default from the string table. Either text is converted by FromCp1252.
QString TitleOrDefault(const char* title, unsigned defaultId) {
  return FromCp1252(title ? std::string(title) : plat::LoadString(defaultId));
}

// The header of the soundfile at path, when it reads.
bool ReadWaveHeader(const std::string& path, WAVEFILEHEADER& header) {
  const bool shown = g_showFileErrors;
  g_showFileErrors = false;
  CWaveFile file;
  const bool ok = file.Open(path, OF_READ) && file.GetHeader(&header);
  file.Close();
  g_showFileErrors = shown;
  return ok;
}

// The redraw lock of the main window, held while one file is handled.
class RedrawLock {
 public:
  // saved_ records whether the window was already locked, so nested locks restore the outer state.
  // Without a host the lock does nothing.
  RedrawLock() {
    if (g_host) {
      saved_ = g_host->IsRedrawLocked();
      g_host->LockRedraw(true);
    }
  }
  ~RedrawLock() {
    if (g_host) g_host->LockRedraw(saved_);
  }
  RedrawLock(const RedrawLock&) = delete;
  RedrawLock& operator=(const RedrawLock&) = delete;

 private:
  bool saved_ = false;
};

}  // namespace

void SetFileDialogHost(IFileDialogHost* host) {
  g_host = host;
}

IFileDialogHost* FileDialogHost() {
  return g_host;
}

// For example, {"Wave files (*.WAV)", "*.wav"} becomes "Wave files (*.WAV) (*.[wW][aA][vV])".
QString QtNameFilter(const FileFilter& filter) {
  // Qt matches the text in the last parentheses; letters become [xX] so that any case
  // matches, and "*.*" (every file on the old systems) becomes "*".
  QString pattern;
  if (filter.pattern == "*.*") {
    pattern = QStringLiteral("*");
  } else {
    for (const char c : filter.pattern) {
      const QChar ch = QChar::fromLatin1(c);
      if (ch.isLetter()) {
        pattern += QLatin1Char('[') + ch.toLower() + ch.toUpper() + QLatin1Char(']');
      } else {
        pattern += ch;
      }
    }
  }
  return FromCp1252(filter.description) + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

CFileDialog::CFileDialog(Kind kind, QWidget* parent, const QString& title,
                         const std::string& defaultExtension, const std::string& initialDirectory,
                         const std::vector<FileFilter>& filters, int filterIndex, unsigned buttons)
    : QFileDialog(parent, title) {
  // The non-native dialog provides the grid layout the buttons join and the "fileNameEdit" field
  // that ChosenPaths reads. Overwriting is not confirmed, because the callers ask.
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::HideNameFilterDetails);
  setOption(QFileDialog::DontConfirmOverwrite);
  setAcceptMode(kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  setFileMode(kind == Kind::Save       ? QFileDialog::AnyFile
              : kind == Kind::OpenMany ? QFileDialog::ExistingFiles
                                       : QFileDialog::ExistingFile);
  if (!defaultExtension.empty()) setDefaultSuffix(QString::fromStdString(defaultExtension));
  if (!initialDirectory.empty()) setDirectory(QString::fromStdString(initialDirectory));

  // Binding the temporary to a const reference keeps it alive through the constructor.
  const std::vector<FileFilter>& shown = filters.empty() ? std::vector<FileFilter>{kAllFilesFilter} : filters;
  QStringList names;
  for (const FileFilter& filter : shown) names << QtNameFilter(filter);
  setNameFilters(names);
  // For example, filterIndex 2 with three filters selects the second one, while 0 or 5 selects the
  // first.
  const int index = filterIndex >= 1 && filterIndex <= static_cast<int>(names.size()) ? filterIndex - 1 : 0;
  selectNameFilter(names.at(index));

  // The Save dialog gets no extra buttons; their pointers stay null, so ExtraButton answers null.
  if (kind == Kind::Save) return;
  auto makeButton = [this](const char* text, int id) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setProperty(kControlIdProperty, id);
    // Not auto-default, so Enter still accepts the dialog instead of pressing one of these
    // buttons.
    button->setAutoDefault(false);
    return button;
  };
  info_ = makeButton("&Info", kFileInfoButtonId);
  play_ = makeButton("&Play", kFilePlayButtonId);
  delete_ = makeButton("D&elete", kFileDeleteButtonId);
  connect(info_, &QPushButton::clicked, this, &CFileDialog::OnInfo);
  connect(play_, &QPushButton::clicked, this, &CFileDialog::OnPlay);
  connect(delete_, &QPushButton::clicked, this, &CFileDialog::OnDelete);
  info_->setVisible(buttons & kFileButtonInfo);
  play_->setVisible(buttons & kFileButtonPlay);
  delete_->setVisible(buttons & kFileButtonDelete);
  // Info and Play depend on what the host offers; Delete stays enabled even without a host.
  info_->setEnabled(g_host && g_host->CanShowInfo());
  play_->setEnabled(g_host && g_host->CanPlay());
  // The non-native dialog lays itself out in a grid; the buttons go in a row under it.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    auto* row = new QHBoxLayout;
    row->addWidget(info_);
    row->addWidget(play_);
    row->addWidget(delete_);
    row->addStretch(1);
    grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
  }
}

QPushButton* CFileDialog::ExtraButton(int id) const {
  switch (id) {
    case kFileInfoButtonId:
      return info_;
    case kFilePlayButtonId:
      return play_;
    case kFileDeleteButtonId:
      return delete_;
    default:
      return nullptr;
  }
}

void CFileDialog::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  // Centring runs after the base class has shown the window, so the window's size is known.
  CenterWindowOnParent(this);
}

std::vector<std::string> SplitDialogSelection(const std::string& folder, const std::string& names,
                                              std::size_t max, const std::string& defaultExtension) {
  std::vector<std::string> paths;
  if (folder.empty()) return paths;
  const std::string prefix = folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
  auto add = [&](const std::string& name) {
    if (paths.size() >= max) return;
    // A name starting with '/' is kept as it is.
    std::string path = !name.empty() && name.front() == '/' ? name : prefix + name;
    // The extension test looks at the typed name, not the joined path. For example, folder "/x"
    // with names "\"a.wav\" \"b\"" and extension "wav" gives "/x/a.wav" and "/x/b.wav".
    if (!defaultExtension.empty() && GetFileExtension(name).empty()) path += "." + defaultExtension;
    paths.push_back(std::move(path));
  };
  std::string collected;
  bool collecting = true;
  bool quoted = false;
  for (const char c : names) {
    if (c == '"') {
      if (!quoted) {
        quoted = true;
        collecting = true;
      } else {
        add(collected);
        collected.clear();
        quoted = false;
        // After a closing quote, the text up to the next opening quote is skipped.
        collecting = false;
      }
    } else if (collecting) {
      collected += c;
    }
  }
  // The loop adds a name only at a closing quote, so a single unquoted name is added here.
  if (names.empty() || names.front() != '"') add(collected);
  return paths;
}

std::vector<std::string> CFileDialog::ChosenPaths(std::size_t max) const {
  // The field's text takes precedence; the list's selectedFiles are used only while the field is
  // empty.
  const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (name && !name->text().isEmpty()) {
    return SplitDialogSelection(directory().absolutePath().toStdString(), name->text().toStdString(), max,
                                defaultSuffix().toStdString());
  }
  std::vector<std::string> paths;
  for (const QString& file : selectedFiles()) {
    if (paths.size() >= max) break;
    if (!file.isEmpty()) paths.push_back(file.toStdString());
  }
  return paths;
}

std::string CFileDialog::SingleWaveSelection() const {
  // Asking for two paths lets a selection of several files be recognised and refused.
  const std::vector<std::string> paths = ChosenPaths(2);
  if (paths.size() != 1 || GetFileKind(paths.front()) != kFileKindWav || !FileExists(paths.front()))
    return {};
  return paths.front();
}

void CFileDialog::OnInfo() {
  const std::string path = SingleWaveSelection();
  WAVEFILEHEADER header;
  // Any failure, including a header that does not read, ends the call silently.
  if (path.empty() || !g_host || !g_host->CanShowInfo() || !ReadWaveHeader(path, header)) return;
  g_host->ShowFileInfo(this, path, header);
}

void CFileDialog::OnPlay() {
  const std::string path = SingleWaveSelection();
  if (path.empty() || !g_host || !g_host->CanPlay()) return;
  // The file's frame count tells the host how much to play.
  g_host->PlayFile(this, path, GetWaveFileFrames(path));
}

void CFileDialog::OnDelete() {
  // The flags are set before the loop so that AskDeleteFile offers "Yes to all". They are cleared
  // afterwards so that a later single deletion does not inherit an earlier "Yes to all".
  g_bDeleteSeveral = 1;
  g_bDeleteYesToAll = 0;
  for (const std::string& path : ChosenPaths(kMaxDeleteSelection)) DeleteOne(path);
  g_bDeleteSeveral = 0;
  g_bDeleteYesToAll = 0;
  // Clearing the field makes the next ChosenPaths fall back to the list selection instead of the
  // deleted names.
  if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
}

void CFileDialog::DeleteOne(const std::string& path) {
  // Held for this file only; the destructor restores the earlier lock state when DeleteOne
  // returns.
  RedrawLock lock;
  switch (GetFileKind(path)) {
    case kFileKindWav: {
      // The window's own delete command also takes the file out of its soundtree.
      WAVEFILEHEADER header;
      // The header's validity tells the host whether to open the file as a soundfile or as a
      // binary one. Without a host, a soundfile is left in place.
      const bool valid = ReadWaveHeader(path, header);
      if (g_host) g_host->DeleteSoundfile(path, valid);
      break;
    }
    case kFileKindSfm:
      // A soundtree file is asked about with its own yes/no question, not with AskDeleteFile.
      if (AskYesNoId(kDeleteTreeQuestionId) == plat::IDYES) DeleteSoundTree(path);
      break;
    default:
      if (AskDeleteFile(this, plat::FormatText(plat::LoadString(kDeleteQuestionId).c_str(),
                                               PathForText(path).c_str()))) {
        std::remove(path.c_str());
      }
      break;
  }
}

namespace {

// Runs the dialog modally and pumps the program's events after it.
bool RunDialog(CFileDialog& dialog) {
  const bool accepted = dialog.exec() == QDialog::Accepted;
  PumpMessages();
  return accepted;
}

}  // namespace

bool ShowOpenFileDialog(std::string* path, QWidget* parent, const char* title, std::string* path2,
                        const std::string& defaultExtension, const std::string& initialDirectory,
                        const std::vector<FileFilter>& filters, int filterIndex, unsigned buttons) {
  CFileDialog dialog(CFileDialog::Kind::Open, parent, TitleOrDefault(title, kOpenTitleId), defaultExtension,
                     initialDirectory, filters, filterIndex, buttons);
  if (!RunDialog(dialog)) return false;
  // Only the first chosen path is taken.
  const std::vector<std::string> paths = dialog.ChosenPaths(1);
  if (paths.empty()) return false;
  if (path) *path = paths.front();
  if (path2) *path2 = paths.front();
  return true;
}

bool ShowOpenFilesDialog(std::vector<std::string>& paths, QWidget* parent, const char* title,
                         const std::string& defaultExtension, const std::string& initialDirectory,
                         const std::vector<FileFilter>& filters, int filterIndex, bool showButtons) {
  CFileDialog dialog(CFileDialog::Kind::OpenMany, parent, TitleOrDefault(title, kOpenTitleId),
                     defaultExtension, initialDirectory, filters, filterIndex,
                     showButtons ? kFileButtonsAll : 0);
  if (!RunDialog(dialog)) return false;
  // At most kMaxOpenSelection paths; false when none were chosen.
  paths = dialog.ChosenPaths(kMaxOpenSelection);
  return !paths.empty();
}

bool ShowSaveFileDialog(std::string* fileTitle, QWidget* parent, const char* title, std::string& path,
                        const std::string& defaultExtension, const std::string& initialDirectory,
                        const std::vector<FileFilter>& filters, int filterIndex) {
  CFileDialog dialog(CFileDialog::Kind::Save, parent, TitleOrDefault(title, kSaveTitleId), defaultExtension,
                     initialDirectory, filters, filterIndex, 0);
  // The proposed name is preselected in the dialog.
  if (!path.empty()) dialog.selectFile(QString::fromStdString(path));
  if (!RunDialog(dialog)) return false;
  const std::vector<std::string> paths = dialog.ChosenPaths(1);
  if (paths.empty()) return false;
  path = paths.front();
  // The file title is the file name with its extension, taken from the chosen path.
  if (fileTitle) *fileTitle = GetFileNameExt(path);
  return true;
}
