/*
 * Builds and registers the equalizer dialog layouts for 10, 9 and 8 bands and the presets dialog
 * layout, and implements both dialogs. CEqualizerDlg writes slider moves straight into the
 * caller's settings array. To preview, it computes a block around the source's cursor, runs the
 * caller's run function over it into a temporary wave file, and plays that file. previewValid_
 * keeps one rendered preview until a slider, the linear-phase box, the time field or a preset
 * changes it. CEqPresetsDlg loads the program-wide preset store on first use, or again after a
 * read failure, copies a chosen preset's row into the equalizer's settings, and on OK writes the
 * store back unless the file could not be read.
 */
#include "toolbox/EqualizerDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WholeFileSave.h"
#include "toolbox/EqualizerBank.h"
#include "toolbox/EqualizerPresets.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "ui/AuditionHost.h"
#include "ui/Cp1252.h"
#include "ui/PresetNameDlg.h"
#include "ui/SliderBar.h"

namespace {

constexpr unsigned kLinearId = 1114;
constexpr unsigned kOutputId = 1088;
constexpr unsigned kChangeId = 1087;
constexpr unsigned kTimeId = 1122;
constexpr unsigned kPlaySourceId = 1103;
constexpr unsigned kPlayResultId = 3;
constexpr unsigned kPresetsId = 4;

// Lays out one column per band, 44 units apart from x 48: the gain label above, the slider (range
// text -15,15,0) and the frequency label below. The width is 40 + 44 per band + 20, but at least
// 470, so 10 bands give 500 while 8 bands (412) get 470. The IDs 101+i, 1001+i and 2001+i are the
// ones Slider, ShowSettings, OnSliderMoved and OnInitDialog address.
DialogTemplate EqualizerTemplate(int bands) {
  const int w = 40 + bands * 44 + 20;
  DialogTemplate t{CEqualizerDlg::TemplateFor(bands), "Equalizer", QSize(std::max(w, 470), 340), {}, false};
  auto& c = t.controls;
  c.push_back({ControlKind::Label, kNoControlId, "dB", QRect(12, 8, 30, 16)});
  for (int i = 0; i < bands; ++i) {
    const int x = 48 + i * 44;
    c.push_back({ControlKind::Label, 1001 + i, "", QRect(x - 4, 8, 36, 16), kCtlCentre});
    c.push_back({ControlKind::Custom, 101 + i, "-15,15,0", QRect(x + 4, 28, 20, 150), 0, "SliderBarControl"});
    c.push_back({ControlKind::Label, 2001 + i, "", QRect(x - 8, 182, 44, 16), kCtlCentre});
  }
  c.push_back({ControlKind::Label, kNoControlId, "+15", QRect(12, 30, 30, 16)});
  c.push_back({ControlKind::Label, kNoControlId, "0", QRect(12, 96, 30, 16)});
  c.push_back({ControlKind::Label, kNoControlId, "-15", QRect(12, 162, 30, 16)});
  c.push_back({ControlKind::Label, kNoControlId, "Hz", QRect(12, 182, 30, 16)});
  c.push_back({ControlKind::CheckBox, static_cast<int>(kLinearId), "&Linear phase", QRect(12, 208, 140, 20)});
  c.push_back({ControlKind::Label, static_cast<int>(kOutputId), "", QRect(12, 236, t.size.width() - 120, 18)});
  c.push_back({ControlKind::SkinButton, static_cast<int>(kChangeId), "#@C&hange", QRect(t.size.width() - 98, 232, 86, 24)});
  c.push_back({ControlKind::Label, kNoControlId, "L&ocal processing time (in seconds):", QRect(12, 266, 230, 20)});
  c.push_back({ControlKind::Edit, static_cast<int>(kTimeId), "", QRect(246, 264, 60, 22)});
  // Five buttons share the width less two 12-unit margins and four 8-unit gaps; at width 500 each
  // is (500 - 24 - 32) / 5 = 88 units.
  const int bw = (t.size.width() - 24 - 4 * 8) / 5;
  const int y = 300;
  c.push_back({ControlKind::SkinButton, static_cast<int>(kPlaySourceId), "#@Play so&urce", QRect(12, y, bw, 26)});
  c.push_back({ControlKind::SkinButton, static_cast<int>(kPlayResultId), "#@Play &result", QRect(12 + (bw + 8), y, bw, 26)});
  c.push_back({ControlKind::SkinButton, static_cast<int>(kPresetsId), "#@Pre&sets", QRect(12 + 2 * (bw + 8), y, bw, 26)});
  c.push_back({ControlKind::SkinButton, IDOK, "#@&Process", QRect(12 + 3 * (bw + 8), y, bw, 26), kCtlDefault});
  c.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(12 + 4 * (bw + 8), y, bw, 26)});
  return t;
}

