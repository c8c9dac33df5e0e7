/*
 * Emulates wave output and input devices on a simulated clock. A shared Core holds the device
 * names, the scripted input bytes, the time and every open device. Moving the clock, by hand, to
 * the next event or by ticks posted through the event poster, advances each device in turn. Output
 * devices count the frames played against their queued buffers and keep a record of what was
 * played; input devices fill their buffers from the script, then with silence. Finished buffers
 * reach their handlers through each device's link on the poster, not from the call that moved the
 * clock.
 */
#include "platform/FakeAudioSystem.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/WaveBackend.h"
#include "platform/WaveInQueue.h"
#include "platform/WaveOutQueue.h"

namespace plat {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;

// What every open fake device has: its place among the devices the clock moves, and what
// the clock needs of it.
class FakeDevice {
 public:
  explicit FakeDevice(std::shared_ptr<FakeAudioSystem::Core> core);
  virtual ~FakeDevice() = default;
  virtual void Advance(std::int64_t micros) = 0;
  // Time until this device's next buffer finishes [microseconds]; -1 when none is coming.
  virtual std::int64_t MicrosToNextEvent() const = 0;

 protected:
  bool Closed() const { return closed_; }
  // Leaves the clock's devices for good; a second call answers the closed-device error.
  WaveResult Detach();
  FakeAudioSystem::Core& core() { return *core_; }

 private:
  // The shared pointer keeps the Core alive while any device lives, even after the FakeAudioSystem
  // is gone.
  std::shared_ptr<FakeAudioSystem::Core> core_;
  bool closed_ = false;
};

// Frames that pass in micros at rate, with the fraction of a frame left over kept in carry
// [frames x microseconds per second].
std::int64_t FramesIn(std::int64_t micros, std::uint32_t rate, std::int64_t& carry) {
  // Whole seconds and the remainder are multiplied separately, so a long advance does not
  // overflow. Example at 44,100 Hz: 10 us gives 0 frames and a carry of 441,000; a further 20 us
  // gives 882,000 + 441,000 = 1,323,000, which is 1 frame with a carry of 323,000.
  const std::int64_t whole = micros / kMicrosPerSecond * rate;
  const std::int64_t rest = micros % kMicrosPerSecond * rate + carry;
  carry = rest % kMicrosPerSecond;
  return whole + rest / kMicrosPerSecond;
}

// Time until frames more have passed, given the carry.
std::int64_t MicrosFor(std::int64_t frames, std::uint32_t rate, std::int64_t carry) {
  // Rounds up. Continuing the example, 1 frame needs 1,000,000 - 323,000 = 677,000, so 16 us: 15
  // us would reach only 984,500. When the carry already covers the frames, the answer is 0.
  const std::int64_t needed = frames * kMicrosPerSecond - carry;
  return needed <= 0 ? 0 : (needed + rate - 1) / rate;
}

}  // namespace

// Shared by the system and every device it opens; enable_shared_from_this lets posted ticks hold
// only a weak reference.
struct FakeAudioSystem::Core : std::enable_shared_from_this<FakeAudioSystem::Core> {
  IEventPoster* poster = nullptr;
  std::vector<std::string> outputs;
  std::vector<std::string> inputs;
  bool failNext = false;
  std::string failText;
  std::deque<std::uint8_t> script;
  std::int64_t now = 0;  // [microseconds]
  std::vector<FakeDevice*> devices;
  std::vector<PlayedBuffer> played;
  std::vector<OpenRecord> opens;
  bool autoAdvance = false;
  bool tickPending = false;

  std::vector<std::string>& Names(WaveDirection direction) {
    return direction == WaveDirection::kOutput ? outputs : inputs;
  }

  // Answers the error text of an open that must fail, else empty.
  std::string RefuseOpen(WaveDirection direction, int deviceId, const PcmFormat& format) {
    // A forced failure is spent on the next open before the format or the device number is
    // checked.
    if (failNext) {
      failNext = false;
      return LimitErrorText(failText);
    }
    if (std::string error = CheckPcmFormat(format); !error.empty()) return error;
    const auto count = static_cast<int>(Names(direction).size());
    // WAVE_MAPPER is accepted whenever at least one device exists; with no devices every id is
    // refused and reported as the mapper. Only opens that pass are recorded in opens.
    if (count == 0 || (deviceId != WAVE_MAPPER && (deviceId < 0 || deviceId >= count))) {
      return NoSuchDeviceText(count == 0 ? WAVE_MAPPER : deviceId);
    }
    opens.push_back(OpenRecord{direction, deviceId, format});
    return {};
  }

