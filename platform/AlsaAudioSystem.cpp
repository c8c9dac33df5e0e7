#include "platform/AlsaAudioSystem.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/StringTable.h"
#include "platform/WaveBackend.h"
#include "platform/WaveInQueue.h"
#include "platform/WaveOutQueue.h"

namespace plat {

namespace {

constexpr unsigned kLatencyMicros = 100000;  // ALSA's ring buffer [microseconds]
constexpr int kMaxWaitMillis = 50;           // longest sleep while sound is in the ring [ms]

// ALSA prints its own diagnostics to stderr (for example when "default" finds no card); the
// caller gets the error as text instead.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaDiagnostics() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
}

enum class Op { kWrite, kAddBuffer, kPause, kRestart, kStart, kStop, kReset, kClose };

struct Command {
  Op op = Op::kClose;
  std::vector<std::uint8_t> data;  // kWrite: the sound
  std::size_t bytes = 0;           // kAddBuffer: the buffer size
  std::uintptr_t tag = 0;          // kWrite, kAddBuffer
};

// Commands from the user-interface thread to a device thread, with an eventfd that wakes the
// device thread's poll().
class Mailbox {
 public:
  Mailbox() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Mailbox() {
    if (wakeFd_ >= 0) close(wakeFd_);
  }
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  bool Ok() const { return wakeFd_ >= 0; }
  int WakeFd() const { return wakeFd_; }

  // Queues command; with wait, returns once the device thread has carried it out.
  void Send(Command command, bool wait) {
    std::uint64_t ticket = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(std::move(command));
      ticket = ++sent_;
    }
    const std::uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
      // The counter is full, so the device thread is awake anyway.
    }
    if (!wait) return;
    std::unique_lock<std::mutex> lock(mutex_);
    carried_.wait(lock, [&] { return carriedOut_ >= ticket; });
  }

  // Device thread: the commands sent so far.
  std::deque<Command> Take() {
    std::uint64_t count = 0;
    if (read(wakeFd_, &count, sizeof count) < 0) {
      // Nothing was signalled since the last read.
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(commands_, {});
  }

  // Device thread: count commands taken have been carried out.
  void Carried(std::size_t count) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      carriedOut_ += count;
    }
    carried_.notify_all();
  }

 private:
  int wakeFd_;
  std::mutex mutex_;
  std::condition_variable carried_;
  std::deque<Command> commands_;
  std::uint64_t sent_ = 0;
  std::uint64_t carriedOut_ = 0;
};

// What a device thread does besides taking commands; implemented by each device.
class IStreamDriver {
 public:
  virtual ~IStreamDriver() = default;
  // Carries out one command other than kClose.
  virtual void Apply(Command& command) = 0;
  // Moves the sound after each batch of commands and posts the buffers that are done.
  virtual void Work() = 0;
  // Whether the thread waits for the PCM to be ready, and for how long at the most [ms]
  // (-1: until a command comes).
  virtual bool PollPcm() const = 0;
  virtual int WaitMillis() const = 0;
};

// The PCM of one open device and the thread that drives it. Owned by the device object. The
// thread uses the PCM between Start and Close; the user-interface thread calls Queue, Call and
// Close, and touches the PCM only before Start and after the thread has been joined.
class AlsaStream {
 public:
  AlsaStream(snd_pcm_t* pcm, std::string pcmName) : pcm_(pcm), pcmName_(std::move(pcmName)) {}
  ~AlsaStream() {
    Close();
    if (pcm_) snd_pcm_close(pcm_);
  }
  AlsaStream(const AlsaStream&) = delete;
  AlsaStream& operator=(const AlsaStream&) = delete;

  snd_pcm_t* pcm() const { return pcm_; }
  bool Closed() const { return closed_; }

  void Start(IStreamDriver& driver) {
    if (!mailbox_.Ok()) throw std::runtime_error("no wake-up descriptor");
    thread_ = std::thread([this, &driver] { Serve(driver); });
  }

