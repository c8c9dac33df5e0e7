/*
 * Shows one wave soundfile in a window. It opens the file writable where it can and read-only
 * otherwise, or creates a working file it deletes on close, and it reads the header into the
 * vertical model. Drawing uses a per-column min/max envelope in cacheMin_/cacheMax_, which
 * FillCache keeps in step with the horizontal position by reading only the columns a scroll
 * uncovers; at coarse resolutions a CWaveSummary built in the background serves the reads. The
 * band bottom_..top_ moves through the multiplier, the centre and the scroll bar, and each change
 * goes to the frame while notify_ is set.
 */
#include "shell/wavewnd/WaveWnd.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "analysis/AnalysisTools.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/soundwnd/ColumnCache.h"
#include "shell/wavewnd/FrameDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/MarkerDlg.h"
#include "shell/common/SyncTable.h"
#include "shell/wavewnd/WavePlayback.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/GroupFile.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundWndState.h"
#include "ui/DeleteFileDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/MainToolBar.h"
#include "ui/Resources.h"

namespace {

// The in-window toolbars of mono (11001) and stereo (11003) files: cursor, file length, the
// value(s) at the cursor and the selection's ends, 88 pixels wide.
DialogTemplate WaveToolBarTemplate(unsigned id, bool stereo) {
  const int rows = stereo ? 6 : 5;
  const int row = stereo ? 12 : 11;  // [pixels]
  // Height is a 2-pixel border at each side around the rows: mono has 5 rows of 11 pixels and
  // stereo 6 rows of 12, e.g. stereo 2 + 6*12 + 2 = 76.
  DialogTemplate t{id, "", QSize(88, 2 + rows * row + 2), {}, false};
  const char* labels[] = {"t:", "FS:", stereo ? "L(t):" : "S(t):", "R(t):", "BS:", "BE:"};
  const int ids[] = {101, 102, 106, 107, 103, 104};
  int y = 2;
  for (int i = 0; i < 6; ++i) {
    // Mono skips the R(t) row, index 3, so its BS and BE rows move up one row.
    if (!stereo && i == 3) continue;
    t.controls.push_back({ControlKind::Label, kNoControlId, labels[i], QRect(2, y, 26, row), 0});
    t.controls.push_back({ControlKind::Label, ids[i], "", QRect(28, y, 58, row), kCtlRight});
    y += row;
  }
  // Without a selection the toolbar (one pixel taller than this frame) ends where the
  // selection rows begin, so that no part of their captions shows.
  const int withoutSelection = 2 + (rows - 2) * row - 1;
  // Frame 1069 is the outline without a selection, e.g. mono 2 + 3*11 - 1 = 34 pixels; frame 1070
  // reaches two pixels below the last row, e.g. mono 57 + 2 = 59.
  t.controls.push_back({ControlKind::Frame, 1069, "", QRect(0, 0, 88, withoutSelection), 0});
  t.controls.push_back({ControlKind::Frame, 1070, "", QRect(0, 0, 88, y + 2), 0});
  return t;
}

constexpr unsigned kConvertRawQuestionId = 5158;       // "This is a RAW file. Do you want to convert it..."
constexpr unsigned kRootDestinationQuestionId = 5159;  // "This is a ROOT file. Proceeding may overwrite..."

// Both layouts are built once, when static objects are made, and handed to
// DialogTemplateRegistration under ids 11001 and 11003.
const DialogTemplateRegistration kMonoToolBar(WaveToolBarTemplate(11001, false));
const DialogTemplateRegistration kStereoToolBar(WaveToolBarTemplate(11003, true));

// Upper-cases the last characters of text and compares them with tail, so tail must itself be
// upper case; e.g. "take.raw" matches "RAW", and a text shorter than tail never matches.
bool EndsWithNoCase(const std::string& text, const char* tail) {
  const std::size_t n = std::char_traits<char>::length(tail);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
  }
  return true;
}

}  // namespace

CWaveWnd::CWaveWnd(const std::string& path, const WAVEFILEHEADER* rawFormat)
    : path_(path), lastPlayCommand_(PlayGlobals().lastPlayCommand) {
  // Position -1 marks an unused click slot.
  std::fill(std::begin(clickPositions_), std::end(clickPositions_), -1);
  std::fill(std::begin(clickAmplitudes_), std::end(clickAmplitudes_), 0);
  OpenSoundfile(rawFormat);
}

CWaveWnd::~CWaveWnd() {
  // The compare panel's alternatives are this window's temporary files.
  CloseComparePanel();
  // The analysis tools let go of the window; then the close notice, which needs the
  // window's kind while the window is still a wave window.
  analysis_ui::AnalysisWindowClosing(this);
  ReportClosed();
  // The tool dialogs outlive the window: they are left without one.
  LeaveToolDialogs();
  // Only a working file the window created, with keepFile_ false, is deleted on close; a user's
  // file is only closed.
  if (keepFile_) {
    file_.Close();
  } else {
    file_.CloseAndDelete();
  }
}

bool CWaveWnd::ReopenFile() {
  // The summary is detached before the close; the reopen uses the raw format given at creation, if
  // there was one.
  file_.SetSummary(nullptr);
  file_.Close();
  // As opening does: a file this user may only read (a read-only file Save as replaced keeps
  // its mode) is shown read-only, and the edits refuse it.
  opened_ = OpenWritableElseReadOnly(hasRawFormat_ ? &rawFormat_ : nullptr, false);
  return opened_;
}

