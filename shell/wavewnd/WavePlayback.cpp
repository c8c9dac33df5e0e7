/*
 * Plays a range of frames from a soundfile through a wave output device, and keeps the wave
 * window's cursor, toolbar lamp and speaker indicators in step with what is heard. Run calls
 * Begin, which opens the file and device and queues up to kBufferCount filled buffers, then Loop,
 * which processes events until allDone_ is set, then End, which undoes whatever Begin took. Each
 * returned buffer reaches OnBufferDone, which advances heard_ and refills and requeues that same
 * buffer by its tag while data remain. Stop, CheckStall and OnInput only set flags and reset the
 * device, so a run ends once queued_ buffers have all come back. End checks or clears each flag it
 * acts on, so the destructor's second call finds nothing left to undo.
 */
#include "shell/wavewnd/WavePlayback.h"

#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "shell/app/ProgramAudio.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/PositionStrip.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "ui/ControlClasses.h"
#include "ui/Cp1252.h"
#include "ui/InputGate.h"
#include "ui/MainToolBar.h"
#include "ui/ProgressDlg.h"
#include "ui/Resources.h"

namespace {

constexpr unsigned kPlayingCaptionId = 5;      // "Playing..."
constexpr unsigned kPlayNameCaptionId = 5196;  // "Play: %s%s"
constexpr unsigned kReadErrorId = 5167;        // "Error occured while reading the file %s."
constexpr unsigned kOutOfMemoryId = 5281;      // "Out of memory."
// Registered under this number by RegisterPlayArtwork and loaded by MakeIndicators.
constexpr unsigned kIndicatorBitmap = 269;
constexpr int kIndicatorWidth = 10;   // [pixels]
constexpr int kIndicatorHeight = 17;  // [pixels]
constexpr int kIndicatorLeft = 32;    // [pixels]
// The loop wakes at least this often to see whether the device still hands buffers back.
constexpr int kWakeMs = 200;
// In window mode the cursor moves on at least this often while the sound plays.
constexpr int kCursorStepMs = 30;
// A device that has handed nothing back for this long beyond the sound it holds is reset;
// when even the reset brings nothing back within the same time, the run is given up.
constexpr qint64 kStallGraceMs = 3000;

// The lit play indicator of the main toolbar and the small indicator of the window heard.
void RegisterPlayArtwork() {
  // Registration happens once per process; later runs find both bitmaps already there.
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterBitmap(QStringLiteral("BMP_LEDA"), [] {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(0, 255, 0));
    p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    return image;
  });
  RegisterBitmap(BitmapNumberName(kIndicatorBitmap), [] {
    // A loudspeaker seen from the side, pointing right.
    QImage image(kIndicatorWidth, kIndicatorHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 0));
    p.drawPolygon(QPolygonF({{0, 6}, {3, 6}, {9, 1}, {9, 16}, {3, 11}, {0, 11}}));
    return image;
  });
}

}  // namespace

// Made on first call and shared by every caller for the rest of the program.
WavePlayGlobals& PlayGlobals() {
  static WavePlayGlobals globals;
  return globals;
}

std::uint32_t CWavePlayback::BufferBytes(const WAVEFILEHEADER& header, int buffersPerSecond) {
  const plat::PcmFormat format{header.channels, header.sampleRate, header.bitsPerSample};
  return plat::WaveBufferBytes(format, buffersPerSecond, false);
}

// The owner sees this object as its playback_ exactly while it lives, since the destructor clears
// it. A request without otherFile plays the window's own file.
CWavePlayback::CWavePlayback(CWaveWnd& owner, const WavePlayRequest& request, const SetupSettings& settings)
    : owner_(owner), request_(request), settings_(settings), windowMode_(!request.otherFile) {
  owner_.playback_ = this;
}

CWavePlayback::~CWavePlayback() {
  End();
  owner_.playback_ = nullptr;
}

// The choice goes through auditionIndex_ on every call, so changing the index redirects later
// reads and expansion calls. In other-file mode the result is null until OpenFile makes
// otherFile_.
CWaveFile* CWavePlayback::File() const {
  if (!windowMode_) return otherFile_.get();
  if (owner_.audition_.active) return &owner_.audition_.windows[auditionIndex_]->file_;
  return &owner_.file_;
}

