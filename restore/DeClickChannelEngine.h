#pragma once
// CDeClickChannelEngine: one channel of a stereo DeClick run; a CReTouchChannelEngine with
// the DeClick loop. Owned and run by a CDeClickStereoEngine.

#include "restore/ReTouchChannelEngine.h"

class CDeClickChannelEngine : public CReTouchChannelEngine {
 public:
  CDeClickChannelEngine(int channel, ClickSharedBlocks* shared, ProgressWindowFactory progress = {})
      : CReTouchChannelEngine(channel, shared, std::move(progress)) {}

 protected:
  bool ReTouchLoop() const override { return false; }
};
