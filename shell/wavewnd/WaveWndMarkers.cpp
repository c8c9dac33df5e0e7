// The wave window's markers and frame range: numbered markers by index, the click-marker
// slots with their amplitudes, Next and Previous marker, their drawing, the click mixing of
// playback, and the notices to the markers and Set/Remove Frame dialogs.

#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "shell/wavewnd/FrameDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/MarkerDlg.h"
#include "shell/frame/PositionStrip.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/MessageBoxes.h"
#include "ui/SharedFonts.h"

namespace {

// These ids are the only ones IsMarkerCommand accepts and OnMarkerCommand dispatches, so a new
// marker command has to be added to both.
constexpr unsigned kCmdMarkers = 211;
constexpr unsigned kCmdClickMarkers = 40006;
constexpr unsigned kCmdNextMarker = 40077;
constexpr unsigned kCmdPreviousMarker = 40078;
constexpr unsigned kCmdSetRemoveFrame = 40035;
constexpr unsigned kFrameTooShortId = 5021;  // "Cannot set frame - the file is too short."

// Slots the dialog and the position strip reach (A to H); the highest used slot is searched
// from slot 15 downwards, the companion value among slots 16 to 31.
constexpr int kDialogSlots = 8;
// RecomputeHighestClick reads clickPositions_[15], so the click array must have at least 16 slots;
// the companion loop in RemoveMarker runs only while kClickSlots is above 16.
constexpr int kSearchFrom = 15;

// A negative position becomes -1, the empty-slot value, and a large one is capped at the int32
// maximum, e.g. 3,000,000,000 is stored as 2,147,483,647.
std::int32_t ToStored(std::int64_t pos) {
  return pos < 0 ? -1 : static_cast<std::int32_t>(std::min<std::int64_t>(pos, 0x7FFFFFFF));
}

}  // namespace

bool CWaveWnd::IsMarkerCommand(unsigned id) {
  return id == kCmdMarkers || id == kCmdClickMarkers || id == kCmdNextMarker || id == kCmdPreviousMarker ||
         id == kCmdSetRemoveFrame;
}

// Any other id returns false, so the command stays unhandled here.
bool CWaveWnd::OnMarkerCommand(unsigned id) {
  switch (id) {
    case kCmdMarkers:
      OnMarkersDialog(false);
      return true;
    case kCmdClickMarkers:
      OnMarkersDialog(true);
      return true;
    case kCmdNextMarker:
      GoToNextMarker(true);
      return true;
    case kCmdPreviousMarker:
      GoToNextMarker(false);
      return true;
    case kCmdSetRemoveFrame:
      OnSetRemoveFrame();
      return true;
    default:
      return false;
  }
}

// Numbered markers go through SetMarkerAt, which grows the list and notifies; an index at or past
// kMaxMarkers is dropped without notice. A click amplitude is clamped, so 70000 is stored as 65535
// and -5 as 0.
void CWaveWnd::SetMarker(std::int64_t position, int amplitude, int index, bool clickMarker) {
  if (index < 0) return;
  if (!clickMarker) {
    if (index < kMaxMarkers) SetMarkerAt(index, position);
    return;
  }
  if (index >= kClickSlots) return;
  clickPositions_[index] = ToStored(position);
  clickAmplitudes_[index] = std::clamp(amplitude, 0, 65535);
  // highestClick_ only rises here, even when the slot is cleared to -1; RemoveMarker and
  // RemoveAllMarkers recompute it downwards.
  highestClick_ = std::max(highestClick_, index);
  if (frame_ && IsActiveWindow()) UpdatePositionStrip();
  Repaint();
}

// A bad index and an empty slot both give -1, so a caller cannot tell them apart.
std::int64_t CWaveWnd::GetMarker(int index, bool clickMarker) const {
  if (index < 0) return -1;
  if (clickMarker) return index < kClickSlots ? clickPositions_[index] : -1;
  return GetMarkerAt(index);
}

int CWaveWnd::GetClickAmplitude(int index) const {
  return index >= 0 && index < kClickSlots ? clickAmplitudes_[index] : 0;
}

// Slots above 15 never count, and the result is -1 when slots 0 to 15 are all empty.
void CWaveWnd::RecomputeHighestClick() {
  highestClick_ = -1;
  for (int i = kSearchFrom; i >= 0; --i) {
    if (clickPositions_[i] != -1) {
      highestClick_ = i;
      break;
    }
  }
}

void CWaveWnd::RemoveMarker(int index, bool clickMarker) {
  if (index < 0) return;
  if (clickMarker) {
    if (index >= kClickSlots) return;
    clickPositions_[index] = -1;
    RecomputeHighestClick();
    if (frame_ && IsActiveWindow()) UpdatePositionStrip();
    Repaint();
    return;
  }
  // Slots 16 to 31 come only from a loaded record; their highest used one, counted from 16.
  clickCompanion_ = -1;
  for (int i = kClickSlots - 1; i > kSearchFrom; --i) {
    if (clickPositions_[i] != -1) {
      clickCompanion_ = i - (kSearchFrom + 1);
      break;
    }
  }
  RemoveMarkerAt(index);
}

