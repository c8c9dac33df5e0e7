#pragma once
// CSoundWnd: the drawing and scrolling base of the sound windows. An MDI child of the
// frame's MDI area whose client is a plot: a value-axis band of kLeftMargin pixels on the
// left, a time-axis band of kBottomMargin pixels at the bottom. Positions map to pixel
// columns through the display start and the resolution (positions per column); the
// horizontal scroll bar moves the display start in eighths of a page. Derived windows
// (the wave window) supply the length, the sample rate and the content drawn over the
// axes. The MDI area owns the window once it is created. User-interface thread only.

#include <QMdiSubWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/common/SoundWindow.h"
#include "storage/FileServices.h"
#include "storage/SetupRecord.h"

class CBufferedFile;
struct CSoundWndState;
class QPainter;
class QScrollBar;
class QTimer;
class QWidget;

class CSoundWnd : public QMdiSubWindow, public ISoundWindow {
 public:
  static constexpr int kLeftMargin = 80;    // [pixels]
  static constexpr int kBottomMargin = 12;  // [pixels]
  static constexpr int kMaxResolution = 0x8000;

  CSoundWnd();
  ~CSoundWnd() override;

  // Position text: mode 0 the position as a number, mode 1 a time (h:mm:ss.mmm, mm:ss.mmm or
  // s.mmm) at rate positions per second, any other mode an empty text.
  static std::string FormatPositionText(std::int64_t pos, int rate, int mode);

  // --- Mapping between positions and client pixels ---
  int GetColumnCount() const override { return width_ - kLeftMargin; }
  std::int64_t PixelToPos(int x) const;
  int PosToPixel(std::int64_t pos) const;
  bool IsPosVisible(std::int64_t pos) const override;
  // Positions per column, kept within 1..kMaxResolution; the cursor keeps its column when
  // it was visible. Answers the previous resolution.
  int SetResolution(int r) override;
  int GetResolution() const override { return resolution_; }
  std::int64_t GetDisplayStart() const override { return displayStart_; }
  // mode 0: start := value, 1: start += value, 2: start := length - value; never before the
  // file's start and, unless the window is minimised, showing at most 20 columns beyond its
  // end. The horizontal bar follows, then the window's own view (DisplayStartMoved), the
  // position strip, and the synchronised windows when the start changed.
  void SetDisplayStart(std::int64_t value, int mode) override;
  virtual void UpdateScrollRanges();
  int GetScrollMaximum() const { return scrollMax_; }
  std::int64_t GetScrollUnit() const { return scrollUnit_; }
  std::int64_t GetLength() const override = 0;  // [positions]
  int GetSampleRate() const override = 0;       // [positions/s]
  // The time grid's step [positions].
  virtual std::int64_t GetScrollStep() const { return static_cast<std::int64_t>(timeGrid_) * resolution_; }
  std::int64_t GetCursor() const override { return cursor_; }

