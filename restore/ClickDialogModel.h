#pragma once
// CClickDialogModel: the arithmetic and the checks of the DeClick and ReTouch dialog, free of
// any widget so that they can be tested alone. The dialog has three value rows (smoothing,
// postfilter, outlier threshold), each a scale of 61 positions between seven anchors with a
// combo of five presets and an "off" entry; the model maps values, scale positions and combo
// indices onto each other, reads a whole form of values into a CClickParams (all or nothing),
// places the test run's local block, tells when a preview must be computed again and which
// large-block radios a detection-file scan leaves to the ReTouch form. Static functions only.

#include <array>
#include <cstdint>

#include "restore/ClickParams.h"

// The value rows, in the order of their controls (1100/1025/102/1096 ...).
inline constexpr int kClickRowSmoothing = 0;
inline constexpr int kClickRowPostfilter = 1;
inline constexpr int kClickRowThreshold = 2;

// Scroll codes of a row's scroll bar (the window system's horizontal codes).
inline constexpr int kClickScrollLineLeft = 0;
inline constexpr int kClickScrollLineRight = 1;
inline constexpr int kClickScrollPageLeft = 2;
inline constexpr int kClickScrollPageRight = 3;
inline constexpr int kClickScrollThumbPosition = 4;
inline constexpr int kClickScrollThumbTrack = 5;

// Messages of the refused values.
inline constexpr unsigned kMsgBadSmoothing = 5157;
inline constexpr unsigned kMsgBadThreshold = 5175;
inline constexpr unsigned kMsgBadPostfilter = 5470;
inline constexpr unsigned kMsgBadLocalTime = 5283;
inline constexpr unsigned kMsgBadMaxAlarm = 5358;
inline constexpr unsigned kMsgMaxAlarmReset = 5471;

// What the form shows, as the dialog reads it from its controls.
struct ClickFormValues {
  bool declickForm = true;  // false: the ReTouch form (no threshold row, no flags)
  float smoothing = 0.05f;  // the row's value: the edit's when checked, the kept one when not
  bool smoothingOn = true;
  float postfilter = 0.2f;
  bool postfilterOn = true;
  float threshold = 3.5f;
  bool thresholdOn = true;
  bool speech = false;
  int largeBlocks = -2;      // ReTouch form: -1..2, or -2 when no radio is checked
  bool hasLocalTime = false;  // the test-run form
  float localTime = 5.0f;     // [s]
  long maxAlarm = 50;         // [samples]
  bool maxAlarmValid = true;  // the edit held an integer
};

class CClickDialogModel {
 public:
  static constexpr int kPositions = 61;
  static constexpr int kLastPosition = kPositions - 1;
  static constexpr int kDefaultMaxAlarm = 50;

  // The row's value at a scale position (0..60).
  static float ScaleValue(int row, int position);
  static const std::array<float, kPositions>& Scale(int row);
  // The combo index that a value selects: the first of the row's first four preset anchors
  // the value does not exceed (the fifth when none), shifted past "off" for smoothing and
  // postfilter.
  static int PresetIndexFor(int row, float value);
  // The scale position that shows a value.
  static int ScrollPositionFor(int row, float value);
  // The combo index a scale position shows (positions 14 and 15 round to 10 and 20).
  static int ComboIndexForPosition(int row, int position);
  // The combo index meaning "off" (0, or 5 for the threshold).
  static int OffIndex(int row) { return row == kClickRowThreshold ? 5 : 0; }
  // The scale position of a preset combo index (not "off").
  static int PresetPosition(int row, int index);
  // A scroll bar step from position: the new position, clamped to 0..60.
  static int StepPosition(int position, int code, int thumb);

  // Reads the form into record: every field of a copy is set and checked, and only when all
  // pass the copy is stored (and, for the test form, the local time into localTime). Answers
  // 0, or the message id of the first refused value (record and localTime untouched).
  static unsigned Collect(const ClickFormValues& form, CClickParams& record, float* localTime = nullptr);

  // The local block of a test run around cursor: t seconds at rate, kept inside the file.
  // false when t is not a positive time or the file is empty.
  static bool LocalBlock(std::int64_t cursor, std::int64_t length, int rate, float t, std::int64_t& first,
                         std::int64_t& last);
  // The preview must be computed again: a parameter the engine uses or the local time differs.
  static bool PreviewDiffers(const CClickParams& last, float lastTime, const CClickParams& now, float t);

  // The large-block radios a detection scan (flags of CRestoreEngine::ScanDetFile) leaves,
  // and the one to check (-1 None, 0 Left, 1 Right, 2 Both).
  struct LargeBlockRadios {
    bool both = true, left = true, right = true, none = true;
    int checked = 2;
  };
  static LargeBlockRadios RadiosForScan(int flags, bool rangeAll);

  // A click block from a setup or group file, when it holds a usable record (initialised,
  // every value in its range); else false and params untouched.
  static bool DecodeStored(const std::uint8_t* block, CClickParams& params);
};
