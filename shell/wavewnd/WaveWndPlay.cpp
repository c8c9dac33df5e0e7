// The wave window's play commands and PlayRange: each command computes a range and plays it;
// one run of the sound is a CWavePlayback, repeated while Loop is on or after a restart.

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/AnalysisTools.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/PositionStrip.h"
#include "shell/wavewnd/WavePlayback.h"
#include "shell/wavewnd/WaveWnd.h"

#include "analysis/AnalysisTools.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kPlayAll = 1001;
constexpr unsigned kPlayWindow = 1002;
constexpr unsigned kPlayBlock = 1003;
constexpr unsigned kPlayLocal = 1005;
constexpr unsigned kPlayFromCursor = 40005;
constexpr unsigned kPlayNextLocal = 40037;
constexpr unsigned kPlayPreviousLocal = 40038;
constexpr unsigned kPlayPasteBuffer = 208;
constexpr unsigned kSavePasteBuffer = 204;
constexpr unsigned kPlayMix = 40057;
constexpr unsigned kRepeatPlay = 209;
constexpr unsigned kLoop = 40036;
constexpr unsigned kSelectLocalBlock = 225;

constexpr unsigned kAtTheEndId = 5022;        // "Already at the end of the file."
constexpr unsigned kAtTheBeginningId = 5023;  // "Already at the beginning of the file."
constexpr unsigned kNotCompatibleId = 5286;   // "The soundfiles are not compatible (...)."

// The items of the Play menu that carry the last play command's check mark.
constexpr unsigned kCheckedPlayItems[] = {kPlayAll,        kPlayWindow,        kPlayBlock,
                                          kPlayFromCursor, kPlayLocal,         kPlayPasteBuffer,
                                          kPlayNextLocal,  kPlayPreviousLocal, kPlayMix};

// The commands that can be a window's last play command: those that play a stretch of its
// own file or the mix. A group record naming any other is not taken.
constexpr unsigned kLastPlayCommands[] = {kPlayAll,        kPlayWindow,    kPlayBlock,         kPlayLocal,
                                          kPlayFromCursor, kPlayNextLocal, kPlayPreviousLocal, kPlayMix};

}  // namespace

bool CWaveWnd::IsPlayCommand(unsigned id) {
  switch (id) {
    case kPlayAll:
    case kPlayWindow:
    case kPlayBlock:
    case kPlayLocal:
    case kPlayFromCursor:
    case kPlayNextLocal:
    case kPlayPreviousLocal:
    case kPlayPasteBuffer:
    case kRepeatPlay:
    case kLoop:
    case kSelectLocalBlock:
      return true;
    default:
      return false;
  }
}

bool CWaveWnd::IsLastPlayCommand(unsigned id) {
  return std::find(std::begin(kLastPlayCommands), std::end(kLastPlayCommands), id) !=
         std::end(kLastPlayCommands);
}

const SetupSettings& CWaveWnd::PlaySettings() const {
  static const SetupSettings defaults;
  if (frame_) return frame_->Settings();
  return settings_ ? *settings_ : defaults;
}

QWidget* CWaveWnd::ClientWidget() const {
  // The in-window toolbar is a child of the client.
  return ToolBar() ? ToolBar()->parentWidget() : nullptr;
}

std::int64_t CWaveWnd::SetCursorPos(std::int64_t pos, bool update, bool scroll, bool snap) {
  lastLocalStart_ = -1;
  const std::int64_t previous = CSoundWnd::SetCursorPos(pos, update, scroll, snap);
  NotifyFrameCursor(cursor_);
  analysis_ui::NotifySpectrumCursor(this, GetCursor());
  return previous;
}

void CWaveWnd::SetPlayCommand(unsigned id) {
  lastPlayCommand_ = id;
  PlayGlobals().lastPlayCommand = id;
}

void CWaveWnd::SetMarker(std::int64_t pos) {
  markers_.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, 0, 0x7FFFFFFF)));
  MarkersChanged();
}

std::int64_t CWaveWnd::GetMarkerAt(int index) const {
  return index >= 0 && index < GetMarkerCount() ? markers_[static_cast<std::size_t>(index)] : -1;
}