  // --- Cursor, selection and the modified block ---
  // Moves the cursor (snapped to whole columns with snap, kept inside the file); scroll
  // brings it into view. Answers the previous cursor.
  std::int64_t SetCursorPos(std::int64_t pos, bool update, bool scroll, bool snap) override;
  bool IsCursorVisible() const { return cursorVisible_; }
  void ScrollToCursor();
  void CenterOnCursor() override;
  // Selects anchor a to end b, cut to the file; a range wholly outside clears it.
  void SelectRange(std::int64_t a, std::int64_t b) override;
  // lo is the lesser end when a selection is shown, else -1; answers the greater end.
  std::int64_t GetSelection(std::int64_t& lo, std::int64_t& hi) const override;
  bool IsSelectionShown() const { return selectionShown_; }
  void ClearSelection() override;
  // 0: the cursor to the lower end, the upper end fixed; 1: the other way round.
  void SetBlockEdge(int edge);
  std::int64_t ExtendBlock(std::int64_t a, std::int64_t b);
  void ClearBlock();
  void GetBlock(std::int64_t& lo, std::int64_t& hi) const {
    lo = blockLo_;
    hi = blockHi_;
  }
  bool IsModified() const { return modified_; }
  // The position strip shows this window's visible range, cursor and selection.
  virtual void UpdatePositionStrip();
  // After the file changed under the window (an edit, an undo, a tool's rewrite; the derived
  // window has taken its header and length again): the scroll ranges, a cursor past the new
  // end pulled back, the view refilled, then RefreshShownState and a full redraw. Nothing is
  // synchronised meanwhile; at the end every window follows the active one.
  void ReloadFile() override;
  // The one refresh of what shows the window's state outside its plot: the in-window
  // toolbar's fields 1 to 4 and, while the window is the frame's active one, the main
  // toolbar and the position strip (range, end labels, visible part, cursor, selection).
  // Every edit, reload and group restore ends here.
  void RefreshShownState();
  // A left click on the position strip: the cursor goes there and the window centres on it.
  void MoveCursorFromStrip(std::int64_t pos);
  // This window is the frame's active sound window.
  bool IsActiveWindow() const;
  // A mouse press in the window: it becomes the active window of the MDI area (and so the
  // frame's) unless it is already.
  void ActivateFromInput();
  // The client took the keyboard focus: the window becomes active, except when the frame
  // itself came back to the front, where the focus moves on to the active window.
  void OnClientFocus(Qt::FocusReason reason);
  // --- The one-level undo of the last edit, in a temporary file of the window's file class ---
  static constexpr int kEditOverwrite = 0;
  static constexpr int kEditCut = 1;
  static constexpr int kEditInsert = 2;
  // Copies positions first..last (both included, cut to the file) into the undo file;
  // false (with no undo kept) when the copy failed. fileUnread (when given) then tells
  // whether the window's file could not be read, rather than the temporary folder take the
  // copy.
  bool SaveUndoRange(std::int64_t first, std::int64_t last, bool* fileUnread = nullptr);
  // Before an edit of kind on first..last (-1: the file's start or last position): keeps
  // the whole stretch in the undo file unless it holds it already, and records the edit.
  // False when the copy failed: the edit must not go ahead (fileUnread as for SaveUndoRange).
  bool PrepareUndo(std::int64_t first, std::int64_t last, int kind, bool* fileUnread = nullptr);
  // PrepareUndo for an edit the user asked for. When the undo copy could not be written (the
  // temporary folder full, at its quota or its file-size limit), one message says that the
  // file was not changed, naming it and the cause, instead of the file classes' words about
  // the scratch file; a failed read of the window's file keeps the file classes' message.
  bool PrepareEdit(std::int64_t first, std::int64_t last, int kind);
  // PrepareEdit's message: the undo copy could not be written into the temporary folder
  // (error), so that the file was not changed.
  void SayUndoCopyNotWritten(int error) const;
  // The last PrepareUndo kept the copy an earlier overwrite had saved, instead of taking one.
  bool EditReusesCopy() const { return editReusesCopy_; }
  // Makes the undo copy cover first..last as well (both included, cut to the file): the
  // positions it holds keep their saved values, the others are taken from the file as it is
  // now (with no copy, a copy of first..last is taken for an overwrite). False, with the
  // copy as it was, when the wider copy could not be made (fileUnread as for SaveUndoRange).
  bool WidenUndo(std::int64_t first, std::int64_t last, bool* fileUnread = nullptr);
  // Copies the saved stretch (or its part inside first..last) back into the file; positions
  // that the writes since the copy was taken did not reach hold its values already and are
  // not written. With writeError, the write is watched (WriteInPlace) and writeError takes
  // the errno of a write that failed, for the caller's one message; else the file classes
  // say a failure themselves, unless an outer watch lives.
  bool RestoreUndoRange(std::int64_t first, std::int64_t last, bool deleteAfter, int* writeError = nullptr);
  void ClearUndo();
  bool HasUndo() const { return undo_ != nullptr; }
  // The undo copy and the record of the last edit are dropped (the file was written by a
  // command, not by an edit of this window).
  void ForgetEdits() override;
  // Copies first..last of the file as it was before the last edit into destination at the
  // same positions.
  bool CopyOriginal(CBufferedFile& destination, std::int64_t first, std::int64_t last);
  // Undoes the recorded edit; beeps and answers false when there is none or it failed (the
  // file is then as it was before the undo). A write back in place that fails is said once,
  // naming the file and the cause, and the undo copy stays for another try.
  bool UndoLastEdit();
  // An edit that failed after PrepareUndo: when it may have written (written), what it
  // wrote is put back as Undo last edit does it (the saved stretch back, a tail it added cut
  // off again); then the edit and its undo copy are forgotten. When putting back fails, the
  // undo copy is kept for Undo last edit and the answer is false.
  bool AbandonEdit(bool written);
  // Runs edit, which writes into the window's file in place, watching its writes. When one of
  // them failed or stopped short (a full disk, a quota, the file-size limit), the file is
  // opened again (its file object refuses every later access after a failed write), so that
  // the window reads the file as it now is when the caller reloads it, as after any edit.
  // Answers the errno of the failed write, or 0; the caller then says it once
  // (SayWriteFailed, SayNotChanged, SayEditFailed). How far the writes reached is kept with
  // the undo copy: putting it back writes only the stretch they reached.
  int WriteInPlace(const std::function<void()>& edit);
  // The edit prepared last (PrepareUndo, with a copy of its own) wrote nothing into the file:
  // its first write failed.
  bool EditWroteNothing() const;
  // The one message about an edit in place whose own write (WriteInPlace after PrepareEdit)
  // failed with error, the window having read the file again: when the edit wrote nothing,
  // the file is as it was, the edit and its undo copy are forgotten and SayNotChanged says so;
  // else part of the change is in the file, and Undo last edit puts back what was changed
  // (SayWriteFailed, undoable).
  void SayEditFailed(int error);
  // The one message about an edit in place of the window's file (or of the file at path)
  // whose write failed with error, naming the file and the cause: with undoable, that the
  // window shows the file as it now is and Undo last edit puts back what was changed (5888);
  // else that part of the change may be in it (5889). Nothing while an outer command watches
  // the writes: that command says it.
  void SayWriteFailed(int error, bool undoable) const { SayWriteFailed(GetPathName(), error, undoable); }
  static void SayWriteFailed(const std::string& path, int error, bool undoable);
  // WriteFailureCause(error) for a write into the file at path in place: a write refused by
  // the file-size limit inside a file that already lies past that limit says so, as the
  // file would not have grown.
  static std::string InPlaceWriteCause(const std::string& path, int error);
  // The same for an edit whose write failed with error and that was taken back whole: the
  // file and the window are as they were (5867).
  void SayNotChanged(int error) const;
  // An edit that wrote into the file in place after PrepareUndo and stopped part way; failed
  // is the errno of its write that failed (WriteInPlace), or 0 for a failure said already.
  // What it wrote is put back as AbandonEdit(true) does it, watched as the edit was (a tail
  // it added is cut off in place, so that a folder that takes no new file does not keep it),
  // and the window reads the file again. A failed write is said once: the file as it was
  // (SayNotChanged), or, when putting back failed as well, the file as it now is with Undo
  // last edit (SayWriteFailed). Answers whether it was put back.
  bool TakeBackEdit(int failed);

