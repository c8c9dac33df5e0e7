#pragma once
// CNoiseDlg: the parameter dialog of DeNoise and DeHiss in four forms: DeNoise (template
// 11042), DeHiss (11043), and their test runs (11046, 11048). It edits the caller's
// CNoiseSettings (the value by scroll bar 1095 over a 50-entry table or by preset combo
// 1077; frame size, smoothing, carving and overlay combos; the range All/Window/Block),
// picks the output file (Change) and shows the current noiseprint (DeNoise forms, Select
// opens the NoisePrint dialog). Process (1) checks the noiseprint and the output, stores the
// settings and ends with IDOK before anything runs: the caller reads GetRunRange() and
// GetOutputPath() and runs the engine. Test (1274) ends with 1274 and leaves the return
// command in g_noiseTestReturnCommand.
//
// The test forms process the local block around the cursor (edit 1068, the frame's local
// processing time) into a temporary soundfile on Play result and play it; Play source plays
// the block of the source. The temporary result is deleted on every change of a value, the
// block or the noiseprint, on Close, Cancel and with the dialog; a failed or stopped preview
// is neither kept nor played. Close posts the return command to the frame.
//
// The window and the frame are reached through IAuditionHost, the engine's view of the
// window through IWaveWindow. Modal, made on the stack. User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "restore/NoiseSettings.h"
#include "restore/ProgressWindow.h"
#include "ui/SkinDialog.h"

class IAuditionHost;
class IWaveWindow;
class QScrollBar;

// The command the closing test form posts back to the frame (40047 or 40050); -1 none.
extern int g_noiseTestReturnCommand;

class CNoiseDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kDeNoiseTemplateId = 11042;
  static constexpr unsigned kDeHissTemplateId = 11043;
  static constexpr unsigned kDeNoiseTestTemplateId = 11046;
  static constexpr unsigned kDeHissTestTemplateId = 11048;
  static constexpr int kTestResult = 1274;
  static constexpr unsigned kScrollId = 1095;
  static constexpr unsigned kPresetId = 1077;
  static constexpr unsigned kValueId = 1094;
  static constexpr unsigned kFrameSizeId = 1078;
  static constexpr unsigned kSmoothingId = 1079;
  static constexpr unsigned kCarvingId = 1080;
  static constexpr unsigned kOverlayId = 1081;
  static constexpr unsigned kAllId = 1083;
  static constexpr unsigned kWindowId = 1084;
  static constexpr unsigned kBlockId = 1085;
  static constexpr unsigned kSourceNameId = 1086;
  static constexpr unsigned kOutputNameId = 1087;
  static constexpr unsigned kChangeId = 1088;
  static constexpr unsigned kSelectId = 1073;
  static constexpr unsigned kTestId = 1274;
  static constexpr unsigned kLocalTimeId = 1068;
  static constexpr unsigned kOverviewId = 1112;
  static constexpr unsigned kPlaySourceId = 1099;
  static constexpr unsigned kPlayResultId = 1102;
  static constexpr unsigned kDeNoiseCommand = 40047;
  static constexpr unsigned kDeHissCommand = 40050;

  // Runs the NoisePrint dialog over the given owner (Select).
  using NoisePrintRunner = std::function<void(QWidget* owner)>;

  CNoiseDlg(IAuditionHost* host, IWaveWindow* window, CNoiseSettings* settings, bool deHiss, bool testRun,
            QWidget* parent);
  ~CNoiseDlg() override;

  void SetOutputPath(const std::string& path) { outputPath_ = path; }
  const std::string& GetOutputPath() const { return outputPath_; }
  void SetNoisePrintRunner(NoisePrintRunner runner) { noisePrintRunner_ = std::move(runner); }
  // Where the test forms' preview runs show their (plain) progress window.
  void SetProgressFactory(ProgressWindowFactory factory) { progressFactory_ = std::move(factory); }

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(unsigned id) override;

  void OnScroll(int position);
  void OnPreset(int index);
  void OnSelect();
  void OnChange();
  void OnTest();
  void OnPlaySource();
  void OnPlayResult();
  void OnOverviewClick(double fraction);
  void OnLocalTimeChanged();
  // Deletes the temporary result when one exists.
  void DiscardTempResult();

  // After IDOK of a Process form: the range the run processes (mode 0: the whole file).
  NoiseBlock GetRunRange() const;
  float GetValue() const { return value_; }
  bool HasTempResult() const { return !tempPath_.empty(); }
  const std::string& TempResultPath() const { return tempPath_; }
  bool IsDeHiss() const { return deHiss_; }

 protected:
  // The Save dialog of Change; false when cancelled. Tests answer it without a modal loop.
  virtual bool ChooseOutput(std::string& path);

 private:
  void ShowValue();
  void ShowNoisePrint();
  bool ComputeLocalBlock();
  void UpdateOverview();
  void SaveControls();
  int ComboIndex(unsigned id) const;

  IAuditionHost* host_;
  IWaveWindow* window_;
  CNoiseSettings* callerSettings_;
  CNoiseSettings settings_;
  bool deHiss_;
  bool testRun_;
  float value_;
  float localTime_ = 5.0f;  // [s]
  NoiseBlock all_, visible_, block_, local_;
  std::string outputPath_;
  std::string tempPath_;  // the temporary result of the last preview, empty when none
  NoiseBlock tempBlock_;  // the block it was processed from
  bool playing_ = false;
  QScrollBar* scroll_ = nullptr;
  NoisePrintRunner noisePrintRunner_;
  ProgressWindowFactory progressFactory_;
};