// completed needs an unstopped run with at least one buffer queued; a failed Begin leaves both
// flags false. The read error is shown after End, once the device is closed and the window
// restored.
WavePlayOutcome CWavePlayback::Run() {
  WavePlayOutcome outcome;
  try {
    if (Begin()) {
      Loop();
      outcome.completed = !stopping_ && queued_ > 0;
      outcome.restart = restart_;
    }
  } catch (const std::bad_alloc&) {
    End();
    ShowErrorId(kOutOfMemoryId);
    return {};
  }
  End();
  if (readFailed_) ReportReadError();
  return outcome;
}

bool CWavePlayback::Begin() {
  RegisterPlayArtwork();
  // Only a window-mode run with Play and Show lets the view follow the cursor.
  if (!(windowMode_ && settings_.playAndShow)) request_.follow = false;
  // Example: 44100 Hz and a response delay of 150 ms give 6615 frames; a negative delay counts as
  // 0.
  markerDelay_ = static_cast<std::int64_t>(owner_.GetSampleRate() * (std::max(settings_.responseDelay, 0) / 1000.0));
  plat::IAudioSystem& audio = ProgramAudioSystem();
  if (audio.DeviceCount(plat::WaveDirection::kOutput) == 0) {
    ShowErrorId(plat::IDS_NO_PLAYING_DEVICE);
    return false;
  }
  // A last frame below 0 stands for the end of the file.
  if (request_.last >= 0 && request_.first >= request_.last) return false;
  if (!OpenFile()) return false;
  const std::int64_t length = File()->GetLengthFrames();
  first_ = std::max<std::int64_t>(request_.first, 0);
  // Example: in a 1000-frame file, last -1 or 5000 becomes 999; a range starting at 999 or later
  // then plays nothing.
  last_ = request_.last < 0 || request_.last >= length ? length - 1 : request_.last;
  if (first_ >= last_) return false;
  if (!OpenDevice()) return false;
  if (windowMode_) {
    // Saved before the run changes them; notify stays off for the run and End restores it, where
    // it decides whether the frame synchronizes other windows.
    windowStateTaken_ = true;
    savedNotify_ = owner_.notify_;
    owner_.notify_ = false;
    savedCursor_ = owner_.cursor_;
    MakeIndicators();
  }
  // From here on every user event goes to OnInput; End drops the gate.
  gate_ = std::make_unique<CInputGate>(
      std::initializer_list<QWidget*>{},
      [this](QObject* receiver, QEvent* event) { return OnInput(receiver, event); });
  StartBuffers();
  return true;
}

bool CWavePlayback::OpenFile() {
  if (windowMode_) {
    // A window without an open file plays nothing.
    if (!owner_.opened_) return false;
    auditionIndex_ = 0;
  } else {
    QWidget* parent = request_.progressParent
                          ? request_.progressParent
                          : (owner_.SubWindow() ? static_cast<QWidget*>(&owner_) : nullptr);
    progress_ = new CProgressDlg;
    progress_->Create(parent);
    if (request_.progressPos) progress_->move(*request_.progressPos);
    std::string caption = plat::LoadString(kPlayingCaptionId);
    if (request_.captionWithName) {
      const std::string name = PathForText(GetFileNameExt(request_.otherPath));
      // Splits at the last dot: "a.b.wav" gives stem "a.b" and ".wav"; without a dot the extension
      // is empty.
      const std::size_t dot = name.rfind('.');
      const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
      const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
      caption = plat::FormatText(plat::LoadString(kPlayNameCaptionId).c_str(), stem.c_str(), ext.c_str());
    }
    progress_->setWindowTitle(FromCp1252(caption));
    progress_->show();
    otherFile_ = std::make_unique<CWaveFile>();
    const WAVEFILEHEADER* raw = request_.rawFormat ? &*request_.rawFormat : nullptr;
    if (!otherFile_->OpenWithFormat(request_.otherPath, OF_READ, raw)) return false;
    fileOpen_ = true;
  }
  // A zero-length file plays nothing.
  if (File()->GetLengthFrames() <= 0) return false;
  // 8-bit data are played as the bytes they are stored as.
  savedExpand_[auditionIndex_] = File()->SetExpand8Bit(0);
  // expandTaken_ marks a setting that SwitchAudition or End must put back.
  expandTaken_[auditionIndex_] = true;
  // fileAlign_ divides the buffer size in StartBuffers, so a zero block align ends the run here.
  return File()->GetHeader(&header_) != 0 && header_.blockAlign > 0;
}

