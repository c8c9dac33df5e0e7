#pragma once
// CWriteCdDlg ("Write to CD", template 124): the recorder (from the bus scan), the recording
// speed (the recorder's lowest and highest write speed), Simulate, and the disc's summary:
// tracks, playing time, user data blocks and the approximate recording time at the chosen
// speed. Write (IDOK) starts the writing; the dialog itself sends nothing to the bus.

#include <cstdint>
#include <vector>

#include "ui/SkinDialog.h"

class CCdRecorder;

class CWriteCdDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 124;
  static constexpr unsigned kDeviceId = 1045;
  static constexpr unsigned kSpeedId = 1046;
  static constexpr unsigned kSimulateId = 1047;
  static constexpr unsigned kTracksId = 1048;
  static constexpr unsigned kPlayingTimeId = 1049;
  static constexpr unsigned kBlocksId = 1050;
  static constexpr unsigned kRecordingTimeId = 1051;

  explicit CWriteCdDlg(QWidget* parent);
  // The recorders in combo order and the disc's summary.
  void SetRecorders(std::vector<CCdRecorder*> recorders);
  void SetSummary(int tracks, std::uint32_t blocks);

  bool OnInitDialog() override;
  void OnOK() override;
  // Combo 1045: the chosen recorder's speeds fill combo 1046, the highest selected.
  void OnSelchangeDevice();
  // Combo 1046: the playing time and the recording time at the chosen speed.
  void OnSelchangeSpeed();

  CCdRecorder* ChosenRecorder() const { return chosen_; }
  std::uint8_t SpeedCode() const;
  bool Simulate() const { return simulate_; }
  const std::vector<std::uint16_t>& SpeedFactors() const { return speedFactors_; }

 private:
  bool UpdateData(bool save);

  std::vector<CCdRecorder*> recorders_;
  CCdRecorder* chosen_ = nullptr;
  int deviceIndex_ = 0;
  int speedIndex_ = 0;
  bool simulate_ = false;
  std::vector<std::uint16_t> speedFactors_;
  std::vector<std::uint16_t> speedCodes_;
  int tracks_ = 0;
  std::uint32_t blocks_ = 0;
};
