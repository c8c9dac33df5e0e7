/*
 * Builds and runs the Color settings dialog, which edits the frame's display colours live and
 * keeps named colour presets. The dialog copies the frame's colours into working_, and into
 * original_ for Cancel. Each element, palette, Other, Default or preset choice changes working_
 * and pushes it to the frame at once through ApplyColors. Presets live in one state shared by
 * every opening in the run; it is loaded from the settings folder's presets file and written back
 * on OK. Handlers call ReadControls first so element_, palette_ and preset_ match what the
 * controls show.
 */
#include "shell/dialogs/ColorSettingsDlg.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <algorithm>
#include <cctype>

#include "platform/StringTable.h"
#include "shell/frame/MainMDIFrame.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WholeFileSave.h"
#include "ui/ControlColors.h"
#include "ui/Cp1252.h"
#include "ui/PresetNameDlg.h"
#include "ui/Resources.h"

namespace {

constexpr unsigned kDuplicateNameId = 5043;   // "The preset with this name already exists. ..."
constexpr unsigned kPresetsDamagedId = 5397;     // "The colour presets file %s is damaged ..."
constexpr unsigned kPresetsUnreadableId = 5413;  // "The colour presets file %s cannot be read ..."

const char* const kElementNames[kColorElements] = {"Window background", "Window foreground", "Grid",
                                                   "Axis",              "Selection",         "Cursor",
                                                   "Marker",            "Click marker"};

// Colours are stored with red in the low byte, green in the next and blue in the third, so
// 0x123456 becomes red 0x56, green 0x34 and blue 0x12.
QColor ToQColor(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// The inverse of ToQColor: alpha is dropped and the top byte stays zero.
std::uint32_t ToColorRef(const QColor& colour) {
  return static_cast<std::uint32_t>(colour.red()) | static_cast<std::uint32_t>(colour.green()) << 8 |
         static_cast<std::uint32_t>(colour.blue()) << 16;
}

// The palette buttons' pictures: a swatch of the colour in a thin dark frame.
QImage Swatch(std::uint32_t colour) {
  QImage image(28, 18, QImage::Format_RGB32);
  image.fill(ToQColor(colour));
  QPainter painter(&image);
  painter.setPen(QColor(64, 64, 64));
  // The frame is drawn at width - 1 and height - 1 so the one-pixel pen stays inside the 28 by 18
  // image.
  painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
  return image;
}

DialogTemplate ColorTemplate() {
  DialogTemplate t{CColorSettingsDlg::kTemplateId, "Color settings", QSize(470, 306), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Element:", QRect(12, 10, 150, 18), 0});
  t.controls.push_back(
      {ControlKind::ListBox, static_cast<int>(CColorSettingsDlg::kElementList), "", QRect(12, 30, 170, 166), 0});
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Colors", QRect(196, 10, 262, 186), 0});
  for (std::size_t i = 0; i < kPaletteSize; ++i) {
    // Four buttons per row, 62 pixels apart across and 32 down: entry 5 sits in column 1, row 1,
    // at 270, 64.
    const int column = static_cast<int>(i % 4);
    const int row = static_cast<int>(i / 4);
    t.controls.push_back({ControlKind::RadioButton, static_cast<int>(g_colorPalette[i].button), "",
                          QRect(208 + column * 62, 32 + row * 32, 58, 26), 0});
  }
  t.controls.push_back(
      {ControlKind::SkinButton, static_cast<int>(CColorSettingsDlg::kOther), "#@&Other...", QRect(208, 162, 110, 26), 0});
  t.controls.push_back(
      {ControlKind::SkinButton, static_cast<int>(CColorSettingsDlg::kDefault), "#@&Default", QRect(334, 162, 110, 26), 0});
  // The Apply button is hidden; OnCommand still handles its id by pushing working_ to the frame.
  t.controls.push_back(
      {ControlKind::SkinButton, static_cast<int>(CColorSettingsDlg::kApply), "#@&Apply", QRect(0, 0, 10, 10), kCtlHidden});
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Presets", QRect(12, 204, 446, 52), 0});
  t.controls.push_back(
      {ControlKind::ComboBox, static_cast<int>(CColorSettingsDlg::kPresetCombo), "", QRect(20, 224, 190, 24), 0});
  t.controls.push_back(
      {ControlKind::SkinButton, static_cast<int>(CColorSettingsDlg::kAdd), "#@&Add...", QRect(220, 223, 74, 26), 0});
  t.controls.push_back(
      {ControlKind::SkinButton, static_cast<int>(CColorSettingsDlg::kRemove), "#@&Remove", QRect(299, 223, 74, 26), 0});
  t.controls.push_back(
      {ControlKind::SkinButton, static_cast<int>(CColorSettingsDlg::kRename), "#@R&ename...", QRect(378, 223, 74, 26), 0});
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(146, 268, 80, 28), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(244, 268, 80, 28), 0});
  return t;
}

const DialogTemplateRegistration kColorTemplate(ColorTemplate());

// Registers the swatches of the palette under their bitmap numbers once.
void RegisterSwatches() {
  // The lambda runs only on the first call; each factory captures its colour by value, so it does
  // not read the palette table when it is called.
  static const bool registered = [] {
    for (const PaletteEntry& entry : g_colorPalette) {
      const std::uint32_t colour = entry.colour;
      RegisterBitmap(BitmapNumberName(entry.bitmap), [colour] { return Swatch(colour); });
    }
    return true;
  }();
  (void)registered;
}

int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    // Returns the difference of the lower-cased characters. When one name is a prefix of the
    // other, the shorter one sorts first: "ab" against "ABC" gives 2 - 3 = -1.
    if (ca != cb) return ca - cb;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Reads the presets file the first time in the run, and again at each opening while it could
// not be read; a damaged file is reported once, one that cannot be read at each reading.
void LoadPresets(const CMainMDIFrame& frame) {
  ColorPresetsState& state = ColorPresetsInMemory();
  if (state.loaded && state.unreadable.empty()) return;
  // Resetting the whole state drops the old presets, flags and failure reason, so every reading
  // starts from scratch.
  state = ColorPresetsState{};
  state.loaded = true;
  const std::string path = GetColorPresetsPath(frame.SettingsFolder());
  std::string reason;
  const PresetsLoad load = LoadColorPresets(path, &state.presets, &reason);
  if (load == PresetsLoad::Damaged) {
    state.damaged = true;
    ShowError(plat::FormatText(plat::LoadString(kPresetsDamagedId).c_str(), PathForText(path).c_str(),
                               reason.c_str()));
  } else if (load == PresetsLoad::Unreadable) {
    // A non-empty reason is what marks the file unreadable, both for the retry above and for
    // OnOK's refusal to write over it.
    state.unreadable = reason;
    ShowError(plat::FormatText(plat::LoadString(kPresetsUnreadableId).c_str(), PathForText(path).c_str(),
                               reason.c_str()));
  }
}

}  // namespace

