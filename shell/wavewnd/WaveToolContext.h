#pragma once
// CWaveToolContext: the Toolbox dialogs' view of the program for one source wave window:
// the frame's name checks and local processing time, playing with the window's channel
// choice, the window's filter driver for previews, and showing results. Without a frame
// (a window made only for a test) the checks accept and nothing is shown.

#include "toolbox/ToolContext.h"

class CMainMDIFrame;
class CWaveWnd;

class CWaveToolContext : public IToolContext {
 public:
  CWaveToolContext(CWaveWnd& window, CMainMDIFrame* frame) : window_(window), frame_(frame) {}

  int CheckOverwrite(const std::string& path) override;
  int CheckSourceDestination(const std::string& source, const std::string& destination) override;
  int CheckTwoInputsOutput(const std::string& input1, const std::string& input2, const std::string& output) override;
  float GetLocalProcessingTime() const override;
  void SetLocalProcessingTime(float seconds) override;
  void PlayFile(const std::string& path, std::int64_t first, std::int64_t last, QWidget* owner) override;
  void ShowResult(const std::string& path) override;
  int FilterPreview(int type, const CIirFilterParams& params, std::int64_t first, std::int64_t last,
                    const std::string& outputPath) override;

 private:
  CWaveWnd& window_;
  CMainMDIFrame* frame_;
  float localTime_ = 5.0f;  // without a frame
};
