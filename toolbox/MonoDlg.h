#pragma once
// CMonoDlg: the Mono tool's dialog (template 11077) on the audition base: the balance
// (scroll bar 1287, 0..100 = the right channel's share, labels 1307 left and 1306 right),
// the inversion of each channel (1288 left, 1289 right) and the preview of MakeMono over
// the local block. Modal. User-interface thread only.

#include "storage/ToolRecords.h"
#include "ui/AuditionDlg.h"

class CMonoDlg : public CAuditionDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11077;
  static constexpr unsigned kBalanceId = 1287;
  static constexpr unsigned kInvertLeftId = 1288;
  static constexpr unsigned kInvertRightId = 1289;
  static constexpr unsigned kLeftLabelId = 1307;
  static constexpr unsigned kRightLabelId = 1306;

  explicit CMonoDlg(IAuditionHost* source);
  bool DoDataExchange(bool save) override;
  CProcessRecord* GetParams() override { return &params_; }
  CProcessRecord* GetWorkParams() override { return &work_; }
  CProcessRecord* GetSavedSettings() override;
  void LoadParams(const CProcessRecord& record) override;
  void StoreParams(CProcessRecord& record) const override;
  bool ProcessBlock(std::int64_t first, std::int64_t last) override;
  // The bar moved to b (clamped to 0..100): the labels follow.
  void OnBalance(int b);

 private:
  void ShowBalance();
  CMonoRecord params_;
  CMonoRecord work_;
  CMonoRecord::Params values_;
};
