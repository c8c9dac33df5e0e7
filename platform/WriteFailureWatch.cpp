#include "platform/WriteFailureWatch.h"

#include <cerrno>

namespace plat {

namespace {
// Per thread: a write on another thread is never charged to a command of this one.
thread_local WriteFailureWatch* t_innermost = nullptr;
}  // namespace

WriteFailureWatch::WriteFailureWatch(Scope scope) : outer_(t_innermost), scope_(scope) { t_innermost = this; }

WriteFailureWatch::~WriteFailureWatch() { t_innermost = outer_; }

void NoteWriteFailure(int error) {
  for (WriteFailureWatch* w = t_innermost; w; w = w->outer_) {
    if (w->error_ == 0) w->error_ = error != 0 ? error : EIO;
    if (w->scope_ == WriteFailureWatch::kOwn) break;
  }
}

bool WriteFailuresSaidByCaller() { return t_innermost != nullptr; }

}  // namespace plat
