/*
 * Shows a file of bytes as rows of bits: each byte is one position, and each visible row draws one
 * of the byte's eight bits as a stroke in every plot column where that bit is set. Opening reads
 * the length and, from a companion WAV file beside it, whether the view is stereo and its rate;
 * the visible mask chooses the rows, and each row has an active box on the left and an indicator
 * box in a side strip. A cache of one byte per plot column, refilled by FillCache when the start,
 * resolution or width change, feeds both drawing and the indicators at the cursor. The window also
 * saves and restores its rows and active bits in the group record, and hands the amplitude keys to
 * a wave window while the multiplier is synchronized.
 */
#include "shell/binarywnd/BinaryWnd.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/soundwnd/ColumnCache.h"
#include "shell/binarywnd/FindBitsDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/SyncTable.h"
#include "shell/binarywnd/VisibleBitsDlg.h"
#include "shell/wavewnd/WavePlayback.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/GroupFile.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundWndState.h"
#include "storage/WaveFile.h"
#include "ui/DeleteFileDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/MyCheckBox.h"
#include "ui/Resources.h"
#include "ui/SharedFonts.h"

namespace {

// UpdateTitle adds paintMode_, clamped to 0..2, to this id, so set bits mode reads id 5067 and
// clear bits mode 5068.
constexpr unsigned kTitleFormatId = 5066;  // "%s (Binary)", then the set and clear bits modes
constexpr unsigned kDeleteQuestionId = 5032;
constexpr unsigned kDeleteFailedId = 5580;  // "Couldn't delete the file %s."
// The strip right of the plot that holds the indicator boxes [pixels].
constexpr int kSideStripWidth = 16;

// The in-window toolbar of a binary window: cursor, file length and the selection's ends,
// 88 x 48 pixels.
DialogTemplate BinaryToolBarTemplate() {
  const int row = 11;  // [pixels]
  DialogTemplate t{CBinaryWnd::kToolBarTemplate, "", QSize(88, 48), {}, false};
  const char* labels[] = {"t:", "FS:", "BS:", "BE:"};
  const int ids[] = {101, 102, 103, 104};
  int y = 2;
  // Four rows of 11 pixels from y 2: a label at x 2 and its value right-aligned at x 28, so the
  // rows end at y 46.
  for (int i = 0; i < 4; ++i) {
    t.controls.push_back({ControlKind::Label, kNoControlId, labels[i], QRect(2, y, 26, row), 0});
    t.controls.push_back({ControlKind::Label, ids[i], "", QRect(28, y, 58, row), kCtlRight});
    y += row;
  }
  // Without a selection the toolbar ends where the selection rows begin.
  t.controls.push_back({ControlKind::Frame, 1069, "", QRect(0, 0, 88, 2 + 2 * row - 1), 0});
  // Frame 1070 covers the whole 48 pixels with the selection rows; frame 1069 above ends at y 2 +
  // 22 - 1 = 23, after the t and FS rows.
  t.controls.push_back({ControlKind::Frame, 1070, "", QRect(0, 0, 88, 48), 0});
  return t;
}

const DialogTemplateRegistration kBinaryToolBar(BinaryToolBarTemplate());

const QColor kBitColour(0xFF, 0xFF, 0xFF);
const QColor kHighlightColour(0xFF, 0xFF, 0x00);
const QColor kActiveFrame(0xC0, 0xC0, 0xC0);
const QColor kActiveFill(0xFF, 0xFF, 0xFF);
const QColor kIndicatorFrame(0x40, 0xFF, 0x40);
const QColor kIndicatorFill(0xFF, 0xFF, 0x00);

// The OR of count bytes, eight at a time.
std::uint8_t OrBytes(const std::uint8_t* p, std::size_t count) {
  // The first count bytes, rounded down to a multiple of 8, are ORed as 64-bit words; memcpy reads
  // each word without needing alignment.
  std::uint64_t acc = 0;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    acc |= word;
  }
  std::uint8_t out = 0;
  // Folding the word's eight bytes into one gives the same OR whatever the byte order; the
  // remaining 0 to 7 bytes are ORed one at a time, so count 13 takes one word and then bytes 8 to
  // 12.
  for (int k = 0; k < 8; ++k) out = static_cast<std::uint8_t>(out | (acc >> (8 * k)));
  for (; i < count; ++i) out = static_cast<std::uint8_t>(out | p[i]);
  return out;
}

}  // namespace

