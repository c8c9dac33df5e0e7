#pragma once
// CAutoSaveClock: when the automatic group is due. The clock runs from the end of start-up
// and from each automatic save; the group is due once six whole minutes have passed
// (elapsed whole seconds / 60 greater than 5, so from 360 seconds on). Owned by the
// application object; times are whole seconds of the system clock.

#include <cstdint>

class CAutoSaveClock {
 public:
  static constexpr std::int64_t kMinutesBetweenSaves = 6;

  void Start(std::int64_t now) { last_ = now; }
  // True when the group is due at now; the clock then starts again from now.
  bool Tick(std::int64_t now) {
    if ((now - last_) / 60 <= kMinutesBetweenSaves - 1) return false;
    last_ = now;
    return true;
  }
  std::int64_t LastSave() const { return last_; }

 private:
  std::int64_t last_ = 0;  // [s]
};
