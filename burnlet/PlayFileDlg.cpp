#include "burnlet/PlayFileDlg.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <new>

#include "burnlet/SoundfileOpen.h"
#include "platform/AudioSystem.h"
#include "storage/MessageBoxes.h"
#include "ui/InputGate.h"

namespace {

constexpr int kWatchMs = 250;            // [ms] between looks at the device
constexpr qint64 kStallGraceMs = 3000;  // [ms] beyond the queued sound before a stall counts

// While the sound plays: the first key press or mouse press anywhere calls stop, and user
// input is kept from every window, except a message box the run itself opened (a read
// error's), which must stay usable.
class StopOnInput : public QObject {
 public:
  explicit StopOnInput(std::function<void()> stop) : stop_(std::move(stop)) { qApp->installEventFilter(this); }
  ~StopOnInput() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!CInputGate::IsUserInput(event)) return false;
    QWidget* modal = QApplication::activeModalWidget();
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (modal && widget && modal->isAncestorOf(widget)) return false;
    if (modal && widget == modal) return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) stop_();
    return true;
  }

 private:
  std::function<void()> stop_;
};

}  // namespace

CPlayFileDlg::CPlayFileDlg(const std::string& path, QWidget* parent) : CProgressDlg() {
  setParent(parent, windowFlags());
  opened_ = OpenSoundfileReadOnly(file_, path, &header_);
  file_.SetExpand8Bit(0);  // the device plays the file's own format: 8-bit data as stored
  frames_ = opened_ ? file_.GetLengthFrames() : 0;
}

CPlayFileDlg::~CPlayFileDlg() {
  if (opened_) file_.Close();
}

bool CPlayFileDlg::Fill(int i) {
  const auto n = static_cast<std::int32_t>(std::min(framesPerBuffer_, remaining_));
  std::int32_t got = 0;
  if (file_.SeekFrame(pos_, 0) >= 0) got = file_.ReadFrames(buffers_[static_cast<std::size_t>(i)].data(), n);
  if (got < 0 || (got == 0 && n > 0)) {
    // The file cannot be read any more: what is queued plays out, nothing more is read.
    playing_ = false;
    return false;
  }
  remaining_ -= got;
  if (remaining_ <= 0) playing_ = false;
  lengths_[static_cast<std::size_t>(i)] = static_cast<std::size_t>(got) * header_.blockAlign;
  pos_ += got;
  return true;
}

void CPlayFileDlg::PlayRange(std::int64_t first, std::int64_t last, std::int64_t, bool) {
  plat::IAudioSystem& audio = plat::AudioSystem();
  if (audio.DeviceCount(plat::WaveDirection::kOutput) == 0) {
    ShowErrorId(plat::IDS_NO_PLAYING_DEVICE);
    return;
  }
  if (first == -1 && last == -1) {
    first = 0;
    last = frames_ - 1;
  }
  if (!opened_ || first >= last) return;
  file_.SetCloseBetweenAccesses(1);
  last = std::min(last, frames_ - 1);

  Create(parentWidget());
  show();
  first = std::max<std::int64_t>(first, 0);
  if (last < 0 || last >= frames_) last = frames_ - 1;

  plat::PcmFormat format{header_.channels, header_.sampleRate, header_.bitsPerSample};
  auto opened = audio.OpenOutput(device_, format, [this](const plat::WaveOutDone& d) { OnDone(d.tag, d.bytes); });
  if (!opened.device) {
    hide();
    ShowError(plat::LimitErrorText(opened.error));
    return;
  }
  out_ = opened.device.get();
  grabMouse();

  const std::uint32_t bufferBytes = plat::WaveBufferBytes(format, 16, false);
  framesPerBuffer_ = bufferBytes / header_.blockAlign;
  playing_ = true;
  stoppedByUser_ = false;
  finished_ = false;
  first_ = first;
  last_ = last;
  pos_ = first;
  remaining_ = last - first;
  shown_ = first;
  queued_ = done_ = 0;
  if (remaining_ < 1) playing_ = false;

  try {
    buffers_.assign(kBuffers, std::vector<std::uint8_t>(bufferBytes));
    lengths_.assign(kBuffers, 0);
  } catch (const std::bad_alloc&) {
    buffers_.clear();
    releaseMouse();
    hide();
    ShowErrorId(kOutOfMemoryId);
    out_ = nullptr;
    return;
  }
  for (int i = 0; i < kBuffers && playing_; ++i) {
    if (!Fill(i)) break;
    if (i == 0) shown_ = first + static_cast<std::int64_t>(lengths_[0] / header_.blockAlign) / 2;
    ++queued_;
  }
  PumpMessages();
  for (int i = 0; i < queued_; ++i) {
    out_->Write({buffers_[static_cast<std::size_t>(i)].data(), lengths_[static_cast<std::size_t>(i)]},
                static_cast<std::uintptr_t>(i));
  }
  if (queued_ == 0) finished_ = true;

  {
    StopOnInput gate([this] {
      if (stoppedByUser_ || !out_) return;
      out_->Reset();
      playing_ = false;
      stoppedByUser_ = true;
    });
    // A device that stops handing buffers back must not hold the loop for ever: once nothing
    // came back for longer than the queued sound lasts (and a grace), it is reset, and if even
    // that brings nothing back, the run ends.
    QElapsedTimer sinceDone;
    sinceDone.start();
    int lastDone = done_;
    bool resetForStall = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &watch, [&] {
      if (done_ != lastDone) {
        lastDone = done_;
        sinceDone.restart();
        return;
      }
      const qint64 held = static_cast<qint64>(framesPerBuffer_ * (queued_ - done_) * 1000 /
                                              std::max<std::uint32_t>(header_.sampleRate, 1));
      if (sinceDone.elapsed() <= held + kStallGraceMs) return;
      if (resetForStall) {
        finished_ = true;
        playing_ = false;
        return;
      }
      resetForStall = true;
      sinceDone.restart();
      playing_ = false;
      out_->Reset();
    });
    watch.start(kWatchMs);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while ((playing_ || !finished_) && dispatcher)
      dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }

  out_->Reset();
  buffers_.clear();
  const plat::WaveResult closed = out_->Close();
  out_ = nullptr;
  opened.device.reset();
  releaseMouse();
  if (!closed.Ok()) ShowError(plat::LimitErrorText(closed.error));
  hide();
}

void CPlayFileDlg::OnDone(std::uintptr_t tag, std::size_t bytes) {
  if (!out_) return;
  ++done_;
  shown_ += static_cast<std::int64_t>(bytes / header_.blockAlign);
  const int i = static_cast<int>(tag);
  if (playing_ && i < static_cast<int>(buffers_.size()) && Fill(i)) {
    out_->Write({buffers_[static_cast<std::size_t>(i)].data(), lengths_[static_cast<std::size_t>(i)]}, tag);
    ++queued_;
  }
  if (!playing_ && done_ == queued_) finished_ = true;
  if (!stoppedByUser_ && shown_ < last_ && last_ > first_) {
    // 64 bits: (shown - first) x 100 passes 32 bits after some 8 minutes of 44.1 kHz sound.
    const auto percent = static_cast<int>((shown_ - first_) * 100 / (last_ - first_));
    if (SetPercent(percent, false)) {
      out_->Reset();
      playing_ = false;
    }
    update();
  }
}
