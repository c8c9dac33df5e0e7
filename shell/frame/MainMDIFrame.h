#pragma once
// CMainMDIFrame: Sonrest's main window. A QMainWindow whose central area holds the place
// of the main toolbar, the position strip under it and the MDI area of the sound windows.
// It owns the menus and accelerators (every command arrives at OnCommand), the list of the
// files shown in sound windows, the source and destination roles, the working output
// names, the paste buffer, the settings of the setup record and the current group; and it
// is the one place through which files are opened into sound windows (OpenSoundWindow).
// The application object makes one at start-up and keeps it for the run. User-interface
// thread only.
//
// The frame's code is split by concern: MainMDIFrame.cpp (construction, initialisation,
// title, redraw lock, closing, dropped files, window notices), FrameOpen.cpp (the open
// routine and the window lookups), FrameRoles.cpp (source, destination, working names),
// FrameProcessing.cpp (the files of processing commands and their checks),
// FrameCommands.cpp (dispatch and the file commands), FrameArrange.cpp (strip, tile,
// cascade), FrameGroups.cpp (groups and auto-save).

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/common/OpenFileList.h"
#include "shell/common/SoundWindow.h"
#include "restore/NoiseSettings.h"
#include "shell/common/ToolHooks.h"
#include "storage/DetFile.h"
#include "storage/SetupRecord.h"
#include "storage/WaveFile.h"

class CAcceleratorGuard;
class CHintWnd;
class CMainToolBar;
class CMenuSet;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

class CMainMDIFrame : public QMainWindow {
  Q_OBJECT
 public:
  // Height of the position strip's place under the toolbar [pixels].
  static constexpr int kStripHeight = 15;
  // The working soundfile name of a new group.
  static constexpr char kDefaultWorkingName[] = "RADOV.WAV";
  // The most files one File Open or one drop opens.
  static constexpr std::size_t kMaxOpenFiles = 16;

  // factory makes the sound windows; it must outlive the frame. settingsFolder holds the
  // setup file and the automatic group.
  CMainMDIFrame(ISoundWindowFactory& factory, std::string settingsFolder);
  ~CMainMDIFrame() override;

  // Menus, accelerators, the window and its places, the size of the work area, the
  // defaults, the paste buffer, the setup file and, with Autosave on, the automatic group.
  void Initialize();
  // Builds the window: title, the toolbar's and the position strip's places, the MDI area.
  bool Create(const QString& title);

  // --- Opening files (FrameOpen.cpp) ---
  // The one routine that opens a file into a sound window: a binary window when binary is
  // set (or the record is a binary window's), else a wave window; with a group record the
  // window is restored from it. Answers the new window, or null with nothing changed (the
  // open-file list, Automatic strip, the synchronisation set and the redraw state are as
  // they were on entry).
  ISoundWindow* OpenSoundWindow(const std::string& path, bool binary,
                                const GroupWindowRecord* record = nullptr);
  // The first sound window showing the same file as path; null when none does.
  ISoundWindow* FindWindowByPath(const std::string& path) const;
  // Every command that writes into a file, other than a window's own edits, calls this for
  // each file it wrote, also after a failure that may have written part of it: the windows
  // that show the file (and a wave window's detection window) forget their undo copies and
  // their last edit, and re-edit mode ends.
  void ForgetEditsOf(const std::string& path);
  // After a command wrote path: ForgetEditsOf(path), then the first window showing it reads
  // it again. Answers that window; null when none shows the file.
  ISoundWindow* ReloadWrittenFile(const std::string& path);
  ISoundWindow* FindWorkingWaveWindow() const;
  // The window of the working detection-file name while some wave window is the
  // destination; else null.
  ISoundWindow* FindWorkingDetWindow() const;
  ISoundWindow* FindFirstWaveWindow() const;
  ISoundWindow* FindFirstBinaryWindow() const;
  // The sound windows in the MDI area's order, the topmost first.
  std::vector<ISoundWindow*> CollectSoundWindows() const;
  // The active sound window (the one the MDI area last reported activated), or null.
  ISoundWindow* ActiveSoundWindow() const;
  // Re-reads the list of open files from the windows: windows whose file is gone close,
  // a second window on a file closes, and with reload set the others reload their files.
  void RefreshOpenList(bool reload);
  void AddOpenPath(const std::string& path) { openFiles_.Add(path); }
  void RemoveOpenPath(const std::string& path) { openFiles_.Remove(path); }
  const COpenFileList& OpenFiles() const { return openFiles_; }