bool CWaveWnd::OpenWritableElseReadOnly(const WAVEFILEHEADER* format, bool reportReadFailure) {
  // Only the last try may report: a file that opens for reading is no failure.
  const int shown = g_showFileErrors;
  g_showFileErrors = 0;
  bool opened = file_.OpenWithFormat(path_, OF_READWRITE, format) != 0;
  // For the read-only try, reporting follows reportReadFailure when it is set and the caller's
  // setting otherwise; the saved setting is put back at the end either way.
  g_showFileErrors = reportReadFailure ? 1 : shown;
  if (!opened) opened = file_.OpenWithFormat(path_, OF_READ, format) != 0;
  g_showFileErrors = shown;
  return opened;
}

void CWaveWnd::OpenSoundfile(const WAVEFILEHEADER* rawFormat) {
  if (rawFormat) {
    hasRawFormat_ = true;
    rawFormat_ = *rawFormat;
  }
  const std::string name = GetFileNameExt(path_);
  // A path beginning with "wave" or "WAVE" is a working file the window creates and deletes on
  // close; any other path is kept. Only a kept file counts as raw, by a name ending in RAW in any
  // letter case.
  keepFile_ = !(path_.size() >= 4 && (path_.compare(0, 4, "wave") == 0 || path_.compare(0, 4, "WAVE") == 0));
  raw_ = keepFile_ && EndsWithNoCase(path_, "RAW");
  file_.SetCloseBetweenAccesses(1);
  if (keepFile_) {
    opened_ = OpenWritableElseReadOnly(rawFormat, true);
  } else {
    // A new working file gets the default header and is created read-write.
    file_.SetDefaultHeader();
    opened_ = file_.OpenWithFormat(path_, OF_CREATE | OF_READWRITE, nullptr) != 0;
  }
  // When no open succeeds, opened_ stays false and the header fields and info flags keep their
  // defaults.
  if (!opened_) return;
  ReadInfoFlags();
  TakeHeader();
}

void CWaveWnd::ReadInfoFlags() {
  std::string info;
  // root_ is set only when an info file exists, loads, and carries a nonzero root flag.
  registered_ = HasInfoFile(path_, &info);
  root_ = false;
  CSoundInfo record;
  if (registered_ && record.Load(info)) root_ = record.rootFlag != 0;
}

void CWaveWnd::TakeHeader() {
  WAVEFILEHEADER header;
  if (file_.GetHeader(&header)) {
    stereo_ = header.channels == 2;
    const bool was8 = bits8_;
    bits8_ = header.bitsPerSample == 8;
    // The rate is capped at 0x7FFFFFFF so it fits an int.
    sampleRate_ = static_cast<int>(std::min<std::uint32_t>(header.sampleRate, 0x7FFFFFFF));
    // The band is reset only when the sample width changes or on the first header (span_ 0), so a
    // reload in the same format keeps the current zoom.
    if (was8 != bits8_ || span_ == 0) ResetVerticalModel();
  }
  // A negative frame count becomes 0.
  length_ = std::max<std::int64_t>(file_.GetLengthFrames(), 0);
}

void CWaveWnd::ResetVerticalModel() {
  // 8-bit samples are unsigned, 0..255, and 16-bit samples are signed, -32768..32767; after a
  // reset the band shows the whole range.
  vMinimum_ = bits8_ ? 0 : -32768;
  vMaximum_ = bits8_ ? 255 : 32767;
  span_ = bits8_ ? 256 : 65536;
  bottom_ = vMinimum_;
  top_ = vMaximum_;
}

void CWaveWnd::GetValueAtCursor(int& left, int& right) const {
  // The value is the cached column minimum at the cursor's pixel, not the sample itself. A cursor
  // outside the cached columns gives 0, and mono reports the same value for both.
  const int column = PosToPixel(cursor_) - kLeftMargin;
  left = right = 0;
  if (column < 0 || column >= cacheColumns_) return;
  left = CachedMin(column, 0);
  right = stereo_ ? CachedMin(column, 1) : left;
}

std::int64_t CWaveWnd::GetVisibleRange(std::int64_t& first, std::int64_t& last) const {
  first = displayStart_;
  // The plot's last two columns are its frame; a window too narrow for any column shows
  // its first frame only.
  const std::int64_t columns = std::max(GetColumnCount() - 2, 0);
  // E.g. 100 columns at resolution 10 from frame 0 give last = 98*10 = 980, unless the file ends
  // sooner; an empty file gives -1.
  last = std::min(first + columns * resolution_, length_ - 1);
  return last;
}

std::string CWaveWnd::GetDetFileName() const {
  return MakeDetFilePath(path_);
}

ISoundWindow* CWaveWnd::FindDetWindow() const {
  return frame_ ? frame_->FindWindowByPath(GetDetFileName()) : nullptr;
}

void CWaveWnd::UpdateToolBarField(int field) {
  // Only field 3, the value at the cursor, is handled here; R(t), 107, exists only on the stereo
  // toolbar.
  if (field != 3) {
    CSoundWnd::UpdateToolBarField(field);
    return;
  }
  int left = 0;
  int right = 0;
  GetValueAtCursor(left, right);
  SetToolBarText(106, std::to_string(left));
  if (stereo_) SetToolBarText(107, std::to_string(right));
}

