/*
 * As root, hands a folder tree to the user "nobody" and then takes that user's effective group and
 * user ids, so that file modes bind this process until the destructor calls Restore. The
 * constructor stops at the first step that fails and leaves the reason in why_. If the ids may
 * already have changed by then, it calls Restore first, so a scope that reports failure leaves the
 * process root again.
 */
#include "tests/support/UnprivilegedScope.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {

UnprivilegedScope::UnprivilegedScope(const std::string& folder) {
  if (geteuid() != 0) return;
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) {
    why_ = "there is no user \"nobody\" to run as";
    return;
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  std::error_code error;
  // lchown acts on the entry itself, so a symbolic link in the tree is handed over without
  // reaching what it points to.
  if (lchown(folder.c_str(), uid, gid) != 0) {
    why_ = "cannot hand " + folder + " to \"nobody\"";
    return;
  }
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (lchown(it->path().c_str(), uid, gid) != 0) {
      why_ = "cannot hand " + it->path().string() + " to \"nobody\"";
      return;
    }
  }
  // The group first: once the user id is no longer root, the group cannot be changed.
  savedGroup_ = getegid();
  dropped_ = true;
  // dropped_ is set before the calls so that Restore also undoes a setegid that succeeded when the
  // seteuid after it failed.
  if (setegid(gid) != 0 || seteuid(uid) != 0) {
    why_ = "cannot take the ids of \"nobody\"";
    Restore();
    return;
  }
  if (faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
    why_ = "\"nobody\" cannot reach " + folder + " (a folder on the way is closed to it)";
    Restore();
  }
}

UnprivilegedScope::~UnprivilegedScope() { Restore(); }

void UnprivilegedScope::Restore() {
  if (!dropped_) return;
  dropped_ = false;
  // The user id goes back to root first, because setegid to the saved group needs root; an
  // effective id still 0 means seteuid never took effect and is left alone.
  if ((geteuid() != 0 && seteuid(0) != 0) || setegid(savedGroup_) != 0) std::abort();  // the rest of the run needs root back
}

}  // namespace testing_support
