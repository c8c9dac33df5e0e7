#pragma once
// CRawToWavDlg (template 11020): the format of a RAW file to be converted: the rate
// (11, 22, 44 kHz or Other with its edit 1120), mono or stereo, 8 or 16 bits; the output
// with its Change button; Preview (3) plays the file in the chosen format. OK and Preview
// check the output name (with the frame's checks, given as a function) and the format
// against the file's length (CheckRawFormat); a refusal keeps the dialog open.

#include <cstdint>
#include <functional>
#include <string>

#include "storage/WaveFile.h"
#include "ui/SkinDialog.h"

class CRawToWavDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11020;
  using Check = std::function<int(const std::string& input, const std::string& output)>;
  using Preview = std::function<void(const WAVEFILEHEADER& format)>;

  // rawBytes: the data bytes of the RAW file. rate, stereo (0/1), sixteen (0/1): in and out.
  CRawToWavDlg(QWidget* parent, std::string input, std::string* output, int* rate, int* stereo, int* sixteen,
               std::int64_t rawBytes, Check check, Preview preview);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;

 private:
  // Reads and checks the choices; false (message shown) when one is refused.
  bool Collect(int& rate, int& stereo, int& sixteen);
  void EnableOther();
  std::string input_;
  std::string* output_;
  int* rate_;
  int* stereo_;
  int* sixteen_;
  std::int64_t rawBytes_;
  Check check_;
  Preview preview_;
};
