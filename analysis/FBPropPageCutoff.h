#pragma once
// The pages of the five IIR filter items: LowPass (11064), HighPass (11065), BandPass
// (11073), BandStop (11066) and Notch (11074), all titled "Settings". Each holds the
// attenuation (or, for Notch, rejection band) index, one or two frequencies in Hz checked
// to 20..100,000, and the linear-phase flag. A band page also refuses a lower frequency
// that is not below the higher one (message 5061). A spin steps its frequency by 1 Hz
// within the same range. User-interface thread only.

#include "analysis/FBPropPage.h"

class CFBPropPageCutoff : public CFBPropPage {
  Q_OBJECT
 public:
  struct Spec {
    unsigned templateId;
    const char* caption;
    bool band;   // two frequencies
    bool notch;  // the rejection band combo instead of the attenuation
    unsigned combo, lowEdit, lowSpin, highEdit, highSpin, check;
  };
  static constexpr int kMinFrequency = 20;       // [Hz]
  static constexpr int kMaxFrequency = 100'000;  // [Hz]
  static constexpr unsigned kMsgLowerNotBelowHigher = 5061;

  explicit CFBPropPageCutoff(const Spec& spec);
  const Spec& GetSpec() const { return spec_; }
  void OnInitPage() override;
  bool DoDataExchange(bool save) override;
  bool OnSheetOK() override;
  // A spin's step (SB_LINEUP raises the frequency by 1, SB_LINEDOWN lowers it).
  void OnSpin(unsigned spinId, int code);

  static DialogTemplate MakeTemplate(const Spec& spec);

  int index = 0;         // attenuation 0..2 (20, 40, 80 dB/oct) or notch band 0..9
  int frequency = 1000;  // [Hz] cutoff, lower cutoff or notch frequency
  int higher = 2000;     // [Hz] band pages only
  int linearPhase = 0;

 private:
  Spec spec_;
};

class CFBPropPageLowPass : public CFBPropPageCutoff {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CFBPropPageLowPass() : CFBPropPageCutoff(kSpec) {}
};
class CFBPropPageHighPass : public CFBPropPageCutoff {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CFBPropPageHighPass() : CFBPropPageCutoff(kSpec) {}
};
class CFBPropPageBandPass : public CFBPropPageCutoff {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CFBPropPageBandPass() : CFBPropPageCutoff(kSpec) {}
};
class CFBPropPageBandStop : public CFBPropPageCutoff {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CFBPropPageBandStop() : CFBPropPageCutoff(kSpec) {}
};
class CFBPropPageNotch : public CFBPropPageCutoff {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CFBPropPageNotch() : CFBPropPageCutoff(kSpec) {}
};
