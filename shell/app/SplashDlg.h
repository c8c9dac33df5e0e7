#pragma once
// CSplashDlg: the logo window (template 11029). Start-up shows it over the frame, on top,
// until a key, a click or the fourth whole second (WaitForSplash). While it is not
// closable it ignores clicks, Enter and Esc: the wait, not the window, ends it. It never
// covers a message box: when a dialog comes up while it shows, the logo steps aside, and
// its time runs out even while such a box holds the program in the box's own loop. Made on
// the stack by its user, modeless. User-interface thread only.

#include <QTimer>

#include "ui/SkinDialog.h"

class CSplashDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11029;

  // Shown at once: modeless, centred over parent, on top. Hides itself once more than
  // lastSecond whole seconds of the clock have passed since (at the start of whole
  // second lastSecond + 1 after the one it was shown in).
  explicit CSplashDlg(QWidget* parent, int lastSecond = 3);
  // When the logo's time is up [ms since 1970].
  qint64 DeadlineMs() const { return deadlineMs_; }
  void SetClosable(bool closable) { closable_ = closable; }
  bool IsClosable() const { return closable_; }

  void OnOK() override;
  void OnCancel() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // Steps aside for any other dialog that is shown (a message box above all).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool closable_ = false;
  qint64 deadlineMs_ = 0;
  QTimer expiry_;
};

// How a splash wait ended.
enum class SplashEnd { Input, Time };

// Keeps the logo until a key press or a mouse click anywhere in the program, or until its
// time is up (CSplashDlg::DeadlineMs), or until it stepped aside for a dialog; answers at
// once when it is no longer shown. Waits on events; the program's windows paint and react
// meanwhile. The logo is hidden when the wait ends, before the ending key or click goes on
// to the window it was meant for.
SplashEnd WaitForSplash(CSplashDlg& splash);
