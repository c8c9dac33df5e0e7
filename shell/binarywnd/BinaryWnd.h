#pragma once
// CBinaryWnd: the sound window that shows a detection file (a CDetFile, one byte of flag
// bits per sample position) as up to eight rows of bits, one row per visible bit, one pixel
// column per resolution-many positions: a column shows a bar in a row when any of its
// positions has that bit set. Left of the rows stands an active box per visible bit (the
// bits the editing commands act on), in the strip right of the plot an indicator box per
// visible bit (the bits of the cursor's column). The window follows the companion soundfile
// (the same name with the extension WAV, in any letter case): its channel count decides the
// bits shown by default, its rate times the positions, and its window becomes the
// destination when this one is activated. Every edit goes to the file on disk at once.
//
// The code is split by concern: BinaryWnd.cpp (file, display, state, menus, keys),
// BinaryWndEdit.cpp (bit edits, painting, cut/copy/paste, Save as, Rename, undo files,
// Find bits). The frame's open routine makes it through the window factory and the MDI
// area owns it once created. User-interface thread only.

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/soundwnd/SoundWnd.h"
#include "storage/DetFile.h"

class CMyCheckBox;

class CBinaryWnd : public CSoundWnd {
 public:
  static constexpr unsigned kToolBarTemplate = 11002;
  static constexpr int kActiveBoxId = 10201;     // + bit
  static constexpr int kIndicatorBoxId = 10101;  // + bit
  static constexpr std::uint16_t kMonoMask = 6;     // bits 1 and 2
  static constexpr std::uint16_t kStereoMask = 30;  // bits 1 to 4
  static constexpr std::uint16_t kRightMask = 24;   // bits 3 and 4
  static constexpr int kDefaultRate = 11025;        // [positions/s] without a companion
  // Commands of the window.
  static constexpr unsigned kCmdSaveAs = 104;
  static constexpr unsigned kCmdCreateUndoFile = 105;
  static constexpr unsigned kCmdOpenUndoFile = 106;
  static constexpr unsigned kCmdSavePasteBuffer = 204;
  static constexpr unsigned kCmdPasteInsert = 205;
  static constexpr unsigned kCmdPasteOver = 206;
  static constexpr unsigned kCmdPlayPasteBuffer = 208;
  static constexpr unsigned kCmdFindBits = 217;
  static constexpr unsigned kCmdSetBits = 218;
  static constexpr unsigned kCmdClearBits = 219;
  static constexpr unsigned kCmdToggleBits = 220;
  static constexpr unsigned kCmdSelectModified = 221;
  static constexpr unsigned kCmdSetBitsMode = 222;
  static constexpr unsigned kCmdClearBitsMode = 223;
  static constexpr unsigned kCmdNormalMode = 224;
  static constexpr unsigned kCmdVisibleBits = 810;
  static constexpr unsigned kCmdLeftChannel = 820;
  static constexpr unsigned kCmdRightChannel = 821;
  static constexpr unsigned kCmdRename = 40058;

  explicit CBinaryWnd(const std::string& path);
  ~CBinaryWnd() override;

  // --- The bits shown ---
  std::uint16_t GetVisibleMask() const { return visibleMask_; }
  int GetVisibleCount() const { return static_cast<int>(visibleList_.size()); }
  // The bit numbers of the rows, top row first (ascending).
  const std::vector<int>& GetVisibleList() const { return visibleList_; }
  // Shows the bits of mask (0: the default bits of the companion's channel count).
  void SetVisibleBits(std::uint16_t mask);
  // The OR of the visible bits whose active box is checked.
  std::uint16_t GetActiveMask() const;
  void SetActiveBit(int bit, bool active);
  // The indicator box of bit shows it set.
  bool IndicatorChecked(int bit) const;
  CMyCheckBox* ActiveBox(int bit) const;
  CMyCheckBox* IndicatorBox(int bit) const;
  // The bits drawn in the highlight colour (the restoration compare panel).
  virtual void SetHighlight(bool on);
  virtual bool IsHighlighted() const { return highlight_; }
  // The cache byte of a plot column: the OR of the bytes of its positions (0 outside).
  std::uint8_t CachedColumn(int column) const;
  int CachedColumns() const { return static_cast<int>(cache_.size()); }
  // Positions read by the column cache since the window was made (for measurement).
  std::int64_t PositionsRead() const { return positionsRead_; }
  // Reads columns columns of resolution positions from first into out (one OR byte each);
  // false when the file could not be read (the rest stays 0).
  static bool ReadColumns(CDetFile& file, std::int64_t first, int columns, int resolution, std::uint8_t* out);
  // Row height and base line of row j [client pixels] for the client height.
  int RowHeight() const;
  int RowBaseLine(int row) const;

