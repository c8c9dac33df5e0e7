#pragma once
// The five IIR filter items on one base, CFilterIirItem: LowPass and HighPass (block 12
// bytes: int cutoff Hz; int attenuation index 0..2 = 20, 40, 80 dB/oct; int linear phase),
// BandPass and BandStop (16 bytes: int lower Hz; int higher Hz; int attenuation index; int
// linear phase), Notch (12 bytes: int frequency Hz; int rejection band index 0..9; int
// linear phase). Defaults are the Toolbox filter tools' remembered settings, frequencies
// truncated to whole Hz; a step runs ApplyIirFilter over the whole file.

#include "analysis/FilterSingleIO.h"

class CFilterIirItem : public CFilterSingleIO {
 public:
  struct Params {
    int frequency = 0;        // [Hz]; band filters: lower cutoff; notch: centre
    int higherFrequency = 0;  // [Hz], band filters only
    int index = 0;            // attenuation index, notch: band index
    int linearPhase = 0;
    bool operator==(const Params&) const = default;
  };

  explicit CFilterIirItem(int type) : type_(type) {}

  bool IsProcessing() const override { return true; }
  int GetParamSize() const override { return IsBand() ? 16 : 12; }
  void SetDefaults() override;
  int GetHistoryRecord(void* record) const override;
  bool CheckParams(std::string* reason) const override;
  int Process(CWaveFile* source, CWaveFile* destination, IFilterRunHost* host) override;

  // The ApplyIirFilter type code 1..5.
  int Type() const { return type_; }
  bool IsBand() const;
  Params Get() const;
  void Set(const Params& params);

 private:
  int type_;
};

class CFilterLowPass : public CFilterIirItem {
 public:
  CFilterLowPass();
  const char* GetClassName() const override { return "CFilterLowPass"; }
  void GetName(std::string& out) const override { out = "LowPass"; }
};

class CFilterHighPass : public CFilterIirItem {
 public:
  CFilterHighPass();
  const char* GetClassName() const override { return "CFilterHighPass"; }
  void GetName(std::string& out) const override { out = "HighPass"; }
};

class CFilterBandPass : public CFilterIirItem {
 public:
  CFilterBandPass();
  const char* GetClassName() const override { return "CFilterBandPass"; }
  void GetName(std::string& out) const override { out = "BandPass"; }
};

class CFilterBandStop : public CFilterIirItem {
 public:
  CFilterBandStop();
  const char* GetClassName() const override { return "CFilterBandStop"; }
  void GetName(std::string& out) const override { out = "BandStop"; }
};

class CFilterNotch : public CFilterIirItem {
 public:
  CFilterNotch();
  const char* GetClassName() const override { return "CFilterNotch"; }
  void GetName(std::string& out) const override { out = "Notch"; }
};
