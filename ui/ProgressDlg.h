#pragma once
// CProgressDlg: the modeless progress dialog of long work (template 246, "RUBO --
// Processing": a bar, 0% 50% 100%, an Abort button). The work reports its percentage
// through SetPercent after each block (0..100; 101 = finished), which repaints the bar when
// its width in pixels changes, handles pending events and answers whether the user asked to
// stop (Abort, or Esc in any window of the program); once set, the answer sticks. While it
// pumps, input meant for other windows is dropped and everything else (timers, painting,
// posted notifications) goes on. Made by the command that runs the work, destroyed when it
// ends. User-interface thread only.

#include <QFrame>
#include <initializer_list>

#include "ui/SkinDialog.h"

// Control 101 of the progress dialogs: a 1-pixel frame filled in blue from the left by the
// percentage (a 2-pixel sliver at 0; 101 draws like 100).
class CProgressBarView : public QFrame {
  Q_OBJECT
 public:
  explicit CProgressBarView(QWidget* parent = nullptr);
  void SetPercent(int percent) { percent_ = percent; }
  int Percent() const { return percent_; }
  // The filled part of the contents for a percentage.
  static QRect FilledRect(const QRect& contents, int percent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int percent_ = 0;
};

// A progress template: the caption, the bar (control 101) with "0%", "50%" and "100%" under
// it, and the given buttons.
DialogTemplate ProgressTemplate(unsigned templateId, std::initializer_list<DialogControl> buttons);

// For work that waits between its progress reports (a device that is not ready, a retry):
// handles pending events as a progress dialog's pump does. Input goes only to the progress
// dialogs that are shown, Esc in any window sets their abort flag, and close requests are
// dropped, so no command of the program runs inside the work.
void PumpWithProgressGate();

class CProgressDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 246;
  static constexpr unsigned kBarId = 101;
  static constexpr unsigned kAbortId = 1;
  static constexpr int kFinished = 101;

  CProgressDlg();                          // no window yet: Create makes it
  explicit CProgressDlg(QWidget* parent);  // made, centred and shown at once

  // Makes the dialog over parent (or none), centred, not draggable and not yet shown.
  bool Create(QWidget* parent);
  // Stores the percentage (clamped to 0..101), repaints the bar when needed and, with pump,
  // handles pending events. Answers the abort flag.
  virtual int SetPercent(int percent, bool pump);
  void SetAbort(int value) { abort_ = value; }
  int Percent() const { return percent_; }
  int AbortFlag() const { return abort_; }

 protected:
  bool CreateFrom(unsigned templateId, QWidget* parent);
  void OnCommand(unsigned id) override;
  // Button 1: posts Esc to the owner window (a loop of its own may watch for it) and sets
  // the abort flag.
  void OnAbort();
  // Stores a clamped percentage and repaints the bar when its filled width changes.
  void StorePercent(int percent);
  // Handles pending events with input to other windows dropped; Esc sets the abort flag.
  void Pump();
  CProgressBarView* Bar() const;

 private:
  int percent_ = 0;
  int abort_ = 0;
};