bool CWaveWnd::CreateForFile(CMainMDIFrame& frame) {
  if (!CreateChild(frame)) return false;
  setWindowIcon(QIcon(LoadPlainBitmap(QStringLiteral("ICON_WAVE"))));
  LayoutToolBar();
  CreateIndicators();
  UpdateTitle();
  SetDisplayStart(0, 0);
  SetMultiplier(1);
  SetResolution(resolution_);
  // notify_ is set only after the first position, multiplier and resolution are applied, so
  // SetMultiplier's first change is not sent to the frame.
  notify_ = true;
  ready_ = true;
  Repaint();
  return true;
}

bool CWaveWnd::RestoreState(const GroupWindowRecord& record, CMainMDIFrame& frame) {
  CSoundWndState state;
  if (!state.Decode(record.state) || state.kind != 'W') return false;
  // Positions from a group file are pulled back into the file as it is now.
  state.ClampTo(length_);
  const int full = bits8_ ? 256 : 65536;
  // A saved band is used only if it lies within the current sample range, keeps bottom below top,
  // and has a span within SetMultiplier's limits (2..256 for 8 bits, 512..65536 for 16); otherwise
  // the band from the header stays.
  const bool bandFits = state.span >= (bits8_ ? 2 : 512) && state.span <= full && state.bottom >= vMinimum_ &&
                        state.top <= vMaximum_ && state.bottom < state.top;
  if (bandFits) {
    span_ = state.span;
    bottom_ = state.bottom;
    top_ = state.top;
  }
  source_ = state.source;
  // Source and destination exclude each other, and source wins.
  destination_ = state.destination && !source_;
  // Only a command that plays can come back as the one Space repeats.
  if (IsLastPlayCommand(static_cast<std::uint16_t>(state.lastPlayCommand)))
    lastPlayCommand_ = static_cast<std::uint16_t>(state.lastPlayCommand);
  // Each numbered marker comes back at its number; one outside the file as it is now
  // becomes empty.
  markers_.clear();
  // E.g. markers {10, 5000, 20} on a 1000-frame file become {10, -1, 20}; trailing -1 entries are
  // then removed.
  for (std::int32_t marker : record.markers) markers_.push_back(marker >= 0 && marker < length_ ? marker : -1);
  while (!markers_.empty() && markers_.back() < 0) markers_.pop_back();
  // Click amplitudes are kept as their low 16 bits: read unsigned, so that 32,768 stays so.
  for (std::size_t i = 0; i < CSoundWndState::kClickSlots; ++i) {
    const std::int32_t pos = state.clickPositions[i];
    clickPositions_[i] = pos >= 0 && pos < length_ ? pos : -1;
    clickAmplitudes_[i] = static_cast<std::uint16_t>(state.clickAmplitudes[i]);
  }
  // -1 means no slot is used; a larger value is cut to the last slot.
  highestClick_ = std::clamp<int>(state.highestClickSlot, -1, kClickSlots - 1);
  clickCompanion_ = state.clickCompanion;
  // A frame range is taken only when it is non-empty and within the file; otherwise the current
  // one stays.
  if (state.frameStart >= 0 && state.frameStart < state.frameEnd && state.frameEnd <= length_) {
    frameStart_ = state.frameStart;
    frameEnd_ = state.frameEnd;
  }
  frameThird_ = state.frameThird;
  // A mono file always shows channel 0.
  shownChannel_ = stereo_ ? state.shownChannel : 0;
  if (!CreateChild(frame)) return false;
  setWindowIcon(QIcon(LoadPlainBitmap(QStringLiteral("ICON_WAVE"))));
  LayoutToolBar();
  ShowToolBar(state.toolBarVisible);
  CreateIndicators();
  RestorePlacement(state);
  UpdateTitle();
  RestoreViewAndShow(state);
  return true;
}

bool CWaveWnd::SaveState(GroupWindowRecord& record) {
  CSoundWndState state;
  SaveViewState(state, 'W');
  state.span = span_;
  state.bottom = bottom_;
  state.top = top_;
  state.keepFile = keepFile_;
  state.source = source_;
  state.destination = destination_;
  state.stereo = stereo_;
  state.shownChannel = static_cast<std::int16_t>(shownChannel_);
  // Stored as 16 bits by way of unsigned, which RestoreState reads back as the same command.
  state.lastPlayCommand = static_cast<std::int16_t>(static_cast<std::uint16_t>(lastPlayCommand_));
  state.highestClickSlot = static_cast<std::int16_t>(highestClick_);
  state.clickCompanion = static_cast<std::int16_t>(clickCompanion_);
  for (std::size_t i = 0; i < CSoundWndState::kClickSlots; ++i) {
    state.clickPositions[i] = clickPositions_[i];
    state.clickAmplitudes[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(clickAmplitudes_[i]));
  }
  state.frameStart = frameStart_;
  state.frameEnd = frameEnd_;
  state.frameThird = frameThird_;
  // The count is stored beside the markers so the record tells how many follow.
  state.markerCount = static_cast<std::int32_t>(markers_.size());
  record.wave = true;
  record.state = state.Encode();
  record.markers = markers_;
  return true;
}

