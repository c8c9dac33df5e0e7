#pragma once
// CSpectralViewDlg: the spectral view, a modal dialog that shows F short-time spectra
// around a wave window's cursor as a 3-D surface (CSurfacePlotCtrl) with an overview of the
// analysed stretch (CMiniWave), a current frame (time) and a frequency cursor. The user
// turns the picture, chooses FFT or AR, the channel, cross-sections, the time step (Zoom),
// normalisation, moves along the file, prints, switches to the spectrum window and edits
// the analysis settings (CSpectrumSettingsDlg). Closing with Close moves the wave window's
// cursor to the current frame and keeps the settings; Esc forgets this dialog's changes.
// The first view of a run reads "sonrest.svs". User-interface thread only.

#include <QPointer>
#include <string>
#include <vector>

#include "analysis/Spectrogram.h"
#include "analysis/SpectrumSettings.h"
#include "ui/SkinDialog.h"

class CMiniWave;
class CSpinControl;
class CSurfacePlotCtrl;
class IAnalysisWindow;
class QPrinter;
class QSlider;

class CSpectralViewDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 279;
  static constexpr unsigned kHelpId = 20165;

  // folder: where "sonrest.svs" is looked for (the settings folder when empty).
  CSpectralViewDlg(IAnalysisWindow* window, QWidget* parent, const std::string& folder = "");
  ~CSpectralViewDlg() override;

  // Initialises and runs the dialog; IDCANCEL at once when the file is too short.
  int Run();
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;

  // The time grid; false after "File is too short." (the dialog has ended).
  bool SetupTimeRange();
  // The matrix build into the surface; always true.
  bool BuildSurface();
  // Draws the surface and its title onto the printer's page.
  bool PrintTo(QPrinter& printer);

  // Controls reached by tests.
  CSurfacePlotCtrl* Surface() const { return surface_; }
  CMiniWave* Overview() const { return overview_; }
  QSlider* Slider() const { return slider_; }
  CSpinControl* Spin(unsigned id) const;
  int CurrentFrame() const { return current_; }
  int Zoom() const { return zoom_; }
  int Channel() const { return channel_; }
  bool MethodFft() const { return methodFft_ != 0; }
  const SpectrogramGrid& Grid() const { return grid_; }
  double ScaleFactor() const { return factor_; }
  // Sample position of frame i of the grid.
  std::int64_t FramePosition(int frame) const;

 private:
  bool Validate();
  void SetFrame(int frame, bool fromOverview);
  void RefreshFields();
  void RefreshTime();
  void RefreshFrequency();
  void UpdateTitle();
  void UpdateOverlap();
  void Recentre(bool validate);
  void OnSlider(int action);
  void OnSpin(unsigned spin, int code);
  void OnSettings();
  void OnPrint();
  int FrameSize() const;

  IAnalysisWindow* window_;
  std::string path_;
  int rate_ = 0;
  bool stereo_ = false;
  // The dialog's copies of the settings.
  int fftFrameIndex_, arFrameIndex_, arOrderIndex_, windowing_, linear_, dbMinIndex_;
  int crossSection_, zoom_, scale_, methodFft_, normalize_, channel_;
  bool followWindow_ = false;
  int current_ = 0;
  SpectrogramGrid grid_;
  double factor_ = 1.0;
  bool factorKnown_ = false;
  bool overlap_ = false;
  bool ended_ = false;
  CSurfacePlotCtrl* surface_ = nullptr;
  CMiniWave* overview_ = nullptr;
  QSlider* slider_ = nullptr;
  std::vector<CSpinControl*> spins_;
};