  // Vertical scrolling by code: 0 line up, 1 line down, 2 page up, 3 page down, 6 top,
  // 7 bottom; nothing while the vertical step is 0.
  void OnVScroll(int code);
  // An arrow of the horizontal bar (QAbstractSlider's single-step actions) with Ctrl held:
  // the view moves by one column instead of a scroll step. False for anything else, which
  // the bar's own position handles.
  bool OnCtrlScrollArrow(int action, Qt::KeyboardModifiers modifiers);
  int VerticalBarPosition() const;

  // A key on the window (Qt key code and modifiers); false when the window has no use for it.
  virtual bool OnKeyDownWnd(int key, Qt::KeyboardModifiers modifiers);
  // The mouse on the client [client pixels].
  virtual void OnLButtonDown(int x, int y, Qt::KeyboardModifiers modifiers);
  virtual void OnMouseMove(int x, int y);
  virtual void OnLButtonUp(int x, int y);
  // While a drag selection holds the mouse outside the plot, a timer repeats the last mouse
  // move every kAutoScrollMs, so the selection grows and the view scrolls on.
  static constexpr int kAutoScrollMs = 200;
  // 1 while the mouse rests on the selection's anchor edge, 2 on its end edge, else 0: a
  // press there drags that edge.
  int EdgeMode() const { return edgeMode_; }
  bool IsAutoScrolling() const;
  void OnAutoScrollTimer();