  // True while the window is one of the frame's sound windows (from its creation by the
  // open routine to its close notice).
  bool IsSoundWindowOpen(const ISoundWindow* window) const { return IsLive(window); }

  // --- Roles and working names (FrameRoles.cpp) ---
  ISoundWindow* GetSourceWindow() const;
  ISoundWindow* GetDestinationWindow() const;
  void SetSource(ISoundWindow* window);
  // Nothing for the source; otherwise the only destination, and the working names follow.
  void SetDestination(ISoundWindow* window);
  // The working soundfile name and its detection ("DET") and RAW ("RAW") companions.
  void SetWorkingNames(const std::string& path);
  const std::string& WorkingWaveName() const { return settings_.workWave; }
  const std::string& WorkingDetName() const { return settings_.workDet; }
  const std::string& WorkingRawName() const { return workRaw_; }
  void ActivateDestination();
  void ActivateWindow(ISoundWindow* window);
  // Problems of an output file name (bits): not a WAV name, a registered soundtree file, a
  // name that looks like a node of an existing soundtree. ignoreMask bits are not reported;
  // with showMessage the lowest problem is shown as an error.
  static constexpr int kOutputNotWav = 0x2;
  static constexpr int kOutputRegistered = 0x10;
  static constexpr int kOutputLooksLikeNode = 0x20;
  int CheckOutputName(const std::string& path, bool showMessage, int ignoreMask) const;

  // --- Source and destination of processing commands (FrameProcessing.cpp) ---
  // Every command that writes a new soundfile from an open one picks its files here and
  // checks the planned inputs and outputs before any dialog or engine runs. The checks
  // answer problem bits (0: go ahead); a bit in ignoreMask is never reported; with
  // showMessage the lowest problem is shown as an error. Files are "the same" by identity
  // (NamesSameFile), whatever their spelling. The checks write nothing.
  static constexpr int kSameFile = 0x1;                   // an input is an output
  static constexpr int kSourceRegisteredOnly = 0x4;       // the source is registered, the destination not
  static constexpr int kDestinationRegisteredOnly = 0x8;  // the destination is registered, the source not
  static constexpr int kDifferentTrees = 0x40;
  static constexpr int kOtherParent = 0x80;       // the destination was made from another file
  static constexpr int kNotLastOfBranch = 0x100;  // the destination's node has children
  static constexpr int kSameInputs = 0x200;
  static constexpr int kSameOutputs = 0x400;
  static constexpr int kOverwriteRefused = 0x800;
  // The message of the lowest problem bit (0 for none, and for the two that are questions);
  // twoFileTool selects the wording of the two-input and two-output tools.
  static unsigned GetCheckMessageId(int problems, bool twoFileTool);
  // A source S and destination D: kSameFile, kOutputNotWav, the registration bits (an
  // existing D whose info file exists while S's does not, or the other way round), for a
  // new D outside any tree a name that looks like a node, and for an existing registered D
  // of a registered S: kDifferentTrees, kOtherParent and kNotLastOfBranch. A result of
  // kNotLastOfBranch alone is asked as a question when showMessage is set; Yes answers 0.
  int CheckSourceDestination(const std::string& source, const std::string& destination, bool showMessage,
                             int ignoreMask) const;
  // Two inputs and one output (Mix, Crossfade, ...): the output-name bits, kSameFile when the
  // output is an input, kSameInputs when both inputs are one file.
  int CheckTwoInputsOutput(const std::string& input1, const std::string& input2, const std::string& output,
                           bool showMessage, int ignoreMask) const;
  // One input and two outputs (Split): the output-name bits of both outputs (ignoreMask does
  // not reach these), kSameFile when an output is the input, kSameOutputs when both outputs
  // are one file.
  int CheckInputTwoOutputs(const std::string& input, const std::string& output1, const std::string& output2,
                           bool showMessage, int ignoreMask) const;
  // 0 to go ahead: no such file, the destination window's own file, or (with ask) Yes to
  // "The file already exists. Overwrite?"; else kOverwriteRefused.
  int CheckOverwrite(const std::string& path, bool ask) const;
  // The files of a processing command: the source window (none: "Select the source file."),
  // the destination window's file, or else the name proposed for the source's result with
  // the window that shows it (null when none does). The pair must pass
  // CheckSourceDestination with its messages; then the source window is activated and the
  // three answers are set. False (answers untouched) ends the command.
  bool PickSourceAndDestination(ISoundWindow*& source, std::string& destinationName,
                                ISoundWindow*& destinationWindow);