// Sets the plot for a bit view (a labelled time grid, one level division, no zero line, left axis
// line or value labels), then opens the file; a failed open leaves opened_ false, and FillCache
// then reads nothing.
CBinaryWnd::CBinaryWnd(const std::string& path) : path_(path) {
  timeGrid_ = 100;
  levelDivisions_ = 1;
  zeroLine_ = false;
  leftAxisLine_ = false;
  timeLabels_ = true;
  valueLabels_ = false;
  timeGridLabels_ = true;
  levelGridLabels_ = false;
  OpenDetFile();
}

CBinaryWnd::~CBinaryWnd() {
  // Only this window's own Find bits target is dropped.
  if (CFindBitsDlg* find = CFindBitsDlg::Instance(); find && find->Target() == this) find->SetTarget(nullptr);
  ReportClosed();
  file_.Close();
}

// Channel and rate are reset before each open, so a missing or unreadable companion WAV file
// leaves a mono view at kDefaultRate.
void CBinaryWnd::OpenDetFile() {
  stereo_ = false;
  shownChannel_ = 0;
  companionRate_ = kDefaultRate;
  file_.SetCloseBetweenAccesses(1);
  // A failed read-write open returns at once, leaving length_, the companion path and the visible
  // rows as they were.
  opened_ = file_.Open(path_, OF_READWRITE) != 0;
  if (!opened_) return;
  // A negative length from the file is taken as 0.
  length_ = std::max<std::int64_t>(file_.GetLength(), 0);
  companionPath_ = CompanionFilePath(path_, "WAV");
  if (!companionPath_.empty() && FileExists(companionPath_)) {
    // An unreadable companion leaves the defaults, without a message.
    const int shown = g_showFileErrors;
    g_showFileErrors = 0;
    CWaveFile companion;
    WAVEFILEHEADER header;
    if (companion.Open(companionPath_, OF_READ) && companion.GetHeader(&header)) {
      // Only a header with exactly two channels makes the view stereo; any other count stays mono.
      stereo_ = header.channels == 2;
      // A zero rate keeps kDefaultRate, and a rate above the largest int is capped so it fits
      // companionRate_.
      if (header.sampleRate > 0)
        companionRate_ = static_cast<int>(std::min<std::uint32_t>(header.sampleRate, 0x7FFFFFFF));
    }
    companion.Close();
    // The caller's g_showFileErrors is put back whether or not the companion could be read.
    g_showFileErrors = shown;
  }
  visibleMask_ = stereo_ ? kStereoMask : kMonoMask;
  RebuildVisibleList();
}

// Tries read-write first with file error messages off, then read-only with messages as they were
// set; opened_ and the answer both tell whether either open worked.
bool CBinaryWnd::ReopenFile() {
  file_.Close();
  // A file this user may only read (a read-only file Save as replaced keeps its mode) is
  // shown read-only, and the edits refuse it.
  const int shown = g_showFileErrors;
  g_showFileErrors = 0;
  opened_ = file_.Open(path_, OF_READWRITE) != 0;
  g_showFileErrors = shown;
  if (!opened_) opened_ = file_.Open(path_, OF_READ) != 0;
  return opened_;
}

// Builds visibleList_ in rising bit order from the mask's low byte; mask 0x05 gives rows for bits
// 0 and 2, and list entry 0 is drawn in the top row.
void CBinaryWnd::RebuildVisibleList() {
  // A mask without bits shows the default rows: a window always has at least one row.
  if ((visibleMask_ & 0xFF) == 0) visibleMask_ = stereo_ ? kStereoMask : kMonoMask;
  visibleList_.clear();
  for (int bit = 0; bit < 8; ++bit)
    if (visibleMask_ & (1u << bit)) visibleList_.push_back(bit);
}

// Only the low byte is kept; an empty byte falls back to the default rows in RebuildVisibleList
// before the indicators, boxes and plot follow.
void CBinaryWnd::SetVisibleBits(std::uint16_t mask) {
  visibleMask_ = static_cast<std::uint16_t>(mask & 0xFF);
  RebuildVisibleList();
  UpdateIndicators();
  LayoutBitBoxes();
  Repaint();
}

// Only visible rows count: an active box left checked for a hidden bit stays out of the mask.
std::uint16_t CBinaryWnd::GetActiveMask() const {
  std::uint16_t mask = 0;
  for (int bit : visibleList_) {
    const CMyCheckBox* box = activeBoxes_[static_cast<std::size_t>(bit)];
    if (box && box->GetCheck()) mask = static_cast<std::uint16_t>(mask | (1u << bit));
  }
  return mask;
}

