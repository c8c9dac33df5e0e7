/*
 * Builds a dialog template with seven read-only label and field rows plus Close and a hidden
 * Register button, and registers it. The constructor copies the wave header and path, then fills
 * the fields at once through Fill. OnInitDialog shows Register only when offerRegister was passed;
 * otherwise it centres Close on its own. Pressing Register ends the dialog with kRegisterId as the
 * result, and every other command goes to CSkinDialog.
 */
#include "shell/wavewnd/FileInfoDlg.h"

#include <cmath>

#include "platform/StringTable.h"
#include "storage/PathUtil.h"

namespace {

constexpr unsigned kHelpId = 20116;  // help topic while the Register button is offered

DialogTemplate FileInfoTemplate() {
  DialogTemplate t{CFileInfoDlg::kTemplateId, "File info", QSize(520, 260), {}, false};
  int y = 10;
  // Each row places a label and a read-only edit at the current y, then moves y down 28 pixels.
  // Seven rows starting at 10 leave y at 206, so the buttons sit at 214.
  const auto row = [&](const char* label, int field) {
    t.controls.push_back({ControlKind::Label, kNoControlId, label, QRect(10, y + 3, 150, 18), 0});
    t.controls.push_back(
        {ControlKind::Edit, field, "", QRect(165, y, 345, 22), kCtlReadOnly | kCtlNoTabStop});
    y += 28;
  };
  row("File name:", 1038);
  row("Soundfile format:", 1000);
  row("Sampling frequency:", 1001);
  row("Number of channels:", 1002);
  row("Sampling resolution:", 1003);
  row("File length:", 1004);
  row("Playing time:", 1005);
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&Close", QRect(170, y + 8, 80, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CFileInfoDlg::kRegisterId), "#@&Register",
                        QRect(270, y + 8, 80, 26), kCtlHidden});
  return t;
}

// The template is built once, during static initialization, under kTemplateId, which is the id the
// constructor passes to CSkinDialog.
const DialogTemplateRegistration kTemplate(FileInfoTemplate());

}  // namespace

CFileInfoDlg::CFileInfoDlg(QWidget* parent, const WAVEFILEHEADER& header, const std::string& path,
                           bool offerRegister)
    : CSkinDialog(kTemplateId, parent, true), header_(header), path_(path), offerRegister_(offerRegister) {
  if (offerRegister_) SetHelpContext(kHelpId);
  Fill();
}

bool CFileInfoDlg::OnInitDialog() {
  const bool result = CSkinDialog::OnInitDialog();
  // Register is hidden in the template and is shown here only when it was offered.
  if (QWidget* reg = GetDlgItem(kRegisterId)) reg->setVisible(offerRegister_);
  if (!offerRegister_) {
    // Close alone sits in the middle.
    if (QWidget* close = GetDlgItem(IDOK)) close->move((width() - close->width()) / 2, close->y());
  }
  return result;
}

std::string CFileInfoDlg::PlayingTimeText(std::uint32_t dataBytes, std::uint32_t bytesPerSecond) {
  // A header with a zero byte rate gives no time rather than a division by zero.
  const double t = bytesPerSecond == 0 ? 0.0 : static_cast<double>(dataBytes) / bytesPerSecond;
  // For example, 3725 seconds gives h=1, m=2, s=5. 441000 bytes at 176400 bytes per second gives
  // t=2.5 and the text " 2 sec".
  const double hours = std::trunc(t / 3600);
  const double minutes = std::trunc((t - 3600 * hours) / 60);
  const long h = static_cast<long>(hours);
  const long m = static_cast<long>(minutes);
  long s = static_cast<long>(std::trunc(t - 3600 * hours - 60 * minutes));
  // A sound shorter than one second is rounded up to 1 sec, so any data never reads as zero.
  if (h == 0 && m == 0 && s == 0 && t > 0) s = 1;
  if (h > 0) return plat::FormatText("%2ld hrs  %2ld min  %2ld sec", h, m, s);
  if (m == 0) return plat::FormatText("%2ld sec", s);
  return plat::FormatText("%2ld min  %2ld sec", m, s);
}

void CFileInfoDlg::Fill() {
  SetItemText(1038, PathForText(path_));
  SetItemText(1000, "WAVE");
  // Sizes are unsigned 32-bit fields: a file of 2 GiB or more still shows its real size.
  const bool noData = header_.dataSize == 0;
  const std::string voidText = plat::LoadString(5139);
  SetItemText(
      1001, noData ? voidText
                   : plat::FormatText(plat::LoadString(5142).c_str(), static_cast<long>(header_.sampleRate)));
  SetItemText(1002, noData ? voidText : plat::LoadString(header_.channels == 1 ? 5144 : 5143));
  SetItemText(1003, noData ? voidText
                           : plat::FormatText(plat::LoadString(5145).c_str(),
                                              static_cast<int>(header_.bitsPerSample)));
  SetItemText(1004, plat::FormatText(plat::LoadString(5140).c_str(), static_cast<long>(header_.riffSize)));
  SetItemText(1005, PlayingTimeText(header_.dataSize, header_.bytesPerSecond));
}

void CFileInfoDlg::OnCommand(unsigned id) {
  // A distinct result lets the caller tell Register apart from Close (IDOK).
  if (id == kRegisterId) {
    EndDialog(static_cast<int>(kRegisterId));
    return;
  }
  CSkinDialog::OnCommand(id);
}