  // ISoundWindow
  QMdiSubWindow* SubWindow() override { return created_ ? this : nullptr; }
  std::string FormatPosition(std::int64_t position) const override;
  // 1 cursor, 2 file length, 4 selection ends (the toolbar grows to show them); 3 belongs
  // to the derived window.
  void UpdateToolBarField(int field) override;
  // The client's background (what shows while redraw is locked) takes the Window background
  // colour; the cursor line and the plot read their colours at every paint.
  void ApplyColours() override;
  // The in-window toolbar at the client's top-right corner, or null before creation.
  QWidget* ToolBar() const { return toolBar_; }
  // The Info command's flag: the in-window toolbar is shown (where it fits).
  bool IsToolBarVisible() const override { return toolBarVisible_; }
  void ShowToolBar(bool visible) override;
  bool IsNotifying() const override { return notify_; }
  void SetNotifying(bool on) override { notify_ = on; }
  void SetSynchronising(bool on) override { synchronising_ = on; }
  bool IsSynchronising() const { return synchronising_; }
  void Redraw() override { Repaint(); }
  // The commands every sound window has: Close, refresh, Info, Delete, Undo last edit, the
  // four resolutions and the block edges. A derived window hands the ids it does not handle
  // itself to these.
  bool HandlesCommand(unsigned id) const override;
  void OnCommand(unsigned id) override;
  static constexpr unsigned kCmdClose = 57602;
  static constexpr unsigned kCmdRefresh = 103;
  static constexpr unsigned kCmdInfo = 1205;
  static constexpr unsigned kCmdDelete = 140;
  static constexpr unsigned kCmdUndo = 201;
  static constexpr unsigned kCmdResolution1 = 1111;
  static constexpr unsigned kCmdResolution10 = 1112;
  static constexpr unsigned kCmdResolution100 = 1113;
  static constexpr unsigned kCmdResolution1000 = 1114;
  static constexpr unsigned kCmdBlockBegin = 40060;
  static constexpr unsigned kCmdBlockEnd = 40061;
  static constexpr unsigned kCmdGoTo = 40059;
  // G: asks for a new cursor position (a sample number or a time, a percentage of the
  // length, a marker) and moves the cursor there.
  virtual void GoToDialog();
  // A marker's position, or -1; windows without markers have none.
  virtual std::int64_t GetMarker(int /*index*/, bool /*clickMarker*/) const { return -1; }
  // The edit items that act on the selection: greyed while there is none.
  static constexpr unsigned kCmdCut = 202;
  static constexpr unsigned kCmdCopy = 203;
  static constexpr unsigned kCmdPasteFill = 207;
  void UpdateEditMenu(IMenuState& menu) override;
  // A right click: an inactive window becomes active; the active one shows its floating menu.
  void OnRButtonDown(int x, int y);
  // The text of a toolbar field, for tests (empty without the field).
  std::string ToolBarText(unsigned id) const;
  std::int64_t GetFirstPos() const override { return 0; }
  std::int64_t GetLastPos() const override;

  // The smallest size the user can give the window: the plot keeps 100 columns and the
  // height of GetMinTrackHeight. Applied at creation and whenever that height changes.
  void ApplyMinimumTrackSize();
  // The height the window's caption, frame and horizontal scroll bar take [pixels].
  int FrameAndBarsHeight() const;

  // The client area's size [pixels] (the plot and its axis bands, without the scroll bar).
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  // Renders the client area as painting does, for the gallery and the tests.
  void Render(QPainter& painter);

 protected:
  // Makes the client and the scroll bar, adds the child to the frame's MDI area and shows it.
  bool CreateChild(CMainMDIFrame& frame);
  // Axes, labels and grids over the client rectangle; clip is the damaged area.
  virtual void Draw(QPainter& painter, const QRect& clip);
  void DrawAxes(QPainter& painter, const QRect& clip, int top, int plotHeight);
  void ClientResized(int width, int height);
  // Everything drawn again.
  void Repaint();
  // Only the columns showing positions lo..hi drawn again (after their samples or bits
  // changed in place), with one column either side for the lines joining the neighbours.
  void RepaintPositions(std::int64_t lo, std::int64_t hi);
  // The cursor line follows the cursor: only the columns it leaves and enters are drawn
  // again, or everything when the view changed since the line was last placed.
  void MovePositionLine();
  // The in-window toolbar's template and its size with and without the selection rows.
  virtual unsigned GetToolBarTemplate() const = 0;
  // The window's file and a new object of its class; ReopenFile opens the file again by its
  // path after it was replaced on disk.
  virtual CBufferedFile* GetFile() = 0;
  virtual std::unique_ptr<CBufferedFile> NewFileObject() const = 0;
  virtual bool ReopenFile() = 0;
  // The vertical bar: its range 0..maximum, its thumb and the step it moves by (0: unused).
  void SetVerticalBar(int maximum, int position, int step);
  // The horizontal bar's position := the display start in whole scroll units.
  void SyncHorizontalBar();
  // The view follows the vertical bar's position.
  virtual void SyncVerticalFromScrollBar(int) {}
  // The display start moved (not minimised): the window's cached view follows.
  virtual void DisplayStartMoved() {}
  // The undo copy is about to be replaced or discarded (a new copy taken, the copy
  // restored and dropped). Not called while the window is destroyed.
  virtual void UndoCopyReplaced() {}
  // The window's cached view is dropped: the next fill reads every column.
  virtual void DropViewCache() {}
  int vScrollStep_ = 0;
  // Builds (or rebuilds) the in-window toolbar from its template and places it.
  void LayoutToolBar();
  void SetToolBarText(unsigned id, const std::string& text);
  // The colours of the frame's settings (0x00BBGGRR in element order).
  QColor Colour(int element) const;