// One registration per layout TemplateFor can return, so each band count it maps to has a
// template.
const DialogTemplateRegistration kTemplate10(EqualizerTemplate(10));
const DialogTemplateRegistration kTemplate9(EqualizerTemplate(9));
const DialogTemplateRegistration kTemplate8(EqualizerTemplate(8));

DialogTemplate PresetsTemplate() {
  DialogTemplate t{CEqPresetsDlg::kTemplateId, "Equalization Presets", QSize(340, 120), {}, false};
  t.controls.push_back({ControlKind::ComboBox, 1089, "", QRect(12, 14, 316, 24)});
  t.controls.push_back({ControlKind::SkinButton, 1090, "#@&Add", QRect(12, 48, 96, 26)});
  t.controls.push_back({ControlKind::SkinButton, 1092, "#@&Save", QRect(122, 48, 96, 26)});
  t.controls.push_back({ControlKind::SkinButton, 1091, "#@&Remove", QRect(232, 48, 96, 26)});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(70, 84, 90, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(180, 84, 90, 26)});
  return t;
}

const DialogTemplateRegistration kPresetsTemplate(PresetsTemplate());

// Zero is shown as plain 0 and any other value with an explicit sign: 3 becomes +3, -3 stays -3.
std::string SignedText(int v) {
  return v == 0 ? std::string("0") : plat::FormatText("%+d", v);
}

}  // namespace

// Any count of 10 or more maps to the 10-band layout and 9 to its own; every lower count,
// including zero or negative, falls to the 8-band layout.
unsigned CEqualizerDlg::TemplateFor(int bandCount) {
  return bandCount >= 10 ? 155 : bandCount == 9 ? 11006 : 11007;
}

// A function-local static, so the string exists whenever a dialog asks for it; it stays empty
// until assigned through the returned reference.
std::string& CEqualizerDlg::PresetsFolder() {
  static std::string folder;
  return folder;
}

// settings, linear and output are the caller's storage and are written in place: settings as
// sliders move, output on an accepted Change, and linear on OK. The bands' slider signals and the
// invalidating signals are connected here, before OnInitDialog fills the controls.
CEqualizerDlg::CEqualizerDlg(IAuditionHost* source, int* settings, int* linear, std::string* output,
                             std::string sourcePath, int bandCount, bool registered, Run run)
    : CSkinDialog(TemplateFor(bandCount), nullptr, true), source_(source), settings_(settings), linear_(linear),
      output_(output), sourcePath_(std::move(sourcePath)), bandCount_(bandCount), registered_(registered),
      run_(std::move(run)) {
  SetHelpContext(20024);
  for (int i = 0; i < bandCount_; ++i)
    if (CSliderBar* slider = Slider(i)) connect(slider, &CSliderBar::posNotified, this, &CEqualizerDlg::OnSliderMoved);
  // Toggling linear phase or editing the time makes the preview stale, because both change what
  // run_ would render.
  if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(kLinearId)))
    connect(check, &QCheckBox::toggled, this, [this] { Invalidate(); });
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kTimeId)))
    connect(edit, &QLineEdit::textEdited, this, [this] { Invalidate(); });
}

// The preview file was set to delete on close in LocalBlock, so closing it here removes the
// temporary.
CEqualizerDlg::~CEqualizerDlg() {
  preview_.Close();
}

// Searches all child slider bars on every call for control ID 101 + band; returns null when none
// matches, so every caller checks it.
CSliderBar* CEqualizerDlg::Slider(int band) const {
  for (CSliderBar* s : findChildren<CSliderBar*>())
    if (s->ControlId() == 101 + band) return s;
  return nullptr;
}

// Clamps each stored value into -kEqualizerSetting..kEqualizerSetting before showing it, so an
// out-of-range value from a preset or the caller is corrected in the caller's array too.
void CEqualizerDlg::ShowSettings() {
  for (int i = 0; i < bandCount_; ++i) {
    settings_[i] = std::clamp(settings_[i], -kEqualizerSetting, kEqualizerSetting);
    if (CSliderBar* s = Slider(i)) {
      s->OnSetRange(-kEqualizerSetting, kEqualizerSetting);
      s->OnSetPos(settings_[i], 3);
    }
    // The label shows the negated setting, so a setting of -6 is labelled +6.
    SetItemText(1001 + i, SignedText(-settings_[i]));
  }
  // Every change of the settings makes a rendered preview stale.
  previewValid_ = false;
}