  // Queues a command without waiting for it.
  WaveResult Queue(Command command) {
    if (closed_) return {DeviceClosedText()};
    mailbox_.Send(std::move(command), false);
    return {};
  }
  // Returns once the thread has carried op out.
  WaveResult Call(Op op) {
    if (closed_) return {DeviceClosedText()};
    mailbox_.Send(Command{op, {}, 0, 0}, true);
    return {};
  }
  // Stops the thread (it drops what the device holds), joins it and closes the PCM.
  WaveResult Close() {
    if (closed_) return {DeviceClosedText()};
    closed_ = true;
    if (!thread_.joinable()) return {};
    mailbox_.Send(Command{Op::kClose, {}, 0, 0}, false);
    thread_.join();
    const int err = snd_pcm_close(pcm_);
    pcm_ = nullptr;
    if (err >= 0) return {};
    return {LimitErrorText(
        FormatText("The sound device \"%s\" could not be closed: %s.", pcmName_.c_str(), snd_strerror(err)))};
  }

  // Device thread: drops what the device holds and makes it ready for new sound.
  bool DropAndPrepare() {
    snd_pcm_drop(pcm_);
    return snd_pcm_prepare(pcm_) >= 0;
  }

 private:
  // The device thread's loop: commands, then work, then sleep until there is more to do.
  void Serve(IStreamDriver& driver) {
    for (;;) {
      std::deque<Command> commands = mailbox_.Take();
      if (std::any_of(commands.begin(), commands.end(),
                      [](const Command& c) { return c.op == Op::kClose; })) {
        snd_pcm_drop(pcm_);
        mailbox_.Carried(commands.size());
        return;
      }
      for (Command& command : commands) driver.Apply(command);
      driver.Work();
      mailbox_.Carried(commands.size());
      Wait(driver.PollPcm(), driver.WaitMillis());
    }
  }

  // Sleeps until a command arrives, the PCM is ready (withPcm) or timeout has passed.
  void Wait(bool withPcm, int timeoutMillis) {
    std::vector<pollfd> fds(1);
    fds[0] = pollfd{mailbox_.WakeFd(), POLLIN, 0};
    int count = withPcm ? snd_pcm_poll_descriptors_count(pcm_) : 0;
    if (count > 0) {
      fds.resize(1 + static_cast<std::size_t>(count));
      count = snd_pcm_poll_descriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count));
    }
    const int ready = poll(fds.data(), 1 + static_cast<nfds_t>(std::max(count, 0)), timeoutMillis);
    if (ready > 0 && count > 0) {
      unsigned short revents = 0;
      snd_pcm_poll_descriptors_revents(pcm_, fds.data() + 1, static_cast<unsigned>(count), &revents);
    }
  }

  snd_pcm_t* pcm_;
  std::string pcmName_;
  Mailbox mailbox_;
  std::thread thread_;
  bool closed_ = false;  // user-interface thread
};

// Output: the device thread writes the queued buffers into ALSA's ring as room appears and
// reports a buffer done once ALSA's delay shows its last frame has been played.
// Device-thread states:
//   playing: buffers are written as the ring takes them;
//   paused:  the ring was dropped; writing resumes from the played position;
//   failed:  every buffer is handed back at once.
class AlsaWaveOut final : public IWaveOut, private IStreamDriver {
 public:
  AlsaWaveOut(snd_pcm_t* pcm, std::string pcmName, const PcmFormat& format, IEventPoster& poster,
              WaveOutDoneHandler handler)
      : IWaveOut(format),
        stream_(pcm, std::move(pcmName)),
        link_(poster, std::move(handler)),
        queue_(format.BlockAlign()) {
    stream_.Start(*this);
  }
  ~AlsaWaveOut() override { Close(); }

  WaveResult Write(std::span<const std::uint8_t> data, std::uintptr_t tag) override {
    return stream_.Queue(Command{Op::kWrite, std::vector<std::uint8_t>(data.begin(), data.end()), 0, tag});
  }
  WaveResult Pause() override { return stream_.Call(Op::kPause); }
  WaveResult Restart() override { return stream_.Call(Op::kRestart); }
  WaveResult Reset() override { return stream_.Call(Op::kReset); }
  WaveResult Close() override {
    link_.Close();
    return stream_.Close();
  }

 private:
  void Apply(Command& command) override {
    switch (command.op) {
      case Op::kWrite:
        queue_.Push(std::move(command.data), command.tag);
        break;
      case Op::kPause:
        if (!paused_ && !failed_) {
          UpdatePlayed();
          if (!stream_.DropAndPrepare()) failed_ = true;
          queue_.RewindToPlayed();
        }
        paused_ = true;
        break;
      case Op::kRestart:
        paused_ = false;
        break;
      case Op::kReset:
        if (!stream_.DropAndPrepare()) failed_ = true;
        Post(queue_.TakeAll());
        paused_ = false;
        break;
      default:
        break;
    }
  }