  // --- Dispatch of play, detection-bit, restoration and Toolbox commands (FrameDispatch.cpp) ---
  // A play or selection command for a wave window: the active one; while a binary window is
  // active, the only wave window (every one when evenIfIconic), else the one showing the
  // binary window's companion soundfile, else the source ("Select the soundfile window ...").
  void ForwardToWaveWindow(unsigned id, bool evenIfIconic = false);
  // A detection-bit command for a binary window: the active one; while a wave window is
  // active, the only binary window (every one when evenIfIconic), else the one showing the
  // wave window's companion detection file, else the working detection window
  // ("Select the binary window ...").
  void ForwardToBinaryWindow(unsigned id, bool evenIfIconic = false);
  // The tool operations of the command rows; a row whose hook is empty stays disabled.
  FrameToolHooks& Tools() { return tools_; }
  const FrameToolHooks& Tools() const { return tools_; }
  // The remembered DeNoise and DeHiss settings, made on first use (DeNoise's value 1.0).
  // DeNoise also names the noiseprint "none" while it has no name (WaveWndNoise.cpp).
  CNoiseSettings& GetDeNoiseSettings();
  CNoiseSettings& GetDeHissSettings();
  // The files picked for the running processing command; the tools read them. Cleared when
  // the window they name closes.
  ISoundWindow* m_pProcSource = nullptr;
  ISoundWindow* m_pProcDestWnd = nullptr;  // the window showing m_strProcDestName, or null
  std::string m_strProcDestName;
  // PickSourceAndDestination into the picked members.
  bool PickProcessingFiles();
  // The filter command that 40069 repeats (Equalize until a filter ran).
  unsigned LastFilterCommand() const { return lastFilterCommand_; }
  void SetLastFilterCommand(unsigned id) { lastFilterCommand_ = id; }
  // Before DeClick, DeNoise and DeHiss: an unregistered source is offered registration
  // ("Do you want to register this file?"), unless its skip-register-question flag is set;
  // the flag is cleared either way. The answer does not stop the command.
  void OfferRegistration(ISoundWindow& source);
  // The playlist program: "burnlet" beside this executable, else the name alone (found on
  // PATH when it starts).
  static QString PlaylistProgram();
  void OnPlaylist();
  // The Filter Builder's commands (FrameFilterBuilder.cpp): 40081 the builder, 40088 the
  // test run on the source, 40084 MyFilter and 40089 the full dialog on the picked source
  // and destination; the last two open the run's results (OpenFilterResults).
  void OnFilterBuilder(ISoundWindow& source);
  void OnTestMyFilter(ISoundWindow& source);
  void OnMyFilter(ISoundWindow& source);
  void OnFilterBuilderFull(ISoundWindow& source);
  // Every result file reloaded where a window shows it, else opened (a detection file in a
  // binary window); then the destination's window made the destination and activated.
  void OpenFilterResults(const std::vector<std::string>& results, const std::string& destination);
  // A companion of the window's file: its path with the extension ext (found in any letter
  // case), and the open window showing that file (null when none does).
  ISoundWindow* FindCompanionWindow(const ISoundWindow& window, const char* ext) const;

