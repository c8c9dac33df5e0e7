/*
 * Shows a soundfile's header facts in one of two modal dialogs built from templates made in code.
 * The browser variant has Close and Register; the playlist-entry variant also edits the gap after
 * the track. Both constructors fill the fact rows from the caller's header, and the entry variant
 * also shows the gap and hooks its spin to OnDeltaposGapSpin. OK and Apply to all both go through
 * ReadGap, so a gap outside 0..30 seconds is refused with a message and the dialog stays open.
 */
#include "burnlet/PlaylistInfoDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "ui/Cp1252.h"
#include "ui/DialogTemplate.h"
#include "ui/SpinControl.h"

namespace {

constexpr double kGapStep = 0.1;  // [s] per spin step

// The rows both templates share: the soundfile's facts.
void AddFacts(DialogTemplate& t) {
  // Rows start 12 pixels down and step 28, so the seventh row, the file name, sits at y = 180,
  // above the CD-R group at 206 and the browser's buttons at 210.
  int y = 12;
  const auto row = [&](const char* label, int id) {
    t.controls.push_back({ControlKind::Label, kNoControlId, label, QRect(12, y + 3, 140, 18), 0});
    t.controls.push_back({ControlKind::Edit, id, "", QRect(156, y, 240, 22), kCtlReadOnly | kCtlNoTabStop});
    y += 28;
  };
  row("Soundfile format:", 1000);
  row("Sampling frequency:", 1001);
  row("Number of channels:", 1002);
  row("Sampling resolution:", 1003);
  row("File length:", 1004);
  row("Playing time:", 1005);
  row("File name:", 1038);
}

DialogTemplate BrowserTemplate() {
  DialogTemplate t{CPlaylistInfoDlg::kBrowserTemplateId, "File info", QSize(410, 248), {}, false};
  AddFacts(t);
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@Close", QRect(100, 210, 90, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CPlaylistInfoDlg::kRegisterId), "#@Register",
                        QRect(220, 210, 90, 26), 0});
  return t;
}

DialogTemplate EntryTemplate() {
  DialogTemplate t{CPlaylistInfoDlg::kEntryTemplateId, "File info", QSize(410, 318), {}, false};
  AddFacts(t);
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "CD-R", QRect(12, 206, 386, 58), 0});
  t.controls.push_back({ControlKind::Label, kNoControlId, "Gap time after this track in seconds:",
                        QRect(24, 230, 240, 18), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CPlaylistInfoDlg::kGapId), "", QRect(270, 228, 70, 22),
                        kCtlRight});
  t.controls.push_back({ControlKind::Custom, static_cast<int>(CPlaylistInfoDlg::kSpinId), "0,300,20",
                        QRect(342, 228, 16, 22), 0, kSpinClassName});
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CPlaylistInfoDlg::kApplyAllId), "#@&Apply to all",
                        QRect(12, 278, 100, 26), 0});
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CPlaylistInfoDlg::kRegisterId), "#@Register",
                        QRect(122, 278, 86, 26), 0});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(218, 278, 86, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(312, 278, 86, 26), 0});
  return t;
}

const DialogTemplateRegistration kBrowserTemplate(BrowserTemplate());
const DialogTemplateRegistration kEntryTemplate(EntryTemplate());

}  // namespace

CPlaylistInfoDlg::CPlaylistInfoDlg(QWidget* parent, const WAVEFILEHEADER* header, const std::string& path,
                                   bool registerFlag)
    : CSkinDialog(kBrowserTemplateId, parent, true), header_(header), path_(path), registerFlag_(registerFlag) {
  Fill();
}

CPlaylistInfoDlg::CPlaylistInfoDlg(QWidget* parent, const WAVEFILEHEADER* header, const std::string& path,
                                   double* gap)
    : CSkinDialog(kEntryTemplateId, parent, true), header_(header), path_(path), gap_(gap) {
  Fill();
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kSpinId))) {
    // Each vscroll notification of the spin becomes one step of the gap field.
    connect(spin, &CSpinControl::vscroll, this, [this, spin](int code) {
      OnDeltaposGapSpin(code);
      spin->Acknowledge(1, 0);
    });
  }
}

bool CPlaylistInfoDlg::OnInitDialog() {
  return CSkinDialog::OnInitDialog();
}