const std::array<PaletteEntry, kPaletteSize> g_colorPalette = {{
    {0x000000, 301, 1200}, {0xFFFFFF, 302, 1201}, {0x0000FF, 303, 1202}, {0x00FF00, 304, 1203},
    {0xFF0000, 305, 1204}, {0x00FFFF, 306, 1205}, {0xFF00FF, 307, 1206}, {0xFFFF00, 308, 1207},
    {0x808080, 309, 1210}, {0xC0C0C0, 310, 1211}, {0x000080, 311, 1212}, {0x008000, 312, 1213},
    {0x800000, 316, 1214}, {0x008080, 314, 1215}, {0x800080, 315, 1216}, {0x808000, 313, 1217},
}};

ColorSet CaptureColors(const CMainMDIFrame& frame) {
  ColorSet colours{};
  std::copy(frame.Settings().colours.begin(), frame.Settings().colours.end(), colours.begin());
  return colours;
}

void ApplyColors(CMainMDIFrame& frame, const ColorSet& colours) {
  // The frame keeps every colour, but only elements 0, 1, 2 and 5 (background, foreground, grid
  // and cursor) go into the shared control colours; RefreshAllWindows then repaints with them.
  std::copy(colours.begin(), colours.end(), frame.Settings().colours.begin());
  ControlColors& shared = SharedControlColors();
  shared.background = ToQColor(colours[0]);
  shared.foreground = ToQColor(colours[1]);
  shared.grid = ToQColor(colours[2]);
  shared.cursor = ToQColor(colours[5]);
  frame.RefreshAllWindows();
}