  // --- Window synchronisation (FrameSync.cpp) ---
  // Passes a change of window source (null: the active window) on to the other sound windows
  // as the synchronisation set says: change is an item (kSyncCursor .. kSyncInfo), kSyncAll
  // or kSyncView. Positions go over unchanged, or with Time sync on converted through time
  // (exactly, in integers: p x the other's rate / the source's rate); every window clamps
  // them itself. The windows changed report nothing back.
  void Synchronize(ISoundWindow* source, int change);
  // The item's own bit is set (Full is not looked at); items 0 to 9 of g_syncTable.
  bool IsSyncItemOn(int item) const;
  // 501 to 508: flips one item's bit, synchronises that item, refreshes the toolbar.
  void OnToggleSyncItem(unsigned id);
  // 509: the Synchronization dialog on the set, then everything is synchronised.
  void OnSynchronization();

  // --- Window arrangement (FrameArrange.cpp) ---
  // The Strip arrangement when Automatic strip is on.
  void AutoStrip();
  void OnStrip();
  void OnTile();
  void OnCascade();
  void OnArrangeIcons();

  // --- Settings commands (FrameSettings.cpp) ---
  void OnSetup();
  void OnHardware();
  void OnColors();
  // Every sound window takes the current colours and is redrawn, with redraw locked meanwhile.
  void RefreshAllWindows();

  // --- Help, hints and about boxes (FrameHelp.cpp) ---
  // Flags of OnMenuSelect, as the menus report the highlight.
  static constexpr unsigned kMenuDisabled = 0x2;
  static constexpr unsigned kMenuPopup = 0x10;
  static constexpr unsigned kMenuSeparator = 0x800;
  static constexpr unsigned kMenuSystem = 0x2000;
  static constexpr unsigned kMenuClosed = 0xFFFF;
  void OnHelpIndex();     // 901: the list of topics
  void OnHelpKeyboard();  // 902: the keys
  void OnHelpKeyword();   // 903: the topic of "Restoring"
  void OnHelpUsing();     // 905: how to use the help window
  void OnHelpStart();     // 910: the first steps, with or without an open window
  // F1 in a menu or a dialog: the topic of the dialog (help state 1) or of the highlighted
  // menu item (state 2); nothing in any other state.
  void OnHelp();
  // The menu highlight moved onto item (flags kMenuDisabled...), onto a popup (kMenuPopup,
  // with the popup's own command ids), or the menus closed (kMenuClosed): the help state
  // and the hint line follow.
  void OnMenuSelect(unsigned item, unsigned flags, const std::vector<unsigned>& popupCommands);
  // The mouse entered or left a main toolbar button.
  void OnToolbarHover(int button);
  void OnToolbarLeave(int button);
  // The program became active (true) or another program did (false).
  void OnActivateApp(bool active);
  void OnAbout();
  void OnAboutAuthors();
  void OnGuidedTour();
  // Shows a help topic ("20027", "index") in the help window; false when it has no page.
  bool ShowHelpTopic(const std::string& topic);
  // The hint line while a hint is shown, else null.
  CHintWnd* HintWindow() const;

  // --- Groups and auto-save (FrameGroups.cpp) ---
  // Writes the group to the automatic group file when Autosave is on.
  void AutoSaveGroup();
  std::string AutoGroupPath() const;
  // Writes the settings and every sound window's state as a group file; false when the
  // file could not be written (reported).
  bool WriteGroupFile(const std::string& path);
  // Reads a group file: applies its settings and opens its windows; false when the file
  // is damaged (reported) and nothing was changed.
  bool ReadGroupFile(const std::string& path);
  // Puts a setup record into force on the frame's values.
  void ApplySetupRecord(const CSetupRecord& record);
  // Fills record from the frame's values as they are now: the active window's path, Find
  // Pattern's choices and the current folder are taken afresh. Group files and the setup
  // file are written from it.
  void CaptureSetup(CSetupRecord& record);
  // Writes the setup file from the values as they are now (the Setup dialog's "Save
  // setup"): asks before replacing it; false when nothing was written.
  bool SaveSetupFile();
  // The program-wide DeClick and ReTouch parameters get their defaults when the first
  // wave window is made, unless the settings hold a usable stored record; from then on a
  // record without usable parameters (one written before they were set) also leaves the
  // defaults in force.
  void SetClickDefaults();
  void OnGroupNew();
  void OnGroupOpen();
  void OnGroupSave();
  void OnGroupSaveAs();

