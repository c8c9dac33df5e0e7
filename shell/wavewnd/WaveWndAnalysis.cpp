// The wave window's side of the analysis tools: its commands Spectrum (40042), Spectral
// view (40070) and Find pattern (40071), the IAnalysisWindow answers the tools ask, and the
// activation notices that keep the open tool windows on the active wave window. Cursor,
// channel and zoom notices are sent where those change (WaveWndPlay.cpp, WaveWnd.cpp); the
// destructor lets the tools go of the window.

#include <QPointer>
#include <QTimer>

#include "analysis/AnalysisTools.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"

bool CWaveWnd::IsAnalysisCommand(unsigned id) {
  return id == kCmdSpectrum || id == kCmdSpectralView || id == kCmdFindPattern;
}

bool CWaveWnd::OnAnalysisCommand(unsigned id) {
  switch (id) {
    case kCmdSpectrum:
      analysis_ui::OnSpectrum(this, this);
      return true;
    case kCmdSpectralView:
      analysis_ui::OnSpectralView(this, this, frame_ ? frame_->SettingsFolder() : std::string());
      return true;
    case kCmdFindPattern:
      analysis_ui::OnFindPattern(this, this, frame_ ? frame_->SettingsFolder() : std::string());
      return true;
    default:
      return false;
  }
}

void CWaveWnd::NotifyAnalysisTools(bool active, ISoundWindow* activated) {
  if (active) {
    // The spectrum window first takes this window as its own, then its cursor: the cursor
    // notice goes only to the window it watches, and with Auto on it computes the curves.
    analysis_ui::NotifySpectrumActivate(this);
    analysis_ui::NotifySpectrumCursor(this, GetCursor());
    analysis_ui::UpdateFindPatternView(this);
  } else if (!activated || activated->GetKind() != kWaveWindowKind) {
    // No wave window follows: the tools watch none.
    analysis_ui::NotifySpectrumActivate(nullptr);
    analysis_ui::UpdateFindPatternView(nullptr);
  }
}

void CWaveWnd::MoveCursor(std::int64_t position) { SetCursorPos(position, true, true, false); }

void CWaveWnd::GetMarkedBlock(std::int64_t& lo, std::int64_t& hi) const {
  hi = CSoundWnd::GetSelection(lo, hi);
}

void CWaveWnd::SelectBlock(std::int64_t first, std::int64_t last) { SelectRange(first, last); }

unsigned CWaveWnd::GetHiddenChannels() const {
  // The shown-channel value is the hidden mask: 1 shows the right channel only (left
  // hidden), 2 the left only.
  return static_cast<unsigned>(GetShownChannel());
}

void CWaveWnd::SetHiddenChannels(unsigned mask) {
  SetShownChannel(mask == 1 || mask == 2 ? static_cast<int>(mask) : 0);
  if (frame_ && IsActiveWindow()) emit frame_->toolBarUpdateRequested(this);
}

void CWaveWnd::ToggleLeftChannel() {
  OnCommand(820);
  if (frame_ && IsActiveWindow()) emit frame_->toolBarUpdateRequested(this);
}

void CWaveWnd::ToggleRightChannel() {
  OnCommand(821);
  if (frame_ && IsActiveWindow()) emit frame_->toolBarUpdateRequested(this);
}

bool CWaveWnd::FullPathNames() const { return frame_ && frame_->Settings().fullPathNames != 0; }

void CWaveWnd::PostCommand(unsigned id) {
  // Delivered from the event loop; dropped with the window if it closes first.
  QTimer::singleShot(0, this, [this, id] { OnCommand(id); });
}

int CWaveWnd::SetResolution(int r) {
  const int previous = CSoundWnd::SetResolution(r);
  if (IsActiveWindow()) analysis_ui::UpdateFindPatternView(this);
  return previous;
}
