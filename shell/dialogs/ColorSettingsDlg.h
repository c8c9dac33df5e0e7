#pragma once
// CColorSettingsDlg: "Color settings" (template 300, help 20168). The user picks one of the
// eight sound-window colours (list 1209), gives it one of the sixteen palette colours
// (buttons 1200-1207, 1210-1217) or any colour ("&Other", the colour dialog), or the
// defaults ("&Default"), and every sound window is redrawn at once. Named colour sets
// (presets, combo 1107) are added, removed and renamed here and kept in the presets file
// "sonrest.clr" of the settings folder, read the first time the dialog opens in a run (and
// at each opening while it cannot be read) and written on OK. Cancel puts back the colours
// the dialog found. Modal, made on the stack by the frame's Colors command. User-interface
// thread only.
//
// Also here: the program's current colours as a set (CaptureColors, ApplyColors) and the
// presets kept in memory for the run (ColorPresetsInMemory).

#include <array>
#include <string>

#include "storage/ColorPresets.h"
#include "ui/SkinDialog.h"

class CMainMDIFrame;
class QComboBox;
class QListWidget;

// One palette entry: colour (0x00BBGGRR), its bitmap and its button.
struct PaletteEntry {
  std::uint32_t colour;
  unsigned bitmap;
  unsigned button;
};
inline constexpr std::size_t kPaletteSize = 16;
extern const std::array<PaletteEntry, kPaletteSize> g_colorPalette;

// The frame's current colours in element order.
ColorSet CaptureColors(const CMainMDIFrame& frame);
// Makes colours the current ones: the frame's settings, the colours the controls borrow,
// and every sound window redrawn (CMainMDIFrame::RefreshAllWindows).
void ApplyColors(CMainMDIFrame& frame, const ColorSet& colours);

// The presets of the run and how their file fared.
struct ColorPresetsState {
  ColorPresets presets;
  bool loaded = false;     // the file was read (once per run, again while it could not be)
  bool damaged = false;    // the file was read and refused: written over only once presets change
  bool changed = false;    // presets were added, removed or renamed since the file was read
  std::string unreadable;  // why the file there could not be read: never written over
};
ColorPresetsState& ColorPresetsInMemory();

class CColorSettingsDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 300;
  static constexpr unsigned kHelpId = 20168;
  static constexpr unsigned kElementList = 1209;
  static constexpr unsigned kOther = 1208;
  static constexpr unsigned kDefault = 4;
  static constexpr unsigned kApply = 3;
  static constexpr unsigned kPresetCombo = 1107;
  static constexpr unsigned kAdd = 5;
  static constexpr unsigned kRemove = 6;
  static constexpr unsigned kRename = 7;
  // The palette index of a colour that is not in the palette.
  static constexpr int kNoPaletteColour = 16;

  CColorSettingsDlg(CMainMDIFrame& frame, QWidget* parent);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(unsigned id) override;

  // The index of the first palette entry equal to colour, else kNoPaletteColour.
  static int PaletteIndexOf(std::uint32_t colour);

  const ColorSet& WorkingColours() const { return working_; }
  int ElementIndex() const { return element_; }
  int PaletteIndex() const { return palette_; }
  // The selected preset's index in the presets (-1: none).
  int PresetIndex() const { return preset_; }

 private:
  void InitElements();
  // Reads the element, palette and preset selections from the controls.
  void ReadControls();
  void ShowPaletteIndex();
  void Apply();
  void FillPresetList();
  int FindPreset(const std::string& name) const;
  void OnElementChanged();
  void OnPalette(int index);
  void OnOther();
  void OnPresetChosen();
  void OnAdd();
  void OnRemove();
  void OnRename();

  CMainMDIFrame& frame_;
  std::array<std::string, kColorElements> names_;
  ColorSet working_{};
  ColorSet original_{};
  ColorSet defaults_{};
  int element_ = 0;
  int palette_ = 0;
  int preset_ = -1;
  QComboBox* combo_ = nullptr;
  QListWidget* list_ = nullptr;
};