// A bit outside 0..7 is ignored, as is a bit whose box has not been made yet.
void CBinaryWnd::SetActiveBit(int bit, bool active) {
  if (bit < 0 || bit > 7) return;
  if (CMyCheckBox* box = activeBoxes_[static_cast<std::size_t>(bit)]) box->SetCheck(active);
}

bool CBinaryWnd::IndicatorChecked(int bit) const {
  const CMyCheckBox* box = IndicatorBox(bit);
  return box && box->GetCheck();
}

// Null for a bit outside 0..7 or before CreateBitBoxes has made the boxes.
CMyCheckBox* CBinaryWnd::ActiveBox(int bit) const {
  return bit >= 0 && bit < 8 ? activeBoxes_[static_cast<std::size_t>(bit)].data() : nullptr;
}

CMyCheckBox* CBinaryWnd::IndicatorBox(int bit) const {
  return bit >= 0 && bit < 8 ? indicatorBoxes_[static_cast<std::size_t>(bit)].data() : nullptr;
}

void CBinaryWnd::SetHighlight(bool on) {
  highlight_ = on;
  Repaint();
}

// A column outside the cache answers 0, as an unset byte would, so a cursor off the plot checks no
// indicator.
std::uint8_t CBinaryWnd::CachedColumn(int column) const {
  return column >= 0 && column < static_cast<int>(cache_.size()) ? cache_[static_cast<std::size_t>(column)] : 0;
}

// Shares the plot height above the bottom margin, less 10 pixels, among the rows, never under 1
// pixel; with height 200, a margin of 30 and 4 rows each row is (200 - 30 - 10) / 4 = 40.
int CBinaryWnd::RowHeight() const {
  const int n = std::max(GetVisibleCount(), 1);
  return std::max((height_ - kBottomMargin - 10) / n, 1);
}

// The last row's baseline lies 5 pixels above the bottom margin and each earlier row one RowHeight
// higher; with the numbers above, row 0 of 4 sits at 200 - 30 - 5 - 120 = 45.
int CBinaryWnd::RowBaseLine(int row) const {
  const int n = std::max(GetVisibleCount(), 1);
  return height_ - kBottomMargin - 5 - RowHeight() * (n - 1 - row);
}

// Only a companion that is a wave window counts; without a frame there is none.
ISoundWindow* CBinaryWnd::FindCompanionWaveWindow() const {
  if (!frame_) return nullptr;
  ISoundWindow* window = frame_->FindCompanionWindow(*this, "WAV");
  return window && window->GetKind() == kWaveWindowKind ? window : nullptr;
}

// --- Creation and state ---

bool CBinaryWnd::CreateForFile(CMainMDIFrame& frame) {
  // The child window and toolbar come first because CreateBitBoxes needs the plot widget; a new
  // window starts with no active bits (mask 0).
  if (!CreateChild(frame)) return false;
  LayoutToolBar();
  CreateBitBoxes(0);
  FinishCreation();
  SetDisplayStart(0, 0);
  SetResolution(resolution_);
  notify_ = true;
  ready_ = true;
  Repaint();
  return true;
}

void CBinaryWnd::FinishCreation() {
  LayoutBitBoxes();
  UpdateTitle();
  if (QMdiSubWindow* sub = SubWindow()) sub->setWindowIcon(QIcon(LoadPlainBitmap(QStringLiteral("ICON_BINWAVE"))));
}

// May run more than once: the side strip and the plot's event filter are made only the first time,
// while all sixteen boxes are deleted and made again with the given active mask. Indicator boxes
// take no clicks, as they only show the byte at the cursor.
void CBinaryWnd::CreateBitBoxes(std::uint16_t activeMask) {
  QWidget* plot = PlotWidget();
  if (!plot) return;
  if (!sideStrip_) {
    plot->installEventFilter(this);
    sideStrip_ = new QWidget;
    sideStrip_->setFixedWidth(kSideStripWidth);
    sideStrip_->setAutoFillBackground(true);
    UseSideStrip(sideStrip_);
  }
  for (int bit = 0; bit < 8; ++bit) {
    const auto i = static_cast<std::size_t>(bit);
    delete activeBoxes_[i];
    delete indicatorBoxes_[i];
    activeBoxes_[i] = new CMyCheckBox(plot, QRect(3, 0, kLeftMargin - 12, 8), kActiveFrame, kActiveFill,
                                      kActiveBoxId + bit, (activeMask & (1u << bit)) != 0);
    indicatorBoxes_[i] = new CMyCheckBox(sideStrip_, QRect(2, 0, kSideStripWidth - 4, 8), kIndicatorFrame,
                                         kIndicatorFill, kIndicatorBoxId + bit, false);
    indicatorBoxes_[i]->EnableClick(false);
    // A changed choice of active bits changes what the edit items can do.
    QObject::connect(activeBoxes_[i].data(), &CMyCheckBox::command, this, [this](int) {
      if (frame_ && IsActiveWindow()) frame_->RefreshCommandStates();
    });
  }
  boxesCreated_ = true;
}

