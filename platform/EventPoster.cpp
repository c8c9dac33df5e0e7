/*
 * Keeps posted calls in a mutex-guarded FIFO that any thread may fill and the owning thread
 * empties one call at a time, with a condition variable waking a waiting RunUntil when a call
 * arrives.
 */
#include "platform/EventPoster.h"

#include <utility>

namespace plat {

void QueuedEventPoster::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  posted_.notify_all();
}

// The call is moved out and the lock released before it runs, so a call that posts more does not
// deadlock on the mutex.
bool QueuedEventPoster::RunOne() {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (calls_.empty()) return false;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  call();
  return true;
}

int QueuedEventPoster::Drain() {
  int ran = 0;
  while (RunOne()) ++ran;
  return ran;
}

bool QueuedEventPoster::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (RunOne()) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait ends on a new post or at the deadline; on timeout done() is checked once more, so a
    // condition met by the last call still counts.
    if (!posted_.wait_until(lock, deadline, [this] { return !calls_.empty(); })) return done();
  }
  return true;
}

std::size_t QueuedEventPoster::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_.size();
}

}  // namespace plat
