#pragma once
// The pages of the items that change a soundfile's format: Stereo (11076, the phase
// inversion), Mono (11078, the right channel's share 0..100 % on a scroll bar; the invert
// flags keep their values), Resample (11079, quality and new rate, "Other" with its own
// rate 1..99,999 Hz) and CD format (11081, quality and phase inversion). All titled
// "General". User-interface thread only.

#include "analysis/FBPropPage.h"

class CFBPropPageStereo : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11076;
  static constexpr unsigned kPhaseIds[3] = {1286, 1287, 1288};
  CFBPropPageStereo() : CFBPropPage(kTemplateId) {}
  bool DoDataExchange(bool save) override;

  int phase = 0;  // 0 none, 1 left, 2 right
};

class CFBPropPageMono : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11078;
  static constexpr unsigned kShareId = 1290;
  static constexpr unsigned kInvertLeftId = 1291;
  static constexpr unsigned kInvertRightId = 1292;
  static constexpr unsigned kRightLabelId = 1306;
  static constexpr unsigned kLeftLabelId = 1307;
  CFBPropPageMono();
  bool DoDataExchange(bool save) override;
  void OnScroll(int position);

  int share = 50;  // [%] of the right channel
  int invertLeft = 0;
  int invertRight = 0;
};

class CFBPropPageResample : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11079;
  static constexpr unsigned kRateComboId = 1293;
  static constexpr unsigned kOtherRateId = 1294;
  static constexpr unsigned kQualityId = 1295;
  static constexpr unsigned kHzId = 1296;
  static constexpr int kOtherIndex = 8;
  static constexpr int kRates[8] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};

  CFBPropPageResample();
  void OnInitPage() override;
  bool DoDataExchange(bool save) override;
  bool OnSheetOK() override;
  void OnRateChanged();

  int rate = 44100;  // [Hz]
  int order = 8;     // 8 very good, 4 good
  int quality = 0;
  int rateIndex = 6;
  int otherRate = 44100;  // [Hz]

 private:
  void ShowOther(bool focus);
};

class CFBPropPageCDFormat : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11081;
  static constexpr unsigned kPhaseIds[3] = {1301, 1302, 1303};
  static constexpr unsigned kQualityId = 1304;
  CFBPropPageCDFormat();
  void OnInitPage() override;
  bool DoDataExchange(bool save) override;
  bool OnSheetOK() override;

  int order = 8;
  int quality = 0;
  int phase = 0;
};