  // --- Commands (FrameCommands.cpp) ---
  // Runs a command: the active sound window's when it handles the id, else the frame's.
  // Out of memory in a command is reported as "Out of memory." (5281).
  void OnCommand(unsigned id);
  // The command has a handler now (the active window's or the frame's) and the active
  // window does not grey it (an edit command without a selection, say).
  bool IsCommandEnabled(unsigned id) const;
  // Puts the enabled state of every command in force, with the active window's greys and
  // check marks; the menus, the keys and the toolbar's buttons follow it.
  void RefreshCommandStates();
  // Commands run at the moment (a long command pumps events inside its handler).
  int CommandDepth() const { return commandDepth_; }
  void OnNew();
  void OnOpen();
  void OnExit();
  // Record (1004, FrameRecord.cpp): a name for the recording, Overwrite or Modify for a file
  // that holds sound, the file in a wave window and the Record dialog on it.
  void OnRecord();
  // Files dropped on the frame: the first kMaxOpenFiles, WAV files in wave windows, every
  // other file in a binary window.
  void OnDropFiles(const std::vector<std::string>& paths);

  // --- Window notices ---
  // A sound window has closed (kind 'W' or 'B'), or, with kind 'E' and no window, the
  // follow-up once it is gone.
  void OnChildClosed(int kind, ISoundWindow* window);
  // What a closing sound window calls once, while it still exists: the notice above with
  // its kind, and the 'E' follow-up posted for later.
  void SoundWindowClosed(ISoundWindow* window);
  // The active sound window changed (null: none is active).
  void OnActiveChildChanged(ISoundWindow* window);

  // --- Frame state ---
  void LockRedraw(bool lock);
  bool IsRedrawLocked() const { return redrawLocked_; }
  void UpdateTitle();
  QMdiArea* MdiArea() const { return mdiArea_; }
  // The places that the main toolbar and the position strip fill.
  QWidget* ToolBarPlace() const { return toolBarPlace_; }
  // The main toolbar in its place; null before Create.
  CMainToolBar* ToolBar() const { return toolBar_; }
  QWidget* PositionStripPlace() const { return stripPlace_; }
  CMenuSet& Menus() const { return *menus_; }
  SetupSettings& Settings() { return settings_; }
  const SetupSettings& Settings() const { return settings_; }
  ISoundWindowFactory& WindowFactory() const { return factory_; }
  const std::string& SettingsFolder() const { return settingsFolder_; }
  // The paste buffers of the wave windows and of the binary windows: temporary files that
  // live as long as the frame.
  CWaveFile& PasteBuffer() { return pasteBuffer_; }
  CDetFile& BinaryPasteBuffer() { return binaryPasteBuffer_; }
  bool OpenFailed() const { return openFailed_; }
  void ClearOpenFailed() { openFailed_ = false; }
  bool NewCancelled() const { return newCancelled_; }
  int WaveWindowCount() const { return waveWindows_; }
  int BinaryWindowCount() const { return binaryWindows_; }
  int NewFileCount() const { return newFiles_; }
  ISoundWindow* LastWaveWindow() const { return lastWaveWindow_; }
  ISoundWindow* LastBinaryWindow() const { return lastBinaryWindow_; }
  const std::string& GroupName() const { return settings_.groupName; }
  bool IsGroupNamed() const { return settings_.groupNamed; }
  bool IsClosing() const { return closing_; }

  // --- Soundtree dialog and RUBO-Eye (FrameSoundTree.cpp) ---
  // 40011: the soundtree chosen in the Open dialog (or, after the dialog was closed from its
  // title bar, the same one again without asking), checked against the disk and shown.
  void OnOpenSoundTree();
  void SetReopenSoundTree(bool reopen) { reopenSoundTree_ = reopen; }
  bool ReopensSoundTree() const { return reopenSoundTree_; }
  // 40068: the RUBO-Eye window on the active sound window.
  void OnRuboEye();