bool CWavePlayback::OpenDevice() {
  plat::PcmFormat format{header_.channels, header_.sampleRate, header_.bitsPerSample};
  fileAlign_ = header_.blockAlign;
  // A stereo window showing one channel plays that channel alone.
  if (header_.channels == 2 && owner_.stereo_ && owner_.shownChannel_ != 0) {
    format.channels = 1;
    extractChannel_ = owner_.shownChannel_ == 1 ? 1 : 0;
  }
  outputAlign_ = format.BlockAlign();
  auto opened = ProgramAudioSystem().OpenOutput(
      settings_.waveOutDevice, format, [this](const plat::WaveOutDone& done) { OnBufferDone(done); });
  if (!opened.device) {
    ShowError(plat::LimitErrorText(opened.error));
    return false;
  }
  device_ = std::move(opened.device);
  return true;
}

void CWavePlayback::MakeIndicators() {
  // Always two slots, so indicators_ indexes match auditionIndex_ even when only this window
  // plays.
  CWaveWnd* windows[2] = {&owner_, nullptr};
  if (owner_.audition_.active) {
    windows[0] = owner_.audition_.windows[0];
    windows[1] = owner_.audition_.windows[1];
  }
  for (int i = 0; i < 2; ++i) {
    QWidget* client = windows[i] ? windows[i]->ClientWidget() : nullptr;
    if (!client) {
      indicators_.emplace_back();
      continue;
    }
    const int h = client->height();
    // Example: a client 60 pixels high places the speaker at (60 - 20) / 2 + 12 = 32.
    const int y = h > 80 ? (h - CSoundWnd::kBottomMargin) / 2 - 8 : (h - 20) / 2 + 12;
    auto* label = new QLabel(client);
    SetControlId(label, kIndicatorId);
    label->setPixmap(LoadPlainBitmap(kIndicatorBitmap));
    label->setGeometry(kIndicatorLeft, y, kIndicatorWidth, kIndicatorHeight);
    // Only slot 0's indicator shows at first, matching auditionIndex_ 0; SwitchAudition swaps
    // them.
    label->setVisible(i == 0);
    indicators_.emplace_back(label);
  }
}

void CWavePlayback::StartBuffers() {
  const int perSecond = windowMode_ ? settings_.playBuffersPerSecond : kOtherFileBuffersPerSecond;
  // Example: 44100 Hz 16-bit stereo at 5 buffers per second gives 35280 bytes, so 8820 frames per
  // buffer; never fewer than one.
  framesPerBuffer_ =
      static_cast<std::int32_t>(std::max<std::uint32_t>(BufferBytes(header_, perSecond) / fileAlign_, 1));
  buffers_.resize(kBufferCount);
  for (Buffer& buffer : buffers_)
    buffer.data.assign(static_cast<std::size_t>(framesPerBuffer_) * static_cast<std::size_t>(fileAlign_), 0);
  readPosition_ = first_;
  remaining_ = last_ - first_ + 1;
  moreData_ = remaining_ > 0;
  int filled = 0;
  // All buffers are filled before any is written, so an early read failure leaves nothing queued.
  while (filled < kBufferCount && moreData_) {
    if (!Fill(buffers_[static_cast<std::size_t>(filled)])) break;
    if (filled == 0) {
      const std::int64_t frames =
          static_cast<std::int64_t>(buffers_[0].length / static_cast<std::size_t>(outputAlign_));
      // heard_ starts half a buffer into the range; each returned buffer then adds its frames.
      heard_ = first_ + frames / 2;
      if (windowMode_) {
        FollowCursor();
        ShowLed(first_, first_ + frames);
      }
    }
    ++filled;
  }
  // Events handled here may call Stop; a stop or read failure then queues nothing.
  PumpMessages();
  if (readFailed_ || stopping_) filled = 0;
  for (int i = 0; i < filled; ++i) {
    const Buffer& buffer = buffers_[static_cast<std::size_t>(i)];
    // The buffer's index is its tag, which OnBufferDone uses to refill the same buffer.
    if (!device_->Write(std::span(buffer.data.data(), buffer.length), static_cast<std::uintptr_t>(i)).Ok()) {
      Stop(false);
      break;
    }
    ++queued_;
  }
  // With nothing queued no notification can come, so Loop must not wait.
  if (queued_ == 0) {
    moreData_ = false;
    allDone_ = true;
  }
  // Both the stall check and the cursor's clock measure from here.
  sinceReturn_.start();
}

