#pragma once
// CFilterMono: stereo to mono. Block (12 bytes): int right-channel share in percent
// (0..100); int invert left; int invert right. Defaults: the Mono tool's remembered
// settings. A carried detection file is converted with the sound.

#include "analysis/FilterSingleIO.h"

class CFilterMono : public CFilterSingleIO {
 public:
  struct Params {
    int rightShare = 50;  // [%]
    int invertLeft = 0;
    int invertRight = 0;
    bool operator==(const Params&) const = default;
  };

  CFilterMono();
  const char* GetClassName() const override { return "CFilterMono"; }
  void GetName(std::string& out) const override { out = "Mono"; }
  bool IsProcessing() const override { return true; }
  int GetParamSize() const override { return 12; }
  void SetDefaults() override;
  bool UpdatesDetFile() const override { return true; }
  int GetHistoryRecord(void* record) const override;
  bool CheckParams(std::string* reason) const override;
  int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) override;

  Params Get() const;
  void Set(const Params& params);
};
