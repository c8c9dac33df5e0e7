#pragma once
// The dialogs of the RAW and WAV conversions. CWavToRawDlg (template 11022): the input and
// the output with its Change button (a name with the WAV extension is refused, 5138).
// CRawToWavDlg (template 11020, RawToWavDlg.h): the RAW file's format. Modal. User-interface
// thread only.

#include <string>

#include "ui/SkinDialog.h"

class CWavToRawDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11022;
  CWavToRawDlg(QWidget* parent, std::string input, std::string* output);
  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;

 private:
  std::string input_;
  std::string* output_;
};
