#pragma once
// CSpectrumSettingsDlg: the modal settings dialog of the spectral view ("Spectrum
// Settings"): scale, dB minimum, method, frame sizes, windowing, AR order, number of frames
// (15..61, odd by its spin), zoom (1..1000 ms) and frequency marking. Save writes the values
// to "sonrest.svs" and keeps the dialog open; OK hands them back, Cancel drops them.
// User-interface thread only.

#include <string>

#include "analysis/SpectrumSettings.h"
#include "ui/SkinDialog.h"

class CSpinControl;

class CSpectrumSettingsDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 11054;
  static constexpr unsigned kSaveButton = 3;

  // folder: where "sonrest.svs" is saved (the settings folder when empty).
  CSpectrumSettingsDlg(const SpectrumFileValues& values, QWidget* parent, const std::string& folder = "");

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;
  const SpectrumFileValues& Values() const { return values_; }
  CSpinControl* FramesSpin() const { return framesSpin_; }
  CSpinControl* ZoomSpin() const { return zoomSpin_; }

  // The frames spin's step: +2 up, -2 down, an even result raised by one, within 15..61.
  static int StepFrames(int value, int code);

 private:
  // Reads the fields into values_; false (with the range message) for a value out of range.
  bool Validate();

  SpectrumFileValues values_;
  std::string folder_;
  CSpinControl* framesSpin_ = nullptr;
  CSpinControl* zoomSpin_ = nullptr;
};
