/*
 * Builds and runs the "Write to CD" dialog, whose template is registered once under kTemplateId.
 * The caller passes in the recorders and the summary before the dialog is shown. OnInitDialog
 * lists the recorders, shows the counts and runs the device handler. That handler fills the speed
 * combo and then runs the speed handler, which writes the time labels. UpdateData moves the
 * selections between the controls and the members that ChosenRecorder, SpeedCode and Simulate
 * answer after the dialog closes.
 */
#include "burnlet/WriteCdDlg.h"

#include <QCheckBox>
#include <QComboBox>

#include "burnlet/cddevice/CdRecorder.h"
#include "ui/Cp1252.h"

namespace {

DialogTemplate WriteCdTemplate() {
  DialogTemplate t{CWriteCdDlg::kTemplateId, "Write to CD", QSize(380, 250), {}, false};
  t.controls = {
      {ControlKind::Label, kNoControlId, "CDR &Device:", QRect(12, 14, 120, 18)},
      {ControlKind::ComboBox, static_cast<int>(CWriteCdDlg::kDeviceId), "", QRect(136, 10, 232, 24)},
      {ControlKind::Label, kNoControlId, "Recording &speed:", QRect(12, 46, 120, 18)},
      {ControlKind::ComboBox, static_cast<int>(CWriteCdDlg::kSpeedId), "", QRect(136, 42, 150, 24)},
      {ControlKind::CheckBox, static_cast<int>(CWriteCdDlg::kSimulateId), "Si&mulate disk creation", QRect(12, 76, 250, 20)},
      {ControlKind::GroupBox, kNoControlId, "Summary", QRect(12, 104, 356, 104)},
      {ControlKind::Label, kNoControlId, "Number of tracks:", QRect(24, 124, 190, 18)},
      {ControlKind::Label, static_cast<int>(CWriteCdDlg::kTracksId), "", QRect(220, 124, 136, 18)},
      {ControlKind::Label, kNoControlId, "Total playing time:", QRect(24, 144, 190, 18)},
      {ControlKind::Label, static_cast<int>(CWriteCdDlg::kPlayingTimeId), "", QRect(220, 144, 136, 18)},
      {ControlKind::Label, kNoControlId, "Total user data blocks:", QRect(24, 164, 190, 18)},
      {ControlKind::Label, static_cast<int>(CWriteCdDlg::kBlocksId), "", QRect(220, 164, 136, 18)},
      {ControlKind::Label, kNoControlId, "Approximate recording time:", QRect(24, 184, 190, 18)},
      {ControlKind::Label, static_cast<int>(CWriteCdDlg::kRecordingTimeId), "", QRect(220, 184, 136, 18)},
      {ControlKind::SkinButton, IDOK, "#@&Write", QRect(206, 216, 76, 26), kCtlDefault},
      {ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(292, 216, 76, 26)},
  };
  return t;
}

const DialogTemplateRegistration kWriteCd(WriteCdTemplate());

}  // namespace

CWriteCdDlg::CWriteCdDlg(QWidget* parent) : CSkinDialog(kTemplateId, parent, true) {
  // The handlers react to activated, which only a user's pick emits, not setCurrentIndex, so their
  // own UpdateData(false) calls do not re-enter them.
  if (auto* device = qobject_cast<QComboBox*>(GetDlgItem(kDeviceId)))
    connect(device, &QComboBox::activated, this, [this] { OnSelchangeDevice(); });
  if (auto* speed = qobject_cast<QComboBox*>(GetDlgItem(kSpeedId)))
    connect(speed, &QComboBox::activated, this, [this] { OnSelchangeSpeed(); });
}

void CWriteCdDlg::SetRecorders(std::vector<CCdRecorder*> recorders) { recorders_ = std::move(recorders); }

void CWriteCdDlg::SetSummary(int tracks, std::uint32_t blocks) {
  tracks_ = tracks;
  blocks_ = blocks;
}

