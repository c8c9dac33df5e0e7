/*
 * Ignores SIGXFSZ so oversized writes fail with EFBIG, not abort.
 */
#include "platform/ProcessStart.h"

#include <csignal>

namespace plat {

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace plat
