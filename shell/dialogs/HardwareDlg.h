#pragma once
// CHardwareDlg: "Hardware info" (template 120, help 20102). Shows the current folder (our
// stand-in for the current drive), the free space on its file system and the free memory,
// and chooses the wave-out and wave-in devices: each list starts with "Wave mapper"
// (device -1) and then names the devices of the installed audio system in device order.
// Modal, made on the stack by CMainMDIFrame::OnHardware. User-interface thread only.

#include <cstdint>
#include <string>

#include "ui/SkinDialog.h"

class CHardwareDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 120;
  static constexpr unsigned kHelpId = 20102;
  static constexpr unsigned kDrive = 1001;
  static constexpr unsigned kFreeSpace = 1002;
  static constexpr unsigned kFreeMemory = 1003;
  static constexpr unsigned kPlayDevices = 1059;
  static constexpr unsigned kRecordDevices = 1060;

  // drive and freeSpace: the texts of the two statics; memory [bytes]; the device choices
  // (-1 = the wave mapper).
  CHardwareDlg(std::string drive, std::string freeSpace, std::uint64_t memory, int waveOut, int waveIn,
               QWidget* parent);

  bool OnInitDialog() override;
  void OnOK() override;
  int WaveOutDevice() const { return waveOut_; }
  int WaveInDevice() const { return waveIn_; }

  // Memory the programs can still have: available physical memory and free swap [bytes],
  // from /proc/meminfo; 0 when unknown.
  static std::uint64_t AvailableMemoryBytes();
  // The free space text: "%lld KB" of the bytes.
  static std::string FreeSpaceText(std::int64_t bytes);

 private:
  std::string drive_;
  std::string freeSpace_;
  std::uint64_t memory_;
  int waveOut_;
  int waveIn_;
};
