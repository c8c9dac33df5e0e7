#pragma once
// The DeHiss and DeNoise items' pages. "General" (11069 with "&Gain" for DeHiss, 11082 with
// "&Weight" for DeNoise): the level combo, a fine scroll bar (positions 0..49 along the
// gain or weight table), the value, and the smoothing-range, frequency-carving, frame-size
// and overlay combos. "NoisePrint" (11083, DeNoise only): the current noiseprint's picture
// and facts, and Select, which opens the noiseprint library to choose another one.
// User-interface thread only.

#include <array>
#include <functional>

#include "analysis/FBPropPage.h"

class CFBPropPageDeHiss : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kGainTemplateId = 11069;
  static constexpr unsigned kWeightTemplateId = 11082;
  static constexpr unsigned kLevelId = 1267;
  static constexpr unsigned kValueId = 1268;
  static constexpr unsigned kScrollId = 1269;
  static constexpr unsigned kSmoothingId = 1270;
  static constexpr unsigned kFrameSizeId = 1271;
  static constexpr unsigned kCarvingId = 1272;
  static constexpr unsigned kOverlayId = 1273;
  static constexpr int kMaxPosition = 49;

  // The gain (DeHiss) or weight (DeNoise) at each fine position.
  static const std::array<float, 50>& Table(bool deNoise);
  // The fine position of each level index 0..4.
  static int LevelPosition(int level);

  explicit CFBPropPageDeHiss(bool deNoise);
  void OnInitPage() override;
  bool DoDataExchange(bool save) override;
  void OnScroll(int position);
  void OnLevelChanged(int level);

  const bool deNoise;
  int frameSize = -1;
  int carving = -1;
  int level = -1;
  int overlay = -1;
  int position = 0;
  int smoothing = -1;
  float value = 0.0f;  // gain or weight

 private:
  bool syncing_ = false;
};

class CFBPropPageNoisePrint : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11083;
  static constexpr unsigned kPictureId = 1108;
  static constexpr unsigned kSelectId = 1073;

  // What Select runs: the noiseprint library over the frame's source window (set by the
  // shell; without it Select does nothing).
  static std::function<void(QWidget* parent)>& Chooser();

  CFBPropPageNoisePrint();
  void OnInitPage() override;
  void OnCommand(unsigned id) override;
  // The picture and the texts from the current noiseprint.
  void Refresh();
};