  void Advance(std::int64_t micros) {
    now += micros;
    for (FakeDevice* device : devices) device->Advance(micros);
  }

  std::int64_t MicrosToNextEvent() const {
    // The earliest non-negative wait among the devices, or -1 when none expects an event.
    std::int64_t next = -1;
    for (const FakeDevice* device : devices) {
      const std::int64_t t = device->MicrosToNextEvent();
      if (t >= 0 && (next < 0 || t < next)) next = t;
    }
    return next;
  }

  bool AdvanceToNextEvent() {
    const std::int64_t next = MicrosToNextEvent();
    if (next < 0) return false;
    Advance(next);
    return true;
  }

  // With auto-advance, queues one tick that moves the clock to the next event.
  void ScheduleTick() {
    // At most one tick is queued at a time. Each tick schedules the next, so the clock keeps
    // moving until no device awaits an event. The weak reference makes a tick that runs after the
    // Core is destroyed do nothing.
    if (!autoAdvance || tickPending || MicrosToNextEvent() < 0) return;
    tickPending = true;
    poster->Post([weak = weak_from_this()] {
      auto core = weak.lock();
      if (!core) return;
      core->tickPending = false;
      core->AdvanceToNextEvent();
      core->ScheduleTick();
    });
  }

  // Fills out with scripted bytes, then silence.
  void Record(std::span<std::uint8_t> out, std::uint8_t silence) {
    // The script is consumed from the front, so input bytes arrive in the order they were
    // scripted.
    const std::size_t n = std::min(out.size(), script.size());
    std::copy_n(script.begin(), n, out.begin());
    script.erase(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(n));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), silence);
  }

  // Sound that arrives while no buffer is queued is lost.
  void Discard(std::size_t bytes) {
    // Dropping these bytes keeps the script in step with time while no buffer can take them.
    script.erase(script.begin(),
                 script.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, script.size())));
  }

  void Register(FakeDevice* device) { devices.push_back(device); }
  void Unregister(FakeDevice* device) { std::erase(devices, device); }
};

namespace {

using Core = FakeAudioSystem::Core;

FakeDevice::FakeDevice(std::shared_ptr<Core> core) : core_(std::move(core)) {
  core_->Register(this);
}

WaveResult FakeDevice::Detach() {
  if (closed_) return {DeviceClosedText()};
  closed_ = true;
  core_->Unregister(this);
  return {};
}

class FakeWaveOut final : public IWaveOut, public FakeDevice {
 public:
  FakeWaveOut(std::shared_ptr<Core> core, int deviceId, const PcmFormat& format, WaveOutDoneHandler handler)
      : IWaveOut(format),
        FakeDevice(core),
        deviceId_(deviceId),
        queue_(format.BlockAlign()),
        link_(*core->poster, std::move(handler)) {}
  // Closing here takes the device off the Core's list, so the clock never advances a destroyed
  // device. After an explicit Close, the closed-device answer is ignored.
  ~FakeWaveOut() override { Close(); }

  WaveResult Write(std::span<const std::uint8_t> data, std::uintptr_t tag) override {
    if (Closed()) return {DeviceClosedText()};
    std::vector<std::uint8_t> copy(data.begin(), data.end());
    // The copy is logged with 0 bytes played. records_ keeps, in push order, the index of each
    // buffer's entry in played, which Advance finds again by the chunk's serial.
    core().played.push_back(FakeAudioSystem::PlayedBuffer{deviceId_, Format(), tag, copy, 0});
    records_.push_back(core().played.size() - 1);
    queue_.Push(std::move(copy), tag);
    // With auto-advance on, this starts the clock for the new buffer.
    core().ScheduleTick();
    return {};
  }
  WaveResult Pause() override {
    if (Closed()) return {DeviceClosedText()};
    paused_ = true;
    return {};
  }
  WaveResult Restart() override {
    if (Closed()) return {DeviceClosedText()};
    paused_ = false;
    core().ScheduleTick();
    return {};
  }
  WaveResult Reset() override {
    if (Closed()) return {DeviceClosedText()};
    // Every queued buffer is reported done at once, and the carried fraction of a frame is
    // dropped.
    for (const WaveOutDone& done : queue_.TakeAll()) link_.Post(done);
    paused_ = false;
    carry_ = 0;
    return {};
  }
  WaveResult Close() override {
    link_.Close();
    return Detach();
  }