  // --- The companion soundfile ---
  const std::string& CompanionPath() const { return companionPath_; }
  // The open wave window showing the companion soundfile, or null.
  ISoundWindow* FindCompanionWaveWindow() const;

  // --- Editing (BinaryWndEdit.cpp) ---
  // kind 1 sets, 2 clears, 3 toggles the active bits on positions a..b (either order).
  // False (the range put back as it was, reported) when the file could not be read or written.
  virtual bool ModifyBits(int kind, std::int64_t a, std::int64_t b);
  // 0 normal, 1 set bits, 2 clear bits.
  int GetPaintMode() const { return paintMode_; }
  void SetPaintMode(int mode);
  // The ReTouch compare panel switches painting off while it runs.
  // Bit painting is held while a ReTouch comparison is open on the companion result; so are
  // the edits that would write the file or replace its undo copy, which Reject restores.
  void SetPaintingAllowed(bool allowed) { paintingAllowed_ = allowed; }
  bool IsPaintingAllowed() const { return paintingAllowed_; }
  // 0 done, 1 failed. Cut and Copy work on the selection; Paste mode 1 over, 2 insert, 3 fill.
  int Cut();
  int Copy();
  int Paste(int mode);
  // The selection becomes the modified block widened by 10 columns each side.
  void SelectModified();
  // Saves the file under path (copied beside it, then renamed over it) and shows it from
  // there; false when nothing changed.
  bool SaveAs(const std::string& path);
  bool Rename(const std::string& path);
  // The whole-file undo file: create from the file, restore over it.
  bool CreateWholeUndoFile();
  bool RestoreWholeUndoFile();
  // Find bits: moves the cursor to the first (forward) or the last (backward) position of
  // the next run of n matching positions; answers the message id it showed, 0 when found,
  // -1 when the user aborted.
  static constexpr unsigned kMsgEndOfFile = 5029;
  static constexpr unsigned kMsgBeginningOfFile = 5030;
  static constexpr unsigned kMsgNotFound = 5031;
  int FindBits(int n, bool forward);
  struct SearchResult {
    unsigned message = 0;  // 0 found, else the message id
    bool aborted = false;
    std::int64_t position = -1;
  };
  // The search itself over file (no window): matching positions have every bit of mask set,
  // or with any set any bit of mask; poll after each chunk from the 20th on answers true to
  // stop.
  static SearchResult SearchRun(CDetFile& file, std::int64_t cursor, int resolution, int n, bool forward,
                                std::uint8_t mask, bool any, const std::function<bool(int chunk)>& poll);
  // The file at path is a regular file that starts with the detection-file magic.
  static bool IsDetectionFile(const std::string& path);
  // The Find bits window's number of bits N, for the program run.
  static int& FindBitsCount();

