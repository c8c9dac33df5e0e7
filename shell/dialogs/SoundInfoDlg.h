#pragma once
// CSoundInfoDlg: the modal dialog that shows a soundfile's info record: its format, length
// and playing time, when and from what it was recorded or made, the processing parameters
// of a derived file and the user's notes. OK copies the notes back into the record, which
// the caller then saves; Cancel leaves it unchanged. The caller owns the record and the
// dialog; user-interface thread only.

#include "ui/SkinDialog.h"

class CSoundInfo;

class CSoundInfoDlg : public CSkinDialog {
 public:
  static constexpr unsigned kRootTemplateId = 11010;
  static constexpr unsigned kDerivedTemplateId = 11009;
  static constexpr unsigned kOkId = 1053;

  CSoundInfoDlg(CSoundInfo& info, QWidget* parent);

  // A button: OK takes the notes back and closes; the others as in every dialog.
  void OnCommand(unsigned id) override;

 protected:
  void OnOK() override;

 private:
  void Fill();

  CSoundInfo& info_;
  bool root_;
};