void CWaveWnd::SetMarkerAt(int index, std::int64_t pos) {
  if (index < 0) return;
  if (index >= GetMarkerCount()) markers_.resize(static_cast<std::size_t>(index) + 1, -1);
  markers_[static_cast<std::size_t>(index)] =
      pos < 0 ? -1 : static_cast<std::int32_t>(std::min<std::int64_t>(pos, 0x7FFFFFFF));
  MarkersChanged();
}

void CWaveWnd::RemoveMarkerAt(int index) {
  if (index < 0 || index >= GetMarkerCount()) return;
  markers_[static_cast<std::size_t>(index)] = -1;
  while (!markers_.empty() && markers_.back() < 0) markers_.pop_back();
  MarkersChanged();
}

void CWaveWnd::SetMarkerCount(int count) {
  markers_.resize(static_cast<std::size_t>(std::max(count, 0)), -1);
  Repaint();
}

void CWaveWnd::MarkersChanged() {
  if (frame_ && IsActiveWindow()) UpdatePositionStrip();
  Repaint();
  if (notify_ && frame_) frame_->Synchronize(this, kSyncMarkers);
}

std::int64_t CWaveWnd::LocalHalfSpan() const {
  // A local play time saved unchecked (0, negative) plays nothing around the cursor.
  return std::max<std::int64_t>(
      static_cast<std::int64_t>(std::trunc(PlaySettings().localPlayTime * static_cast<double>(sampleRate_) / 2)), 0);
}

void CWaveWnd::PlayRange(std::int64_t first, std::int64_t last, const char* otherPath,
                         QWidget* progressParent, const QPoint* progressPos, bool captionWithName,
                         bool loopAllowed, const WAVEFILEHEADER* rawFormat, bool follow) {
  if (playback_) return;  // one playback at a time
  WavePlayRequest request;
  request.first = first;
  request.last = last;
  request.otherFile = otherPath != nullptr;
  if (otherPath) request.otherPath = otherPath;
  request.progressParent = progressParent;
  if (progressPos) request.progressPos = *progressPos;
  request.captionWithName = captionWithName;
  request.loopAllowed = loopAllowed;
  if (rawFormat) request.rawFormat = *rawFormat;
  request.follow = follow;
  for (;;) {
    CWavePlayback playback(*this, request, PlaySettings());
    const WavePlayOutcome outcome = playback.Run();
    if (outcome.restart) continue;
    if (outcome.completed && loopAllowed && PlayGlobals().loop) continue;
    break;
  }
}

bool CWaveWnd::OnPlayCommand(unsigned id) {
  const std::int64_t last = length_ - 1;
  const std::int64_t h = LocalHalfSpan();
  switch (id) {
    case kPlayAll:
      SetPlayCommand(id);
      PlayRange(0, last, nullptr, nullptr, nullptr, false, true, nullptr, true);
      return true;
    case kPlayWindow: {
      SetPlayCommand(id);
      const std::int64_t end =
          displayStart_ + static_cast<std::int64_t>(width_ - kLeftMargin - 2) * resolution_;
      PlayRange(displayStart_, std::min(end, last), nullptr, nullptr, nullptr, false, true);
      return true;
    }
    case kPlayBlock: {
      SetPlayCommand(id);
      std::int64_t lo = 0;
      std::int64_t hi = 0;
      GetSelection(lo, hi);
      if (lo >= 0) PlayRange(lo, hi, nullptr, nullptr, nullptr, false, true);
      return true;
    }
    case kPlayFromCursor:
      SetPlayCommand(id);
      PlayRange(cursor_, last, nullptr, nullptr, nullptr, false, true, nullptr, true);
      return true;
    case kPlayLocal: {
      SetPlayCommand(id);
      const std::int64_t start = std::max<std::int64_t>(cursor_ - h, 0);
      PlayRange(start, std::min(cursor_ + h, last), nullptr, nullptr, nullptr, false, true);
      lastLocalStart_ = start;
      return true;
    }
    case kPlayNextLocal:
    case kPlayPreviousLocal:
      SetPlayCommand(id);
      PlayNextLocal(id == kPlayNextLocal);
      return true;
    case kPlayPasteBuffer:
      PlayPasteBuffer();
      return true;
    case kRepeatPlay:
      RepeatPlay();
      return true;
    case kLoop:
      PlayGlobals().loop = !PlayGlobals().loop;
      return true;
    case kSelectLocalBlock:
      SelectRange(std::max<std::int64_t>(cursor_ - h, 0), std::min(cursor_ + h, last));
      return true;
    default:
      return false;
  }
}

