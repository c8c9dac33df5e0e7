#pragma once
// For tests that need a file this process cannot read: root reads every file whatever its
// mode, so as root the process gives up that power for a while.

#include <string>

namespace testing_support {

// As root: hands folder and everything in it to the user "nobody" and takes that user's
// effective ids until the object dies, so that permissions hold and the folder can still be
// written. As any other user nothing changes. Ok() is false, with the reason in Why(), when
// this cannot be done (no such user, a folder on the way that user cannot pass); the test
// should then skip.
class UnprivilegedScope {
 public:
  explicit UnprivilegedScope(const std::string& folder);
  ~UnprivilegedScope();
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

  bool Ok() const { return why_.empty(); }
  const std::string& Why() const { return why_; }

 private:
  void Restore();

  bool dropped_ = false;
  unsigned savedGroup_ = 0;
  std::string why_;
};

}  // namespace testing_support
