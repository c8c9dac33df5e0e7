#pragma once
// CFilterReverse: the Reverse step, without parameters (one zero byte). Reverses the sound
// and, when the run carries one, its detection file in place.

#include "analysis/FilterSingleIO.h"

class CFilterReverse : public CFilterSingleIO {
 public:
  const char* GetClassName() const override { return "CFilterReverse"; }
  void GetName(std::string& out) const override { out = "Reverse"; }
  bool IsProcessing() const override { return true; }
  bool UpdatesDetFile() const override { return true; }
  int GetHistoryRecord(void* record) const override;
  int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) override;
};