 signals:
  // The main toolbar follows the window (null: none is active).
  void toolBarUpdateRequested(ISoundWindow* window);
  // The active sound window changed; the position strip follows it.
  void activeSoundWindowChanged(ISoundWindow* window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct SavedOpenState;
  using FrameHandler = void (CMainMDIFrame::*)();
  struct FrameCommand;
  static const std::vector<FrameCommand>& FrameCommands();
  const FrameCommand* FindFrameCommand(unsigned id) const;
  bool HasCommandHandler(unsigned id) const;
  static void AddDispatchCommands(std::vector<FrameCommand>& commands);
  static void AddSyncCommands(std::vector<FrameCommand>& commands);
  // The synchronised items of the set for a change (Full or the item's own bit).
  bool SyncsItem(int item) const;
  // The items the active window greys (none without one); with applyChecks its check
  // marks are put on the actions on the way.
  std::set<unsigned> ItemsGreyedByActiveWindow(bool applyChecks) const;

  ISoundWindow* WindowOf(const QMdiSubWindow* subWindow) const;
  bool IsLive(const ISoundWindow* window) const;
  void RestoreOpenState(const SavedOpenState& saved);
  ISoundWindow* CreateWindowFor(const std::string& name, bool binary, const GroupWindowRecord* record,
                                const SavedOpenState& saved);
  void GiveRolesOnOpen(ISoundWindow* window);
  bool CloseForReopen(const std::string& name, ISoundWindow*& previous, const SavedOpenState& saved);
  void OnSubWindowActivated(QMdiSubWindow* subWindow);
  // The main toolbar shows the window (null: none is active).
  void ShowWindowOnToolBar(ISoundWindow* window);
  // The toolbar's own buttons (synchronisation, channels) and its fields.
  void OnToolBarButton(int id);
  void OnToolBarValue(bool resolution, int value);
  // The wave window whose multiplier the toolbar shows and changes for the active window.
  ISoundWindow* MultiplierTarget(ISoundWindow* active) const;
  void FillWindowList(QMenu* popup);
  void OnMenuAboutToShow(QMenu* popup);
  void ShowMenuFor(ISoundWindow* window);
  bool CloseAllWindows();
  // Closes every sound window; false when one stays open.
  bool CloseEveryWindow();
  void StripByColumns();
  // F1, menu highlight, toolbar hover and program activation reach the help code.
  void InstallHelpHooks();
  // The values a setup record takes from the program as it is now, not from the frame's
  // values: the active window's path, Find Pattern's choices and the current folder.
  void TakeLiveSettings();

  ISoundWindowFactory& factory_;
  std::string settingsFolder_;
  std::unique_ptr<CNoiseSettings> deNoiseSettings_;
  std::unique_ptr<CNoiseSettings> deHissSettings_;
  CMenuSet* menus_ = nullptr;  // owned through Qt (child of the frame)
  CAcceleratorGuard* guard_ = nullptr;
  QMdiArea* mdiArea_ = nullptr;
  QWidget* toolBarPlace_ = nullptr;
  CMainToolBar* toolBar_ = nullptr;  // owned through Qt (child of its place)
  QWidget* stripPlace_ = nullptr;
  std::vector<QAction*> windowListActions_;

  SetupSettings settings_;  // the setup values, the synchronisation set and the working names
  std::string workRaw_ = "RADOV.RAW";
  COpenFileList openFiles_;
  // The sound windows from their creation by the open routine to their close notice.
  std::vector<ISoundWindow*> windows_;
  ISoundWindow* activeWindow_ = nullptr;  // the window the frame last saw activated
  int waveWindows_ = 0;
  int binaryWindows_ = 0;
  int newFiles_ = 1;
  ISoundWindow* lastWaveWindow_ = nullptr;
  ISoundWindow* lastBinaryWindow_ = nullptr;
  bool newCancelled_ = false;
  bool redrawLocked_ = false;
  bool openFailed_ = false;
  bool closing_ = false;
  int commandDepth_ = 0;
  CWaveFile pasteBuffer_;
  CDetFile binaryPasteBuffer_;
  FrameToolHooks tools_;
  unsigned lastFilterCommand_ = 40022;  // Equalize
  QPointer<CHintWnd> hintWnd_;  // owned through Qt (child of the frame)
  unsigned lastHintText_ = 0;   // the last hinted menu item's text id
  int lastHintButton_ = 0;      // the last hinted toolbar button
  std::string soundTreePath_;   // the soundtree file 40011 last showed
  bool reopenSoundTree_ = false;
  bool clickDefaultsSet_ = false;  // the first wave window has been made
};