  void Work() override {
    if (!failed_ && !paused_) Pump();
    if (failed_) Post(queue_.TakeAll());
    Post(queue_.TakeDone());
  }

  bool PollPcm() const override { return !failed_ && !paused_ && queue_.HasUnwritten(); }

  // How long to sleep before the first buffer may be done [ms].
  int WaitMillis() const override {
    const std::int64_t frames = failed_ || paused_ ? -1 : queue_.FramesToNextDone();
    if (frames < 0) return -1;
    const std::int64_t millis = FramesToMicroseconds(frames, Format().sampleRate) / 1000 + 1;
    return static_cast<int>(std::clamp<std::int64_t>(millis, 1, kMaxWaitMillis));
  }

  // Writes what the ring takes, starts a ring that holds the last of the sound, and takes in
  // what has been played.
  void Pump() {
    const auto blockAlign = static_cast<std::size_t>(Format().BlockAlign());
    while (!failed_) {
      const WaveOutQueue::Chunk chunk = queue_.Unwritten();
      if (chunk.bytes.empty()) break;
      const auto frames = static_cast<snd_pcm_uframes_t>(chunk.bytes.size() / blockAlign);
      const snd_pcm_sframes_t n = snd_pcm_writei(stream_.pcm(), chunk.bytes.data(), frames);
      if (n == -EAGAIN) break;
      if (n < 0) {
        Recover(static_cast<int>(n));
        continue;
      }
      queue_.MarkWritten(n);
      if (static_cast<snd_pcm_uframes_t>(n) < frames) break;
    }
    if (failed_) return;
    // A range shorter than the ring never reaches ALSA's start threshold by itself.
    if (!queue_.HasUnwritten() && queue_.Written() > queue_.Played() &&
        snd_pcm_state(stream_.pcm()) == SND_PCM_STATE_PREPARED && snd_pcm_start(stream_.pcm()) < 0) {
      failed_ = true;
      return;
    }
    UpdatePlayed();
  }

  void UpdatePlayed() {
    snd_pcm_sframes_t delay = 0;
    const int err = snd_pcm_delay(stream_.pcm(), &delay);
    if (err < 0) {
      Recover(err);
    } else if (snd_pcm_state(stream_.pcm()) == SND_PCM_STATE_XRUN) {
      Recover(-EPIPE);
    } else {
      queue_.MarkPlayed(queue_.Written() - std::max<snd_pcm_sframes_t>(delay, 0));
    }
  }

  // An underrun or a suspend emptied the ring: everything written counts as played.
  void Recover(int err) {
    if (err == -EPIPE || err == -ESTRPIPE) queue_.MarkAllPlayed();
    if (snd_pcm_recover(stream_.pcm(), err, 1) < 0) failed_ = true;
  }

  void Post(const std::vector<WaveOutDone>& done) {
    for (const WaveOutDone& d : done) link_.Post(d);
  }

  AlsaStream stream_;
  DeviceLink<WaveOutDone> link_;
  // Device thread only:
  WaveOutQueue queue_;
  bool paused_ = false;
  bool failed_ = false;
};

// Input: the device thread reads into the first queued buffer while recording and hands each
// buffer back when it is full. Device-thread states:
//   stopped:   buffers wait;
//   recording: what arrives is read into the first buffer;
//   failed:    every buffer is handed back at once.
class AlsaWaveIn final : public IWaveIn, private IStreamDriver {
 public:
  AlsaWaveIn(snd_pcm_t* pcm, std::string pcmName, const PcmFormat& format, IEventPoster& poster,
             WaveInDataHandler handler)
      : IWaveIn(format),
        stream_(pcm, std::move(pcmName)),
        link_(poster,
              [handler = std::move(handler)](const WaveInQueue::Filled& filled) {
                if (handler) handler(WaveInData{filled.tag, filled.data});
              }),
        queue_(format.BlockAlign()) {
    stream_.Start(*this);
  }
  ~AlsaWaveIn() override { Close(); }

  WaveResult AddBuffer(std::size_t bytes, std::uintptr_t tag) override {
    if (stream_.Closed()) return {DeviceClosedText()};
    if (bytes < static_cast<std::size_t>(Format().BlockAlign())) return {BufferTooSmallText()};
    return stream_.Queue(Command{Op::kAddBuffer, {}, bytes, tag});
  }
  WaveResult Start() override { return stream_.Call(Op::kStart); }
  WaveResult Stop() override { return stream_.Call(Op::kStop); }
  WaveResult Reset() override { return stream_.Call(Op::kReset); }
  WaveResult Close() override {
    link_.Close();
    return stream_.Close();
  }

