#pragma once
// CPlaylistInfoDlg: the format of a soundfile, for a file of the browser (template 156:
// Close and Register) or for a playlist entry with its gap time (template 247: the gap with
// its spin, Apply to all, Register, OK, Cancel). The caller opened the file and passes its
// header and path; it owns both and the gap. Modal, centred on the view; user-interface
// thread only.
//
// Results: IDOK (the gap, when there is one, holds the new value), IDCANCEL, or kRegisterId,
// which callers treat as no change. After IDOK, applyAllGap > -1 is the gap every other
// entry takes.

#include <string>

#include "storage/WaveFile.h"
#include "ui/SkinDialog.h"

class CPlaylistInfoDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kBrowserTemplateId = 156;
  static constexpr unsigned kEntryTemplateId = 247;
  static constexpr unsigned kGapId = 1049;
  static constexpr unsigned kSpinId = 1050;
  static constexpr unsigned kApplyAllId = 1051;
  static constexpr unsigned kRegisterId = 1037;
  static constexpr unsigned IDS_BAD_GAP = 5171;  // "Gap must be a value between 0 and 30 second."

  // A browser file: template 156, no gap.
  CPlaylistInfoDlg(QWidget* parent, const WAVEFILEHEADER* header, const std::string& path, bool registerFlag);
  // A playlist entry: template 247 with the entry's gap.
  CPlaylistInfoDlg(QWidget* parent, const WAVEFILEHEADER* header, const std::string& path, double* gap);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;
  // A step of the spin: SB_LINEUP adds 0.1, SB_LINEDOWN takes it away, held to 0..30.
  void OnDeltaposGapSpin(int code);

  double ApplyAllGap() const { return applyAllGap_; }
  bool RegisterFlag() const { return registerFlag_; }

  // The playing-time text of a header: hours, minutes and seconds, at least 1 second for a
  // file that holds any sound.
  static std::string PlayingTimeText(const WAVEFILEHEADER& header);
  // A gap as the field shows it: "%f" without trailing zeros or a trailing point (2.0 -> "2").
  static std::string GapText(double gap);

 private:
  void Fill();
  // The gap in the field when it lies in 0..30, else the message and false.
  bool ReadGap(double* value);

  const WAVEFILEHEADER* header_;
  std::string path_;
  bool registerFlag_ = false;
  double* gap_ = nullptr;
  double applyAllGap_ = -1.0;
};