bool CWriteCdDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (auto* device = qobject_cast<QComboBox*>(GetDlgItem(kDeviceId))) {
    device->clear();
    // Each row reads vendor, product and adapter:target:lun, e.g. "V P (1:2:0)", converted from
    // Windows-1252.
    for (CCdRecorder* r : recorders_) {
      const std::string name = r->VendorId() + " " + r->ProductId() + " (" + std::to_string(r->Adapter()) + ":" +
                               std::to_string(r->Target()) + ":" + std::to_string(r->Lun()) + ")";
      device->addItem(FromCp1252(name));
    }
  }
  SetItemInt(kTracksId, tracks_);
  SetItemText(kBlocksId, std::to_string(blocks_));
  // With no recorders the combo's index stays -1, so OnSelchangeDevice leaves chosen_ null and
  // Write cannot close the dialog.
  deviceIndex_ = 0;
  UpdateData(false);
  OnSelchangeDevice();
  return true;
}

bool CWriteCdDlg::UpdateData(bool save) {
  auto* device = qobject_cast<QComboBox*>(GetDlgItem(kDeviceId));
  auto* speed = qobject_cast<QComboBox*>(GetDlgItem(kSpeedId));
  auto* simulate = qobject_cast<QCheckBox*>(GetDlgItem(kSimulateId));
  if (!device || !speed || !simulate) return false;
  if (save) {
    deviceIndex_ = device->currentIndex();
    speedIndex_ = speed->currentIndex();
    simulate_ = simulate->isChecked();
    return deviceIndex_ >= 0 && deviceIndex_ < static_cast<int>(recorders_.size());
  }
  device->setCurrentIndex(deviceIndex_);
  speed->setCurrentIndex(speedIndex_);
  simulate->setChecked(simulate_);
  return true;
}

void CWriteCdDlg::OnSelchangeDevice() {
  if (UpdateData(true)) {
    chosen_ = recorders_[static_cast<std::size_t>(deviceIndex_)];
    speedFactors_.clear();
    speedCodes_.clear();
    auto* speed = qobject_cast<QComboBox*>(GetDlgItem(kSpeedId));
    speed->clear();
    // One speed when lowest and highest codes match, else two; the highest, listed last, is
    // preselected, and factor 4 shows as "4X  600KB/sec".
    std::vector<std::uint8_t> codes = {chosen_->LowestSpeedCode()};
    if (chosen_->HighestSpeedCode() > chosen_->LowestSpeedCode()) codes.push_back(chosen_->HighestSpeedCode());
    for (std::uint8_t code : codes) {
      const int x = SpeedFactorOfCode(code);
      speedFactors_.push_back(static_cast<std::uint16_t>(x));
      speedCodes_.push_back(code);
      speed->addItem(QString::asprintf("%dX  %dKB/sec", x, 150 * x));
    }
    speedIndex_ = static_cast<int>(speedFactors_.size()) - 1;
    UpdateData(false);
  }
  // Also runs with no recorder chosen; the speed handler then returns at its own check.
  OnSelchangeSpeed();
}

void CWriteCdDlg::OnSelchangeSpeed() {
  if (!UpdateData(true) || speedIndex_ < 0 || speedIndex_ >= static_cast<int>(speedCodes_.size())) return;
  std::uint8_t msf[3];
  // blocks_ is read as an LBA, so 150 sectors are added: 4350 blocks shows "01:00:00" (minutes,
  // seconds, 1/75 s sectors).
  LbaToMsf(static_cast<int>(blocks_), msf);
  SetItemText(kPlayingTimeId, QString::asprintf("%02u:%02u:%02u", msf[0], msf[1], msf[2]).toStdString());
  const unsigned minutes = WriteTimeEstimateMinutes(blocks_, static_cast<std::uint8_t>(speedCodes_[static_cast<std::size_t>(speedIndex_)]));
  SetItemText(kRecordingTimeId, QString::asprintf("%u minutes", minutes).toStdString());
}

std::uint8_t CWriteCdDlg::SpeedCode() const {
  if (speedIndex_ < 0 || speedIndex_ >= static_cast<int>(speedCodes_.size())) return 0;
  return static_cast<std::uint8_t>(speedCodes_[static_cast<std::size_t>(speedIndex_)]);
}

void CWriteCdDlg::OnOK() {
  // Saves indices and Simulate; chosen_ comes from the last device change, and without one Write
  // keeps the dialog open.
  UpdateData(true);
  if (!chosen_) return;
  EndDialog(IDOK);
}