  void Advance(std::int64_t micros) override {
    if (paused_) return;
    // Example: 16-bit stereo has a block align of 4, so 10 ms at 44,100 Hz is 441 frames, which is
    // 1,764 bytes taken from the queued chunks in order.
    std::int64_t frames = FramesIn(micros, Format().sampleRate, carry_);
    const int blockAlign = Format().BlockAlign();
    while (frames > 0) {
      const WaveOutQueue::Chunk chunk = queue_.Unwritten();
      if (chunk.bytes.empty()) break;
      const std::int64_t n =
          std::min<std::int64_t>(frames, static_cast<std::int64_t>(chunk.bytes.size()) / blockAlign);
      core().played[records_[chunk.serial]].playedBytes += static_cast<std::size_t>(n * blockAlign);
      queue_.MarkWritten(n);
      // The fake counts written frames as played at once, so a buffer finishes as soon as its last
      // frame is consumed.
      queue_.MarkAllPlayed();
      frames -= n;
    }
    if (!queue_.HasUnwritten()) carry_ = 0;  // an idle device does not bank time
    for (const WaveOutDone& done : queue_.TakeDone()) link_.Post(done);
  }
  std::int64_t MicrosToNextEvent() const override {
    // While paused or empty, the device sets no event, so auto-advance stops on its account.
    if (paused_ || queue_.Empty()) return -1;
    return MicrosFor(queue_.FramesToNextDone(), Format().sampleRate, carry_);
  }

 private:
  int deviceId_;
  WaveOutQueue queue_;
  DeviceLink<WaveOutDone> link_;
  std::vector<std::size_t> records_;  // index in Core::played by buffer serial
  std::int64_t carry_ = 0;
  bool paused_ = false;
};

class FakeWaveIn final : public IWaveIn, public FakeDevice {
 public:
  FakeWaveIn(std::shared_ptr<Core> core, const PcmFormat& format, WaveInDataHandler handler)
      : IWaveIn(format),
        FakeDevice(core),
        queue_(format.BlockAlign()),
        link_(*core->poster, [handler = std::move(handler)](const WaveInQueue::Filled& filled) {
          // An empty handler leaves filled buffers undelivered without failing.
          if (handler) handler(WaveInData{filled.tag, filled.data});
        }) {}
  ~FakeWaveIn() override { Close(); }

  WaveResult AddBuffer(std::size_t bytes, std::uintptr_t tag) override {
    if (Closed()) return {DeviceClosedText()};
    if (!queue_.Add(bytes, tag)) return {BufferTooSmallText()};
    core().ScheduleTick();
    return {};
  }
  WaveResult Start() override {
    if (Closed()) return {DeviceClosedText()};
    running_ = true;
    core().ScheduleTick();
    return {};
  }
  WaveResult Stop() override {
    if (Closed()) return {DeviceClosedText()};
    StopRecording();
    // Stop delivers the partly filled buffer; Reset below returns every queued buffer.
    if (auto partial = queue_.TakePartial()) link_.Post(std::move(*partial));
    return {};
  }
  WaveResult Reset() override {
    if (Closed()) return {DeviceClosedText()};
    StopRecording();
    for (WaveInQueue::Filled& filled : queue_.TakeAll()) link_.Post(std::move(filled));
    return {};
  }
  WaveResult Close() override {
    link_.Close();
    return Detach();
  }

