#pragma once
// CFilterCDFormat: conversion to 16-bit stereo 44,100 Hz. Block (8 bytes): int filter order
// (8 or 4); int phase inversion (0/1/2) for a mono source. Defaults: the CD format tool's
// remembered settings. The step discards a carried detection file.

#include "analysis/FilterSingleIO.h"

class CFilterCDFormat : public CFilterSingleIO {
 public:
  CFilterCDFormat();
  const char* GetClassName() const override { return "CFilterCDFormat"; }
  void GetName(std::string& out) const override { out = "CD format"; }
  bool IsProcessing() const override { return true; }
  int GetParamSize() const override { return 8; }
  void SetDefaults() override;
  bool InvalidatesDetFile() const override { return true; }
  int GetHistoryRecord(void* record) const override;
  bool CheckParams(std::string* reason) const override;
  int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) override;

  int Order() const { return ParamInt(0); }
  void SetOrder(int order) { SetParamInt(0, order); }
  int PhaseInversion() const { return ParamInt(1); }
  void SetPhaseInversion(int phase) { SetParamInt(1, phase); }
};