bool CBinaryWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PlotWidget() && event->type() == QEvent::Resize) {
    // The plot takes its new size after this filter: the boxes follow once it has.
    QMetaObject::invokeMethod(
        this, [this] { LayoutBitBoxes(); }, Qt::QueuedConnection);
  }
  return CSoundWnd::eventFilter(watched, event);
}

// Centres each visible row's pair of boxes h / 2 above the row's baseline; a box is 16 pixels tall
// when the row is taller than 17, else 2 less than the row, never under 1, so a 10-pixel row gets
// 8-pixel boxes. Boxes of hidden bits are hidden.
void CBinaryWnd::LayoutBitBoxes() {
  if (!boxesCreated_) return;
  const int n = GetVisibleCount();
  const int h = RowHeight();
  const int boxHeight = std::max(h > 17 ? 16 : h - 2, 1);
  std::array<bool, 8> shown{};
  for (int k = 0; k < n; ++k) {
    const int bit = visibleList_[static_cast<std::size_t>(k)];
    const int centre = height_ - kBottomMargin - 5 - h / 2 - (n - k - 1) * h;
    const int top = centre - boxHeight / 2;
    const auto i = static_cast<std::size_t>(bit);
    if (activeBoxes_[i]) {
      activeBoxes_[i]->MoveTo(QRect(QPoint(3, top), QPoint(kLeftMargin - 10, top + boxHeight - 1)));
      activeBoxes_[i]->setVisible(true);
    }
    if (indicatorBoxes_[i]) {
      indicatorBoxes_[i]->MoveTo(QRect(QPoint(2, top), QPoint(kSideStripWidth - 3, top + boxHeight - 1)));
      indicatorBoxes_[i]->setVisible(true);
    }
    shown[i] = true;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (shown[i]) continue;
    if (activeBoxes_[i]) activeBoxes_[i]->setVisible(false);
    if (indicatorBoxes_[i]) indicatorBoxes_[i]->setVisible(false);
  }
  Repaint();
}

// FillCache runs first so the byte comes from the current view; each visible row's indicator then
// shows its bit of the byte under the cursor, so byte 0x08 checks only the box of bit 3.
// lastIndicator_ keeps that byte.
void CBinaryWnd::UpdateIndicators() {
  if (!boxesCreated_) return;
  FillCache();
  const std::uint8_t byte = CachedColumn(PosToPixel(cursor_) - kLeftMargin);
  for (int bit : visibleList_) {
    if (CMyCheckBox* box = indicatorBoxes_[static_cast<std::size_t>(bit)]) box->SetCheck((byte >> bit) & 1);
  }
  lastIndicator_ = byte;
}

// A state that does not decode, or is of a kind other than 'B', is refused before any window is
// made. The rows are set before CreateChild, the active mask is applied as the boxes are made, and
// placement is restored before FinishCreation lays out the boxes and title.
bool CBinaryWnd::RestoreState(const GroupWindowRecord& record, CMainMDIFrame& frame) {
  CSoundWndState state;
  if (!state.Decode(record.state) || state.kind != 'B') return false;
  state.ClampTo(length_);
  // The rows follow the mask; a count that disagrees with it is not used.
  visibleMask_ = static_cast<std::uint16_t>(state.visibleMask & 0xFF);
  RebuildVisibleList();
  if (!CreateChild(frame)) return false;
  LayoutToolBar();
  ShowToolBar(state.toolBarVisible);
  CreateBitBoxes(static_cast<std::uint16_t>(state.activeMask & 0xFF));
  RestorePlacement(state);
  FinishCreation();
  RestoreViewAndShow(state);
  return true;
}

// Both the row count and the mask are written, though RestoreState takes only the mask; the record
// is marked as not a wave one and carries no markers.
bool CBinaryWnd::SaveState(GroupWindowRecord& record) {
  CSoundWndState state;
  SaveViewState(state, 'B');
  state.visibleBits = static_cast<std::int16_t>(GetVisibleCount());
  state.visibleMask = static_cast<std::int16_t>(visibleMask_);
  state.activeMask = static_cast<std::int16_t>(GetActiveMask());
  record.wave = false;
  record.state = state.Encode();
  record.markers.clear();
  return true;
}