bool CEqualizerDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  setWindowTitle(QString::fromStdString(
      plat::FormatText(plat::LoadString(5039).c_str(), GetFileNameExt(sourcePath_).c_str())));
  SetItemText(kOutputId, plat::FormatText(plat::LoadString(5296).c_str(),
                                          PathForText(GetFileNameExt(*output_)).c_str()));
  if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(kLinearId))) check->setChecked(*linear_ != 0);
  ShowSettings();
  if (registered_)
    if (QWidget* change = GetDlgItem(kChangeId)) change->hide();
  // Without a source, the time field starts at 1 second and the frequency labels assume 44100 Hz.
  SetItemFloat(kTimeId, source_ ? source_->GetLocalProcessingTime() : 1.0f);
  const double rate = source_ ? source_->GetSampleRate() : 44100;
  const double c = EqualizerRateFactor(rate);
  for (int k = 0; k < bandCount_; ++k) {
    // At 11025, 22050 or 44100 Hz the lowest band is labelled 31.5; every other label is the
    // nominal frequency scaled by EqualizerRateFactor and truncated to an integer.
    const bool standard = rate == 11025 || rate == 22050 || rate == 44100;
    SetItemText(2001 + k, k == 0 && standard ? std::string("31.5")
                                             : std::to_string(static_cast<int>(c * EqualizerNominalFrequency(k, bandCount_))));
  }
  return true;
}

// id is the slider's control ID, so id 104 sets band 3; ids outside 101..100 + bandCount_ are
// ignored.
void CEqualizerDlg::OnSliderMoved(int position, int id) {
  const int band = id - 101;
  if (band < 0 || band >= bandCount_) return;
  settings_[band] = position;
  SetItemText(1001 + band, SignedText(-position));
  previewValid_ = false;
}

// Takes t seconds of frames centred on the cursor: t = 2 at 44100 Hz gives n = 88200, and a cursor
// at 100000 gives first 55900 and last 144100, cut to length - 1. Near the start, first is held at
// 0 and the block runs forward. The time is stored back into the source first, and the preview
// file is opened once and reused. Returns false without a source, on a bad time, when the
// temporary cannot be opened, or when the block has fewer than two frames.
bool CEqualizerDlg::LocalBlock(std::int64_t& first, std::int64_t& last) {
  if (!source_) return false;
  const float t = GetItemFloat(kTimeId);
  // The negated comparison also rejects NaN, which fails every comparison.
  if (!(t > 0.0f) || !std::isfinite(t)) {
    ShowErrorId(5283);
    return false;
  }
  source_->SetLocalProcessingTime(t);
  const double n = static_cast<double>(t) * source_->GetSampleRate();
  const std::int64_t length = source_->GetLength();
  first = std::max<std::int64_t>(0, source_->GetCursor() - static_cast<std::int64_t>(n / 2));
  // n is capped before the conversion so the double stays within the int64 range for the cast.
  last = std::min<std::int64_t>(first + static_cast<std::int64_t>(std::min(n, 9.0e18)), length - 1);
  if (!preview_.IsBound()) {
    if (!preview_.OpenTemp()) return false;
    preview_.SetDeleteOnClose(true);
    preview_.SetCloseBetweenAccesses(1);
  }
  return last > first;
}

// Renders only when the last render is stale, then plays the preview file from 0 to last - first.
// Repeated Play result with unchanged settings therefore replays without running the equalizer
// again.
void CEqualizerDlg::PlayResult() {
  std::int64_t first = 0, last = 0;
  if (!LocalBlock(first, last)) return;
  if (!previewValid_) {
    const bool linear = qobject_cast<QCheckBox*>(GetDlgItem(kLinearId))->isChecked();
    // Only a finished run is a preview; after an error the next Play result runs again.
    if (!run_ || run_(first, last, linear, preview_.GetFileName()) != 0) return;
    previewValid_ = true;
  }
  source_->PlayOtherFile(preview_.GetFileName(), 0, last - first, this);
}

