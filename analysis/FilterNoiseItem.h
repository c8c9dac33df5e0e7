#pragma once
// The DeHiss and DeNoise items on one base, CFilterNoiseItem. Block (24 bytes): float gain
// (DeHiss) or weight (DeNoise); int level index 0..4; int smoothing-range index; int
// frequency-carving index; int frame-size index; int overlay index. Defaults are the
// program's DeHiss or DeNoise settings (FilterItemSettings.h), the level index 0. A step
// runs CNoiseEngine over the whole file (RunNoiseItem); DeNoise needs a current noiseprint.

#include <string>

#include "analysis/FilterSingleIO.h"
#include "platform/Progress.h"

class CNoiseSettings;

class CFilterNoiseItem : public CFilterSingleIO {
 public:
  struct Params {
    float value = 0.0f;  // gain or weight
    int levelIndex = 0;
    int smoothingIndex = 0;
    int carvingIndex = 0;
    int frameSizeIndex = 0;
    int overlayIndex = 0;
    bool operator==(const Params&) const = default;
  };

  explicit CFilterNoiseItem(bool deNoise) : deNoise_(deNoise) {}

  bool IsProcessing() const override { return true; }
  int GetParamSize() const override { return 24; }
  void SetDefaults() override;
  int GetHistoryRecord(void* record) const override;
  bool CheckParams(std::string* reason) const override;
  int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) override;

  bool IsDeNoise() const { return deNoise_; }
  Params Get() const;
  void Set(const Params& params);

  float ratio = 0.0f;              // processing time / play time of the last run
  std::string noisePrintName;      // DeNoise: the noiseprint the last run used

 private:
  bool deNoise_;
};

class CFilterDeHiss : public CFilterNoiseItem {
 public:
  CFilterDeHiss();
  const char* GetClassName() const override { return "CFilterDeHiss"; }
  void GetName(std::string& out) const override { out = "DeHiss"; }
};

class CFilterDeNoise : public CFilterNoiseItem {
 public:
  CFilterDeNoise();
  const char* GetClassName() const override { return "CFilterDeNoise"; }
  void GetName(std::string& out) const override { out = "DeNoise"; }
  // Needs a current noiseprint; without one shows 5360 and refuses.
  bool CanRun() const override;
};

// One DeHiss or DeNoise run of the whole source into the destination's file name. Answers
// kFilterStepDone, kFilterStepStopped, or kFilterStepFailed when the engine could not be set
// up or failed.
int RunNoiseItem(const CNoiseSettings* settings, CWaveFile* source, CWaveFile* destination, bool deNoise,
                 float* ratioOut, const plat::ProgressCallback& callback);
