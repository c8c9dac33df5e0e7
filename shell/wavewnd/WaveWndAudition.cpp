// What the audition and restoration dialogs ask of the wave window and of the frame around
// it (IAuditionHost).

#include <QMetaObject>

#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"

void CWaveWnd::MoveCursorTo(std::int64_t frame) {
  // As a click: the window redraws, scrolls the cursor into view and synchronises.
  SetCursorPos(frame, true, true, false);
  if (IsActiveWindow()) UpdatePositionStrip();
}

void CWaveWnd::PlaySourceRange(std::int64_t first, std::int64_t last, QWidget* notify) {
  PlayRange(first, last, nullptr, notify);
}

void CWaveWnd::PlayOtherFile(const std::string& path, std::int64_t first, std::int64_t last, QWidget* notify) {
  // Other-file mode plays the channel this window shows.
  PlayRange(first, last, path.c_str(), notify);
}

float CWaveWnd::GetLocalProcessingTime() const {
  return frame_ ? frame_->Settings().localProcessingTime : 1.0f;
}

void CWaveWnd::SetLocalProcessingTime(float seconds) {
  if (frame_ && seconds > 0.0f) frame_->Settings().localProcessingTime = seconds;
}

std::string CWaveWnd::GetWorkingWaveName() const {
  return frame_ ? frame_->WorkingWaveName() : std::string(CMainMDIFrame::kDefaultWorkingName);
}

std::string CWaveWnd::GetWorkingDetName() const {
  return frame_ ? frame_->WorkingDetName() : std::string();
}

int CWaveWnd::CheckSourceDestination(const std::string& source, const std::string& destination, bool showMessage,
                                     int ignoreMask) const {
  return frame_ ? frame_->CheckSourceDestination(source, destination, showMessage, ignoreMask) : 0;
}

int CWaveWnd::CheckOverwrite(const std::string& path, bool ask) const {
  return frame_ ? frame_->CheckOverwrite(path, ask) : 0;
}

void CWaveWnd::PostFrameCommand(unsigned id) {
  if (!frame_) return;
  QPointer<CMainMDIFrame> frame(frame_);
  QMetaObject::invokeMethod(
      frame_, [frame, id] { if (frame) frame->OnCommand(id); }, Qt::QueuedConnection);
}