// Plays the same source block that Play result would render, straight from the source.
void CEqualizerDlg::PlaySource() {
  std::int64_t first = 0, last = 0;
  if (LocalBlock(first, last)) source_->PlaySourceRange(first, last, this);
}

void CEqualizerDlg::OnCommand(unsigned id) {
  switch (id) {
    case kPlayResultId:
      return PlayResult();
    case kPlaySourceId:
      return PlaySource();
    case kPresetsId: {
      // The presets dialog is modal over this one and changes its settings through Settings() and
      // ShowSettings().
      CEqPresetsDlg presets(*this);
      presets.DoModal();
      return;
    }
    case kChangeId:
      // Asks again until the user cancels the chooser or the source accepts the choice as
      // destination; without a source any choice is taken. Either way the label is then refreshed
      // from *output_, which changes only on acceptance.
      for (;;) {
        std::string chosen = *output_;
        if (!ChooseOutputFile(this, kOutputId, plat::LoadString(5041).c_str(), &chosen, false, false)) break;
        if (!source_ || source_->CheckSourceDestination(sourcePath_, chosen, true, 0) == 0) {
          *output_ = chosen;
          break;
        }
      }
      SetItemText(kOutputId, plat::FormatText(plat::LoadString(5296).c_str(),
                                              PathForText(GetFileNameExt(*output_)).c_str()));
      return;
    default:
      CSkinDialog::OnCommand(id);
  }
}

// Refuses an output equal to the source path and stops when the source's overwrite check answers
// nonzero; only then is the linear flag copied out. The settings were already written as the
// sliders moved.
void CEqualizerDlg::OnOK() {
  if (*output_ == sourcePath_) return ShowErrorId(5040);
  if (source_ && source_->CheckOverwrite(*output_, true) != 0) return;
  if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(kLinearId))) *linear_ = check->isChecked() ? 1 : 0;
  EndDialog(IDOK);
}

// --- Presets ---

CEqPresetsDlg::CEqPresetsDlg(CEqualizerDlg& equalizer)
    : CSkinDialog(kTemplateId, &equalizer, true), equalizer_(equalizer) {
  // The store is shared by every presets dialog. It is reset and reloaded only when never loaded
  // or when the last load could not read the file, so a file that was read but found damaged is
  // not read again. A missing file leaves an empty store with no message.
  SetHelpContext(20134);
  EqualizerPresetStore& store = ProgramEqualizerPresets();
  if (!store.loaded || !store.unreadable.empty()) {
    store = EqualizerPresetStore{};
    store.loaded = true;
    std::string why;
    const std::string path = GetEqualizerPresetsPath(CEqualizerDlg::PresetsFolder());
    const EqualizerPresetsLoad load = LoadEqualizerPresets(path, &store.presets, &why);
    if (load == EqualizerPresetsLoad::Damaged) {
      store.damaged = true;
      ShowError(plat::FormatText(plat::LoadString(5398).c_str(), PathForText(path).c_str(), why.c_str()));
    } else if (load == EqualizerPresetsLoad::Unreadable) {
      store.unreadable = why;
      ShowError(plat::FormatText(plat::LoadString(5414).c_str(), PathForText(path).c_str(), why.c_str()));
    }
  }
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(1089)))
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { OnSelectPreset(); });
  // askName is replaceable so the name prompt can be answered without showing a dialog; OnAdd
  // calls it.
  askName = [this](std::string& name) {
    CPresetNameDlg dialog(&name, this, false);
    return dialog.DoModal() == IDOK;
  };
}

bool CEqPresetsDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  FillPresetList();
  return true;
}

// Combo index 0 is a leading entry, not a preset; preset i sits at index i + 1, so callers use s -
// 1.
int CEqPresetsDlg::Selection() const {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(1089));
  return combo ? combo->currentIndex() : 0;
}

// The signal blocker keeps the clear and refill from applying a preset. The list always starts
// with a string-table entry, factory presets get a prefix, and the selection returns to that first
// entry, which is why Save and Remove are disabled.
void CEqPresetsDlg::FillPresetList() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(1089));
  if (!combo) return;
  const QSignalBlocker block(combo);
  combo->clear();
  combo->addItem(QString::fromStdString(plat::LoadString(5045)));
  const EqualizerPresets& p = ProgramEqualizerPresets().presets;
  for (int i = 0; i < p.count; ++i) {
    const std::string name = (p.IsFactory(i) ? plat::LoadString(5295) : std::string()) + p.names[static_cast<std::size_t>(i)];
    combo->addItem(FromCp1252(name));
  }
  combo->setCurrentIndex(0);
  GetDlgItem(1092)->setEnabled(false);
  GetDlgItem(1091)->setEnabled(false);
}