// Replaces the first %s of the mode's string with the full path or only the file name, as the full
// path names setting chooses; a string without %s is used as it is.
void CBinaryWnd::UpdateTitle() {
  const bool fullPath = frame_ && frame_->Settings().fullPathNames != 0;
  const std::string name = fullPath ? path_ : GetFileNameExt(path_);
  std::string caption = plat::LoadString(kTitleFormatId + static_cast<unsigned>(std::clamp(paintMode_, 0, 2)));
  const std::size_t at = caption.find("%s");
  if (at != std::string::npos) caption.replace(at, 2, name);
  setWindowTitle(QString::fromStdString(caption));
}

// On activation this window becomes the Find bits target, and a companion wave window becomes the
// destination unless it is minimized or is already the destination.
void CBinaryWnd::OnMDIActivate(bool activate, ISoundWindow*, ISoundWindow*) {
  if (!activate) return;
  if (CFindBitsDlg* find = CFindBitsDlg::Instance()) find->SetTarget(this);
  ISoundWindow* companion = FindCompanionWaveWindow();
  if (companion && frame_ && !(companion->SubWindow() && companion->SubWindow()->isMinimized()) &&
      !companion->IsDestination())
    frame_->SetDestination(companion);
}

// Field 3 refreshes the bit indicators; every other field is left to the sound window base.
void CBinaryWnd::UpdateToolBarField(int field) {
  if (field == 3) {
    UpdateIndicators();
  } else {
    CSoundWnd::UpdateToolBarField(field);
  }
}

// The file object is reset and its length read again before the base class reloads the view with
// it.
void CBinaryWnd::ReloadFile() {
  file_.Reset();
  length_ = std::max<std::int64_t>(file_.GetLength(), 0);
  CSoundWnd::ReloadFile();
}

// The global several-files delete flags are reset before the question is asked.
void CBinaryWnd::DeleteFileCmd() {
  g_bDeleteSeveral = 0;
  g_bDeleteYesToAll = 0;
  const std::string question =
      plat::FormatText(plat::LoadString(kDeleteQuestionId).c_str(), PathForText(path_).c_str());
  if (!AskDeleteFile(this, question)) return;
  // The file is closed before it is deleted and is reopened when the delete fails.
  file_.Close();
  if (!plat::DeletePath(path_)) {
    // The window stays on its file.
    ShowError(plat::FormatText(plat::LoadString(kDeleteFailedId).c_str(), PathForText(path_).c_str()));
    ReopenFile();
    return;
  }
  // After a delete the selection is cleared, the window closes and the frame is told that no child
  // is active.
  ClearBlock();
  close();
  if (frame_) frame_->OnActiveChildChanged(nullptr);
}

// Allows 10 pixels per visible row besides the margin, frame, bars and 10 more pixels, so 8 rows
// need 80 pixels of rows.
int CBinaryWnd::GetMinTrackHeight() const {
  return kBottomMargin + 10 * GetVisibleCount() + FrameAndBarsHeight() + 10;
}

// --- Display ---

bool CBinaryWnd::ReadColumns(CDetFile& file, std::int64_t first, int columns, int resolution,
                             std::uint8_t* out) {
  // Zeroed first, so columns past the end of the file or after a short read stay 0; at resolution
  // 1 each byte is one column, and a failed seek answers false.
  std::fill(out, out + columns, std::uint8_t{0});
  if (columns <= 0) return true;
  if (file.Seek(first, 0) != first) return false;
  if (resolution <= 1) return file.Read(out, columns) >= 0;
  // Whole columns from blocks of at most 48 KB: the memory in use does not grow with the
  // resolution beyond one column.
  const int perChunk = std::max(0xC000 / resolution, 1);
  // Resolution 100 gives 0xC000 / 100 = 491 columns per read, a block of 49,100 bytes.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(perChunk) * static_cast<std::size_t>(resolution));
  for (int done = 0; done < columns;) {
    const int n = std::min(perChunk, columns - done);
    const std::int32_t want = n * resolution;
    const std::int32_t got = file.Read(block.data(), want);
    if (got < 0) return false;
    for (int c = 0; c < n; ++c) {
      const std::int32_t from = c * resolution;
      // A short read ends the columns; its last column may OR fewer than resolution bytes.
      if (from >= got) break;
      out[done + c] = OrBytes(block.data() + from, static_cast<std::size_t>(std::min(resolution, got - from)));
    }
    if (got < want) break;  // the end of the file
    done += n;
  }
  return true;
}

