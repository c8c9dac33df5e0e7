#pragma once
// CStereoDlg: the Stereo tool's dialog (template 11075) on the audition base: the phase
// inversion (radios 1285 none, 1286 left, 1287 right) and the preview of MakeStereo over
// the local block. Modal. User-interface thread only.

#include "storage/ToolRecords.h"
#include "ui/AuditionDlg.h"

class CStereoDlg : public CAuditionDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11075;
  static constexpr unsigned kPhaseIds[3] = {1285, 1286, 1287};

  explicit CStereoDlg(IAuditionHost* source);
  bool DoDataExchange(bool save) override;
  CProcessRecord* GetParams() override { return &params_; }
  CProcessRecord* GetWorkParams() override { return &work_; }
  CProcessRecord* GetSavedSettings() override;
  void LoadParams(const CProcessRecord& record) override;
  void StoreParams(CProcessRecord& record) const override;
  bool ProcessBlock(std::int64_t first, std::int64_t last) override;
  int Phase() const { return phase_; }

 private:
  CStereoRecord params_;
  CStereoRecord work_;
  int phase_ = 0;
};
