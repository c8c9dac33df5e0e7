#pragma once
// What the main frame needs of a sound window, and the factory through which its open
// routine makes them. The wave window (kind 'W') and the binary window (kind 'B') implement
// ISoundWindow on an MDI child of the frame's MDI area; tests implement it with fakes.
//
// Life of a window: the factory constructs it for a path, which opens the file
// (IsOpened() tells whether that worked); the frame then lets it create its MDI child in
// the frame's area (CreateForFile, or RestoreState from a group record). From then on the
// MDI area owns the child. When the window closes it reports once to the frame with
// CMainMDIFrame::SoundWindowClosed, from its close handling or its destruction, while it
// still exists. The frame drives activation: it calls OnMDIActivate when the MDI area's
// active window changes (and once more after opening a window), and it follows the change
// with its menus, toolbar and position strip itself. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMainMDIFrame;
class QMdiSubWindow;
struct GroupWindowRecord;

inline constexpr char kWaveWindowKind = 'W';
inline constexpr char kBinaryWindowKind = 'B';

// What changed, as a sound window reports it to CMainMDIFrame::Synchronize: an item of the
// synchronisation set, everything, or the view (a window opened, scrolled or re-centred).
inline constexpr int kSyncCursor = 0;  // the cursor and the display start
inline constexpr int kSyncResolution = 1;
inline constexpr int kSyncMultiplier = 2;
inline constexpr int kSyncOffset = 3;  // the amplitude band's centre
inline constexpr int kSyncBlock = 4;   // the selection
inline constexpr int kSyncMarkers = 5;
inline constexpr int kSyncStereo = 6;  // the shown channel
inline constexpr int kSyncInfo = 7;    // the in-window toolbar
inline constexpr int kSyncAll = 9;
inline constexpr int kSyncView = 1024;

// The menus a sound window asks the frame to show while it is active.
enum class WindowMenu { Wave, Binary, BinarySynchronized };

// The menu items as the sound windows grey and check them when a menu is shown.
class IMenuState {
 public:
  virtual ~IMenuState() = default;
  virtual void EnableItem(unsigned id, bool enable) = 0;
  virtual void CheckItem(unsigned id, bool check) = 0;
};

class ISoundWindow {
 public:
  virtual ~ISoundWindow() = default;

  // The MDI child that shows the window; null before it is created.
  virtual QMdiSubWindow* SubWindow() = 0;
  virtual char GetKind() const = 0;  // kWaveWindowKind or kBinaryWindowKind
  // The path of the shown file, as the frame's open routine gave it.
  virtual std::string GetPathName() const = 0;
  // The constructor opened the file; a window that answers false is discarded.
  virtual bool IsOpened() const = 0;

  // Creates the MDI child in the frame's MDI area; false when that failed.
  virtual bool CreateForFile(CMainMDIFrame& frame) = 0;
  // The same creation from a window record of a group; false when it failed.
  virtual bool RestoreState(const GroupWindowRecord& record, CMainMDIFrame& frame) = 0;
  // Fills the window's record for a group file (its state and, for a wave window, the
  // numbered-marker positions); false when the window cannot describe itself.
  virtual bool SaveState(GroupWindowRecord& record) = 0;

  // Non-zero keeps a window with unsaved changes open (the user refused to close it).
  virtual int QueryClose() = 0;
  virtual void UpdateTitle() = 0;
  // The frame runs this when the window is activated (activate true, with the window
  // that lost the activation or null) or deactivated.
  virtual void OnMDIActivate(bool activate, ISoundWindow* activated, ISoundWindow* deactivated) = 0;
  // Refreshes field 1 to 4 of the window's own toolbar.
  virtual void UpdateToolBarField(int field) = 0;
  virtual void ReloadFile() = 0;
  // A command other than the window's own edits wrote into the shown file: the undo copy and
  // the record of the last edit no longer describe the file and are dropped, and a wave
  // window leaves re-edit mode and does the same for its detection window. Undo, Reject and
  // the edits reload without this.
  virtual void ForgetEdits() {}
  // The window's Delete command: asks, deletes the file and closes the window.
  virtual void DeleteFileCmd() = 0;
  // Takes the current colours of the frame's settings (background and cursor).
  virtual void ApplyColours() {}
  // Smallest useful height of the MDI child [pixels].
  virtual int GetMinTrackHeight() const = 0;

  // First and last position of the window's range [frames or sample positions] and a
  // position as the window shows it (sample number or time).
  virtual std::int64_t GetFirstPos() const = 0;
  virtual std::int64_t GetLastPos() const = 0;
  virtual std::string FormatPosition(std::int64_t position) const = 0;

  // Commands: the window handles an id when the frame routes it there (the active window
  // comes before the frame's own table). HandlesCommand must not change anything.
  virtual bool HandlesCommand(unsigned id) const = 0;
  virtual void OnCommand(unsigned id) = 0;
  virtual WindowMenu GetWindowMenu() const = 0;
  // Greys and checks the items of the menu the frame shows for the window (on activation)
  // and of its edit items (each time a menu opens).
  virtual void UpdateMenuStates(IMenuState& menu) = 0;
  virtual void UpdateEditMenu(IMenuState& menu) = 0;