bool CWavePlayback::Fill(Buffer& buffer) {
  // The last buffer reads only what is left: 8820 frames per buffer with 1000 remaining reads
  // 1000.
  const auto frames = static_cast<std::int32_t>(std::min<std::int64_t>(framesPerBuffer_, remaining_));
  CWaveFile* file = File();
  std::int32_t got = -1;
  if (file->SeekFrame(readPosition_, 0) >= 0) got = file->ReadFrames(buffer.data.data(), frames);
  if (got != frames) {
    // The file ends early or cannot be read: the run ends, and says so once it has.
    readFailed_ = true;
    // A read error that the file class already shows keeps ReportReadError silent; a short read
    // still gets the message.
    readReported_ = got < 0 && g_showFileErrors;
    moreData_ = false;
    return false;
  }
  remaining_ -= got;
  moreData_ = remaining_ > 0;
  // The window's click markers are heard in its own file only.
  if (windowMode_) owner_.AddMarkerClicks(buffer.data.data(), readPosition_, got, header_.bitsPerSample, header_.channels);
  // Click markers go in before extraction, while the data keep the stored layout.
  ExtractChannel(buffer, got);
  buffer.length = static_cast<std::size_t>(got) * static_cast<std::size_t>(outputAlign_);
  readPosition_ += got;
  return true;
}

void CWavePlayback::ExtractChannel(Buffer& buffer, std::int32_t frames) const {
  // Compacts front to back: frame i moves to a slot no later than its source (2i + channel >= i),
  // so no unread sample is overwritten.
  if (extractChannel_ < 0) return;
  std::uint8_t* data = buffer.data.data();
  const auto channel = static_cast<std::size_t>(extractChannel_);
  const auto n = static_cast<std::size_t>(frames);
  if (header_.bitsPerSample == 8) {
    for (std::size_t i = 0; i < n; ++i) data[i] = data[2 * i + channel];
  } else {
    for (std::size_t i = 0; i < n; ++i) std::memmove(data + 2 * i, data + 4 * i + 2 * channel, 2);
  }
}

