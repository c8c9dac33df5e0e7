#pragma once
// CEqualizerDlg: the Equalize command's dialog (templates 155 for 10 bands, 11006 for 9,
// 11007 for 8, all "Equalizer"): one vertical slider per band (101..100+n, -15..15, the
// gain -v dB shown in 1001..1000+n), the bands' frequencies (2001..2010), linear phase
// (1114), the output (1088, Change 1087), the local processing time (1122), Play source
// (1103), Play result (3), Presets (4), Process (1), Cancel (2). The settings change in the
// caller's array as the sliders move. The preview runs the caller's run function over the
// local block into a temporary file. CEqPresetsDlg (template 270) applies, adds, saves
// and removes the presets of the program's store. Modal. User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "storage/WaveFile.h"
#include "ui/SkinDialog.h"

class IAuditionHost;
class CSliderBar;

class CEqualizerDlg : public CSkinDialog {
  Q_OBJECT
 public:
  // The equalizer over frames first..last of the source into path; answers 0 done.
  using Run = std::function<int(std::int64_t first, std::int64_t last, bool linear, const std::string& path)>;

  CEqualizerDlg(IAuditionHost* source, int* settings, int* linear, std::string* output, std::string sourcePath,
                int bandCount, bool registered, Run run);
  ~CEqualizerDlg() override;
  static unsigned TemplateFor(int bandCount);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;
  void OnSliderMoved(int position, int id);
  // Shows the settings on the sliders and labels (after a preset was applied).
  void ShowSettings();
  void Invalidate() { previewValid_ = false; }
  int BandCount() const { return bandCount_; }
  int* Settings() { return settings_; }
  CSliderBar* Slider(int band) const;

  // Where Presets keeps its file: the settings folder (set by the program).
  static std::string& PresetsFolder();

 private:
  bool LocalBlock(std::int64_t& first, std::int64_t& last);
  void PlayResult();
  void PlaySource();

  IAuditionHost* source_;
  int* settings_;
  int* linear_;
  std::string* output_;
  std::string sourcePath_;
  int bandCount_;
  bool registered_;
  Run run_;
  CWaveFile preview_;
  bool previewValid_ = false;
};

class CEqPresetsDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 270;
  explicit CEqPresetsDlg(CEqualizerDlg& equalizer);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;
  void FillPresetList();
  void OnSelectPreset();
  void OnAdd();
  void OnSave();
  void OnRemove();
  // Tests answer the name dialog.
  std::function<bool(std::string& name)> askName;

 private:
  int Selection() const;
  CEqualizerDlg& equalizer_;
};