 public:
  // A sound-window colour of settings: 0 background, 1 foreground, 2 grid, 3 axis,
  // 4 selection, 5 cursor, 6 marker, 7 click marker.
  static QColor SettingsColour(const SetupSettings& settings, int element);

 protected:
  void ReportClosed();
  void closeEvent(QCloseEvent* event) override;
  // Minimised, or restored from minimised or maximised: the frame strips its windows
  // again (when its automatic strip is on); leaving the minimised state drops the view cache.
  void changeEvent(QEvent* event) override;

  CMainMDIFrame* frame_ = nullptr;
  bool created_ = false;
  bool ready_ = false;
  bool notify_ = false;
  bool synchronising_ = false;  // the frame moves the window to a synchronised cursor
  int width_ = 0;                  // client width [pixels]
  int height_ = 0;                 // client height [pixels]
  std::int64_t displayStart_ = 0;  // [positions]
  int resolution_ = 1;             // [positions/column]
  std::int64_t cursor_ = 0;        // [positions]
  // The value range (bottom, top) and the time label range the axes show.
  int vmin_ = -32768;
  int vmax_ = 32767;
  std::int64_t first_ = 0;
  std::int64_t last_ = 0;
  bool zeroLine_ = true;
  bool leftAxisLine_ = true;
  bool timeLabels_ = true;
  bool valueLabels_ = true;
  int timeGrid_ = 100;  // [columns], 0 = no time grid
  int levelDivisions_ = 4;
  bool timeGridLabels_ = true;
  bool levelGridLabels_ = false;
  int scrollMax_ = 0;
  std::int64_t scrollUnit_ = 1;  // [positions per scroll step]
  bool cursorVisible_ = false;
  std::int64_t anchor_ = 0;  // selection anchor and end [positions]
  std::int64_t end_ = 0;
  bool selectionShown_ = false;
  bool mouseSelecting_ = false;
  bool keyboardSelecting_ = false;
  std::int64_t keyAnchor_ = 0;
  std::int64_t blockLo_ = 0x7FFFFFFF;  // the modified block [positions]; none: lo > hi
  std::int64_t blockHi_ = -1;
  bool modified_ = false;

  void DrawSelection(QPainter& painter);
  void DrawPositionLine(QPainter& painter);
  // Writes the file anew from pieces (source file, first position, count) through a file
  // beside it that then replaces it; the file stays as it was when a copy fails.
  struct Piece {
    CBufferedFile* source;
    std::int64_t first;
    std::int64_t count;
  };
  bool RebuildFile(const std::vector<Piece>& pieces);
  // Refuses (with its message) a file this program cannot write, before an edit changes
  // anything.
  bool RefuseReadOnly();
  // Whether this user may write the window's file.
  bool IsWritable() const;
  // The strip right of the plot shows widget in place of the vertical scroll bar.
  void UseSideStrip(QWidget* widget);
  // The part of a group record that wave and binary windows share: kind, path and title,
  // the normal place and the minimised and maximised states, the view, the cursor, the
  // selection, the toolbar's visibility and the modified block.
  void SaveViewState(CSoundWndState& state, char kind) const;
  // The window at the record's normal place; a degenerate place is passed over.
  void RestorePlacement(const CSoundWndState& state);
  // The record's view, cursor and selection (already pulled into the file); then the
  // window starts notifying, takes the minimised state and draws itself.
  void RestoreViewAndShow(const CSoundWndState& state);

