#pragma once
// Delivery of events to the user-interface thread. Audio devices report finished and filled
// buffers through an IEventPoster: they never call user code on a thread of their own. The Qt
// program implements it with a queued call into its event loop; tests and headless runs use
// QueuedEventPoster and drain it themselves.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace plat {

class IEventPoster {
 public:
  virtual ~IEventPoster() = default;
  // Queues call to run on the user-interface thread after every call queued before it.
  // May be called from any thread; never runs call itself and never blocks for long.
  virtual void Post(std::function<void()> call) = 0;
};

// A poster whose calls wait in a queue until the owning thread drains it. Post is
// thread-safe; Drain and RunUntil belong to the one thread that plays the user-interface
// thread.
class QueuedEventPoster : public IEventPoster {
 public:
  void Post(std::function<void()> call) override;

  // Runs queued calls in order, including those they queue, until none is left. Answers how
  // many ran.
  int Drain();
  // Runs queued calls one at a time, waiting for more while none is queued, until done()
  // holds or timeout has passed. Answers done().
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  std::size_t Pending() const;

 private:
  bool RunOne();

  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace plat
