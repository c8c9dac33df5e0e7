#pragma once
// CCrossfadeDlg: the Crossfade dialog (template 11033): the two inputs (the source up to
// its cursor, the destination from its cursor), the output name, the crossfade length in
// milliseconds and in samples, the curve, a picture of both gains, and Audition, which
// joins one second on each side into a temporary file and plays it. Process writes the
// output and shows it. User-interface thread only.

#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "toolbox/Crossfade.h"
#include "toolbox/CrossfadeCurve.h"
#include "toolbox/FadeLength.h"
#include "ui/SkinDialog.h"

class CWaveFile;
class IToolContext;

class CCrossfadeDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11033;
  static constexpr unsigned kInput1 = 1073;
  static constexpr unsigned kInput2 = 1060;
  static constexpr unsigned kOutput = 1061;
  static constexpr unsigned kChange = 1062;
  static constexpr unsigned kCurveArea = 1063;
  static constexpr unsigned kTime = 1064;
  static constexpr unsigned kTimeSpin200 = 1065;
  static constexpr unsigned kTimeSpin1000 = 1066;
  static constexpr unsigned kSamples = 1067;
  static constexpr unsigned kSamplesSpin1000 = 1068;
  static constexpr unsigned kSamplesSpin10000 = 1069;
  static constexpr unsigned kLinear = 1070;
  static constexpr unsigned kLog = 1071;
  static constexpr unsigned kAudition = 1072;

  struct Input {
    CWaveFile* file = nullptr;
    std::string path;
    std::int64_t cursor = 0;
  };

  CCrossfadeDlg(IToolContext& context, Input source, Input destination, QWidget* parent);
  ~CCrossfadeDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(unsigned id) override;
  void OnTimeChange();
  void OnSamplesChange();
  void OnSpin(unsigned spinId, int code);
  void OnChangeOutput();
  void OnAudition();
  // The engine: the output file (or an audition file). 0 done, 1 stopped, -1 error, 2
  // nothing written (incompatible inputs, an output that could not be made, too few frames).
  int Process(bool audition);
  void BuildCurves();

  int TimeMs() const { return fadeLength_.TimeMs(); }
  int Samples() const { return fadeLength_.Samples(); }
  const std::string& Output() const { return output_; }
  bool HasAudition() const { return !auditionPath_.empty(); }
  int ProcessResult() const { return processResult_; }

 private:
  // The name checks shared by Process and Audition; false when refused (message shown).
  bool OutputDiffersFromInputs() const;
  bool InputsCompatible() const;
  void SetField(unsigned id, int value);
  void Changed();
  void UpdateTimeLabels();
  void DiscardAudition();

  IToolContext& context_;
  Input in1_;
  Input in2_;
  int rate1_ = 44100;
  CFadeLength fadeLength_{44100, 0, kCrossfadeMaxTimeMs};
  int minLevel_ = -96;
  bool linear_ = true;
  std::string output_;
  bool firstTimeOpening_ = false;
  bool updating_ = false;
  int processResult_ = 2;
  std::string auditionPath_;
  std::int64_t auditionFrames_ = 0;
  QPointer<CCrossfadeCurve> plot_;
  std::array<std::array<PLOTPOINT, 50>, 4> points_{};
  std::array<PLOTLABEL, 8> labels_;
};
