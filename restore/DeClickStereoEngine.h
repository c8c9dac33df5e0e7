#pragma once
// CDeClickStereoEngine: a stereo DeClick run; the pair of CReTouchStereoEngine with two
// CDeClickChannelEngine. Created, run once and deleted by its caller.

#include "restore/ReTouchStereoEngine.h"

class CDeClickStereoEngine : public CReTouchStereoEngine {
 public:
  explicit CDeClickStereoEngine(ProgressWindowFactory progress = {})
      : CReTouchStereoEngine(std::move(progress), true) {}
};
