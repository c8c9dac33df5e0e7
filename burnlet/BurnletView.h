#pragma once
// CBurnletView: Burnlet's one view, the form of template 101 that fills the frame: a file
// browser on the left (drives, directories, file type, files, their names) and the playlist
// on the right with its editing buttons, totals and the transport buttons that drive the
// playlist player. It edits the document only through CBurnletDoc's operations and redraws
// itself from it in OnUpdate. It owns the player while one exists and chooses the next entry
// by play mode. Made by the frame; user-interface thread only.
//
// The browser works in the process's current directory, as a user of the program expects:
// changing drive or directory changes it; the document's recorded directory never moves it.
// Names are shown in lower case; the real names (the file system's bytes) make the paths.

#include <QFont>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "burnlet/MountPoints.h"
#include "burnlet/PlaylistPlayerDlg.h"
#include "ui/SkinDialog.h"

class CBurnletDoc;
class QComboBox;
class QListWidget;

class CBurnletView : public CSkinDialog, public IPlaylistPlayerOwner {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 101;
  // Controls.
  enum : unsigned {
    kPlaylist = 1001, kDirectoryText = 1002, kAdd = 1003, kRemove = 1004, kAddAll = 1005, kFileList = 1006,
    kRename = 1007, kFileNames = 1011, kDrives = 1012, kPlay = 1013, kFileInfo = 1014, kMoveUp = 1015,
    kMoveDown = 1016, kSpeaker = 1017, kFileType = 1018, kAddAs = 1019, kEntryInfo = 1020, kEntryPath = 1021,
    kTotalTime = 1022, kTotalBytes = 1023, kDirectories = 1028, kPrevious = 1032, kStop = 1033, kPlayList = 1034,
    kNext = 1035, kPlayMode = 1036, kPanelLeft = 1037, kPause = 1038, kPanelRight = 1040,
  };
  enum PlayMode { kLoop = 0, kSingle = 1, kSample = 2 };
  static constexpr float kSampleSeconds = 5.0f;
  static constexpr unsigned IDS_DRIVE_NOT_RESPONDING = 5400;

  CBurnletView(CBurnletDoc& doc, QWidget* parent);
  ~CBurnletView() override;

  // Runs a modal dialog of the view and answers its result; tests put their own in place.
  std::function<int(CSkinDialog&)> runDialog;
  // Told after the playlist list was refilled (the frame follows it with its commands).
  std::function<void()> onPlaylistShown;

  void OnInitialUpdate();
  // The size of the block of the form's controls (the two panels).
  QSize FormSize() const;
  // hint 0: everything; 1: the browser; 2: the playlist.
  void OnUpdate(int hint);
  void UpdateButtons();
  void UpdatePlaylistList();
  void UpdateFileNameEdit();
  void FillFileList();
  void FillDriveAndDirectoryLists();
  // The browser's directory as its path components make it.
  std::string BrowserDirectory() const;

  // Commands of the view's buttons and lists, by control id.
  void OnCommand(unsigned id) override;
  void OnDblclkDirectories();
  void OnSelchangeDrives();
  void OnAdd();
  void OnAddAll();
  void OnAddAs();
  void OnPlay();
  void OnFileInfo();
  void OnRemove();
  void OnRename();
  void OnMoveUp();
  void OnMoveDown();
  void OnPlaylistInfo();
  void OnSpeaker();
  void OnPlayList();
  void OnStop();
  void OnNextTrack();
  void OnPreviousTrack();
  void OnPause();
  void OnPlayMode();
  void OnPlayerFileEnded() override;

  // The view's parts, for the frame and tests.
  CPlaylistPlayerDlg* Player() const { return player_.get(); }
  int CurrentIndex() const { return currentIndex_; }
  int GetPlayMode() const { return playMode_; }
  bool IsPaused() const { return paused_; }
  int PathDepth() const { return pathDepth_; }
  QListWidget* PlaylistBox() const;
  QListWidget* FileListBox() const;
  QListWidget* DirectoryBox() const;
  QComboBox* DriveBox() const;
  QComboBox* FileTypeBox() const;
  const QFont& GlyphFont() const { return glyphFont_; }
  // The player is stopped and gone (the frame calls it before the document changes).
  void StopPlayer() { OnStop(); }
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ConnectControls();
  int Selection() const;  // the selected playlist entry, -1 for none
  void SelectEntry(int index);
  void ShowEntryPath();
  // A path label: a path too long for it keeps its end (the part that names the file or
  // folder) after an ellipsis; the whole path is the label's tooltip.
  void SetPathLabel(unsigned id, const std::string& path);
  // Adds the named files of the browser in list order; answers how many were added.
  void AddFiles(const std::vector<int>& rows);
  std::string FilePathOfRow(int row) const;
  int Prev(int i) const;
  void StartPlayer();
  int RunDialog(CSkinDialog& dialog) { return runDialog ? runDialog(dialog) : dialog.DoModal(); }

  CBurnletDoc& doc_;
  QFont glyphFont_;
  int currentIndex_ = 0;
  int unopened_ = 0;  // entries in a row the player could not open
  std::unique_ptr<CPlaylistPlayerDlg> player_;
  std::string directory_;  // the document's directory as the file list last used it
  int playMode_ = kLoop;
  bool paused_ = false;
  int pathDepth_ = 0;
  std::vector<MountPoint> mounts_;
  std::string currentMount_;  // the drive the combo shows
};