  // --- CSoundWnd and ISoundWindow ---
  std::int64_t GetLength() const override { return length_; }
  int GetSampleRate() const override { return companionRate_; }
  char GetKind() const override { return kBinaryWindowKind; }
  std::string GetPathName() const override { return path_; }
  bool IsOpened() const override { return opened_; }
  bool CreateForFile(CMainMDIFrame& frame) override;
  bool RestoreState(const GroupWindowRecord& record, CMainMDIFrame& frame) override;
  bool SaveState(GroupWindowRecord& record) override;
  // A modified binary window closes without asking: its changes are in the file already.
  int QueryClose() override { return 0; }
  void UpdateTitle() override;
  void OnMDIActivate(bool activate, ISoundWindow* activated, ISoundWindow* deactivated) override;
  // Field 3: the indicator boxes; the others as in every sound window.
  void UpdateToolBarField(int field) override;
  void ReloadFile() override;
  void DeleteFileCmd() override;
  int GetMinTrackHeight() const override;
  bool HandlesCommand(unsigned id) const override;
  void OnCommand(unsigned id) override;
  // The commands that SetPaintingAllowed(false) holds besides the paint modes.
  static bool IsHeldEdit(unsigned id);
  WindowMenu GetWindowMenu() const override;
  void UpdateMenuStates(IMenuState& menu) override;
  void UpdateEditMenu(IMenuState& menu) override;
  bool IsSource() const override { return false; }
  bool IsDestination() const override { return false; }
  void SetSource(bool) override {}
  void SetDestination(bool) override {}
  void MarkDestination() override {}
  bool IsRawFile() const override { return false; }
  void MarkRegistered() override {}
  bool IsStereo() const override { return stereo_; }
  int GetShownChannel() const override { return stereo_ ? shownChannel_ : 0; }
  // The companion's channel as well unless follow is off.
  void SetShownChannel(int channel) override { SetShownChannel(channel, false); }
  void SetShownChannel(int channel, bool followCompanion);
  // Up and Down go to the wave window while multiplier or Full synchronisation is on; in a
  // paint mode a key that moves the cursor paints the positions it passed.
  bool OnKeyDownWnd(int key, Qt::KeyboardModifiers modifiers) override;
  void OnLButtonDown(int x, int y, Qt::KeyboardModifiers modifiers) override;
  void OnMouseMove(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  CDetFile* GetFile() override { return &file_; }
  bool ReopenFile() override;
  // The visible bits dialog (command 810).
  void OnVisibleBits();

 protected:
  void Draw(QPainter& painter, const QRect& clip) override;
  // The cache, the cursor's visibility and the indicator boxes follow the view.
  void DisplayStartMoved() override;
  void DropViewCache() override { cacheResolution_ = -1; }
  // The plot's resizes lay the bit boxes out again.
  bool eventFilter(QObject* watched, QEvent* event) override;
  unsigned GetToolBarTemplate() const override { return kToolBarTemplate; }
  std::unique_ptr<CBufferedFile> NewFileObject() const override { return std::make_unique<CDetFile>(); }
  // The companion result window's re-edit mode ends with the undo copy of these flags.
  void UndoCopyReplaced() override;

 private:
  void OpenDetFile();
  void RebuildVisibleList();
  void CreateBitBoxes(std::uint16_t activeMask);
  void LayoutBitBoxes();
  void UpdateIndicators();
  void FinishCreation();
  // The view's columns are read into the cache, only the new ones when the view moved.
  void FillCache();
  void RepaintColumns(std::int64_t a, std::int64_t b);
  // The wave window Up and Down go to: the only one, else the companion's, else the source.
  ISoundWindow* WaveTarget() const;
  void OnChannelCommand(unsigned id);
  // Asks for a DET name (starting from start); empty when cancelled or refused.
  std::string AskDetName(const std::string& start, bool askOverwrite);
  void SavePasteBuffer();
  bool PaintTo(std::int64_t p);
  // The frame's paste buffer holds positions.
  std::int64_t PasteLength() const;
  bool SwitchToPath(const std::string& path);

  CDetFile file_;
  std::string path_;
  std::string companionPath_;
  bool opened_ = false;
  std::int64_t length_ = 0;  // [positions]
  std::uint16_t visibleMask_ = kMonoMask;
  std::vector<int> visibleList_;
  std::array<QPointer<CMyCheckBox>, 8> activeBoxes_{};
  std::array<QPointer<CMyCheckBox>, 8> indicatorBoxes_{};
  bool boxesCreated_ = false;
  QWidget* sideStrip_ = nullptr;  // child of the window's body
  std::uint8_t lastIndicator_ = 0;
  // Column cache: one OR byte per plot column, for the key (start, resolution, columns).
  std::vector<std::uint8_t> cache_;
  std::int64_t cacheStart_ = -1;
  int cacheResolution_ = -1;
  int cacheColumns_ = -1;
  std::int64_t positionsRead_ = 0;
  // Painting.
  std::int64_t paintAnchor_ = 0;
  std::int64_t paintPrevious_ = 0;
  bool paintSelects_ = false;
  bool painting_ = false;
  int paintMode_ = 0;
  bool paintingAllowed_ = true;
  bool highlight_ = false;
  bool stereo_ = false;
  int shownChannel_ = 0;
  int companionRate_ = kDefaultRate;
  bool keepFile_ = false;
};
