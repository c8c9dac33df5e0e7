#pragma once
// CFadeDlg: the Fade in / Fade out dialog (templates 11085 and 11086): the fade length in
// milliseconds and in samples (each follows the other), the curve (linear or
// logarithmic), the initial or final level, a picture of the curve, and Audition, which
// renders the fade with two seconds more into a temporary file and plays it. Every value is
// checked as it is typed; spins step the fields. Process fades the soundfile in place once
// the owner saved the range for undo. User-interface thread only.

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolbox/Fade.h"
#include "toolbox/FadeLength.h"
#include "ui/PlotWnd.h"
#include "ui/SkinDialog.h"

class CWaveFile;
class IToolContext;

class CFadeDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateIn = 11085;  // + direction
  static constexpr unsigned kTime = 104;
  static constexpr unsigned kTimeSpin200 = 108;
  static constexpr unsigned kTimeSpin1000 = 106;
  static constexpr unsigned kSamples = 1001;
  static constexpr unsigned kSamplesSpin1000 = 109;
  static constexpr unsigned kSamplesSpin10000 = 110;
  static constexpr unsigned kLinear = 1010;
  static constexpr unsigned kLog = 1011;
  static constexpr unsigned kLevel = 1003;
  static constexpr unsigned kLevelSpin = 111;
  static constexpr unsigned kCurveArea = 1009;
  static constexpr unsigned kAudition = 107;

  // The window's soundfile and path; prepareUndo saves frames first..last of it for undo
  // before the fade writes (false: nothing is changed); writeInPlace, when given, runs the
  // real fade's writes into the file and answers the errno of one that failed, or 0.
  struct Target {
    CWaveFile* file = nullptr;
    std::string path;
    std::function<bool(std::int64_t first, std::int64_t last)> prepareUndo;
    std::function<int(const std::function<void()>& write)> writeInPlace;
  };

  CFadeDlg(IToolContext& context, Target target, int direction, QWidget* parent);
  ~CFadeDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(unsigned id) override;
  void OnTimeChange();
  void OnSamplesChange();
  void OnLevelChange();
  void OnSpin(unsigned spinId, int code);
  void OnAudition();
  // The fade engine: a real run fades the soundfile in place; an audition renders into a
  // temporary file kept for playing. Answers the engine's 0, 1 stopped, -1 error; 2 when
  // nothing was done (the undo copy failed, or the file is empty).
  int Process(bool audition);

  int TimeMs() const { return fadeLength_.TimeMs(); }
  int Samples() const { return fadeLength_.Samples(); }
  int Level() const { return level_; }
  bool HasAudition() const { return audition_ != nullptr; }
  // The result of the Process run at the end of the dialog (2: none ran).
  int ProcessResult() const { return processResult_; }
  // The errno of a write of that run that failed or stopped short (writeInPlace's answer), or 0.
  int WriteError() const { return writeError_; }

 private:
  void SetField(unsigned id, int value);
  void Changed(bool curves);
  void BuildCurves();
  void UpdateTimeLabels();
  void DiscardAudition();

  IToolContext& context_;
  Target target_;
  int direction_;
  int rate_ = 44100;
  bool is8Bit_ = false;
  int bits_ = 16;
  std::int64_t length_ = 0;
  CFadeLength fadeLength_{44100, 0, kFadeMaxTimeMs};
  int minLevel_ = -96;
  int level_ = -96;
  bool linear_ = true;
  bool clearedFirstUse_ = false;
  bool updating_ = false;
  int processResult_ = 2;
  int writeError_ = 0;
  std::unique_ptr<CWaveFile> audition_;
  std::int64_t auditionFrames_ = 0;
  QPointer<CPlotWnd> plot_;
  std::array<PLOTPOINT, 2> line_;
  std::array<PLOTPOINT, 50> log_;
  std::array<QPoint, 2> linePixels_;
  std::array<QPoint, 50> logPixels_;
  PLOTCURVES curves_;
  std::array<PLOTLABEL, 8> labels_;
};
