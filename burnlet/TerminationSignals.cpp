#include "burnlet/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "burnlet/ConvertedCopies.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handler may touch: the pipe's write end and whether a signal came already.
volatile sig_atomic_t g_writeFd = -1;
volatile sig_atomic_t g_received = 0;
struct sigaction g_previous[kSignalCount];

// Async-signal-safe calls only: write, unlink, sigaction, raise.
extern "C" void OnTerminationSignal(int signalNumber) {
  const int savedErrno = errno;
  if (g_received != 0) {
    // A second signal: the converted copies removed, since the command that made them never
    // gets to it, then the default action at once (the signal is blocked while its handler
    // runs, so the raised one is delivered as the handler returns).
    CConvertedCopies::RemoveAllNow();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signalNumber, &byDefault, nullptr);
    raise(signalNumber);
  } else {
    g_received = signalNumber;
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (g_writeFd >= 0) {
      const ssize_t written = write(g_writeFd, &byte, 1);
      (void)written;  // a full pipe already holds a byte for the loop
    }
  }
  errno = savedErrno;
}

}  // namespace

CTerminationSignals::CTerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = fds[0];
  g_writeFd = fds[1];
  g_received = 0;
  notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // file and device calls under way go on instead of failing
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  installed_ = true;
}

CTerminationSignals::~CTerminationSignals() {
  if (installed_)
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  notifier_.reset();
  const int writeFd = g_writeFd;
  g_writeFd = -1;
  g_received = 0;
  if (writeFd >= 0) close(writeFd);
  if (readFd_ >= 0) close(readFd_);
}

void CTerminationSignals::OnReadable() {
  unsigned char bytes[16];
  int first = 0;
  for (;;) {
    const ssize_t got = read(readFd_, bytes, sizeof bytes);
    if (got <= 0) break;
    if (first == 0) first = bytes[0];
  }
  if (first == 0) return;
  // One call only: a second signal never reaches the loop (the handler ends the process).
  notifier_->setEnabled(false);
  if (onSignal_) onSignal_(first);
}
