#pragma once
// CResampleDlg (template 11057): Resample's dialog on the audition base: the new rate and
// the quality; the preview resamples the local block. CAdjustRateDlg (11058, the new rate
// only; the preview copies the block and gives it the new rate) and CTrimLengthDlg (11059,
// in TrimLengthDlg.h). Modal. User-interface thread only.

#include "storage/ToolRecords.h"
#include "ui/AuditionDlg.h"

class CResampleDlg : public CAuditionDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11057;
  // adjust: the Adjust Sample Rate dialog (template 11058, no remembered settings).
  CResampleDlg(IAuditionHost* source, bool adjust = false);
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  CProcessRecord* GetParams() override { return &params_; }
  CProcessRecord* GetWorkParams() override { return &work_; }
  CProcessRecord* GetSavedSettings() override;
  void LoadParams(const CProcessRecord& record) override;
  void StoreParams(CProcessRecord& record) const override;
  bool ProcessBlock(std::int64_t first, std::int64_t last) override;
  int Rate() const { return rate_; }

 private:
  bool adjust_;
  CResampleRecord params_;
  CResampleRecord work_;
  int rate_ = 44100;
  int order_ = 8;
};
