#pragma once
// CMainFrame: Burnlet's frame window: menu 2, the accelerators, a toolbar of five buttons
// (New, Open, Save, Write to CD; Help pushed to the right), the status bar with the command
// prompts, and the one playlist view over the one document. Every command id of the menus,
// keys and buttons reaches OnCommand, which runs the document and application commands
// itself. While a CD command (Write to CD, Read track) runs, no other command and no close
// request is taken, the playlist player is stopped, and the waits inside it let no input in
// but its progress window's.
//
// A termination signal (SIGTERM, SIGINT, SIGHUP; WatchTerminationSignals) winds the program
// down as its user could: Cancel in the dialog or message box in front, Abort in every
// progress window, again each time another comes up; a CD command is let end and clean up
// (its converted copies removed), a step that handles no events finishes first; then the
// frame ends the program as Exit does. A second signal ends the process at once.
// Made by CBurnletApp; user-interface thread only.

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "burnlet/BurnletDoc.h"
#include "burnlet/RecentFileList.h"

class CBurnletView;
class CBurnletHelpWnd;
class CTerminationSignals;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

// Command ids.
enum BurnletCommand : unsigned {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_FILE_MRU_FILE1 = 57616,  // ... 57619
  ID_APP_EXIT = 57665,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_APP_ABOUT = 57664,
  ID_PLAY_MODES = 32771,
  ID_WRITE_CD = 32772,
  ID_HELP_CONTENTS = 32773,
  ID_READ_TRACK = 32774,
};

inline constexpr unsigned IDS_FAILED_EMPTY_DOCUMENT = 61700;  // "Failed to create empty document."
inline constexpr unsigned IDS_APP_TITLE = 57344;              // "RUBO Burnlet"
inline constexpr unsigned IDS_DOCUMENT_STRING = 2;            // the document template's seven fields
inline constexpr unsigned IDS_REPLACE_FILE = 5401;            // "%s already exists. ..."

// The seven fields of the document string.
struct DocumentStrings {
  std::string windowTitle, docName, fileNewName, filterName, filterExtension, typeId, typeName;
};
DocumentStrings LoadDocumentStrings();

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(std::string settingsFolder);
  ~CMainFrame() override;

  // Makes the toolbar, the status bar and the view and places the frame over the screen's
  // available area; false when a part could not be made.
  bool Create();

  // The one dispatch of the frame's commands.
  void OnCommand(unsigned id);
  bool IsCommandEnabled(unsigned id) const;
  QAction* Action(unsigned id) const;

  // Chooses a playlist file: to open (save false) or to save under; answers false when the
  // user cancelled. Tests put their own in place.
  std::function<bool(bool save, std::string* path)> chooseFile;

  CBurnletDoc& Document() { return doc_; }
  CBurnletView* View() const { return view_; }
  QToolBar* ToolBar() const { return toolBar_; }
  CBurnletHelpWnd* HelpWindow() const { return help_; }
  const CRecentFileList& RecentFiles() const { return recent_; }
  // "NewList - RUBO Trackburner".
  void UpdateTitle();

  void OnFileNew();
  void OnFileOpen();
  bool OnFileSave();
  bool OnFileSaveAs();
  void OnOpenRecentFile(int index);
  void OnHelpContents();
  void OnAppAbout();
  void OnPlayModes();
  // List > Read track: the Read track command on the installed SCSI bus.
  void OnReadTrack();
  // List > Write to CD: the playlist as an audio disc on a recorder of the installed bus.
  void OnWriteCd();
  // True while Read track or Write to CD runs.
  bool CdCommandRunning() const { return cdCommandRunning_; }

  // Handles SIGTERM, SIGINT and SIGHUP from now on, through OnTerminationSignal.
  void WatchTerminationSignals();
  // A termination signal came: winds down (see above) and ends the program.
  void OnTerminationSignal();
  bool Terminating() const { return terminating_; }
  // Ends the program once the frame has closed after a termination signal (the
  // application's quit); tests put their own in place.
  std::function<void()> quitApplication;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildStatusBar();
  void UpdateRecentMenu();
  void UpdateCommandStates();
  bool OpenDocument(const std::string& path);
  bool SaveDocument(const std::string& path);
  bool ChooseFile(bool save, std::string* path);
  // Runs a CD command once at a time, with the gated pump in the library's waits.
  void RunCdCommand(const std::function<void()>& command);
  // One step of the wind-down after a termination signal: Abort in the progress windows,
  // Cancel in the modal window in front; once nothing is left open, the end.
  void WindDownStep();
  void EndAfterSignal();

  CBurnletDoc doc_;
  CBurnletView* view_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  CBurnletHelpWnd* help_ = nullptr;
  QMenu* listMenu_ = nullptr;
  QAction* recentPlace_ = nullptr;  // the recent files go before it
  std::map<unsigned, QAction*> actions_;
  std::string settingsFolder_;
  CRecentFileList recent_;
  DocumentStrings strings_;
  bool cdCommandRunning_ = false;
  std::unique_ptr<CTerminationSignals> signals_;
  QTimer* windDown_ = nullptr;  // from a termination signal on
  bool terminating_ = false;
};
