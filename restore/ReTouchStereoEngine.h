#pragma once
// CReTouchStereoEngine: a stereo ReTouch run. It owns the left and the right channel engine
// and the output blocks they share, and schedules them: the left channel's loop, then the
// right one's, again and again, each returning after half a block, until the right channel
// ends the run. CDeClickStereoEngine is the same pair with DeClick channel engines.
//
// Created by the command that runs it (or by the Filter Builder), run once, then deleted.

#include <memory>

#include "restore/ReTouchChannelEngine.h"

class CReTouchStereoEngine : public CRestoreEngine {
 public:
  explicit CReTouchStereoEngine(ProgressWindowFactory progress = {});
  ~CReTouchStereoEngine() override;

  int Run(const CClickParams* params, CClickRunStats* stats, const char* source, const char* result,
          const char* detection) override;
  int ScanDetFile(int first, int last, int maxAlarm, const char* detection) override;
  void SetProgressCallback(plat::ProgressCallback callback) override;
  void SetSecondOutputName(const std::string& path) override;
  void HoldReport(std::string* report) override;

  const CReTouchChannelEngine& Channel(int channel) const { return channel == 0 ? *left_ : *right_; }

 protected:
  CReTouchStereoEngine(ProgressWindowFactory progress, bool declick);

 private:
  ProgressWindowFactory progressFactory_;
  ClickSharedBlocks shared_;
  std::unique_ptr<CReTouchChannelEngine> left_;
  std::unique_ptr<CReTouchChannelEngine> right_;
};