void CWaveWnd::UpdateTitle() {
  // raw_ follows the current path_ each time the title is built.
  raw_ = keepFile_ && EndsWithNoCase(path_, "RAW");
  const bool fullPath = frame_ && frame_->Settings().fullPathNames != 0;
  const std::string name = fullPath ? path_ : GetFileNameExt(path_);
  std::string suffix;
  if (stereo_ && shownChannel_ == 1) suffix = plat::LoadString(5160);
  if (stereo_ && shownChannel_ == 2) suffix = plat::LoadString(5161);
  // Caption strings by role: 5162 for the source, 5163 for the destination, 5164 otherwise; suffix
  // 5160 goes with shownChannel_ 1 and 5161 with 2.
  const unsigned format = source_ ? 5162 : destination_ ? 5163 : 5164;
  std::string caption = plat::LoadString(format);
  // The caption formats hold two %s: the name, then the channel suffix.
  for (const std::string& part : {name, suffix}) {
    const std::size_t at = caption.find("%s");
    // A format with fewer %s leaves the remaining parts out.
    if (at != std::string::npos) caption.replace(at, 2, part);
  }
  setWindowTitle(QString::fromStdString(caption));
}

void CWaveWnd::SetShownChannel(int channel) {
  if (!stereo_) return;
  // Values outside 0..2 are clamped; 0 draws both channels as two bands.
  shownChannel_ = std::clamp(channel, 0, 2);
  UpdateTitle();
  Repaint();
  analysis_ui::NotifySpectrumChannels(this, static_cast<unsigned>(shownChannel_));
}

int CWaveWnd::SetMultiplier(unsigned m) {
  const int full = bits8_ ? 256 : 65536;
  // The span is the full range divided by m, and m 0 gives the full range, e.g. 16 bits with m 4:
  // 65536/4 = 16384. The clamp keeps 2..256 for 8 bits and 512..65536 for 16.
  int span = m == 0 ? full : static_cast<int>(static_cast<unsigned>(full) / m);
  span = bits8_ ? std::clamp(span, 2, 256) : std::clamp(span, 512, 65536);
  // -1 tells the caller that nothing changed, e.g. at a zoom limit.
  if (span == span_) return -1;
  const int old = span_;
  // The band keeps its centre where it can, e.g. band -32768..32767, centre -32768 + 32768 = 0,
  // new span 16384 gives -8192..8192; at either end it is pushed back inside the range.
  const int centre = bottom_ + old / 2;
  bottom_ = centre - span / 2;
  if (bottom_ < vMinimum_) {
    bottom_ = vMinimum_;
    top_ = vMinimum_ + span;
  } else {
    top_ = centre + span / 2;
    if (top_ > vMaximum_) {
      top_ = vMaximum_;
      bottom_ = vMaximum_ - span;
    }
  }
  bottom_ = std::max(bottom_, vMinimum_);
  top_ = std::min(top_, vMaximum_);
  span_ = span;
  UpdateScrollRanges();
  Repaint();
  if (IsActiveWindow()) analysis_ui::UpdateFindPatternView(this);
  if (notify_ && frame_) frame_->Synchronize(this, kSyncMultiplier);
  // Returns the old span.
  return old;
}

void CWaveWnd::SetVerticalCentre(int centre) {
  // The centre comes in 16-bit units and is mapped onto the unsigned 8-bit scale, e.g. 0 becomes
  // 128 and 256 becomes 129.
  if (bits8_) centre = (centre >> 8) + 128;
  top_ = centre + span_ / 2;
  // A band that would pass either limit is pinned to it, keeping the span as far as the range
  // allows.
  if (top_ > vMaximum_) {
    top_ = vMaximum_;
    bottom_ = std::max(vMaximum_ - span_, vMinimum_);
  } else {
    bottom_ = centre - span_ / 2;
    if (bottom_ < vMinimum_) {
      bottom_ = vMinimum_;
      top_ = std::min(vMinimum_ + span_, vMaximum_);
    }
  }
  // The bar is moved only once UpdateScrollRanges has given it a step.
  if (vScrollStep_ != 0) SetVerticalBar(vScrollMax_, VerticalThumb(), vScrollStep_);
  Repaint();
  if (notify_ && frame_) frame_->Synchronize(this, kSyncOffset);
}

int CWaveWnd::GetVerticalCentre() const {
  // The reverse of the 8-bit mapping in SetVerticalCentre: 128 gives 0, and 8-bit results are
  // multiples of 256.
  const int centre = (bottom_ + top_) / 2;
  return bits8_ ? (centre - 128) * 256 : centre;
}

bool CWaveWnd::OnKeyDownWnd(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  // Ctrl+Home centres the band on 0, Shift+Up/Down scrolls it, and Up/Down zooms by 2, or by 8
  // with Ctrl.
  if (key == Qt::Key_Home && ctrl) {
    SetVerticalCentre(0);
    return true;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && (modifiers & Qt::ShiftModifier) && !ctrl) {
    OnVScroll(key == Qt::Key_Up ? 0 : 1);
    return true;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && !(modifiers & Qt::ShiftModifier)) {
    const int factor = ctrl ? 8 : 2;
    const int m = GetMultiplier();
    // E.g. multiplier 4 with Ctrl+Down gives 4/8 = 0, which SetMultiplier takes as the full range.
    const unsigned next = static_cast<unsigned>(key == Qt::Key_Up ? m * factor : m / factor);
    // The beep means the span did not change.
    if (SetMultiplier(next) < 0) MessageBeep(plat::MB_OK);
    return true;
  }
  return CSoundWnd::OnKeyDownWnd(key, modifiers);
}

void CWaveWnd::changeEvent(QEvent* event) {
  // Minimising a window takes away its source and destination roles.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && (source_ || destination_)) {
    source_ = false;
    destination_ = false;
    ShowRoles();
    UpdateTitle();
  }
  CSoundWnd::changeEvent(event);
}

