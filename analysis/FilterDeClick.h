#pragma once
// CFilterDeClick: the DeClick step. Block (20 bytes): float smoothing; float outlier
// threshold; float postfiltering (each -1.0 = stage off); int mode (0 music, 1 speech and
// music); int maximum length of detection alarms. Defaults are the program's DeClick
// parameters (FilterItemSettings.h). The step writes the run's detection file
// (detFileName), which later steps carry along.

#include "analysis/FilterSingleIO.h"

class CFilterDeClick : public CFilterSingleIO {
 public:
  struct Params {
    float smoothing = 0.05f;
    float threshold = 3.5f;
    float postfiltering = 0.2f;
    int mode = 0;
    int maxAlarm = 50;
    bool operator==(const Params&) const = default;
  };

  CFilterDeClick();
  const char* GetClassName() const override { return "CFilterDeClick"; }
  void GetName(std::string& out) const override { out = "DeClick"; }
  bool IsProcessing() const override { return true; }
  int GetParamSize() const override { return 20; }
  void SetDefaults() override;
  bool CreatesDetFile() const override { return true; }
  int GetHistoryRecord(void* record) const override;
  bool CheckParams(std::string* reason) const override;
  int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) override;

  Params Get() const;
  void Set(const Params& params);

  float ratio = 0.0f;     // processing time / play time of the last run
  int interventions = 0;  // clicks repaired by the last run
  bool stereo = false;    // the last run's source had two channels
};