void CWaveWnd::RemoveAllMarkers(bool clickMarker) {
  if (clickMarker) {
    // Only the dialog's slots A to H are cleared; slots 8 and up keep their positions, so the
    // recount may still find one.
    for (int i = 0; i < kDialogSlots; ++i) clickPositions_[i] = -1;
    RecomputeHighestClick();
    if (frame_ && IsActiveWindow()) UpdatePositionStrip();
    Repaint();
    return;
  }
  markers_.clear();
  MarkersChanged();
}

// The nearest marker in the chosen direction wins, and on a tie the lower index stays, because
// only a strictly smaller distance replaces it. Forward skips markers within one column of the
// cursor: with the cursor at 1000 and resolution 50, a marker at 1040 is skipped and one at 1050
// is taken.
void CWaveWnd::GoToNextMarker(bool forward) {
  int best = -1;
  std::int64_t bestDistance = 0;
  for (int i = 0; i < GetMarkerCount(); ++i) {
    const std::int64_t p = markers_[static_cast<std::size_t>(i)];
    if (p < 0) continue;
    const std::int64_t distance = forward ? p - cursor_ : cursor_ - p;
    // Forward: at or after cursor + resolution; backward: strictly before the cursor.
    if (forward ? p < cursor_ + resolution_ : distance <= 0) continue;
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best < 0) {
    MessageBeep(plat::MB_OK);
    return;
  }
  // SetCursorPos also clears lastLocalStart_ and passes the new cursor to the frame and markers
  // dialogs.
  SetCursorPos(markers_[static_cast<std::size_t>(best)], true, true, true);
}

// The samples are interleaved frames, and any bits value other than 8 is read as 16-bit
// little-endian. Each channel of a click frame is moved by the amplitude toward the midpoint,
// which can carry it past the midpoint: -1000 with amplitude 3000 becomes 2000. The result is
// clamped to the sample range.
void CWaveWnd::AddMarkerClicks(std::uint8_t* samples, std::int64_t first, std::int32_t n, int bits,
                               int channels) const {
  const int sampleBytes = bits == 8 ? 1 : 2;
  for (int slot = 0; slot <= std::min(highestClick_, kClickSlots - 1); ++slot) {
    const std::int64_t q = clickPositions_[slot];
    if (q < first || q >= first + n) continue;
    // A position shared by several slots clicks once, with the lowest slot's amplitude.
    bool shared = false;
    for (int before = 0; before < slot && !shared; ++before) shared = clickPositions_[before] == q;
    if (shared) continue;
    const int amplitude = clickAmplitudes_[slot];
    // The byte offset is frames × channels × sample bytes, e.g. q - first = 10 in 16-bit stereo
    // gives 40.
    std::uint8_t* frame = samples + (q - first) * channels * sampleBytes;
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) {
        const int s = frame[c];
        const int v = s < 128 ? s + amplitude : s - amplitude;
        frame[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      } else {
        std::uint8_t* p = frame + 2 * c;
        const int s = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        const int v = std::clamp(s < 0 ? s + amplitude : s - amplitude, -32768, 32767);
        p[0] = static_cast<std::uint8_t>(v & 0xFF);
        p[1] = static_cast<std::uint8_t>((static_cast<unsigned>(v) >> 8) & 0xFF);
      }
    }
  }
}

void CWaveWnd::SetFrameRange(std::int64_t start, std::int64_t end) {
  frameStart_ = ToStored(start);
  frameEnd_ = ToStored(end);
  // If either end is negative, both are cleared, so (100, -1) stores no range. start < end is not
  // checked here; DrawFrameRange skips such ranges.
  if (frameStart_ < 0 || frameEnd_ < 0) frameStart_ = frameEnd_ = -1;
  if (frame_ && IsActiveWindow()) UpdatePositionStrip();
  Repaint();
}

void CWaveWnd::UpdatePositionStrip() {
  CSoundWnd::UpdatePositionStrip();
  CPositionStrip* strip = frame_ ? CPositionStrip::Of(*frame_) : nullptr;
  if (!strip) return;
  // The strip receives only slots A to H, and the numbered list is truncated first so that markers
  // removed since the last update disappear from it.
  for (int i = 0; i < kDialogSlots; ++i) strip->SetClickMarker(clickPositions_[i], i);
  strip->TruncateNumberedMarkers(markers_.size());
  for (std::size_t i = 0; i < markers_.size(); ++i) strip->SetNumberedMarker(markers_[i], i);
  strip->SetFrameRange(frameStart_, frameEnd_);
}