void CWavePlayback::Loop() {
  QTimer wake;
  // Both timers live in Loop's frame and stop when it returns.
  QObject::connect(&wake, &QTimer::timeout, &wake, [this] { CheckStall(); });
  wake.start(kWakeMs);
  QTimer cursorStep;
  if (windowMode_) {
    QObject::connect(&cursorStep, &QTimer::timeout, &cursorStep, [this] { MoveCursorBetweenBuffers(); });
    cursorStep.start(kCursorStepMs);
  }
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // Blocks until an event arrives; allDone_ is set by OnBufferDone, Stop, CheckStall or
  // StartBuffers.
  while (!allDone_ && dispatcher)
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void CWavePlayback::CheckStall() {
  if (allDone_ || !device_) return;
  const std::int64_t rate = std::max<std::uint32_t>(header_.sampleRate, 1);
  const qint64 held =
      static_cast<qint64>(static_cast<std::int64_t>(framesPerBuffer_) * (queued_ - returned_) * 1000 / rate);
  if (sinceReturn_.elapsed() <= held + kStallGraceMs) return;
  // The first stall resets the device and grants one more grace period; a second ends the loop
  // with buffers still out.
  if (resetForStall_) {
    allDone_ = true;
    return;
  }
  resetForStall_ = true;
  sinceReturn_.restart();
  Stop(false);
}

void CWavePlayback::OnBufferDone(const plat::WaveOutDone& done) {
  // Notifications arriving after End closed the device are ignored.
  if (!device_) return;
  ++returned_;
  sinceReturn_.restart();
  const auto frames = static_cast<std::int64_t>(done.bytes / static_cast<std::size_t>(outputAlign_));
  heard_ += frames;
  // A tag outside buffers_ is counted but not refilled.
  if (moreData_ && !stopping_ && done.tag < buffers_.size()) {
    Buffer& buffer = buffers_[done.tag];
    if (!Fill(buffer)) {
      Stop(false);
    } else if (device_->Write(std::span(buffer.data.data(), buffer.length), done.tag).Ok()) {
      ++queued_;
    } else {
      Stop(false);
    }
  }
  if (!moreData_ && returned_ >= queued_) allDone_ = true;
  // Once stopping, or with heard_ at the end, neither cursor nor progress moves.
  if (stopping_ || heard_ >= last_) return;
  if (windowMode_) {
    FollowCursor();
    ShowLed(heard_, heard_ + frames);
  } else if (progress_) {
    const int percent =
        static_cast<int>(static_cast<double>(heard_ - first_) * 100.0 / static_cast<double>(last_ - first_));
    if (progress_->SetPercent(percent, false)) Stop(false);
  }
}

void CWavePlayback::Stop(bool stay) {
  if (device_) device_->Reset();
  // With moreData_ false OnBufferDone refills nothing; the loop still waits for queued buffers
  // unless none are out.
  moreData_ = false;
  stopping_ = true;
  // Once any stop asks to keep the cursor, a later plain stop does not undo it.
  stay_ = stay_ || stay;
  if (returned_ >= queued_) allDone_ = true;
}

bool CWavePlayback::OnPlayButton(const QPointF& globalPos) const {
  CMainToolBar* bar = owner_.frame_ ? owner_.frame_->ToolBar() : nullptr;
  QWidget* button = bar ? FindControl(bar, CMainToolBar::kPlay) : nullptr;
  // No toolbar or button gives false.
  if (!button) return false;
  return QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(globalPos.toPoint());
}

bool CWavePlayback::OnInput(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      event->accept();  // no shortcut fires while playing
      return true;
    case QEvent::KeyPress:
      switch (static_cast<QKeyEvent*>(event)->key()) {
        // Space stops and End puts the cursor back where it was; Escape stops and leaves it where
        // the sound stopped.
        case Qt::Key_Space:
          Stop(false);
          break;
        case Qt::Key_Escape:
          Stop(true);
          break;
        case Qt::Key_Tab:
          if (windowMode_ && owner_.audition_.active) SwitchAudition();
          break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // The marker goes markerDelay_ frames before the heard position, never before frame 0.
          if (windowMode_) owner_.SetMarker(std::max<std::int64_t>(heard_ - markerDelay_, 0));
          break;
        default:
          break;
      }
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
      // Any click stops; the right button leaves the cursor where the sound stopped, and a
      // click on the main toolbar's Play button starts the range again.
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Other buttons are swallowed without stopping.
      if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return true;
      Stop(mouse->button() == Qt::RightButton);
      // restart_ reaches the caller through Run's outcome.
      if (windowMode_ && OnPlayButton(mouse->globalPosition())) restart_ = true;
      return true;
    }
    default:
      return true;  // the rest of the user's input waits for no one: it is dropped
  }
}

void CWavePlayback::SwitchAudition() {
  const int old = auditionIndex_;
  if (QLabel* label = indicators_.size() > 1 ? indicators_[static_cast<std::size_t>(old)].data() : nullptr)
    label->hide();
  // The old file gets its own 8-bit setting back before the other file's is taken.
  if (expandTaken_[old]) {
    File()->SetExpand8Bit(savedExpand_[old]);
    expandTaken_[old] = false;
  }
  // Reading carries on at readPosition_ in the other file, so the switch is heard at the same
  // frame.
  auditionIndex_ = 1 - old;
  savedExpand_[auditionIndex_] = File()->SetExpand8Bit(0);
  expandTaken_[auditionIndex_] = true;
  if (QLabel* label =
          indicators_.size() > 1 ? indicators_[static_cast<std::size_t>(auditionIndex_)].data() : nullptr)
    label->show();
  if (CWaveWnd* heard = owner_.audition_.windows[auditionIndex_]) heard->update();
}

void CWavePlayback::MoveCursorBetweenBuffers() {
  if (!windowMode_ || stopping_ || allDone_ || returned_ >= queued_) return;
  // The buffer being heard plays on from the moment the one before it came back; the cursor
  // never passes where the next returned buffer puts it.
  const std::int64_t rate = std::max<std::uint32_t>(header_.sampleRate, 1);
  // Example: 100 ms since the last return at 44100 Hz gives 4410 frames, capped one frame short of
  // a buffer and at last_.
  const std::int64_t played = static_cast<std::int64_t>(sinceReturn_.elapsed()) * rate / 1000;
  const std::int64_t pos = std::min(heard_ + std::min<std::int64_t>(played, framesPerBuffer_ - 1), last_);
  if (pos <= heard_) return;
  // The toolbar's fields follow at the returned buffers; in between only the cursor line and
  // the strip's tick move, unless the view turns to the next page.
  FollowCursor(pos, request_.follow && !owner_.IsPosVisible(pos));
}