  // Roles of a wave window (a binary window has none and ignores the setters).
  virtual bool IsSource() const = 0;
  virtual bool IsDestination() const = 0;
  // The window's side of taking or dropping a role; it may refuse (a RAW file that the
  // user does not convert, a soundtree root the user keeps).
  virtual void SetSource(bool on) = 0;
  virtual void SetDestination(bool on) = 0;
  // Sets the destination flag without questions (the open routine's rule).
  virtual void MarkDestination() = 0;
  // The file is headerless (RAW): ordered after WAV files of the same name.
  virtual bool IsRawFile() const = 0;
  // The shown soundfile has just joined a soundtree.
  virtual void MarkRegistered() = 0;
  // The shown soundfile belongs to a soundtree (its info file was there when it was opened,
  // or it has joined one since).
  virtual bool IsRegistered() const { return false; }
  // A restoration dialog's Test run sets it on its source: the next DeClick, DeNoise or
  // DeHiss command does not offer registration, and clears it.
  virtual bool SkipsRegisterQuestion() const { return false; }
  virtual void SetSkipRegisterQuestion(bool) {}
  // A ReTouch comparison is open on the shown file: its alternatives are copied into it and
  // Reject restores it from the window's undo copy, so no command may write it meanwhile.
  virtual bool IsComparing() const { return false; }

  // What the main toolbar shows and changes. A window without a multiplier (a binary
  // window) answers 0 for it; a mono window answers not stereo and channel 0.
  virtual int GetResolution() const { return 1; }  // [positions/column]
  // Answers the previous resolution.
  virtual int SetResolution(int resolution) { return resolution; }
  virtual bool IsStereo() const { return false; }
  // 0 both channels, 1 the right channel only, 2 the left channel only.
  virtual int GetShownChannel() const { return 0; }
  virtual int GetMultiplier() const { return 0; }
  // Vertical zoom; answers the previous span, or -1 when nothing changed.
  virtual int SetMultiplier(unsigned) { return -1; }

  // --- What the frame's synchronisation reads and changes (CMainMDIFrame::Synchronize) ---
  // A window reports its own changes while its reporting flag is on; the frame switches the
  // flag off while it changes the window, so that nothing is reported back.
  virtual bool IsNotifying() const { return false; }
  virtual void SetNotifying(bool) {}
  // Set while the frame moves the window to a synchronised cursor position.
  virtual void SetSynchronising(bool) {}
  virtual std::int64_t GetLength() const { return 0; }  // [positions]
  virtual int GetSampleRate() const { return 0; }       // [positions/s]
  virtual std::int64_t GetCursor() const { return 0; }  // [positions]
  // Moves the cursor (snapped to whole columns with snap); scroll brings it into view.
  // Answers the previous cursor.
  virtual std::int64_t SetCursorPos(std::int64_t, bool, bool, bool) { return 0; }
  virtual std::int64_t GetDisplayStart() const { return 0; }  // [positions]
  // mode 0: start := value, 1: start += value, 2: start := length - value.
  virtual void SetDisplayStart(std::int64_t, int) {}
  virtual int GetColumnCount() const { return 0; }  // plot columns [pixels]
  virtual bool IsPosVisible(std::int64_t) const { return false; }
  virtual void CenterOnCursor() {}
  // lo is the lesser end when a selection is shown, else -1; answers the greater end.
  virtual std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const {
    lo = hi = -1;
    return hi;
  }
  virtual void SelectRange(std::int64_t, std::int64_t) {}
  virtual void ClearSelection() {}
  // The in-window toolbar is shown (the Info command's flag).
  virtual bool IsToolBarVisible() const { return false; }
  virtual void ShowToolBar(bool) {}
  virtual void SetShownChannel(int) {}
  // The amplitude band's centre in 16-bit units (a wave window).
  virtual int GetVerticalCentre() const { return 0; }
  virtual void SetVerticalCentre(int) {}
  // Numbered markers by index [positions]; -1 is an empty entry.
  virtual int GetMarkerCount() const { return 0; }
  virtual std::int64_t GetMarkerAt(int) const { return -1; }
  virtual void SetMarkerAt(int, std::int64_t) {}
  virtual void RemoveMarkerAt(int) {}
  // Cuts the list to count entries or extends it with empty ones.
  virtual void SetMarkerCount(int) {}
  // Repaints the window (after a change of its display start).
  virtual void Redraw() {}
};

// Makes sound windows for the frame's open routine. A factory that cannot make a kind
// answers null for it (the open fails) and false from Makes.
class ISoundWindowFactory {
 public:
  virtual ~ISoundWindowFactory() = default;
  virtual bool Makes(char kind) const = 0;
  virtual std::unique_ptr<ISoundWindow> NewWaveWindow(const std::string& path) = 0;
  virtual std::unique_ptr<ISoundWindow> NewBinaryWindow(const std::string& path) = 0;
};
