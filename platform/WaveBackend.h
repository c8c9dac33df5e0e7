#pragma once
// What the audio back ends share: the link that carries a device's notifications to the
// user-interface thread, and the texts of the errors every back end reports alike.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/EventPoster.h"

namespace plat {

// Carries one device's notifications to its handler through the poster. Post may be called
// from any thread; the handler runs on the user-interface thread, and no more once Close has
// been called there, so notifications still queued when a device closes are dropped.
template <class Event>
class DeviceLink {
 public:
  DeviceLink(IEventPoster& poster, std::function<void(const Event&)> handler)
      : poster_(&poster), state_(std::make_shared<State>()) {
    state_->handler = std::move(handler);
  }

  void Post(Event event) const {
    poster_->Post([state = state_, event = std::move(event)] {
      if (state->open.load() && state->handler) state->handler(event);
    });
  }
  void Close() { state_->open.store(false); }

 private:
  struct State {
    std::atomic<bool> open{true};
    std::function<void(const Event&)> handler;
  };
  IEventPoster* poster_;
  std::shared_ptr<State> state_;
};

std::string NoSuchDeviceText(int deviceId);
std::string DeviceClosedText();
std::string BufferTooSmallText();

}  // namespace plat