void CWaveWnd::UpdateScrollRanges() {
  CSoundWnd::UpdateScrollRanges();
  // One position per quarter span across the range, e.g. 16 bits with span 16384: 65535*4/16384 =
  // 15 positions.
  const int positions =
      std::clamp(static_cast<int>(static_cast<std::int64_t>(vMaximum_ - vMinimum_) * 4 / span_), 1, 32767);
  // At the full span, 3 positions, the bar gets a single position and no step; otherwise e.g. 15
  // positions give vScrollMax_ 12 and a step of 4096.
  if (positions - 3 <= 1) {
    vScrollMax_ = 1;
    SetVerticalBar(1, 0, 0);
  } else {
    vScrollMax_ = positions - 3;
    vScrollStep_ = span_ / 4;
    SetVerticalBar(vScrollMax_, VerticalThumb(), span_ / 4);
  }
}

int CWaveWnd::VerticalThumb() const {
  if (vScrollStep_ == 0 || top_ >= vMaximum_) return 0;
  // Position 0 is the band touching the top, and each position is one step lower, e.g. top 8192,
  // step 4096: (32767-8192)/4096 + 1 = 6.
  return std::min((vMaximum_ - top_) / vScrollStep_ + 1, vScrollMax_);
}

void CWaveWnd::SyncVerticalFromScrollBar(int p) {
  TakeVerticalBar(p);
  // Moves from the scroll bar are passed on to synchronised windows; TakeVerticalBar by itself
  // does not pass them on.
  if (notify_ && frame_) frame_->Synchronize(this, kSyncOffset);
}

void CWaveWnd::TakeVerticalBar(int p) {
  const int quarter = span_ / 4;
  const int maximum = vScrollMax_;
  if (bits8_) {
    // For 8 bits, position vScrollMax_ puts the band at the bottom, and each position lower moves
    // it up a quarter span.
    bottom_ = vMinimum_ + (maximum - p) * quarter;
    top_ = bottom_ + span_;
    return;
  }
  // The middle position shows the band centred on 0.
  const int middle = maximum / 2;
  if (p < middle) {
    // E.g. vScrollMax_ 12 and span 16384: middle 6, and p 4 gives top = 2*4096 + 8192 = 16384,
    // bottom 0.
    top_ = std::min((middle - p) * quarter + span_ / 2, vMaximum_);
    bottom_ = top_ - span_;
  } else if (p > middle) {
    bottom_ = std::max(-span_ / 2 - (p - middle) * quarter, vMinimum_);
    top_ = bottom_ + span_;
  } else {
    bottom_ = std::max(-span_ / 2, vMinimum_);
    top_ = std::min(span_ / 2, vMaximum_);
  }
}

int CWaveWnd::CachedMin(int column, int channel) const {
  // In stereo the values are interleaved by column, channel 0 then channel 1; an index past the
  // cache gives 0.
  const std::size_t i = static_cast<std::size_t>(column * (stereo_ ? 2 : 1) + (stereo_ ? channel : 0));
  return i < cacheMin_.size() ? cacheMin_[i] : 0;
}

int CWaveWnd::CachedMax(int column, int channel) const {
  const std::size_t i = static_cast<std::size_t>(column * (stereo_ ? 2 : 1) + (stereo_ ? channel : 0));
  return i < cacheMax_.size() ? cacheMax_[i] : 0;
}


void CWaveWnd::FillCache() {
  const int columns = std::max(GetColumnCount(), 0);
  // Nothing is read when resolution, start and column count are all unchanged.
  if (cacheResolution_ == resolution_ && cacheStart_ == displayStart_ && cacheColumns_ == columns) return;
  const int channels = stereo_ ? 2 : 1;
  const std::int32_t silence = bits8_ ? 0x80 : 0;
  const bool sameGrid = cacheResolution_ == resolution_ && cacheColumns_ == columns;
  const ColumnCacheMove move = PlanColumnCacheMove(sameGrid, cacheStart_, displayStart_, resolution_, columns);
  // A new resolution or width refills the whole cache with silence, 0x80 for unsigned 8-bit and 0
  // for 16-bit.
  if (!sameGrid) {
    const std::size_t values = static_cast<std::size_t>(columns) * static_cast<std::size_t>(channels);
    cacheMin_.assign(values, silence);
    cacheMax_.assign(values, silence);
  }
  // A scroll by whole columns keeps the columns still in view; the others become silence
  // until they are read.
  MoveCachedColumns(cacheMin_, channels, columns, move, silence);
  MoveCachedColumns(cacheMax_, channels, columns, move, silence);
  // The cache keys are updated before the read, so columns a read leaves out stay silent until the
  // view moves.
  cacheResolution_ = resolution_;
  cacheStart_ = displayStart_;
  cacheColumns_ = columns;
  ReadEnvelopeColumns(move.readFirst, move.readCount);
}

