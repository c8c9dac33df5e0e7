/*
 * OutLog and InLog each hand out a handler that captures this, so a log must outlive every device
 * opened with its handler; each notification appends to parallel vectors, so tags[i] stays paired
 * with bytes[i] or data[i].
 */
#pragma once
// What the audio tests share: handlers that log every notification they receive.

#include <cstdint>
#include <vector>

#include "platform/AudioSystem.h"

namespace audio_test {

using Bytes = std::vector<std::uint8_t>;

struct OutLog {
  std::vector<std::uintptr_t> tags;
  std::vector<std::size_t> bytes;
  plat::WaveOutDoneHandler Handler() {
    return [this](const plat::WaveOutDone& done) {
      tags.push_back(done.tag);
      bytes.push_back(done.bytes);
    };
  }
};

struct InLog {
  std::vector<std::uintptr_t> tags;
  std::vector<Bytes> data;
  plat::WaveInDataHandler Handler() {
    return [this](const plat::WaveInData& in) {
      tags.push_back(in.tag);
      // The received bytes are copied into a vector the log owns.
      data.emplace_back(in.data.begin(), in.data.end());
    };
  }
};

using Tags = std::vector<std::uintptr_t>;

}  // namespace audio_test
