#pragma once
// CSplashDlg: the logo window (template 11029). Start-up shows it over the frame, on top,
// until a key, a click or the fourth whole second (WaitForSplash); the About command shows
// it again until a key or a click. While it is not closable it ignores clicks, Enter and
// Esc: the wait, not the window, ends it. Made on the stack by its user, modeless.
// User-interface thread only.

#include "ui/SkinDialog.h"

class CSplashDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11029;

  // Shown at once: modeless, centred over parent, on top.
  explicit CSplashDlg(QWidget* parent);
  void SetClosable(bool closable) { closable_ = closable; }
  bool IsClosable() const { return closable_; }

  void OnOK() override;
  void OnCancel() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool closable_ = false;
};

// How a splash wait ended.
enum class SplashEnd { Input, Time };

// Keeps the logo until a key press or a mouse click anywhere in the program, or until
// more than lastSecond whole seconds have passed (elapsed whole seconds of the clock
// greater than lastSecond). Waits on events; the program's windows paint and react
// meanwhile. The logo is hidden when the wait ends, before the ending key or click goes on
// to the window it was meant for.
SplashEnd WaitForSplash(CSplashDlg& splash, int lastSecond = 3);
