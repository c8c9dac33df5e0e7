#pragma once
// CFileInfoDlg: the modal "File info" dialog that shows a soundfile's format, size and
// playing time from its 44-byte header. The wave window's File info offers a Register
// button (result kRegisterId); the file dialogs' Info button shows it without one (only
// Close, result IDOK). User-interface thread only.

#include <string>

#include "storage/WaveFile.h"
#include "ui/SkinDialog.h"

class CFileInfoDlg : public CSkinDialog {
 public:
  static constexpr unsigned kTemplateId = 156;
  static constexpr unsigned kRegisterId = 1037;

  CFileInfoDlg(QWidget* parent, const WAVEFILEHEADER& header, const std::string& path, bool offerRegister);

  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;

  // The playing time text of dataBytes at bytesPerSecond: hours, minutes and seconds, at
  // least one second for any sound; "0 sec" when the rate is 0.
  static std::string PlayingTimeText(std::uint32_t dataBytes, std::uint32_t bytesPerSecond);

 private:
  void Fill();

  WAVEFILEHEADER header_;
  std::string path_;
  bool offerRegister_;
};
