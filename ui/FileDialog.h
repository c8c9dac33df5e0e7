#pragma once
// The program's own Open and Save file dialogs: one non-native file dialog class with the
// program's filters and, in the Open dialogs, three extra buttons that act on the selected
// files without closing the dialog: "&Info" (the soundfile's facts), "&Play" (plays it) and
// "D&elete" (deletes the selected files; a soundtree file deletes its whole soundtree).
// What Info, Play and deleting a soundfile need of the program's windows comes from the
// IFileDialogHost the program installs; until a host offers Info or Play, those buttons
// stay disabled. Each dialog is modal, centred over its owner, and the program's events are
// pumped after it closes. User-interface thread only.

#include <QFileDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/WaveFile.h"

class QPushButton;

struct FileFilter {
  std::string description;  // "Wave files (*.WAV)"
  std::string pattern;      // "*.wav"; letter case does not count
};

// The filters the callers use.
extern const FileFilter kAllFilesFilter;     // "All files (*.*)"
extern const FileFilter kWaveFilesFilter;    // "Wave files (*.WAV)"
extern const FileFilter kBinaryFilesFilter;  // "Binary files (*.DET)"
extern const FileFilter kGroupFilesFilter;   // "RUBO group files (*.sqb)"
extern const FileFilter kSoundTreeFilter;    // "Sound file manager files (*.sfm)"

// The extra buttons of the Open dialog (the buttons argument of ShowOpenFileDialog).
inline constexpr unsigned kFileButtonPlay = 1u << 0;
inline constexpr unsigned kFileButtonInfo = 1u << 1;
inline constexpr unsigned kFileButtonDelete = 1u << 2;
inline constexpr unsigned kFileButtonsAll = kFileButtonPlay | kFileButtonInfo | kFileButtonDelete;
// Control ids of the extra buttons.
inline constexpr int kFileInfoButtonId = 1041;
inline constexpr int kFilePlayButtonId = 1042;
inline constexpr int kFileDeleteButtonId = 1043;

// The most files an Open dialog answers, and the most one Delete acts on.
inline constexpr std::size_t kMaxOpenSelection = 16;
inline constexpr std::size_t kMaxDeleteSelection = 32;

// What the extra buttons need of the program.
class IFileDialogHost {
 public:
  virtual ~IFileDialogHost() = default;
  // Info: shows the facts of the soundfile at path, whose header is given, over parent.
  virtual bool CanShowInfo() const = 0;
  virtual void ShowFileInfo(QWidget* parent, const std::string& path, const WAVEFILEHEADER& header) = 0;
  // Play: plays frames 0 .. frames - 1 of the soundfile at path; returns when it ends.
  virtual bool CanPlay() const = 0;
  virtual void PlayFile(QWidget* parent, const std::string& path, std::int64_t frames) = 0;
  // Delete of a soundfile: opens it in a window (a binary one when its header is not
  // valid), runs that window's delete command, and closes the window if it is still open.
  virtual void DeleteSoundfile(const std::string& path, bool validHeader) = 0;
  // The main window's redraw lock, held while each file is handled.
  virtual bool IsRedrawLocked() const = 0;
  virtual void LockRedraw(bool lock) = 0;
};

// Installs the host (nullptr: none; Info and Play disabled, soundfiles not deleted).
void SetFileDialogHost(IFileDialogHost* host);
IFileDialogHost* FileDialogHost();

class CFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  enum class Kind { Open, OpenMany, Save };

  // filters: shown in order; empty gives "All files (*.*)". filterIndex: 1-based, 0 (or
  // out of range) chooses the first. buttons: the kFileButton bits (Open dialogs only).
  CFileDialog(Kind kind, QWidget* parent, const QString& title, const std::string& defaultExtension,
              const std::string& initialDirectory, const std::vector<FileFilter>& filters, int filterIndex,
              unsigned buttons);

  // The chosen files, as the file-name field names them (the files selected in the list
  // while the field is empty): full paths, the default extension added to a name without
  // one, at most max of them.
  std::vector<std::string> ChosenPaths(std::size_t max) const;

  void OnInfo();
  void OnPlay();
  void OnDelete();
  QPushButton* ExtraButton(int id) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The one existing WAV file selected, or empty.
  std::string SingleWaveSelection() const;
  void DeleteOne(const std::string& path);

  QPushButton* info_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* delete_ = nullptr;
};

// The Open dialog for one file. title null: "RUBO: Open File" (5033). On OK the chosen
// path goes into path and path2 when given; answers true for OK.
bool ShowOpenFileDialog(std::string* path, QWidget* parent, const char* title, std::string* path2,
                        const std::string& defaultExtension, const std::string& initialDirectory,
                        const std::vector<FileFilter>& filters, int filterIndex, unsigned buttons);
// The Open dialog for up to kMaxOpenSelection files; showButtons shows all three buttons.
bool ShowOpenFilesDialog(std::vector<std::string>& paths, QWidget* parent, const char* title,
                         const std::string& defaultExtension, const std::string& initialDirectory,
                         const std::vector<FileFilter>& filters, int filterIndex, bool showButtons);
// The Save dialog. path is the proposed name and, on OK, the chosen one; fileTitle (when
// given) receives its file name. title null: "RUBO: Save File" (5035). The dialog does not
// ask before an existing file is chosen: the callers ask.
bool ShowSaveFileDialog(std::string* fileTitle, QWidget* parent, const char* title, std::string& path,
                        const std::string& defaultExtension, const std::string& initialDirectory,
                        const std::vector<FileFilter>& filters, int filterIndex);

// The paths a file-name field names in folder: a single name, or several names each in
// double quotes; each becomes folder/name (a name that is a full path stays as it is), with
// "." + defaultExtension added to a name without an extension. At most max entries; none
// for an empty folder.
std::vector<std::string> SplitDialogSelection(const std::string& folder, const std::string& names,
                                              std::size_t max, const std::string& defaultExtension);

// The name filter Qt shows for a filter: the description, with the pattern matched in any
// letter case ("*.*" is every file).
QString QtNameFilter(const FileFilter& filter);
