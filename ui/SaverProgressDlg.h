#pragma once
// CSaverProgressDlg: the progress dialog of restoration runs (template 152): the progress
// dialog with a "Screen Saver" button that covers the screen with the processing blanker,
// which it also starts by itself once a run has gone on for more than a minute while the
// setup's screen-saver option is on. While the blanker is shown, reports go to it; the
// user's click or key closes it (the run goes on) and Esc stops the run. At 101 the blanker
// shows the finished picture until the user answers. Made by the restoration command, which
// deletes it after the run. User-interface thread only.

#include <ctime>
#include <functional>
#include <memory>

#include "ui/ProgressDlg.h"

class CScreenBlankerWnd;

class CSaverProgressDlg : public CProgressDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 152;
  static constexpr unsigned kScreenSaverId = 1029;
  static constexpr std::time_t kAutoBlankAfter = 60;  // [s]
  static constexpr unsigned kBlankerPeriod = 500;     // [ms] the blanker's animation timer
  using Clock = std::function<std::time_t()>;         // [s]

  // Made, centred and shown at once.
  explicit CSaverProgressDlg(QWidget* parent);
  ~CSaverProgressDlg() override;

  int SetPercent(int percent, bool pump) override;
  // Covers the screen with the blanker (button 1029); answers it.
  CScreenBlankerWnd* OnScreenSaver();
  CScreenBlankerWnd* Blanker() const { return blanker_.get(); }

  // The setup's screen-saver option, program-wide (on by default).
  static void SetAutoBlank(bool on);
  static bool AutoBlank();
  // The clock of the one-minute rule; the system time unless replaced (tests).
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 protected:
  void OnCommand(unsigned id) override;

 private:
  int CloseBlanker(int answer);
  std::time_t startTime_ = 0;  // [s] 0 = not started
  std::unique_ptr<CScreenBlankerWnd> blanker_;
  Clock clock_;
};
