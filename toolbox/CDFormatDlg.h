#pragma once
// CCDFormatDlg: the CD format tool's dialog (template 11080) on the audition base: the
// quality of the resampling (combo 1296: "Very good" order 8, "Good" order 4; disabled for
// a source at 44,100 Hz), the phase inversion of a mono source (radios 1297 none, 1298
// left, 1299 right; disabled for a stereo source) and the preview of ConvertToCDFormat
// over the local block. Modal. User-interface thread only.

#include "storage/ToolRecords.h"
#include "ui/AuditionDlg.h"

class CCDFormatDlg : public CAuditionDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11080;
  static constexpr unsigned kQualityId = 1296;
  static constexpr unsigned kPhaseIds[3] = {1297, 1298, 1299};

  // stereo, rate: the source's, which decide what can be chosen.
  CCDFormatDlg(IAuditionHost* source, bool stereo, int rate);
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  CProcessRecord* GetParams() override { return &params_; }
  CProcessRecord* GetWorkParams() override { return &work_; }
  CProcessRecord* GetSavedSettings() override;
  void LoadParams(const CProcessRecord& record) override;
  void StoreParams(CProcessRecord& record) const override;
  bool ProcessBlock(std::int64_t first, std::int64_t last) override;

 private:
  CCDFormatRecord params_;
  CCDFormatRecord work_;
  bool stereo_;
  int rate_;
  int quality_ = 0;  // 0 very good, 1 good
  int phase_ = 0;
};
