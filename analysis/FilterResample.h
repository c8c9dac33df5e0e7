#pragma once
// CFilterResample: a new sampling rate. Block (8 bytes): int filter order (8 "Very good",
// 4 "Good"); int new sampling rate Hz. Defaults: the Resample tool's remembered settings.
// The step discards a carried detection file.

#include "analysis/FilterSingleIO.h"

class CFilterResample : public CFilterSingleIO {
 public:
  CFilterResample();
  const char* GetClassName() const override { return "CFilterResample"; }
  void GetName(std::string& out) const override { out = "Resample"; }
  bool IsProcessing() const override { return true; }
  int GetParamSize() const override { return 8; }
  void SetDefaults() override;
  bool InvalidatesDetFile() const override { return true; }
  int GetHistoryRecord(void* record) const override;
  bool CheckParams(std::string* reason) const override;
  int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) override;

  int Order() const { return ParamInt(0); }
  void SetOrder(int order) { SetParamInt(0, order); }
  int Rate() const { return ParamInt(1); }
  void SetRate(int rate) { SetParamInt(1, rate); }

  int sourceRate = 0;  // [Hz] the last run's source
};