 public:
  // The client widget (the plot), or null before the MDI child exists.
  QWidget* PlotWidget() const;
  // A new, empty file beside path under a name no other file has (created exclusively and
  // private; ReplaceWithNewFile gives it path's permissions as it replaces path); empty when
  // none could be made.
  static std::string ReserveFileBeside(const std::string& path);
  // Builds a new file for destination beside it and renames it over destination: write fills
  // the reserved file (at the path it is given) and answers whether it did. destination is
  // never truncated and stays as it was when a step fails. Answers the step it ended at
  // (BesideStep::kDone when destination was replaced; kNoNewFile, kCopyNotWritten,
  // kNameNotTaken, or kWriteFailed with the errno of a write that failed or stopped short on
  // the way); the file beside is gone after a failure. While write runs, the layers under it
  // say nothing of a failed write: the caller's message names the cause (Why()) once.
  static BesideOutcome ReplaceThroughFileBeside(const std::string& destination,
                                                const std::function<bool(const std::string& temp)>& write);
  // The messages of a save, copy or rename that was not made, naming the files and why: a
  // window that only stays as it was would look like the command done.
  // The paste buffer was not saved as name (5863); it is a temporary file, lost at exit.
  static void SayPasteBufferNotSaved(const std::string& name, const std::string& why);
  // The copy was not made and the window stays on its file (5861); over an earlier file of
  // that name, the earlier file is kept as it was (5868) and the window stays on its file.
  void SayCopyNotMade(const std::string& copy, const std::string& why) const;
  // The undo file was not copied back over the window's file (5864).
  void SayUndoFileNotTaken(const std::string& undo, const std::string& why) const;
  // The window's file was not renamed to name; error is the system's refusal (5866).
  void SayNotRenamed(const std::string& name, int error) const;

 protected:

 private:
  class Client;
  void OnScrollAction(int action);
  // Sets the edge mode for the mouse at x, y and the sizing cursor with it.
  void FindEdge(int x, int y);
  // The selection appeared or went: the frame's items that act on it follow at once, so
  // that their keys work (or not) without a menu being opened first.
  void SelectionShownChanged();
  void PlaceToolBar();
  // Deletes the undo copy, telling no one.
  void DropUndo();
  // Puts the file back as it was before the recorded edit and forgets the edit; false
  // (nothing forgotten) when there is none or putting back failed. writeError as for
  // RestoreUndoRange, for the write back of an overwrite.
  bool RevertLastEdit(int* writeError = nullptr);
  // A write in place (WriteInPlace) whose writes reached reach (one past the last position
  // written, -1 for none, kReachUnknown when the file object does not tell) has ended.
  void NoteEditReach(std::int64_t reach);
  // Cuts the window's file after position length (a tail an edit added): a soundfile in place,
  // its header's sizes written anew, so that no new file is needed in its folder; any other
  // file by rebuilding it beside. The window reads it again. False when the tail stays.
  bool CutTail(std::int64_t length);
  std::unique_ptr<CBufferedFile> undo_;
  std::int64_t lengthBeforeEdit_ = 0;  // the file's length before the recorded edit [positions]
  std::int64_t undoFirst_ = 0x7FFFFFFF;  // the saved stretch [positions], both ends included
  std::int64_t undoLast_ = -1;
  int lastEditKind_ = -1;  // none
  // How far the writes into the file since the undo copy was taken reached: from this
  // position on, the file holds what the copy holds. Known only while every write since the
  // copy went through WriteInPlace, the first one right after the copy was taken; else
  // kReachUnknown, and the whole saved stretch is written back.
  static constexpr std::int64_t kReachUnknown = INT64_MAX;
  std::int64_t editReach_ = kReachUnknown;
  // PrepareUndo took a new copy for an overwrite, and nothing has written into the file
  // since, nor has the window read it again: the next WriteInPlace is the edit's own write.
  bool copyUntouched_ = false;
  bool editReusesCopy_ = false;
  std::int64_t lastEditFirst_ = 0;
  std::int64_t lastEditLast_ = -1;
  Client* client_ = nullptr;
  QWidget* toolBar_ = nullptr;  // child of the client
  QScrollBar* hScroll_ = nullptr;
  QScrollBar* vScroll_ = nullptr;
  QTimer* autoScroll_ = nullptr;  // child of the window
  int lastMouseX_ = 0;            // [client pixels]
  int edgeMode_ = 0;
  bool toolBarVisible_ = true;
  bool reported_ = false;
  bool syncingBar_ = false;
  // The client column of the cursor line (-1: not on the plot) and the view it was placed
  // in, as last drawn or asked to be drawn.
  struct LineView {
    std::int64_t start = -1;
    int resolution = 0;
    int width = -1;
    int height = -1;
    bool operator==(const LineView&) const = default;
  };
  int CursorLineX() const;
  void NoteCursorLine();
  int lineX_ = -1;
  LineView lineView_;
  // The window became active in the MDI area and control has not been back in the event
  // loop since.
  bool justActivated_ = false;
};