 private:
  void Apply(Command& command) override {
    switch (command.op) {
      case Op::kAddBuffer:
        queue_.Add(command.bytes, command.tag);
        break;
      case Op::kStart:
        StartCapture();
        break;
      case Op::kStop:
        StopCapture();
        if (auto partial = queue_.TakePartial()) link_.Post(std::move(*partial));
        break;
      case Op::kReset:
        StopCapture();
        PostAll();
        break;
      default:
        break;
    }
  }

  void Work() override {
    if (!failed_ && recording_) Pump();
    if (failed_) PostAll();
  }

  bool PollPcm() const override { return !failed_ && recording_ && !queue_.Empty(); }
  int WaitMillis() const override { return -1; }

  void StartCapture() {
    if (recording_ || failed_) return;
    snd_pcm_t* pcm = stream_.pcm();
    if ((snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED && snd_pcm_prepare(pcm) < 0) ||
        snd_pcm_start(pcm) < 0) {
      failed_ = true;
      return;
    }
    recording_ = true;
  }

  void StopCapture() {
    if (!recording_) return;
    recording_ = false;
    if (!stream_.DropAndPrepare()) failed_ = true;
  }

  // Reads what has arrived into the queued buffers; sound arriving while none is queued
  // overruns the ring and is lost.
  void Pump() {
    const auto blockAlign = static_cast<std::size_t>(Format().BlockAlign());
    while (!failed_) {
      const std::span<std::uint8_t> space = queue_.FreeSpace();
      if (space.empty()) break;
      const auto frames = static_cast<snd_pcm_uframes_t>(space.size() / blockAlign);
      const snd_pcm_sframes_t n = snd_pcm_readi(stream_.pcm(), space.data(), frames);
      if (n == -EAGAIN) break;
      if (n < 0) {
        if (snd_pcm_recover(stream_.pcm(), static_cast<int>(n), 1) < 0 || snd_pcm_start(stream_.pcm()) < 0) {
          failed_ = true;
        }
        continue;
      }
      if (auto filled = queue_.CommitRecorded(n)) {
        link_.Post(std::move(*filled));
      } else {
        break;  // part of a buffer: wait for more
      }
    }
  }

  void PostAll() {
    for (WaveInQueue::Filled& filled : queue_.TakeAll()) link_.Post(std::move(filled));
  }

  AlsaStream stream_;
  DeviceLink<WaveInQueue::Filled> link_;
  // Device thread only:
  WaveInQueue queue_;
  bool recording_ = false;
  bool failed_ = false;
};

snd_pcm_stream_t StreamOf(WaveDirection direction) {
  return direction == WaveDirection::kOutput ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// Opens and configures a PCM for format, or answers null with the error text set.
snd_pcm_t* OpenPcm(const std::string& name, WaveDirection direction, const PcmFormat& format,
                   std::string& error) {
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, name.c_str(), StreamOf(direction), SND_PCM_NONBLOCK);
  if (err < 0) {
    error = LimitErrorText(
        FormatText("The sound device \"%s\" could not be opened: %s.", name.c_str(), snd_strerror(err)));
    return nullptr;
  }
  err = snd_pcm_set_params(pcm, format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                           SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                           format.sampleRate, 1, kLatencyMicros);
  if (err < 0) {
    snd_pcm_close(pcm);
    error = LimitErrorText(
        FormatText("The sound device \"%s\" does not take %u Hz, %d bits and %d channels: %s.", name.c_str(),
                   format.sampleRate, format.bitsPerSample, format.channels, snd_strerror(err)));
    return nullptr;
  }
  return pcm;
}

// Builds a device object around an open PCM; the PCM is closed when that fails.
template <class Device, class Handler>
WaveOpenResult<Device> MakeDevice(snd_pcm_t* pcm, const std::string& name, const PcmFormat& format,
                                  IEventPoster& poster, Handler handler) {
  try {
    return {std::make_unique<Device>(pcm, name, format, poster, std::move(handler)), {}};
  } catch (const std::exception& e) {
    return {nullptr, LimitErrorText(FormatText("The sound device \"%s\" could not be started: %s.",
                                               name.c_str(), e.what()))};
  }
}

}  // namespace

