#pragma once
// CScaleDlg: the Scale dialog (template 122): the scaling factor, and "Find maximum gain",
// which shows the gain that would bring the range's peak to full scale. Process accepts
// only a finite factor above 0. User-interface thread only.

#include <functional>

#include "ui/SkinDialog.h"

class CScaleDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 122;
  static constexpr unsigned kFactor = 1006;
  static constexpr unsigned kFindGain = 1021;
  static constexpr unsigned kGain = 1007;

  // factor: in and out; findPeak answers the peak of the range (FindPeak).
  CScaleDlg(float* factor, bool is8Bit, std::function<int()> findPeak, QWidget* parent);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;
  void OnFindGain();

 private:
  float* factor_;
  bool is8Bit_;
  std::function<int()> findPeak_;
};
