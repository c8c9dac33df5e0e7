#pragma once
// CTrimLengthDlg (template 11059): Trim Length's dialog on the audition base: the source's
// length (1192), the new length in bytes (1058), as a percentage of the file (1059) or in
// seconds (1189), kept in step, each with its spin (1187, 1188, 1186); an indicator
// (1191) lit while the new length is outside 94.991 % .. 105 %; Reset (1169) back to the
// file's length; and the quality (1107). The new rate is
// rate x (new bytes - data offset) / (file bytes - data offset), in 64 bits; a length
// giving less than 1 Hz or fewer than two frames is refused. The preview resamples the
// local block to that rate and gives it the source's rate back. Modal.

#include <cstdint>

#include "storage/ToolRecords.h"
#include "ui/AuditionDlg.h"

class CTrimLengthDlg : public CAuditionDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11059;
  // fileBytes, dataOffset, frameSize: the source file's size, where its data start and
  // its bytes per frame.
  CTrimLengthDlg(IAuditionHost* source, std::int64_t fileBytes, std::int64_t dataOffset, int frameSize);
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  CProcessRecord* GetParams() override { return &params_; }
  CProcessRecord* GetWorkParams() override { return &work_; }
  CProcessRecord* GetSavedSettings() override;
  void LoadParams(const CProcessRecord& record) override;
  void StoreParams(CProcessRecord& record) const override;
  bool ProcessBlock(std::int64_t first, std::int64_t last) override;
  void OnCommand(unsigned id) override;
  // The rate a length of newBytes gives (0 when below 1 Hz or under two frames).
  int RateFor(std::int64_t newBytes) const;

  // The spins step their field (SB_LINEUP up, SB_LINEDOWN down): bytes to multiples of
  // 10,000 (at least 10,000), the percentage to whole numbers (at least 1), the seconds to
  // multiples of 100 ms (at least 1 ms).
  void OnSpin(unsigned spinId, int code);

 private:
  int Rate() const;
  std::int64_t DurationFrames(std::int64_t bytes) const;
  std::int64_t BytesForMs(std::int64_t ms) const;
  // A new length of c bytes typed into field from: the other two fields follow, and the
  // pitch indicator.
  void Couple(std::int64_t c, unsigned from);
  void ShowIndicator(bool on);
  void FromBytes();
  void FromPercent();
  void FromSeconds();
  CResampleRecord params_;
  CResampleRecord work_;
  std::int64_t fileBytes_;
  std::int64_t dataOffset_;
  int frameSize_;
  std::int64_t bytes_;
  int order_ = 8;
  int rate_ = 0;
  bool coupling_ = false;
};