AlsaAudioSystem::AlsaAudioSystem(IEventPoster& poster, std::string mapperPcm)
    : poster_(&poster), mapperPcm_(std::move(mapperPcm)) {
  SilenceAlsaDiagnostics();
}

std::vector<AlsaAudioSystem::Device> AlsaAudioSystem::Devices(WaveDirection direction) {
  std::vector<Device> devices;
  snd_pcm_info_t* info = nullptr;
  snd_ctl_card_info_t* cardInfo = nullptr;
  if (snd_pcm_info_malloc(&info) < 0 || snd_ctl_card_info_malloc(&cardInfo) < 0) {
    if (info) snd_pcm_info_free(info);
    return devices;
  }
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, FormatText("hw:%d", card).c_str(), 0) < 0) continue;
    std::string cardId = FormatText("%d", card);
    std::string cardName = FormatText("hw:%d", card);
    if (snd_ctl_card_info(ctl, cardInfo) >= 0) {
      cardId = snd_ctl_card_info_get_id(cardInfo);
      cardName = snd_ctl_card_info_get_name(cardInfo);
    }
    int pcmDevice = -1;
    while (snd_ctl_pcm_next_device(ctl, &pcmDevice) == 0 && pcmDevice >= 0) {
      snd_pcm_info_set_device(info, static_cast<unsigned>(pcmDevice));
      snd_pcm_info_set_subdevice(info, 0);
      snd_pcm_info_set_stream(info, StreamOf(direction));
      if (snd_ctl_pcm_info(ctl, info) < 0) continue;  // no substream in this direction
      devices.push_back(Device{FormatText("plughw:CARD=%s,DEV=%d", cardId.c_str(), pcmDevice),
                               FormatText("%s: %s", cardName.c_str(), snd_pcm_info_get_name(info))});
    }
    snd_ctl_close(ctl);
  }
  snd_ctl_card_info_free(cardInfo);
  snd_pcm_info_free(info);
  // The mapper's PCM comes first when it opens: device 0, the first device and the one the
  // programs use until the user chooses another, is the system's default device (a sound
  // server's, so other programs can play at the same time and the user's routing holds).
  snd_pcm_t* probe = nullptr;
  if (snd_pcm_open(&probe, mapperPcm_.c_str(), StreamOf(direction), SND_PCM_NONBLOCK) >= 0) {
    snd_pcm_close(probe);
    devices.insert(devices.begin(), Device{mapperPcm_, mapperPcm_});
  }
  return devices;
}

std::vector<std::string> AlsaAudioSystem::DeviceNames(WaveDirection direction) {
  std::vector<std::string> names;
  for (const Device& device : Devices(direction)) names.push_back(device.name);
  return names;
}

std::string AlsaAudioSystem::PcmName(WaveDirection direction, int deviceId, std::string& error) {
  if (deviceId == WAVE_MAPPER) return mapperPcm_;
  const std::vector<Device> devices = Devices(direction);
  if (deviceId < 0 || deviceId >= static_cast<int>(devices.size())) {
    error = NoSuchDeviceText(deviceId);
    return {};
  }
  return devices[static_cast<std::size_t>(deviceId)].pcm;
}

WaveOpenResult<IWaveOut> AlsaAudioSystem::OpenOutput(int deviceId, const PcmFormat& format,
                                                     WaveOutDoneHandler handler) {
  std::string error = CheckPcmFormat(format);
  const std::string name = error.empty() ? PcmName(WaveDirection::kOutput, deviceId, error) : std::string();
  snd_pcm_t* pcm = error.empty() ? OpenPcm(name, WaveDirection::kOutput, format, error) : nullptr;
  if (!pcm) return {nullptr, error};
  auto opened = MakeDevice<AlsaWaveOut>(pcm, name, format, *poster_, std::move(handler));
  return {std::move(opened.device), std::move(opened.error)};
}

WaveOpenResult<IWaveIn> AlsaAudioSystem::OpenInput(int deviceId, const PcmFormat& format,
                                                   WaveInDataHandler handler) {
  std::string error = CheckPcmFormat(format);
  const std::string name = error.empty() ? PcmName(WaveDirection::kInput, deviceId, error) : std::string();
  snd_pcm_t* pcm = error.empty() ? OpenPcm(name, WaveDirection::kInput, format, error) : nullptr;
  if (!pcm) return {nullptr, error};
  auto opened = MakeDevice<AlsaWaveIn>(pcm, name, format, *poster_, std::move(handler));
  return {std::move(opened.device), std::move(opened.error)};
}

}  // namespace plat