ColorPresetsState& ColorPresetsInMemory() {
  // A single state serves the whole run and every dialog instance, so preset edits outlive a
  // Cancel and a later OK can still save them.
  static ColorPresetsState state;
  return state;
}

int CColorSettingsDlg::PaletteIndexOf(std::uint32_t colour) {
  // Values must match exactly and the first matching entry wins; a colour picked through Other
  // that matches no entry yields kNoPaletteColour.
  for (std::size_t i = 0; i < kPaletteSize; ++i)
    if (g_colorPalette[i].colour == colour) return static_cast<int>(i);
  return kNoPaletteColour;
}

CColorSettingsDlg::CColorSettingsDlg(CMainMDIFrame& frame, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), frame_(frame) {
  SetHelpContext(kHelpId);
  LoadPresets(frame_);
  InitElements();
  working_ = CaptureColors(frame_);
  // original_ is the snapshot OnCancel restores, which undoes every live change made while the
  // dialog was open.
  original_ = working_;
  combo_ = qobject_cast<QComboBox*>(GetDlgItem(kPresetCombo));
  list_ = qobject_cast<QListWidget*>(GetDlgItem(kElementList));
  if (list_) connect(list_, &QListWidget::currentRowChanged, this, [this] { OnElementChanged(); });
  // activated fires only on a user's choice, not on the setCurrentIndex calls made by
  // FillPresetList, OnAdd and OnRename, so those calls never load a preset.
  if (combo_) connect(combo_, &QComboBox::activated, this, [this] { OnPresetChosen(); });
}

void CColorSettingsDlg::InitElements() {
  for (std::size_t i = 0; i < kColorElements; ++i) names_[i] = kElementNames[i];
  defaults_ = kDefaultColorSet;
}

bool CColorSettingsDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  RegisterSwatches();
  if (list_) {
    // The blocker stops clear and addItem from firing currentRowChanged, and so OnElementChanged,
    // before element_ and palette_ are set.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const std::string& name : names_) list_->addItem(FromCp1252(name));
    list_->setCurrentRow(0);
  }
  element_ = 0;
  palette_ = PaletteIndexOf(working_[0]);
  for (const PaletteEntry& entry : g_colorPalette) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(entry.button))) {
      const QPixmap swatch = LoadPlainBitmap(entry.bitmap);
      button->setIcon(QIcon(swatch));
      button->setIconSize(swatch.size());
      // With auto-exclusivity off, ShowPaletteIndex alone decides which button is checked, and it
      // can leave none checked when the colour is not in the palette.
      button->setAutoExclusive(false);
      button->setToolTip(ToQColor(entry.colour).name());
    }
  }
  ShowPaletteIndex();
  FillPresetList();
  return true;
}

void CColorSettingsDlg::ReadControls() {
  // A row of -1 means no selection; element_ then keeps its last value.
  if (list_ && list_->currentRow() >= 0) element_ = list_->currentRow();
  for (std::size_t i = 0; i < kPaletteSize; ++i) {
    const auto* button = qobject_cast<const QAbstractButton*>(GetDlgItem(g_colorPalette[i].button));
    // If several buttons are checked, the last one in palette order wins; if none is checked,
    // palette_ keeps its value.
    if (button && button->isChecked()) palette_ = static_cast<int>(i);
  }
  const std::string text = combo_ && combo_->currentIndex() >= 0 ? ToCp1252(combo_->currentText()) : std::string();
  // The combo shows the names sorted while the presets stay in insertion order, so the choice is
  // looked up again by name, with a case-sensitive match.
  preset_ = combo_ && combo_->currentIndex() >= 0 ? FindPreset(text) : -1;
}

