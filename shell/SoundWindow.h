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
