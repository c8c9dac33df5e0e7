#pragma once
// CTerminationSignals: turns SIGTERM, SIGINT and SIGHUP into a call in the event loop. The
// handler only writes a byte to a pipe; the loop reads it (a socket notifier) and calls the
// owner's function once. A second signal, of any of the three, removes the converted copies
// Write to CD holds (CConvertedCopies) and ends the process at once with that signal's own
// default action, so a program that cannot wind down is never held.
// The previous handlers are put back when the object goes. One at a time per process;
// user-interface thread only.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class CTerminationSignals : public QObject {
 public:
  // onSignal is called (in the event loop) with the first signal's number.
  explicit CTerminationSignals(std::function<void(int signalNumber)> onSignal);
  ~CTerminationSignals() override;
  CTerminationSignals(const CTerminationSignals&) = delete;
  CTerminationSignals& operator=(const CTerminationSignals&) = delete;

  // False when the pipe or a handler could not be set up (the signals keep their old
  // handling then).
  bool Installed() const { return installed_; }

 private:
  void OnReadable();

  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
  int readFd_ = -1;
  bool installed_ = false;
};