void CColorSettingsDlg::ShowPaletteIndex() {
  for (std::size_t i = 0; i < kPaletteSize; ++i) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(g_colorPalette[i].button)))
      button->setChecked(static_cast<int>(i) == palette_);
  }
}

void CColorSettingsDlg::Apply() {
  ApplyColors(frame_, working_);
}

int CColorSettingsDlg::FindPreset(const std::string& name) const {
  const std::vector<std::string>& names = ColorPresetsInMemory().presets.names;
  const auto it = std::find(names.begin(), names.end(), name);
  // The index points into the parallel names and sets vectors, in the order the presets were
  // added.
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

void CColorSettingsDlg::FillPresetList() {
  if (!combo_) return;
  // The selection is remembered by its text because clear() loses it; with no earlier selection,
  // the rebuilt list stays unselected.
  const bool hadSelection = combo_->currentIndex() >= 0;
  const QString remembered = combo_->currentText();
  std::vector<std::string> sorted = ColorPresetsInMemory().presets.names;
  // stable_sort keeps names that differ only in letter case in their stored order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  const QSignalBlocker block(combo_);
  combo_->clear();
  for (const std::string& name : sorted) combo_->addItem(FromCp1252(name));
  // The list's own search, which ignores letter case.
  combo_->setCurrentIndex(hadSelection ? combo_->findText(remembered, Qt::MatchFixedString) : -1);
  // When names differ only in case, findText picks the first one in sorted order, and preset_
  // follows whichever name is then shown.
  preset_ = combo_->currentIndex() >= 0 ? FindPreset(ToCp1252(combo_->currentText())) : -1;
}

void CColorSettingsDlg::OnElementChanged() {
  ReadControls();
  // The new element's colour decides palette_, overriding what ReadControls read from buttons that
  // still showed the previous element.
  palette_ = PaletteIndexOf(working_[static_cast<std::size_t>(element_)]);
  ShowPaletteIndex();
}

void CColorSettingsDlg::OnPalette(int index) {
  ReadControls();
  palette_ = index;
  ShowPaletteIndex();
  if (palette_ < kNoPaletteColour) working_[static_cast<std::size_t>(element_)] = g_colorPalette[static_cast<std::size_t>(palette_)].colour;
  Apply();
}

void CColorSettingsDlg::OnOther() {
  ReadControls();
  QColorDialog dialog(ToQColor(working_[static_cast<std::size_t>(element_)]), this);
  dialog.setWindowTitle(QStringLiteral("Color"));
  // Apply runs even if the colour dialog is cancelled; working_ is then unchanged and the frame
  // receives the same colours again.
  if (dialog.exec() == QDialog::Accepted) {
    working_[static_cast<std::size_t>(element_)] = ToColorRef(dialog.currentColor());
    palette_ = PaletteIndexOf(working_[static_cast<std::size_t>(element_)]);
    ShowPaletteIndex();
  }
  Apply();
}

void CColorSettingsDlg::OnPresetChosen() {
  ReadControls();
  // When no preset matches the shown text, for example because nothing is selected, nothing
  // changes.
  if (preset_ < 0) return;
  // The whole set replaces working_; the current element stays selected and the palette buttons
  // follow its new colour.
  working_ = ColorPresetsInMemory().presets.sets[static_cast<std::size_t>(preset_)];
  palette_ = PaletteIndexOf(working_[static_cast<std::size_t>(element_)]);
  ShowPaletteIndex();
  Apply();
}

void CColorSettingsDlg::OnAdd() {
  std::string name;
  CPresetNameDlg dialog(&name, this, false);
  if (dialog.DoModal() != IDOK) return;
  ColorPresetsState& state = ColorPresetsInMemory();
  // The duplicate check is case-sensitive, so "Warm" and "warm" can both exist; the selection
  // below uses MatchCaseSensitive to land on the exact new name.
  if (FindPreset(name) >= 0) {
    ShowErrorId(kDuplicateNameId);
    return;
  }
  state.presets.names.push_back(name);
  // Names and sets are appended together so the two vectors keep the same length and matching
  // indices.
  state.presets.sets.push_back(working_);
  state.changed = true;
  FillPresetList();
  if (combo_) {
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(combo_->findText(FromCp1252(name), Qt::MatchFixedString | Qt::MatchCaseSensitive));
  }
  ReadControls();
}

void CColorSettingsDlg::OnRemove() {
  ReadControls();
  if (preset_ < 0) return;
  ColorPresets& presets = ColorPresetsInMemory().presets;
  presets.names.erase(presets.names.begin() + preset_);
  presets.sets.erase(presets.sets.begin() + preset_);
  ColorPresetsInMemory().changed = true;
  if (combo_) {
    const QSignalBlocker block(combo_);
    // Clearing the selection first makes FillPresetList rebuild the list with nothing selected.
    combo_->setCurrentIndex(-1);
  }
  FillPresetList();
}

void CColorSettingsDlg::OnRename() {
  ReadControls();
  if (preset_ < 0) return;
  const int renamed = preset_;
  std::string name;
  CPresetNameDlg dialog(&name, this, true);
  if (dialog.DoModal() != IDOK) return;
  // Any existing name is refused, including the preset's own current name.
  if (FindPreset(name) >= 0) {
    ShowErrorId(kDuplicateNameId);
    return;
  }
  ColorPresetsInMemory().presets.names[static_cast<std::size_t>(renamed)] = name;
  ColorPresetsInMemory().changed = true;
  FillPresetList();
  if (combo_) {
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(combo_->findText(FromCp1252(name), Qt::MatchFixedString | Qt::MatchCaseSensitive));
  }
  ReadControls();
}

void CColorSettingsDlg::OnOK() {
  Apply();
  ColorPresetsState& state = ColorPresetsInMemory();
  const std::string path = GetColorPresetsPath(frame_.SettingsFolder());
  if (!state.unreadable.empty()) {
    // A file that could not be read is never written over; the dialog ends all the same.
    if (state.changed) ShowSaveRefused(path, state.unreadable);
    state.changed = false;
  } else if (!state.damaged || state.changed) {
    // A damaged file is kept until there is something new to write.
    if (SaveColorPresets(path, state.presets)) {
      state.damaged = false;
      state.changed = false;
    }
  }
  // The dialog ends with IDOK whatever happened to the presets file; the colours were already
  // applied above.
  EndDialog(IDOK);
}

void CColorSettingsDlg::OnCancel() {
  // Only the colours are restored: preset additions, removals and renames stay in the shared state
  // for the next OK to save.
  working_ = original_;
  Apply();
  EndDialog(IDCANCEL);
}

void CColorSettingsDlg::OnCommand(unsigned id) {
  // Palette button ids are looked up in the table first, before the fixed commands.
  for (std::size_t i = 0; i < kPaletteSize; ++i) {
    if (g_colorPalette[i].button == id) {
      OnPalette(static_cast<int>(i));
      return;
    }
  }
  switch (id) {
    case kOther:
      OnOther();
      return;
    case kDefault:
      // Default replaces every colour with the default set and keeps the current element selected.
      working_ = defaults_;
      palette_ = PaletteIndexOf(working_[static_cast<std::size_t>(element_)]);
      ShowPaletteIndex();
      Apply();
      return;
    case kApply:
      Apply();
      return;
    case kAdd:
      OnAdd();
      return;
    case kRemove:
      OnRemove();
      return;
    case kRename:
      OnRename();
      return;
    default:
      CSkinDialog::OnCommand(id);
  }
}