void CWavePlayback::FollowCursor() {
  // As at each returned buffer: the toolbar's fields update and the view may follow.
  FollowCursor(heard_, true);
}

void CWavePlayback::FollowCursor(std::int64_t pos, bool update) {
  owner_.SetCursorPos(pos, update, request_.follow, true);
  // Only the active window drives the position strip.
  if (owner_.frame_ && owner_.IsActiveWindow()) {
    if (CPositionStrip* strip = CPositionStrip::Of(*owner_.frame_)) strip->SetCursor(owner_.cursor_);
  }
}

void CWavePlayback::ShowLed(std::int64_t from, std::int64_t to) {
  CMainToolBar* bar = owner_.frame_ ? owner_.frame_->ToolBar() : nullptr;
  if (!bar) return;
  const std::int64_t shownFirst = owner_.displayStart_;
  const std::int64_t shownLast =
      shownFirst + static_cast<std::int64_t>(owner_.width_ - CSoundWnd::kLeftMargin - 2) * owner_.resolution_;
  const bool lit = from <= shownLast && to >= shownFirst;
  // The toolbar changes only with the lamp's state, but is always set before the first buffer
  // returns.
  if (lit == ledLit_ && returned_ > 0) return;
  ledLit_ = lit;
  bar->SetButtonAlternate(CMainToolBar::kLed, lit);
}

void CWavePlayback::End() {
  if (device_) {
    device_->Reset();
    const plat::WaveResult closed = device_->Close();
    // device_ is cleared before the close error is shown, so notifications arriving meanwhile find
    // no device.
    device_.reset();
    if (!closed.Ok()) ShowError(plat::LimitErrorText(closed.error));
  }
  // Input reaches the windows again from here.
  gate_.reset();
  if (windowStateTaken_) {
    windowStateTaken_ = false;
    owner_.notify_ = savedNotify_;
    CMainMDIFrame* frame = owner_.notify_ ? owner_.frame_ : nullptr;
    if (stay_) {
      // The cursor stays where the sound stopped: the other windows follow it.
      if (!owner_.IsPosVisible(owner_.cursor_)) {
        owner_.CenterOnCursor();
      } else if (frame) {
        frame->Synchronize(&owner_, kSyncCursor);
      }
    } else {
      owner_.SetCursorPos(savedCursor_, true, request_.follow, false);
    }
    // Markers set with Enter while the sound played.
    if (frame) frame->Synchronize(&owner_, kSyncMarkers);
    if (owner_.IsActiveWindow()) owner_.UpdatePositionStrip();
    if (CMainToolBar* bar = owner_.frame_ ? owner_.frame_->ToolBar() : nullptr)
      bar->SetButtonAlternate(CMainToolBar::kLed, false);
  }
  for (QPointer<QLabel>& label : indicators_) delete label.data();
  indicators_.clear();
  for (int i = 0; i < 2; ++i) {
    if (!expandTaken_[i]) continue;
    const int heard = auditionIndex_;
    // File() chooses by auditionIndex_, so the index points at each slot in turn and is then put
    // back.
    auditionIndex_ = i;
    if (CWaveFile* file = File()) file->SetExpand8Bit(savedExpand_[i]);
    auditionIndex_ = heard;
    expandTaken_[i] = false;
  }
  if (otherFile_) {
    // Only a file that opened is closed; the object is dropped either way.
    if (fileOpen_) otherFile_->Close();
    otherFile_.reset();
    fileOpen_ = false;
  }
  // The QPointer is null if the dialog is already gone, and deleting null does nothing.
  delete progress_.data();
}

void CWavePlayback::ReportReadError() const {
  if (readReported_) return;
  // Window mode names the window's file, or the heard audition file; other-file mode the requested
  // path.
  const std::string path = windowMode_ ? File()->GetFileName() : request_.otherPath;
  ShowError(plat::FormatText(plat::LoadString(kReadErrorId).c_str(), PathForText(path).c_str()));
}
