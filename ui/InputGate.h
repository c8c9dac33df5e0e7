#pragma once
// CInputGate: keeps the user's input away from every window but a few while long work
// pumps events. Mouse, key, wheel, touch, drop, shortcut and context-menu events for other
// windows, and the user's requests to close any window, are dropped; everything else
// (painting, timers, posted notifications, events of the allowed windows) is delivered as
// usual. A modal window opened while the gate is up (a message box that a notification
// opens) takes its input, close box and Esc included, so that it can be answered; the modal
// window in front when the gate was made does not. An interceptor sees every other input
// event first, wherever it goes. Made on the stack around a pump; user-interface thread
// only.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <vector>

class CInputGate : public QObject {
 public:
  // Answers true when it has taken the event (it is then not delivered).
  using Interceptor = std::function<bool(QObject* receiver, QEvent* event)>;

  CInputGate(std::initializer_list<QWidget*> allowed, Interceptor interceptor = {});
  CInputGate(const std::vector<QWidget*>& allowed, Interceptor interceptor = {});
  ~CInputGate() override;
  CInputGate(const CInputGate&) = delete;
  CInputGate& operator=(const CInputGate&) = delete;

  static bool IsUserInput(const QEvent* event);

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  bool IsAllowed(QObject* receiver) const;
  // The receiver is the modal window in front, or one of its windows, and that window came
  // up after the gate was made.
  bool InNewModalWindow(QObject* receiver) const;
  std::vector<QPointer<QWidget>> allowed_;
  QPointer<QWidget> modalAtStart_;
  Interceptor interceptor_;
};
