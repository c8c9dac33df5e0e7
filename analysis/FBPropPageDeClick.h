#pragma once
// The DeClick item's two pages. "General" (11067): per stage (smoothing, postfiltering,
// outlier detection) a check box that switches it on, a level combo, a fine scroll bar
// (positions 0..60, one table point every 10) and the resulting value; the maximum length
// of detection alarms (1..100, with a spin) and Default (60). "Processing mode" (11068):
// Music or Speech and music. A stage that is switched off has the value -1.0 after OK.
// User-interface thread only.

#include <array>

#include "analysis/FBPropPage.h"

class CFBPropPageDeClick : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11067;
  enum Stage { kSmoothing = 0, kPostfiltering = 1, kOutlier = 2 };
  static constexpr unsigned kCheckIds[3] = {1253, 1257, 1261};
  static constexpr unsigned kComboIds[3] = {1254, 1258, 1262};
  static constexpr unsigned kValueIds[3] = {1255, 1259, 1263};
  static constexpr unsigned kScrollIds[3] = {1256, 1260, 1264};
  static constexpr unsigned kMaxAlarmId = 1308;
  static constexpr unsigned kMaxAlarmSpinId = 1309;
  static constexpr unsigned kDefaultId = 1310;
  static constexpr int kMaxPosition = 60;
  static constexpr int kDefaultMaxAlarm = 60;

  // The values along the fine positions of each stage (index 0..6).
  static const std::array<float, 7>& Table(int stage);
  // The value at a fine position 0..60 (the last point at 60).
  static float ValueAt(int stage, int position);
  // The fine position of a value at or above the table's first point.
  static int PositionOf(int stage, float value);
  // The level combo's index for a position (the "off" entry is never chosen by position).
  static int ComboIndexAt(int stage, int position);
  // The combo index that means "off": 0 for smoothing and postfiltering, 5 for outliers.
  static int OffIndex(int stage) { return stage == kOutlier ? 5 : 0; }

  CFBPropPageDeClick();
  void OnInitPage() override;
  bool DoDataExchange(bool save) override;
  bool OnSheetOK() override;
  void OnCommand(unsigned id) override;
  // The fine scroll bar of a stage moved to a position (clamped to 0..60); every stage's
  // value and combo follow their positions.
  void OnScroll(int stage, int position);
  // A combo's selection changed.
  void OnComboChanged(int stage);
  // A check box was clicked.
  void OnCheckClicked(int stage);
  void OnDefault();

  std::array<int, 3> enabled{0, 0, 0};
  std::array<int, 3> level{-1, -1, -1};
  std::array<int, 3> position{0, 0, 0};
  std::array<float, 3> value{0.05f, 0.2f, 3.5f};  // smoothing, postfiltering, outlier threshold
  int maxAlarm = 0;

 private:
  void ShowStage(int stage, bool on);
  // The stages' controls from the fields.
  void ShowStages();
  void PositionToValue(int stage);
  bool syncing_ = false;
};

class CFBPropPageClick2 : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11068;
  static constexpr unsigned kMusicId = 1265;
  static constexpr unsigned kSpeechId = 1266;
  CFBPropPageClick2() : CFBPropPage(kTemplateId) {}
  bool DoDataExchange(bool save) override;

  int mode = 0;  // 0 music, 1 speech and music
};
