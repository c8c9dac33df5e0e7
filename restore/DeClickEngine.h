#pragma once
// CDeClickEngine: the mono DeClick engine. The same engine as CReTouchEngine with the DeClick
// sample loop: no marked blocks and no large-block repair, and a pre-detector without the
// stability guard. Its callers ask for detection (m_bDetect), so its runs detect alarms by
// the outlier test and write the detection file. Created, run once and deleted by the
// command or Filter Builder item that runs it.

#include "restore/ReTouchEngine.h"

class CDeClickEngine : public CReTouchEngine {
 public:
  explicit CDeClickEngine(ProgressWindowFactory progress = {}) : CReTouchEngine(std::move(progress)) {}

  int GetEngineKind() const override { return 1; }

 protected:
  bool ReTouchLoop() const override { return false; }
};
