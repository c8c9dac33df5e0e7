#include "platform/WriteFailureWatch.h"

#include <cerrno>

namespace plat {

namespace {
WriteFailureWatch* g_innermost = nullptr;
}  // namespace

WriteFailureWatch::WriteFailureWatch() : outer_(g_innermost) { g_innermost = this; }

WriteFailureWatch::~WriteFailureWatch() { g_innermost = outer_; }

void NoteWriteFailure(int error) {
  for (WriteFailureWatch* w = g_innermost; w; w = w->outer_) {
    if (w->error_ == 0) w->error_ = error != 0 ? error : EIO;
  }
}

bool WriteFailuresSaidByCaller() { return g_innermost != nullptr; }

}  // namespace plat
