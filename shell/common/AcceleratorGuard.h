#pragma once
// CAcceleratorGuard keeps the program's single-key accelerators (a letter, a digit, a
// punctuation key or Space, without Ctrl, Alt or Meta) from taking keys that belong to
// text: such a key goes to the focused widget instead of starting a command when that
// widget takes text input, or when the active window is not the main window (a modeless
// tool window, whose keys are its own). Keys with Ctrl, Alt or Meta and function keys
// act as accelerators everywhere the main window's keys reach. The main frame makes one
// and keeps it for its lifetime; it watches the application's events. User-interface
// thread only.

#include <QObject>

class QKeyEvent;
class QWidget;

class CAcceleratorGuard : public QObject {
  Q_OBJECT
 public:
  // mainWindow: the window that owns the accelerators.
  explicit CAcceleratorGuard(QWidget* mainWindow);
  ~CAcceleratorGuard() override;

  // True when the key, pressed with focus on focusWidget, must reach that widget rather
  // than an accelerator.
  bool KeepsKey(const QKeyEvent& key, const QWidget* focusWidget) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* mainWindow_;
};
