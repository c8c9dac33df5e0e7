#pragma once
// CResampleOrderDlg (template 289): the older Resample dialog, which offers the filter
// order directly: the output file (1166, editable), the input rate (1168), the output
// rate (1169, 1..99999 Hz), the order (1107: 4, 6, 8), "Disable filter" (1171) and "No
// optimization" (1172). It opens with the remembered output rate, order and check, and OK
// remembers them (RememberedResampleOrderSettings). Modal; user-interface thread.

#include <string>

#include "ui/SkinDialog.h"

class CResampleOrderDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 289;
  static constexpr unsigned kOutput = 1166;
  static constexpr unsigned kInputRate = 1168;
  static constexpr unsigned kOutputRate = 1169;
  static constexpr unsigned kOrder = 1107;
  static constexpr unsigned kDisableFilter = 1171;
  static constexpr unsigned kNoOptimization = 1172;

  CResampleOrderDlg(int inputRate, std::string output, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;

  // After OK: the output name, the output rate and the filter order (0: no filter).
  const std::string& Output() const { return output_; }
  int Rate() const { return rate_; }
  int Order() const { return order_; }
  // The filter order of an order index and the "Disable filter" check.
  static int OrderFor(int index, bool disableFilter);

 private:
  void ShowFilterState();
  int inputRate_;
  std::string output_;
  int rate_ = 0;
  int order_ = 0;
};