void CBinaryWnd::FillCache() {
  const int columns = std::max(GetColumnCount(), 0);
  // Nothing is read while start, resolution and column count match the last fill.
  if (cacheResolution_ == resolution_ && cacheStart_ == displayStart_ && cacheColumns_ == columns) return;
  const std::int64_t r = resolution_;
  const bool sameGrid = cacheResolution_ == resolution_ && cacheColumns_ == columns;
  // With the same grid, the planned move shifts the columns still on screen and names the range to
  // read; otherwise the cache is resized and zeroed, and the plan's read range is what gets read.
  const ColumnCacheMove move = PlanColumnCacheMove(sameGrid, cacheStart_, displayStart_, resolution_, columns);
  // The cache follows the plot's width, whatever the screen.
  if (!sameGrid) cache_.assign(static_cast<std::size_t>(columns), 0);
  MoveCachedColumns<std::uint8_t>(cache_, 1, columns, move, 0);
  // The uncovered columns are read; those at or past the end stay 0.
  const std::int64_t pos = displayStart_ + move.readFirst * r;
  if (opened_ && pos < length_ && move.readCount > 0) {
    // Only columns up to the end of the file are read: 250 bytes left at resolution 100 give (250
    // + 99) / 100 = 3 columns, the last covering 50 bytes.
    const int readable = static_cast<int>(std::min<std::int64_t>(move.readCount, (length_ - pos + r - 1) / r));
    ReadColumns(file_, pos, readable, resolution_, cache_.data() + move.readFirst);
    // positionsRead_ adds the bytes read, capped at the end of the file.
    positionsRead_ += std::min<std::int64_t>(readable * r, length_ - pos);
  }
  // The keys are stored last, so the next call for the same view reads nothing.
  cacheStart_ = displayStart_;
  cacheResolution_ = resolution_;
  cacheColumns_ = columns;
}

void CBinaryWnd::DisplayStartMoved() {
  // Refreshes the cache for the new start, notes whether the cursor is still on the plot and
  // updates the indicators.
  FillCache();
  cursorVisible_ = IsPosVisible(cursor_);
  if (boxesCreated_) UpdateIndicators();
}

void CBinaryWnd::Draw(QPainter& painter, const QRect& clip) {
  const QColor background = Colour(0);
  // The side strip takes colour 0 as its background so it matches the plot.
  if (sideStrip_ && sideStrip_->palette().color(QPalette::Window) != background) {
    QPalette palette = sideStrip_->palette();
    palette.setColor(QPalette::Window, background);
    sideStrip_->setPalette(palette);
  }
  painter.fillRect(QRect(0, 0, width_, height_), background);
  first_ = displayStart_;
  // last_ is the position of the last plot column, width less the left margin and 2 pixels, times
  // the resolution.
  last_ = displayStart_ + static_cast<std::int64_t>(width_ - kLeftMargin - 2) * resolution_;
  DrawAxes(painter, clip, 0, height_ - kBottomMargin);
  FillCache();
  const int n = GetVisibleCount();
  const int h = RowHeight();
  const int from = std::max(0, clip.left() - kLeftMargin - 1);
  // to is bounded by the clip, the plot width and the cache size, so c never indexes past cache_.
  const int to = std::min({clip.right() + 1 - kLeftMargin + 1, width_ - kLeftMargin - 2, CachedColumns() - 1});
  const QColor bits = highlight_ ? kHighlightColour : kBitColour;
  painter.save();
  painter.setPen(QPen(bits, 0));
  std::vector<QLine> lines;
  for (int j = 0; j < n; ++j) {
    const int y = RowBaseLine(j);
    const int bit = visibleList_[static_cast<std::size_t>(j)];
    if (to >= from) lines.emplace_back(kLeftMargin + from, y, kLeftMargin + to, y);
    // A stroke rises from the baseline to h / 5 below the row above, about four fifths of the row
    // height; all baselines and strokes go out in one drawLines call.
    const int top = y - h + h / 5;
    for (int c = from; c <= to; ++c) {
      if ((cache_[static_cast<std::size_t>(c)] >> bit) & 1) lines.emplace_back(kLeftMargin + c, y, kLeftMargin + c, top);
    }
  }
  if (!lines.empty()) painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  painter.setFont(GetSmallFont());
  painter.setPen(kBitColour);
  // Each row's bit number is written right-aligned in the 40 pixels left of the plot, its bottom
  // on the baseline.
  for (int j = 0; j < n; ++j) {
    const int y = RowBaseLine(j);
    painter.drawText(QRect(kLeftMargin - 2 - 40, y - 40, 40, 41), Qt::AlignRight | Qt::AlignBottom,
                     QString::number(visibleList_[static_cast<std::size_t>(j)]));
  }
  painter.restore();
}

