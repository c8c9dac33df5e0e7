#pragma once
// CFilterStereo: mono to stereo. Block (4 bytes): int phase inversion (0 none, 1 left,
// 2 right). Defaults: the Stereo tool's remembered setting. A carried detection file is
// converted with the sound.

#include "analysis/FilterSingleIO.h"

class CFilterStereo : public CFilterSingleIO {
 public:
  CFilterStereo();
  const char* GetClassName() const override { return "CFilterStereo"; }
  void GetName(std::string& out) const override { out = "Stereo"; }
  bool IsProcessing() const override { return true; }
  int GetParamSize() const override { return 4; }
  void SetDefaults() override;
  bool UpdatesDetFile() const override { return true; }
  int GetHistoryRecord(void* record) const override;
  bool CheckParams(std::string* reason) const override;
  int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) override;

  int PhaseInversion() const { return ParamInt(0); }
  void SetPhaseInversion(int phase) { SetParamInt(0, phase); }
};
