#pragma once
// CInputGate: keeps the user's input away from every window but a few while long work
// pumps events. Mouse, key, wheel, touch, drop, shortcut and context-menu events for other
// windows, and the user's requests to close any window, are dropped; everything else
// (painting, timers, posted notifications, events of the allowed windows) is delivered as
// usual. An interceptor sees each input event first, wherever it goes. Made on the stack
// around a pump; user-interface thread only.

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
  std::vector<QPointer<QWidget>> allowed_;
  Interceptor interceptor_;
};