void CBinaryWnd::RepaintColumns(std::int64_t a, std::int64_t b) {
  // Only the changed columns are read again, then the window is repainted.
  const std::int64_t lo = std::min(a, b);
  const std::int64_t hi = std::max(a, b);
  const std::int64_t r = resolution_;
  FillCache();
  const int columns = CachedColumns();
  // Turns the changed range into cache columns: start 1000, resolution 10 and positions 1055 to
  // 1123 give columns 5 to 12, clamped to the cache.
  const std::int64_t first = std::max<std::int64_t>((lo - displayStart_) / r, 0);
  const std::int64_t last = std::min<std::int64_t>((hi - displayStart_) / r, columns - 1);
  // Nothing is read when the range ends before the view or starts past its last column.
  if (hi >= displayStart_ && first <= last) {
    const int c0 = static_cast<int>(first);
    const int count = static_cast<int>(last - first + 1);
    const std::int64_t pos = displayStart_ + c0 * r;
    // The columns are zeroed first, so positions past the end of the file stay clear.
    std::fill(cache_.begin() + c0, cache_.begin() + c0 + count, std::uint8_t{0});
    if (pos < length_) {
      const int readable = static_cast<int>(std::min<std::int64_t>(count, (length_ - pos + r - 1) / r));
      ReadColumns(file_, pos, readable, resolution_, cache_.data() + c0);
    }
  }
  UpdateIndicators();
  Repaint();
}

// --- Menus and commands ---

WindowMenu CBinaryWnd::GetWindowMenu() const {
  // The synchronized binary menu needs full synchronization on and at least one binary window.
  const bool full = frame_ && frame_->IsSyncItemOn(kSyncItemFull) && frame_->BinaryWindowCount() >= 1;
  return full ? WindowMenu::BinarySynchronized : WindowMenu::Binary;
}

void CBinaryWnd::UpdateMenuStates(IMenuState& menu) {
  // These five play items are unchecked and only the last play command is checked.
  for (unsigned id : {1001u, 1002u, 1003u, 40005u, 1005u}) menu.CheckItem(id, false);
  menu.CheckItem(PlayGlobals().lastPlayCommand, true);
  UpdateEditMenu(menu);
}

void CBinaryWnd::UpdateEditMenu(IMenuState& menu) {
  CSoundWnd::UpdateEditMenu(menu);
  // Bit edits need a shown selection, the paste items need data in the paste buffer, and playing
  // the paste buffer stays off.
  for (unsigned id : {kCmdSetBits, kCmdClearBits, kCmdToggleBits}) menu.EnableItem(id, selectionShown_);
  const bool pasteData = PasteLength() > 0;
  for (unsigned id : {kCmdSavePasteBuffer, kCmdPasteInsert, kCmdPasteOver, kCmdPasteFill})
    menu.EnableItem(id, pasteData);
  menu.EnableItem(kCmdPlayPasteBuffer, false);
  menu.EnableItem(kCmdSetBitsMode, paintingAllowed_);
  menu.EnableItem(kCmdClearBitsMode, paintingAllowed_);
  // Without painting allowed these editing and saving items are switched off, whatever the lines
  // above enabled.
  if (!paintingAllowed_)
    for (unsigned id : {kCmdSetBits, kCmdClearBits, kCmdToggleBits, kCmdCut, kCmdPasteInsert, kCmdPasteOver,
                        kCmdPasteFill, kCmdSaveAs, kCmdRename, kCmdOpenUndoFile, kCmdUndo})
      menu.EnableItem(id, false);
  menu.CheckItem(kCmdSetBitsMode, paintMode_ == 1);
  menu.CheckItem(kCmdClearBitsMode, paintMode_ == 2);
  menu.CheckItem(kCmdNormalMode, paintMode_ == 0);
}

