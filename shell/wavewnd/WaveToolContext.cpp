/*
 * Passes each tool request to the frame when there is one, and answers without it otherwise: the
 * checks return 0, the processing time is kept in localTime_, and results are not shown. Playing
 * and filter previews go through the source window either way.
 */
#include "shell/wavewnd/WaveToolContext.h"

#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/WaveWnd.h"

int CWaveToolContext::CheckOverwrite(const std::string& path) {
  return frame_ ? frame_->CheckOverwrite(path, true) : 0;
}

int CWaveToolContext::CheckSourceDestination(const std::string& source, const std::string& destination) {
  return frame_ ? frame_->CheckSourceDestination(source, destination, true, 0) : 0;
}

int CWaveToolContext::CheckTwoInputsOutput(const std::string& input1, const std::string& input2,
                                           const std::string& output) {
  return frame_ ? frame_->CheckTwoInputsOutput(input1, input2, output, true, 0) : 0;
}

float CWaveToolContext::GetLocalProcessingTime() const {
  return frame_ ? frame_->Settings().localProcessingTime : localTime_;
}

void CWaveToolContext::SetLocalProcessingTime(float seconds) {
  if (frame_) {
    frame_->Settings().localProcessingTime = seconds;
  } else {
    localTime_ = seconds;
  }
}

// An empty range, with last before first, plays nothing; the player is a window of this call's own
// on the same path.
void CWaveToolContext::PlayFile(const std::string& path, std::int64_t first, std::int64_t last, QWidget* owner) {
  if (last < first) return;
  CWaveWnd player(path);
  if (frame_) player.UseSettings(&frame_->Settings());
  // One shown channel of a stereo source plays alone in the audition too.
  player.SetShownChannel(window_.GetShownChannel());
  player.PlayRange(first, last, path.c_str(), owner, nullptr, true);
}

void CWaveToolContext::ShowResult(const std::string& path) {
  if (!frame_) return;
  // When ReloadWrittenFile reports false, the file is opened in a new sound window instead.
  if (!frame_->ReloadWrittenFile(path)) frame_->OpenSoundWindow(path, false);
}

int CWaveToolContext::FilterPreview(int type, const CIirFilterParams& params, std::int64_t first, std::int64_t last,
                                    const std::string& outputPath) {
  return window_.ApplyIirFilter(type, &params, first, last, outputPath.c_str());
}
