/*
 * Builds the hardware-info template and runs the dialog. The constructor keeps the texts, the
 * memory size and the device choices it is given. OnInitDialog shows the texts and fills both
 * device lists with the wave mapper first. OnOK reads the lists back into the choices that
 * WaveOutDevice and WaveInDevice return. Two static helpers make the inputs: the memory figure
 * from /proc/meminfo and the free-space text.
 */
#include "shell/dialogs/HardwareDlg.h"

#include <QComboBox>
#include <fstream>
#include <sstream>

#include "platform/AudioSystem.h"
#include "platform/StringTable.h"
#include "ui/Cp1252.h"

namespace {

constexpr unsigned kMemoryFormatId = 5363;  // "%6.1f MB"
constexpr unsigned kWaveMapperId = 5362;    // "Wave mapper"

DialogTemplate HardwareTemplate() {
  DialogTemplate t{CHardwareDlg::kTemplateId, "Hardware info", QSize(400, 220), {}, false};
  // Each row is a fixed label and, beside it at the same height, an empty label with the given id,
  // which OnInitDialog writes later.
  const auto row = [&t](const char* label, unsigned id, int y) {
    t.controls.push_back({ControlKind::Label, kNoControlId, label, QRect(14, y, 110, 18), 0});
    t.controls.push_back({ControlKind::Label, static_cast<int>(id), "", QRect(130, y, 256, 18), 0});
  };
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "System", QRect(6, 4, 388, 92), 0});
  row("Current folder:", CHardwareDlg::kDrive, 24);
  row("Free space:", CHardwareDlg::kFreeSpace, 46);
  row("Free memory:", CHardwareDlg::kFreeMemory, 68);
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Sound devices", QRect(6, 102, 388, 74), 0});
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Play:", QRect(14, 122, 60, 20), 0});
  t.controls.push_back(
      {ControlKind::ComboBox, static_cast<int>(CHardwareDlg::kPlayDevices), "", QRect(80, 120, 306, 22), 0});
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Record:", QRect(14, 148, 60, 20), 0});
  t.controls.push_back(
      {ControlKind::ComboBox, static_cast<int>(CHardwareDlg::kRecordDevices), "", QRect(80, 146, 306, 22), 0});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@&Close", QRect(160, 184, 80, 28), kCtlDefault});
  return t;
}

const DialogTemplateRegistration kHardwareTemplate(HardwareTemplate());

// Entry 0 is the wave mapper, so device n sits at entry n + 1 and choice -1 selects entry 0.
// Example: with three devices the list has four entries, so choice 2 selects entry 3, while choice
// 5 gives 6, which is not below 4, so nothing is selected.
void FillDevices(QComboBox* combo, plat::WaveDirection direction, int choice) {
  if (!combo) return;
  combo->clear();
  combo->addItem(FromCp1252(plat::LoadString(kWaveMapperId)));
  for (const std::string& name : plat::AudioSystem().DeviceNames(direction))
    combo->addItem(QString::fromStdString(name));
  // A choice the list does not hold leaves the list without a selection.
  combo->setCurrentIndex(choice + 1 >= 0 && choice + 1 < combo->count() ? choice + 1 : -1);
}

// Reverses FillDevices' shift: entry 0 gives -1 and entry n gives device n - 1. A missing combo
// keeps the previous choice.
int Choice(const QComboBox* combo, int previous) {
  if (!combo) return previous;
  // No selection (a stored device that is gone) gives the wave mapper.
  return combo->currentIndex() < 0 ? -1 : combo->currentIndex() - 1;
}

}  // namespace

CHardwareDlg::CHardwareDlg(std::string drive, std::string freeSpace, std::uint64_t memory, int waveOut,
                           int waveIn, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true),
      drive_(std::move(drive)),
      freeSpace_(std::move(freeSpace)),
      memory_(memory),
      waveOut_(waveOut),
      waveIn_(waveIn) {
  SetHelpContext(kHelpId);
}

bool CHardwareDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (QWidget* drive = GetDlgItem(kDrive)) {
    // A long folder keeps its end, the part that names it.
    const QString text = QString::fromStdString(drive_);
    SetControlText(drive, drive->fontMetrics().elidedText(text, Qt::ElideLeft, drive->width()));
    drive->setToolTip(text);
  }
  SetItemText(kFreeSpace, freeSpace_);
  // memory_ is in bytes, and dividing by 1048576 gives megabytes; for example, 3145728 bytes is
  // shown as 3.0 in the loaded format.
  SetItemText(kFreeMemory, plat::FormatText(plat::LoadString(kMemoryFormatId).c_str(),
                                            static_cast<double>(memory_) / 1048576.0));
  FillDevices(qobject_cast<QComboBox*>(GetDlgItem(kPlayDevices)), plat::WaveDirection::kOutput, waveOut_);
  FillDevices(qobject_cast<QComboBox*>(GetDlgItem(kRecordDevices)), plat::WaveDirection::kInput, waveIn_);
  return true;
}

void CHardwareDlg::OnOK() {
  waveOut_ = Choice(qobject_cast<QComboBox*>(GetDlgItem(kPlayDevices)), waveOut_);
  waveIn_ = Choice(qobject_cast<QComboBox*>(GetDlgItem(kRecordDevices)), waveIn_);
  // The choices are read before EndDialog so the caller can still get them afterwards. On Cancel
  // they keep the values passed to the constructor.
  EndDialog(IDOK);
}

std::uint64_t CHardwareDlg::AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  std::uint64_t available = 0;
  std::uint64_t swapFree = 0;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string key;
    std::uint64_t kib = 0;
    // Lines whose second field is not a number are skipped. If the file cannot be opened, no lines
    // are read and the result is 0. The kernel gives kB, so each value is multiplied by 1024.
    if (!(fields >> key >> kib)) continue;
    if (key == "MemAvailable:") available = kib * 1024;
    if (key == "SwapFree:") swapFree = kib * 1024;
  }
  return available + swapFree;
}

std::string CHardwareDlg::FreeSpaceText(std::int64_t bytes) {
  // Integer division truncates toward zero: 1536 bytes shows as 1 KB and 1023 bytes as 0 KB.
  return plat::FormatText("%lld KB", static_cast<long long>(bytes / 1024));
}