// Lists the commands the binary window carries out itself; any other is left to the sound window
// base.
bool CBinaryWnd::HandlesCommand(unsigned id) const {
  switch (id) {
    case kCmdSaveAs:
    case kCmdCreateUndoFile:
    case kCmdOpenUndoFile:
    case kCmdCut:
    case kCmdCopy:
    case kCmdSavePasteBuffer:
    case kCmdPasteInsert:
    case kCmdPasteOver:
    case kCmdPasteFill:
    case kCmdFindBits:
    case kCmdSetBits:
    case kCmdClearBits:
    case kCmdToggleBits:
    case kCmdSelectModified:
    case kCmdSetBitsMode:
    case kCmdClearBitsMode:
    case kCmdNormalMode:
    case kCmdVisibleBits:
    case kCmdLeftChannel:
    case kCmdRightChannel:
    case kCmdRename:
      return true;
    default:
      return CSoundWnd::HandlesCommand(id);
  }
}

void CBinaryWnd::OnChannelCommand(unsigned id) {
  if (!stereo_) return;
  // The channel commands switch a channel off and on again; the companion follows.
  const int only = id == kCmdLeftChannel ? 1 : 2;
  SetShownChannel(shownChannel_ == only ? 0 : only, true);
  // Other windows are synchronized only while this one notifies.
  if (notify_ && frame_) {
    frame_->Synchronize(this, kSyncStereo);
    frame_->AutoStrip();
  }
}

void CBinaryWnd::SetShownChannel(int channel, bool followCompanion) {
  if (!stereo_) return;
  shownChannel_ = std::clamp(channel, 0, 2);
  SetVisibleBits(shownChannel_ == 0 ? kStereoMask : shownChannel_ == 1 ? kRightMask : kMonoMask);
  if (created_) ApplyMinimumTrackSize();
  UpdateTitle();
  if (!followCompanion) return;
  if (ISoundWindow* companion = FindCompanionWaveWindow()) {
    // The companion does not notify while it takes the channel, and its notifying is then put back
    // as it was.
    const bool notify = companion->IsNotifying();
    companion->SetNotifying(false);
    companion->SetShownChannel(shownChannel_);
    companion->SetNotifying(notify);
  }
}

void CBinaryWnd::OnVisibleBits() {
  // The dialog edits a copy of the mask; only OK applies it.
  std::uint16_t mask = visibleMask_;
  CVisibleBitsDlg dialog(mask, this);
  if (dialog.DoModal() != IDOK) return;
  SetVisibleBits(mask);
  // When the new rows need more height the window grows, and moves up if its bottom would leave
  // the MDI area, but its top never goes above the area's top.
  if (height() < GetMinTrackHeight()) {
    QRect rect = geometry();
    rect.setHeight(GetMinTrackHeight());
    // Moved up when its bottom would leave the MDI area.
    if (QWidget* area = parentWidget(); area && rect.bottom() > area->height())
      rect.moveBottom(std::max(area->height() - 1, rect.height() - 1));
    setGeometry(rect);
  }
  ApplyMinimumTrackSize();
  LayoutBitBoxes();
  if (frame_) frame_->AutoStrip();
}

ISoundWindow* CBinaryWnd::WaveTarget() const {
  if (!frame_) return nullptr;
  // With exactly one wave window open, that one; otherwise the companion wave window, else the
  // frame's source window, which may be of any kind and is then refused by the caller's cast.
  ISoundWindow* only = nullptr;
  int waves = 0;
  for (ISoundWindow* window : frame_->CollectSoundWindows()) {
    if (window->GetKind() != kWaveWindowKind) continue;
    only = window;
    ++waves;
  }
  if (waves == 1) return only;
  if (ISoundWindow* companion = FindCompanionWaveWindow()) return companion;
  return frame_->GetSourceWindow();
}

bool CBinaryWnd::OnKeyDownWnd(int key, Qt::KeyboardModifiers modifiers) {
  // Up and Down go to the wave target only while the multiplier or full synchronization is on;
  // otherwise they are refused here and never reach the base class.
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    // The amplitude keys belong to the wave window while the multiplier follows it.
    const bool follows = frame_ && (frame_->IsSyncItemOn(kSyncMultiplier) || frame_->IsSyncItemOn(kSyncItemFull));
    if (!follows) return false;
    auto* wave = dynamic_cast<CSoundWnd*>(WaveTarget());
    if (!wave) return false;
    wave->OnKeyDownWnd(key, modifiers);
    if (frame_ && IsActiveWindow()) emit frame_->toolBarUpdateRequested(this);
    return true;
  }
  const std::int64_t before = cursor_;
  if (!CSoundWnd::OnKeyDownWnd(key, modifiers)) return false;
  // Other keys move the cursor through the base class; in set or clear bits mode the bits between
  // the old and new cursor are then changed.
  if (paintMode_ != 0 && cursor_ != before) ModifyBits(paintMode_, before, cursor_);
  return true;
}