void CWaveWnd::ReadEnvelopeColumns(int first, int count) {
  const std::int64_t r = resolution_;
  const std::int64_t from = displayStart_ + first * r;
  if (!opened_ || count <= 0 || from >= length_) return;
  // The columns to read end at the file's end; the rest stays silent.
  const auto toRead = static_cast<std::int32_t>(std::min<std::int64_t>(count, (length_ - from + r - 1) / r));
  const int channels = stereo_ ? 2 : 1;
  // Sparse reading is asked for only with the frame's turbo plotting on and 100 or more frames per
  // column. The summary is tried only when reading is not sparse and a column spans at least one
  // summary block.
  const int sparse = frame_ && frame_->Settings().turboPlotting != 0 && resolution_ >= 100 ? 1 : 0;
  if (!sparse && resolution_ >= CWaveSummary::kBlock) UseSummary();
  const std::size_t n = static_cast<std::size_t>(toRead) * static_cast<std::size_t>(channels);
  const std::size_t at = static_cast<std::size_t>(first) * static_cast<std::size_t>(channels);
  // Copies only the columns the file reports as read; a count of 0 or below copies none and leaves
  // silence.
  const auto keep = [&](const auto& mins, const auto& maxs, std::int32_t done) {
    const std::size_t got = done > 0 ? static_cast<std::size_t>(done) * static_cast<std::size_t>(channels) : 0;
    std::copy_n(mins.begin(), got, cacheMin_.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy_n(maxs.begin(), got, cacheMax_.begin() + static_cast<std::ptrdiff_t>(at));
    envelopeColumnsRead_ += std::max(done, 0);
  };
  if (bits8_) {
    std::vector<std::uint8_t> mins(n), maxs(n);
    // The 8-bit expansion is switched off for this read and the previous setting is put back after
    // it.
    const int expand = file_.SetExpand8Bit(0);
    const std::int32_t done = file_.ReadEnvelope(from, toRead, resolution_, mins.data(), maxs.data(), sparse);
    file_.SetExpand8Bit(expand);
    keep(mins, maxs, done);
  } else {
    std::vector<std::int16_t> mins(n), maxs(n);
    keep(mins, maxs, file_.ReadEnvelope(from, toRead, resolution_, mins.data(), maxs.data(), sparse));
  }
}

void CWaveWnd::UseSummary() {
  // An attached summary is kept when it fits the format and length and its stamp equals the file's
  // stamp now; one that followed writes through file_ only gets the new stamp. Any other summary
  // is detached.
  const CWaveSummary::Stamp now = CWaveSummaryBuilder::StampOf(path_);
  if (CWaveSummary* summary = file_.GetSummary()) {
    const bool fits = summary->Fits(stereo_ ? 2 : 1, bits8_ ? 8 : 16, length_);
    if (fits && summary->GetStamp() == now) return;
    // Changed through file_, whose writes the summary has followed: only the stamp is new.
    if (summary->TakeWritten() && fits) {
      summary->SetStamp(now);
      return;
    }
    file_.SetSummary(nullptr);
  }
  // No build is started when the file cannot be looked at, has the stamp of a refused build, or is
  // empty.
  if (now.size < 0 || now == summaryRefused_ || length_ <= 0) return;
  // The builder is made once and reused; its Start does nothing while a build is running.
  if (!summaryBuilder_) {
    summaryBuilder_ = std::make_unique<CWaveSummaryBuilder>(
        [this](std::shared_ptr<CWaveSummary> summary, CWaveSummary::Stamp before) {
          OnSummaryBuilt(std::move(summary), before);
        });
  }
  summaryBuilder_->Start(path_, file_.GetDataOffset(), stereo_ ? 2 : 1, bits8_ ? 8 : 16, length_);
}

// The view was drawn without the summary meanwhile and stays as it is: the summary gives
// the same values.
void CWaveWnd::OnSummaryBuilt(std::shared_ptr<CWaveSummary> summary, const CWaveSummary::Stamp& before) {
  const CWaveSummary::Stamp now = CWaveSummaryBuilder::StampOf(path_);
  if (!summary) {
    // Not tried again for the same file; a file that changed during the read is.
    summaryRefused_ = before;
    return;
  }
  // A summary is attached only while the file is open with the summary's stamp and format;
  // otherwise it is dropped, and a later coarse read may start another build.
  if (!opened_ || summary->GetStamp() != now || !summary->Fits(stereo_ ? 2 : 1, bits8_ ? 8 : 16, length_)) return;
  file_.SetSummary(std::move(summary));
}

void CWaveWnd::Draw(QPainter& painter, const QRect& clip) {
  painter.fillRect(QRect(0, 0, width_, height_), Colour(0));
  first_ = displayStart_;
  // last_ is the frame at the plot's last column: width less the margin and the two frame columns.
  last_ = displayStart_ + static_cast<std::int64_t>(width_ - kLeftMargin - 2) * resolution_;
  vmin_ = bottom_;
  vmax_ = top_;
  const int plotHeight = height_ - kBottomMargin;
  // The clip is widened by a column at each side, so the lines that join neighbouring columns are
  // redrawn too.
  const int fromColumn = std::max(clip.left() - kLeftMargin - 1, 0);
  const int toColumn = std::min(clip.right() + 1 - kLeftMargin + 1, GetColumnCount());
  FillCache();
  // Mono, or stereo showing one channel, draws a single band over the whole plot height.
  if (!stereo_ || shownChannel_ != 0) {
    DrawAxes(painter, clip, 0, plotHeight);
    const int channel = shownChannel_ == 1 ? 1 : 0;
    DrawBand(painter, channel, 0, plotHeight, false, fromColumn, toColumn);
    DrawFrameRange(painter);
    DrawMarkers(painter);
    return;
  }
  // Two bands: the left channel above, the right one below; the upper band carries value
  // labels only.
  const int band = plotHeight / 2;
  DrawAxes(painter, clip, band, plotHeight - band);
  const bool timeLabels = timeLabels_;
  const bool gridLabels = timeGridLabels_;
  const bool levelLabels = levelGridLabels_;
  // The label flags are switched off only for the upper band's axes and restored right after.
  timeLabels_ = false;
  timeGridLabels_ = false;
  levelGridLabels_ = false;
  DrawAxes(painter, clip, 0, band);
  timeLabels_ = timeLabels;
  timeGridLabels_ = gridLabels;
  levelGridLabels_ = levelLabels;
  painter.setPen(QPen(Colour(3), 0));
  painter.drawLine(0, band, width_ - 1, band);
  DrawBand(painter, 0, 0, band, true, fromColumn, toColumn);
  DrawBand(painter, 1, band, plotHeight - band, true, fromColumn, toColumn);
  DrawFrameRange(painter);
  DrawMarkers(painter);
}

void CWaveWnd::DrawBand(QPainter& painter, int channel, int bandTop, int bandHeight, bool limit,
                        int fromColumn, int toColumn) {
  if (bandHeight <= 2 || toColumn <= fromColumn) return;
  painter.save();
  // The clip keeps each band's drawing inside its own rows.
  painter.setClipRect(QRect(kLeftMargin, bandTop + 1, GetColumnCount(), bandHeight - 2));
  painter.setPen(QPen(Colour(1), 0));
  const std::int64_t range = std::max(top_ - bottom_, 1);
  const auto toY = [&](int v) {
    // bottom_ lies at the band's foot and top_ at its head, e.g. band 100 pixels, -8192..8192:
    // value 0 gives t = 8192*100/16384 = 50. With limit set, values outside the band are clamped
    // to its edge.
    std::int64_t t = static_cast<std::int64_t>(v - bottom_) * bandHeight / range;
    if (limit) t = std::clamp<std::int64_t>(t, 0, bandHeight);
    return static_cast<int>(bandTop + bandHeight - t);
  };
  if (resolution_ == 1) {
    QPolygon line;
    // At one frame per column the column minima are joined as a single line.
    for (int x = fromColumn; x < toColumn; ++x) line << QPoint(x + kLeftMargin, toY(CachedMin(x, channel)));
    painter.drawPolyline(line);
  } else {
    // E.g. previous ends 10 and 40, this column 45 and 60: 40 to 45 is closest, so lines run 40 to
    // 45 and then 45 to 60.
    int prevEnds[2] = {0, 0};
    for (int x = fromColumn; x < toColumn; ++x) {
      const int ends[2] = {toY(CachedMin(x, channel)), toY(CachedMax(x, channel))};
      const int px = x + kLeftMargin;
      if (x > fromColumn) {
        // Join the previous column at the closest pair of ends, then draw this column from
        // the joined end to its other end.
        int best = -1;
        int bestPrev = 0;
        int bestThis = 0;
        for (int t = 0; t < 2; ++t) {
          for (int p = 0; p < 2; ++p) {
            const int d = std::abs(ends[t] - prevEnds[p]);
            if (best < 0 || d < best) {
              best = d;
              bestPrev = p;
              bestThis = t;
            }
          }
        }
        painter.drawLine(px - 1, prevEnds[bestPrev], px, ends[bestThis]);
        painter.drawLine(px, ends[bestThis], px, ends[1 - bestThis]);
      } else {
        painter.drawLine(px, ends[0], px, ends[1]);
      }
      prevEnds[0] = ends[0];
      prevEnds[1] = ends[1];
    }
  }
  painter.restore();
}

void CWaveWnd::ReloadFile() {
  // The channel count from before the reload is kept, so the toolbar is rebuilt only when mono
  // becomes stereo or stereo becomes mono.
  const bool stereo = stereo_;
  if (file_.ReadHeader()) TakeHeader();
  if (stereo != stereo_) LayoutToolBar();
  ReadInfoFlags();
  CSoundWnd::ReloadFile();
}

void CWaveWnd::ForgetEdits() {
  CSoundWnd::ForgetEdits();
  reEdit_ = false;
  // The companion detection window, found by its derived path, forgets its edits too.
  if (ISoundWindow* det = FindDetWindow()) det->ForgetEdits();
}

void CWaveWnd::OnMDIActivate(bool activate, ISoundWindow* activated, ISoundWindow*) {
  // With full synchronisation on, an activated window takes the program-wide last play command;
  // deactivation detaches the tool dialogs.
  if (activate && frame_ && frame_->IsSyncItemOn(kSyncItemFull)) lastPlayCommand_ = PlayGlobals().lastPlayCommand;
  if (activate) {
    NotifyFrameActivate(this);
  } else {
    LeaveToolDialogs();
  }
  NotifyAnalysisTools(activate, activated);
}

bool CWaveWnd::HandlesCommand(unsigned id) const {
  return IsPlayCommand(id) || IsRoleCommand(id) || IsEditCommand(id) || IsMarkerCommand(id) ||
         IsAnalysisCommand(id) || IsToolboxCommand(id) || id == 820 || id == 821 || id == kCmdFileInfo ||
         id == kCmdRegister || CSoundWnd::HandlesCommand(id);
}

void CWaveWnd::OnCommand(unsigned id) {
  // Edits the compare panel blocks are dropped first; then the command groups are tried in order,
  // and the first that handles the id ends the call.
  if (EditBlockedByComparePanel(id)) return;
  if (OnPlayCommand(id) || OnRoleCommand(id) || OnEditCommand(id) || OnMarkerCommand(id) || OnAnalysisCommand(id) ||
      OnToolboxCommand(id))
    return;
  switch (id) {
    // The channel commands switch a channel off and on again.
    case 820:
    case 821: {
      // 820 shows shownChannel_ 1 alone and 821 shows 2; the same command again returns to both.
      const int only = id == 820 ? 1 : 2;
      SetShownChannel(shownChannel_ == only ? 0 : only);
      // The companion detection window shows the same channel, synchronised or not.
      if (ISoundWindow* det = stereo_ ? FindDetWindow() : nullptr) {
        // The detection window's notifying flag is switched off for the change and put back, so
        // that window does not pass the change on itself.
        const bool quiet = det->IsNotifying();
        det->SetNotifying(false);
        det->SetShownChannel(shownChannel_);
        det->SetNotifying(quiet);
      }
      if (notify_ && frame_) {
        frame_->Synchronize(this, kSyncStereo);
        frame_->AutoStrip();
      }
      break;
    }
    case kCmdFileInfo:
      OnFileInfo();
      break;
    case kCmdRegister:
      OnRegister();
      break;
    default:
      CSoundWnd::OnCommand(id);  // the commands every sound window has
      break;
  }
}

void CWaveWnd::CreateIndicators() {
  QWidget* client = ClientWidget();
  if (!client) return;
  struct Indicator {
    QPointer<CBitmapCheckBox>& box;
    int off, on, id;
    QRect rect;
    void (CWaveWnd::*toggle)();
  };
  const Indicator indicators[] = {
      {sourceIndicator_, 112, 113, kSourceIndicatorId, QRect(2, 2, 18, 18), &CWaveWnd::OnToggleSource},
      {destinationIndicator_, 115, 114, kDestinationIndicatorId, QRect(27, 2, 18, 18),
       &CWaveWnd::OnToggleDestination},
  };
  for (const Indicator& indicator : indicators) {
    // On the first call the pointers are null and delete does nothing; later calls replace the old
    // boxes.
    delete indicator.box;
    auto* box = new CBitmapCheckBox();
    // Without its pictures the box stays hidden; the client owns it either way.
    const bool made = box->Create(client, indicator.off, indicator.on, indicator.id, indicator.rect);
    if (!made) box->setParent(client);
    // A click reaches its toggle member through the box's command signal.
    connect(box, &CMyCheckBox::command, this, [this, toggle = indicator.toggle](int) { (this->*toggle)(); });
    indicator.box = box;
    box->setVisible(made);
  }
  ShowRoles();
}

void CWaveWnd::ShowRoles() {
  if (sourceIndicator_) {
    sourceIndicator_->SetCheck(source_);
    // The source box can be clicked only while the window has no role.
    sourceIndicator_->EnableClick(!source_ && !destination_);
  }
  if (destinationIndicator_) {
    destinationIndicator_->SetCheck(destination_);
    // A file the window made itself never takes the destination role by a click.
    destinationIndicator_->EnableClick(keepFile_ && !source_);
  }
}

bool CWaveWnd::IsRoleCommand(unsigned id) {
  return id == kSourceIndicatorId || id == kCmdToggleSource || id == kDestinationIndicatorId ||
         id == kCmdToggleDestination;
}

bool CWaveWnd::OnRoleCommand(unsigned id) {
  if (id == kSourceIndicatorId || id == kCmdToggleSource) {
    OnToggleSource();
  } else if (id == kDestinationIndicatorId || id == kCmdToggleDestination) {
    OnToggleDestination();
  } else {
    return false;
  }
  return true;
}

bool CWaveWnd::AgreeToConvertRaw() {
  // Conversion is tried only after a yes; a no, or a conversion that reports failure, gives false
  // and the file stays raw.
  return AskYesNoId(kConvertRawQuestionId) == plat::IDYES && ConvertRawToWave();
}

void CWaveWnd::SetSource(bool on) {
  // The source role is refused to the destination window, and a raw file must be converted first;
  // a refusal sets the boxes back to the flags.
  if ((on && destination_) || (on && raw_ && !AgreeToConvertRaw())) {
    ShowRoles();
    return;
  }
  source_ = on;
  ShowRoles();
  UpdateTitle();
  // On top of the other windows, without taking the activation.
  if (created_) raise();
}

void CWaveWnd::SetDestination(bool on) {
  // The destination role is refused to the source window, needs conversion for a raw file, and
  // needs a yes for a registered root file; turning the role off is never refused.
  bool refused = on && source_;
  if (on && !refused) {
    if (raw_) {
      refused = !AgreeToConvertRaw();
    } else if (registered_ && root_) {
      refused = AskYesNoId(kRootDestinationQuestionId) != plat::IDYES;
    }
  }
  if (refused) {
    ShowRoles();
    return;
  }
  destination_ = on;
  ShowRoles();
  UpdateTitle();
}

void CWaveWnd::MarkDestination() {
  // Skips the raw and root questions of SetDestination and leaves the title as it is.
  destination_ = true;
  ShowRoles();
}

void CWaveWnd::OnToggleSource() {
  // The frame decides the source; the beep says this window did not get the role.
  if (!destination_ && frame_) frame_->SetSource(this);
  // A click toggled the box; it shows the flag again.
  ShowRoles();
  if (!source_) MessageBeep(plat::MB_ICONEXCLAMATION);
}

void CWaveWnd::OnToggleDestination() {
  const bool before = destination_;
  // The source window can neither take nor drop the destination role here; the beep says the role
  // did not change.
  if (!source_) {
    if (destination_) {
      SetDestination(false);
    } else if (frame_) {
      frame_->SetDestination(this);
    }
  }
  ShowRoles();
  if (destination_ == before) MessageBeep(plat::MB_ICONEXCLAMATION);
}
