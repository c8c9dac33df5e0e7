#pragma once
// CBusyDlg: the small "Processing..." dialog with an Abort button (template 198, "RUBO")
// that long searches poll: after each block the caller calls PumpMessages and stops once
// Cancelled() is set. Made by the search, deleted by it at the end. While it pumps, input
// for other windows is dropped. Esc does nothing in it. User-interface thread only.

#include "ui/SkinDialog.h"

class CBusyDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 198;
  static constexpr unsigned kAbortId = 1;

  // Made, centred and shown at once.
  explicit CBusyDlg(QWidget* parent);

  // Handles the pending events of the dialog and of everything that is not user input.
  void PumpMessages();
  int Cancelled() const { return cancelled_; }

 protected:
  void OnOK() override;  // the Abort button
  void OnCancel() override {}

 private:
  int cancelled_ = 0;
};