  void Advance(std::int64_t micros) override {
    if (!running_) return;
    std::int64_t frames = FramesIn(micros, Format().sampleRate, carry_);
    const auto blockAlign = static_cast<std::size_t>(Format().BlockAlign());
    // 8-bit PCM is unsigned, so its silence is the midpoint 0x80; wider samples use 0.
    const std::uint8_t silence = Format().bitsPerSample == 8 ? 0x80 : 0x00;
    while (frames > 0) {
      std::span<std::uint8_t> space = queue_.FreeSpace();
      if (space.empty()) {
        // Frames that find no free buffer take their script bytes with them and are lost.
        core().Discard(static_cast<std::size_t>(frames) * blockAlign);
        break;
      }
      const std::int64_t n =
          std::min<std::int64_t>(frames, static_cast<std::int64_t>(space.size() / blockAlign));
      core().Record(space.first(static_cast<std::size_t>(n) * blockAlign), silence);
      if (auto filled = queue_.CommitRecorded(n)) link_.Post(std::move(*filled));
      frames -= n;
    }
  }
  std::int64_t MicrosToNextEvent() const override {
    if (!running_ || queue_.Empty()) return -1;
    // The next event is when the free space left in the queue has been filled.
    const auto frames = static_cast<std::int64_t>(queue_.FreeBytes()) / Format().BlockAlign();
    return MicrosFor(frames, Format().sampleRate, carry_);
  }

 private:
  void StopRecording() {
    running_ = false;
    carry_ = 0;
  }

  WaveInQueue queue_;
  DeviceLink<WaveInQueue::Filled> link_;
  std::int64_t carry_ = 0;
  bool running_ = false;
};

}  // namespace

FakeAudioSystem::FakeAudioSystem(IEventPoster& poster, std::vector<std::string> outputs,
                                 std::vector<std::string> inputs)
    : core_(std::make_shared<Core>()) {
  // The poster is held by address, so it has to outlive this system and every device opened from
  // it.
  core_->poster = &poster;
  core_->outputs = std::move(outputs);
  core_->inputs = std::move(inputs);
}

FakeAudioSystem::~FakeAudioSystem() = default;

std::vector<std::string> FakeAudioSystem::DeviceNames(WaveDirection direction) {
  return core_->Names(direction);
}

WaveOpenResult<IWaveOut> FakeAudioSystem::OpenOutput(int deviceId, const PcmFormat& format,
                                                     WaveOutDoneHandler handler) {
  if (std::string error = core_->RefuseOpen(WaveDirection::kOutput, deviceId, format); !error.empty()) {
    return {nullptr, error};
  }
  return {std::make_unique<FakeWaveOut>(core_, deviceId, format, std::move(handler)), {}};
}

WaveOpenResult<IWaveIn> FakeAudioSystem::OpenInput(int deviceId, const PcmFormat& format,
                                                   WaveInDataHandler handler) {
  if (std::string error = core_->RefuseOpen(WaveDirection::kInput, deviceId, format); !error.empty()) {
    return {nullptr, error};
  }
  return {std::make_unique<FakeWaveIn>(core_, format, std::move(handler)), {}};
}

void FakeAudioSystem::SetDevices(WaveDirection direction, std::vector<std::string> names) {
  core_->Names(direction) = std::move(names);
}

void FakeAudioSystem::FailNextOpen(std::string error) {
  core_->failNext = true;
  core_->failText = std::move(error);
}

void FakeAudioSystem::ScriptInput(std::span<const std::uint8_t> bytes) {
  core_->script.insert(core_->script.end(), bytes.begin(), bytes.end());
}

void FakeAudioSystem::Advance(std::chrono::microseconds time) {
  // Negative times are clamped to zero, so the clock never runs backwards.
  core_->Advance(std::max<std::int64_t>(time.count(), 0));
}

bool FakeAudioSystem::AdvanceToNextEvent() {
  return core_->AdvanceToNextEvent();
}

void FakeAudioSystem::SetAutoAdvance(bool on) {
  core_->autoAdvance = on;
  // Turning auto-advance on queues a tick at once if a device awaits an event. A tick already
  // queued when it is turned off still moves the clock once.
  core_->ScheduleTick();
}

std::chrono::microseconds FakeAudioSystem::Now() const {
  return std::chrono::microseconds(core_->now);
}

const std::vector<FakeAudioSystem::PlayedBuffer>& FakeAudioSystem::Played() const {
  return core_->played;
}

const std::vector<FakeAudioSystem::OpenRecord>& FakeAudioSystem::Opens() const {
  return core_->opens;
}

int FakeAudioSystem::OpenDevices() const {
  // Counts only devices not yet closed, since Close unregisters them.
  return static_cast<int>(core_->devices.size());
}

}  // namespace plat