void CWaveWnd::DrawMarkers(QPainter& painter) {
  painter.save();
  painter.setFont(GetSmallFont());
  const int columns = GetColumnCount();
  const int bottom = height_ - kBottomMargin - 2;
  // The column is (pos - displayStart_) / resolution_: with displayStart_ 10000, resolution 100
  // and pos 12550 it is column 25, at x = 25 + kLeftMargin. Positions left of the view or past its
  // last column are not drawn.
  const auto draw = [&](std::int64_t pos, const QColor& colour, const QString& label) {
    if (pos < displayStart_) return;
    const std::int64_t column = (pos - displayStart_) / resolution_;
    if (column >= columns) return;
    const int x = static_cast<int>(column) + kLeftMargin;
    painter.setPen(QPen(colour, 0));
    painter.drawLine(x, 2, x, bottom);
    painter.drawText(QRect(x + 1, 5, 60, 20), Qt::AlignLeft | Qt::AlignTop, label);
  };
  const QColor click = Colour(7);
  for (int slot = 0; slot <= std::min(highestClick_, kClickSlots - 1); ++slot) {
    // The label letter comes from the slot index, so slots past 7 get letters after H.
    if (clickPositions_[slot] >= 0) draw(clickPositions_[slot], click, QString(QChar('A' + slot)));
  }
  const QColor marker = Colour(6);
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    // Numbered labels count from 1, while the marker index counts from 0.
    if (markers_[i] >= 0) draw(markers_[i], marker, QString::number(i + 1));
  }
  painter.restore();
}

void CWaveWnd::DrawFrameRange(QPainter& painter) {
  if (frameStart_ < 0 || frameStart_ >= frameEnd_) return;
  const std::int64_t columns = GetColumnCount();
  // A frame edge before the display start maps to column -1, meaning off the left side.
  const std::int64_t c1 = frameStart_ < displayStart_ ? -1 : (frameStart_ - displayStart_) / resolution_;
  const std::int64_t c2 = frameEnd_ < displayStart_ ? -1 : (frameEnd_ - displayStart_) / resolution_;
  if (c2 < 0 || c1 >= columns) return;  // wholly outside
  const int top = 3;
  const int bottom = height_ - kBottomMargin - 5;
  painter.save();
  painter.setPen(QPen(QColor(0, 255, 255), 1));
  const bool leftInside = c1 >= 0;
  const bool rightInside = c2 < columns;
  // An edge outside the view gets no vertical line, and the top and bottom lines run to the view's
  // edge, so the box reads as continuing off screen.
  const int x1 = leftInside ? static_cast<int>(c1) + kLeftMargin : kLeftMargin + 1;
  const int x2 = rightInside ? static_cast<int>(c2) + kLeftMargin : width_ - 1;
  if (leftInside) painter.drawLine(x1, top, x1, bottom);
  if (rightInside) painter.drawLine(x2, top, x2, bottom);
  painter.drawLine(x1, top, x2, top);
  painter.drawLine(x1, bottom, x2, bottom);
  painter.restore();
}

void CWaveWnd::NotifyFrameCursor(std::int64_t pos) {
  // Only dialogs attached to this window hear its cursor moves.
  if (CFrameDlg* dialog = CFrameDlg::Instance(); dialog && dialog->Window() == this) dialog->OnWindowCursor(pos);
  if (CMarkerDlg* dialog = CMarkerDlg::Instance(); dialog && dialog->Window() == this) dialog->OnWindowCursor(pos);
}

void CWaveWnd::NotifyFrameActivate(CWaveWnd* window) {
  if (CFrameDlg* dialog = CFrameDlg::Instance()) dialog->SetWindow(window, true);
  if (CMarkerDlg* dialog = CMarkerDlg::Instance()) dialog->SetWindow(window);
}

void CWaveWnd::UpdateMarkerMenu(IMenuState& menu) {
  // One markers dialog at a time; Set/Remove frame is checked while its dialog is open.
  const bool markersOpen = CMarkerDlg::Instance() != nullptr;
  menu.EnableItem(kCmdMarkers, !markersOpen);
  menu.EnableItem(kCmdClickMarkers, !markersOpen);
  menu.CheckItem(kCmdSetRemoveFrame, CFrameDlg::Instance() != nullptr);
}

float CWaveWnd::LocalPlayTime() const {
  return PlaySettings().localPlayTime;
}

void CWaveWnd::LeaveToolDialogs() {
  // The dialogs are detached only when attached to this window, so leaving one window never
  // detaches them from another.
  if (CFrameDlg* dialog = CFrameDlg::Instance(); dialog && dialog->Window() == this) dialog->SetWindow(nullptr, false);
  if (CMarkerDlg* dialog = CMarkerDlg::Instance(); dialog && dialog->Window() == this) dialog->SetWindow(nullptr);
}

void CWaveWnd::OnSetRemoveFrame() {
  // At least four seconds of frames are needed: at 44100 Hz, anything under 176,400 frames is
  // refused.
  if (length_ < 4 * static_cast<std::int64_t>(sampleRate_)) {
    ShowErrorId(kFrameTooShortId);
    return;
  }
  CFrameDlg::Open(*this, frame_ ? static_cast<QWidget*>(frame_) : static_cast<QWidget*>(this));
}

void CWaveWnd::OnMarkersDialog(bool clickMarkers) {
  // One markers dialog at a time: a request while one is open does nothing, matching the greyed
  // menu items.
  if (CMarkerDlg::Instance()) return;
  CMarkerDlg::Open(*this, clickMarkers, frame_ ? static_cast<QWidget*>(frame_) : static_cast<QWidget*>(this));
}