// Copies the preset's row for the equalizer's band count into the caller's settings and redraws
// them. When the preset was never stored at that count (its flags lack EqualizerSetFlag(n)), an
// information message is shown and the row is applied anyway.
void CEqPresetsDlg::OnSelectPreset() {
  const int s = Selection();
  GetDlgItem(1092)->setEnabled(s > 0);
  GetDlgItem(1091)->setEnabled(s > 0);
  if (s <= 0) return;
  const EqualizerPresets& p = ProgramEqualizerPresets().presets;
  const int n = equalizer_.BandCount();
  if (!(p.flags[static_cast<std::size_t>(s - 1)] & EqualizerSetFlag(n))) ShowInfoId(5047);
  const std::vector<int> row = p.Row(s - 1, n);
  std::copy(row.begin(), row.end(), equalizer_.Settings());
  equalizer_.ShowSettings();
}

// A name already in the list overwrites that preset after a yes answer, and Store refuses factory
// presets. A new name is appended, the list refilled and index count selected, which is the new
// preset because index 0 is the leading entry. The blocker stops that selection from reapplying
// the preset.
void CEqPresetsDlg::OnAdd() {
  EqualizerPresetStore& store = ProgramEqualizerPresets();
  if (store.presets.count >= kMaxEqualizerPresets) return ShowErrorId(5042);
  std::string name;
  // A cancelled prompt or an empty name adds nothing.
  if (!askName || !askName(name) || name.empty()) return;
  const int existing = store.presets.Find(name);
  if (existing >= 0) {
    if (AskYesNoId(5046) != plat::IDYES) return;
    if (!store.presets.Store(existing, equalizer_.Settings(), equalizer_.BandCount(), false)) return ShowErrorId(5048);
    store.changed = true;
    return;
  }
  store.presets.Add(name, equalizer_.Settings(), equalizer_.BandCount());
  store.changed = true;
  FillPresetList();
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(1089))) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(store.presets.count);
  }
  GetDlgItem(1092)->setEnabled(true);
  GetDlgItem(1091)->setEnabled(true);
}

// Writes the equalizer's current values into the selected preset at its band count; factory
// presets are refused with an error.
void CEqPresetsDlg::OnSave() {
  const int s = Selection();
  if (s <= 0) return;
  EqualizerPresetStore& store = ProgramEqualizerPresets();
  if (!store.presets.Store(s - 1, equalizer_.Settings(), equalizer_.BandCount(), false)) return ShowErrorId(5048);
  store.changed = true;
}

// Factory presets cannot be removed. After confirmation the list is rebuilt, so the selection
// returns to the leading entry.
void CEqPresetsDlg::OnRemove() {
  const int s = Selection();
  if (s <= 0) return;
  EqualizerPresetStore& store = ProgramEqualizerPresets();
  if (store.presets.IsFactory(s - 1)) return ShowErrorId(5048);
  const std::string& name = store.presets.names[static_cast<std::size_t>(s - 1)];
  if (AskYesNo(plat::FormatText(plat::LoadString(5044).c_str(), name.c_str())) != plat::IDYES) return;
  store.presets.Remove(s - 1);
  store.changed = true;
  FillPresetList();
}

void CEqPresetsDlg::OnCommand(unsigned id) {
  switch (id) {
    case 1090:
      return OnAdd();
    case 1092:
      return OnSave();
    case 1091:
      return OnRemove();
    default:
      CSkinDialog::OnCommand(id);
  }
}

// An undamaged store is saved on every OK, changed or not. With an unreadable file, nothing is
// written and the pending-change mark is dropped. store.damaged clears only after a successful
// save.
void CEqPresetsDlg::OnOK() {
  EqualizerPresetStore& store = ProgramEqualizerPresets();
  const std::string path = GetEqualizerPresetsPath(CEqualizerDlg::PresetsFolder());
  if (!store.unreadable.empty()) {
    // A file that could not be read is never written over; the dialog ends all the same.
    if (store.changed) ShowSaveRefused(path, store.unreadable);
    store.changed = false;
  } else if (!store.damaged || store.changed) {
    // A damaged file stays as it is until the user changed the presets.
    if (SaveEqualizerPresets(path, store.presets)) store.damaged = false;
  }
  EndDialog(IDOK);
}