std::string CPlaylistInfoDlg::PlayingTimeText(const WAVEFILEHEADER& h) {
  // Seconds are data bytes over bytes per second: 13,230,000 bytes at 176,400 bytes per second
  // give 75 s, shown as 1 min 15 sec. A zero rate gives 0.
  const double s = h.bytesPerSecond ? static_cast<double>(h.dataSize) / h.bytesPerSecond : 0.0;
  const long hours = static_cast<long>(s / 3600);
  const double rest = s - 3600.0 * static_cast<double>(hours);
  const long minutes = static_cast<long>(rest / 60);
  long seconds = static_cast<long>(rest - 60.0 * static_cast<double>(minutes));
  // A file of under a second, say 0.2 s, would show 0 sec, so it shows 1 sec instead; an empty
  // file keeps 0.
  if (hours == 0 && minutes == 0 && seconds == 0 && s > 0) seconds = 1;
  if (hours > 0) return plat::FormatText("%2ld hrs  %2ld min  %2ld sec", hours, minutes, seconds);
  if (minutes <= 0) return plat::FormatText("%2ld sec", seconds);
  return plat::FormatText("%2ld min  %2ld sec", minutes, seconds);
}

std::string CPlaylistInfoDlg::GapText(double gap) {
  std::string text = plat::FormatText("%f", gap);
  if (text.find('.') != std::string::npos) {
    // Trailing zeros go only when there is a point: "2.500000" becomes "2.5", and "2.000000"
    // becomes "2." and then "2".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

void CPlaylistInfoDlg::Fill() {
  // A null header shows as an empty one.
  const WAVEFILEHEADER h = header_ ? *header_ : WAVEFILEHEADER{};
  // The size is read as signed, so 0 or a size with its top bit set counts as empty, and the
  // format rows show (void).
  const bool empty = static_cast<std::int32_t>(h.dataSize) <= 0;
  if (QWidget* name = GetDlgItem(1038)) SetControlText(name, FromPath(path_));  // UTF-8, as the file system names it
  SetItemText(1000, "WAVE");
  // A rate of 44100 gives GapText(44.1), so the row reads "44.1 kHz".
  SetItemText(1001, empty ? "(void)" : GapText(h.sampleRate / 1000.0) + " kHz");
  SetItemText(1002, empty ? "(void)" : h.channels == 1 ? "mono" : "stereo");
  SetItemText(1003, empty ? "(void)" : plat::FormatText("%d bits per sample", static_cast<int>(h.bitsPerSample)));
  SetItemText(1004, plat::FormatText("%ld bytes", static_cast<long>(h.riffSize)));
  SetItemText(1005, PlayingTimeText(h));
  if (gap_) SetItemText(kGapId, GapText(*gap_));
}

bool CPlaylistInfoDlg::ReadGap(double* value) {
  const double v = GetItemFloat(kGapId);
  // Written as !(v >= 0.0) so that a NaN is refused along with negative values; 0 and 30
  // themselves pass.
  if (!(v >= 0.0) || v > 30.0) {
    ShowError(plat::LoadString(IDS_BAD_GAP));
    if (QWidget* edit = GetDlgItem(kGapId)) edit->setFocus();
    return false;
  }
  *value = v;
  return true;
}

void CPlaylistInfoDlg::OnOK() {
  if (gap_) {
    double value = 0;
    if (!ReadGap(&value)) return;
    *gap_ = value;
  }
  EndDialog(IDOK);
}

void CPlaylistInfoDlg::OnCommand(unsigned id) {
  // Apply to all stores the gap in applyAllGap_ and leaves the dialog open; a refused value keeps
  // the earlier one. Without a gap (the browser variant) the id falls through to the base class.
  if (id == kApplyAllId && gap_) {
    double value = 0;
    if (ReadGap(&value)) applyAllGap_ = value;
    return;
  }
  if (id == kRegisterId) {
    // Register ends the dialog with kRegisterId as its result, without reading the gap.
    EndDialog(static_cast<int>(kRegisterId));
    return;
  }
  CSkinDialog::OnCommand(id);
}

void CPlaylistInfoDlg::OnDeltaposGapSpin(int code) {
  const int delta = SpinDelta(code);
  if (delta == 0) return;
  double value = GetItemFloat(kGapId) + delta * kGapStep;
  // Kept on tenths, so that steps read back as the field shows them.
  value = std::round(std::clamp(value, 0.0, 30.0) * 10.0) / 10.0;
  SetItemText(kGapId, GapText(value));
}