void CWaveWnd::PlayNextLocal(bool forward) {
  // The local play time [frames].
  // At least one frame, so that a local play time saved unchecked (0, negative) still steps on.
  const auto span = std::max<std::int64_t>(
      static_cast<std::int64_t>(std::trunc(PlaySettings().localPlayTime * static_cast<double>(sampleRate_))), 1);
  std::int64_t start = 0;
  if (lastLocalStart_ == -1) {
    start = std::max<std::int64_t>(cursor_ - span / 2, 0);
  } else if (forward) {
    start = lastLocalStart_ + span;
  } else if (lastLocalStart_ == 0) {
    ShowInfoId(kAtTheBeginningId);
    return;
  } else {
    start = std::max<std::int64_t>(lastLocalStart_ - span, 0);
  }
  if (start >= length_) {
    ShowInfoId(kAtTheEndId);
    return;
  }
  const std::int64_t end = std::min(start + span, length_ - 1);
  SetCursorPos((start + end) / 2, true, true, true);
  PlayRange(start, end, nullptr, nullptr, nullptr, false, true);
  lastLocalStart_ = start;
}

void CWaveWnd::PlayPasteBuffer() {
  if (!frame_) return;
  CWaveFile& paste = frame_->PasteBuffer();
  const std::int64_t frames = paste.GetLengthFrames();
  if (frames <= 0) return;
  paste.WriteHeader();
  paste.ReleaseHandle();
  const std::string name = paste.GetFileName();
  PlayRange(0, frames - 1, name.c_str(), nullptr, nullptr, false, true);
  paste.AcquireHandle();
}

void CWaveWnd::RepeatPlay() {
  // The frame routes the command as if it came from the menu.
  if (frame_ && lastPlayCommand_ != kRepeatPlay) frame_->OnCommand(lastPlayCommand_);
}

void CWaveWnd::OnPlayMix(CWaveWnd& destination) {
  audition_.windows[0] = this;
  audition_.windows[1] = &destination;
  WAVEFILEHEADER mine;
  WAVEFILEHEADER theirs;
  if (!file_.GetHeader(&mine) || !destination.file_.GetHeader(&theirs) || !IsSameWaveFormat(mine, theirs)) {
    ShowErrorId(kNotCompatibleId);
    return;
  }
  const std::int64_t shorter = std::min(length_, destination.length_);
  if (length_ < 2 || destination.length_ < 2) return;
  SetPlayCommand(kPlayMix);
  destination.lastPlayCommand_ = kPlayMix;
  audition_.active = true;
  if (cursor_ < shorter - 1) PlayRange(cursor_, shorter - 1, nullptr, nullptr, nullptr, false, true);
  audition_.active = false;
}

void CWaveWnd::UpdateMenuStates(IMenuState& menu) {
  for (unsigned id : kCheckedPlayItems) menu.CheckItem(id, id == lastPlayCommand_);
  menu.CheckItem(kLoop, PlayGlobals().loop);
  // Save paste buffer, Paste insert, Paste over, Paste fill and Play paste buffer need
  // something in the paste buffer. Only greyed here: Paste fill also needs a selection.
  if (!frame_ || frame_->PasteBuffer().GetLengthFrames() <= 0) {
    for (unsigned id = kSavePasteBuffer; id <= kPlayPasteBuffer; ++id) menu.EnableItem(id, false);
  }
  // A registered file is in its soundtree already.
  if (registered_) menu.EnableItem(kCmdRegister, false);
}

void CWaveWnd::UpdateEditMenu(IMenuState& menu) {
  CSoundWnd::UpdateEditMenu(menu);  // the items that act on the selection
  UpdateMenuStates(menu);
  UpdateMarkerMenu(menu);
  GreyEditsUnderComparePanel(menu);
}
