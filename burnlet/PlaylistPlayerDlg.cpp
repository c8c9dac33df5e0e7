/*
 * Plays one soundfile of a playlist in a player window with level meters, clip lamps, a position
 * marker and counters, and tells its owner through OnPlayerFileEnded when the file has ended.
 * StartPlayback opens the device and queues buffers read in turn from the file. Each buffer handed
 * back arrives in OnWomDone, which updates the meters and position and refills the same slot until
 * the end of the file, the time limit or Stop. Once no buffer is in flight, StopAndClose releases
 * device and buffers.
 */
#include "burnlet/PlaylistPlayerDlg.h"

#include <QLabel>
#include <QMetaObject>
#include <algorithm>
#include <new>

#include "burnlet/SoundfileOpen.h"
#include "platform/AudioSystem.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "ui/Resources.h"

namespace {

// One bitmap for each picture 0..9 that MeterPicture yields; ShowMeters indexes this list by that
// number.
constexpr unsigned kMeterBitmaps[kMeterPictures] = {159, 160, 161, 162, 163, 164, 165, 166, 167, 194};
constexpr unsigned kLampOffBitmap = 192;
constexpr unsigned kLampOnBitmap = 193;
constexpr int kMeterWidth = 24, kMeterHeight = 146, kLampHeight = 14;  // [pixels]

// The six controls whose places the meter layout keeps, in this order.
constexpr unsigned kLayoutIds[6] = {CPlaylistPlayerDlg::kMeterLeft, CPlaylistPlayerDlg::kMeterRight,
                                    CPlaylistPlayerDlg::kLampLeft,  CPlaylistPlayerDlg::kLampRight,
                                    CPlaylistPlayerDlg::kScaleLeft, CPlaylistPlayerDlg::kScaleRight};

DialogTemplate PlayerTemplate() {
  using P = CPlaylistPlayerDlg;
  DialogTemplate t{P::kTemplateId, "", QSize(300, 346), {}, false};
  auto add = [&t](ControlKind kind, unsigned id, const char* text, QRect rect, unsigned flags = 0) {
    t.controls.push_back({kind, id == 0 ? kNoControlId : static_cast<int>(id), text, rect, flags});
  };
  add(ControlKind::GroupBox, 0, " Level [dB] ", QRect(8, 4, 284, 200));
  add(ControlKind::Label, P::kScaleLeft, "", QRect(28, 44, 32, kMeterHeight));
  add(ControlKind::Label, P::kLampLeft, "", QRect(64, 24, kMeterWidth, kLampHeight));
  add(ControlKind::Label, P::kMeterLeft, "", QRect(64, 44, kMeterWidth, kMeterHeight));
  add(ControlKind::Label, P::kLampRight, "", QRect(212, 24, kMeterWidth, kLampHeight));
  add(ControlKind::Label, P::kMeterRight, "", QRect(212, 44, kMeterWidth, kMeterHeight));
  add(ControlKind::Label, P::kScaleRight, "", QRect(240, 44, 32, kMeterHeight));
  add(ControlKind::Label, 0, "Playing file:", QRect(10, 212, 80, 18));
  add(ControlKind::Label, P::kTitle, "", QRect(92, 212, 200, 18));
  add(ControlKind::Frame, 1042, "", QRect(10, 238, 280, 14));
  add(ControlKind::Frame, P::kTrack, "", QRect(12, 243, 276, 4));
  add(ControlKind::SkinButton, P::kMarker, "#@", QRect(12, 236, 10, 18), kCtlDisabled | kCtlNoTabStop);
  add(ControlKind::Label, 0, "Playing time", QRect(10, 262, 80, 18));
  add(ControlKind::Label, P::kPlayingTime, "00:00:00", QRect(92, 262, 60, 18));
  add(ControlKind::Label, 0, "Counter:", QRect(160, 262, 60, 18));
  add(ControlKind::Label, P::kCounter, "00:00:00", QRect(222, 262, 60, 18));
  add(ControlKind::GroupBox, 0, " File info ", QRect(8, 284, 284, 56));
  add(ControlKind::Label, 0, "Sampling frequency", QRect(18, 300, 130, 18));
  add(ControlKind::Label, P::kRate, "", QRect(160, 300, 120, 18));
  add(ControlKind::Label, 0, "Sampling resolution", QRect(18, 318, 130, 18));
  add(ControlKind::Label, P::kBits, "", QRect(160, 318, 120, 18));
  return t;
}

const DialogTemplateRegistration kTemplate(PlayerTemplate());

void SetPicture(QWidget* control, const QPixmap& picture) {
  if (auto* label = qobject_cast<QLabel*>(control)) label->setPixmap(picture);
}

// Six digits "hh:mm:ss" of whole seconds, hours in two digits of their own.
std::string ClockText(std::int64_t s) {
  // Hours are split into a tens and a units digit: 3725 s gives 0 and 1, then minutes 2 and
  // seconds 5, which reads "01:02:05".
  const long m = static_cast<long>((s % 3600) / 60), sec = static_cast<long>(s % 60);
  return plat::FormatText("%1ld%1ld:%1ld%1ld:%1ld%1ld", static_cast<long>(s / 36000),
                          static_cast<long>((s / 3600) % 10), m / 10, m % 10, sec / 10, sec % 10);
}

}  // namespace

CPlaylistPlayerDlg::CPlaylistPlayerDlg(const std::string& path, IPlaylistPlayerOwner* owner) : owner_(owner) {
  for (unsigned id : kMeterBitmaps) meterPictures_.push_back(LoadPlainBitmap(id));
  lampOff_ = LoadPlainBitmap(kLampOffBitmap);
  lampOn_ = LoadPlainBitmap(kLampOnBitmap);
  OpenSoundfile(path);
}

CPlaylistPlayerDlg::~CPlaylistPlayerDlg() {
  if (out_) {
    out_->Reset();
    out_->Close();
    out_.reset();
  }
  buffers_.clear();
  if (opened_) file_.Close();
}

void CPlaylistPlayerDlg::OpenSoundfile(const std::string& path) {
  failed_ = false;
  opened_ = OpenSoundfileReadOnly(file_, path, &header_);
  // The device plays the file's own format: 8-bit data go out as stored.
  file_.SetExpand8Bit(0);
  // A failed open leaves a zeroed header, so rate, bits and length read as 0.
  if (!opened_) header_ = WAVEFILEHEADER{};
  mono_ = header_.channels == 1;
  rate_ = header_.sampleRate;
  bits_ = header_.bitsPerSample;
  position_ = 0;
  length_ = opened_ ? file_.GetLengthFrames() : 0;
  peaks_ = PeakReading{};
}

bool CPlaylistPlayerDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  for (int i = 0; i < 6; ++i) {
    if (QWidget* w = GetDlgItem(kLayoutIds[i])) templateRects_[i] = w->geometry();
  }
  // Half the distance between the two meters: with the template's 64 and 212 it is 74.
  halfDistance_ = (templateRects_[1].left() - templateRects_[0].left()) / 2;
  SetPicture(GetDlgItem(kScaleLeft), LoadPlainBitmap(QStringLiteral("BMP_VUSCALE2")));
  SetPicture(GetDlgItem(kScaleRight), LoadPlainBitmap(QStringLiteral("BMP_VUSCALE3")));
  SetItemText(kTitle, title_);
  ready_ = true;
  UpdateDisplay();
  return true;
}

void CPlaylistPlayerDlg::OnOK() {
  // OK only hides the window and leaves playback running; Cancel stops playback first.
  hide();
}

void CPlaylistPlayerDlg::OnCancel() {
  Stop();
  hide();
}

void CPlaylistPlayerDlg::SetFileTitle(const std::string& title) {
  title_ = title;
  if (ready_) SetItemText(kTitle, title_);
  UpdateDisplay();
}

void CPlaylistPlayerDlg::OpenFile(const std::string& path) {
  Stop();
  if (opened_) file_.Close();
  OpenSoundfile(path);
  // -1 matches no picture index or lamp state, so the next ShowMeters redraws every meter and lamp
  // even without force.
  levelLeft_ = levelRight_ = clipLeft_ = clipRight_ = -1;
  UpdateDisplay();
}

void CPlaylistPlayerDlg::Play() {
  if (!opened_) {
    // Nothing to play (the file class has said why): the file ends at once, after this
    // call, so the owner goes on as the play mode says.
    QMetaObject::invokeMethod(
        this, [this] { if (owner_) owner_->OnPlayerFileEnded(); }, Qt::QueuedConnection);
    return;
  }
  if (!out_) StartPlayback();
}

void CPlaylistPlayerDlg::Stop() {
  if (!playing_ || !out_) return;
  // Marking the end first keeps OnWomDone from refilling the buffers the reset hands back, so the
  // last one to return closes the device and tells the owner.
  endOfFile_ = true;
  out_->Reset();  // every queued buffer comes back; the last one ends the file
}

void CPlaylistPlayerDlg::PauseToggle() {
  if (!playing_ || !out_) return;
  if (paused_) {
    out_->Restart();
  } else {
    out_->Pause();
  }
  paused_ = !paused_;
}

void CPlaylistPlayerDlg::UpdateDisplay() {
  if (!ready_) return;
  // Playing time is whole seconds of the length: 441,000 frames at 44100 Hz show 00:00:10, and a
  // rate of 0 shows zero.
  SetItemText(kPlayingTime, ClockText(rate_ ? length_ / rate_ : 0));
  // A file that did not open has no facts to show.
  SetItemText(kRate, opened_ ? plat::FormatText("%ld", static_cast<long>(rate_)) : std::string("(void)"));
  SetItemText(kBits, opened_ ? plat::FormatText("%d bits", bits_) : std::string("(void)"));
  LayoutMeters();
  ShowMeters(true);
  UpdateCounters();
}

void CPlaylistPlayerDlg::LayoutMeters() {
  setUpdatesEnabled(false);
  for (int i = 0; i < 6; ++i) {
    QWidget* w = GetDlgItem(kLayoutIds[i]);
    if (!w) continue;
    QRect r = templateRects_[i];
    if (mono_) {
      // Mono moves the left meter, lamp and scale right by halfDistance_, moves the right scale
      // left by the same amount, and hides the right meter and lamp. With the template, the meter
      // moves from 64 to 138 and the scales to 102 and 166.
      if (i == 0 || i == 2 || i == 4) r.translate(halfDistance_, 0);
      if (i == 5) r.translate(-halfDistance_, 0);
    }
    w->setGeometry(r);
    if (i == 1 || i == 3) w->setVisible(!mono_);
  }
  setUpdatesEnabled(true);
  if (!laidOut_) {
    laidOut_ = true;
    update();
  }
}

void CPlaylistPlayerDlg::ShowMeters(bool force) {
  const int left = MeterPicture(peaks_.index[0]);
  const int right = MeterPicture(peaks_.index[1]);
  const int clipLeft = peaks_.clip[0] ? 1 : 0;
  const int clipRight = peaks_.clip[1] ? 1 : 0;
  // Unless forced, a picture is set only when it changed, because this runs for every buffer the
  // device returns.
  if (force || left != levelLeft_) SetPicture(GetDlgItem(kMeterLeft), meterPictures_[static_cast<std::size_t>(left)]);
  if (force || clipLeft != clipLeft_) SetPicture(GetDlgItem(kLampLeft), clipLeft ? lampOn_ : lampOff_);
  levelLeft_ = left;
  clipLeft_ = clipLeft;
  if (mono_) return;
  if (force || right != levelRight_)
    SetPicture(GetDlgItem(kMeterRight), meterPictures_[static_cast<std::size_t>(right)]);
  if (force || clipRight != clipRight_) SetPicture(GetDlgItem(kLampRight), clipRight ? lampOn_ : lampOff_);
  levelRight_ = right;
  clipRight_ = clipRight;
}

void CPlaylistPlayerDlg::UpdateCounters() {
  std::int64_t p = position_;
  // At the end the position is held one frame short: 441,000 of 441,000 frames at 44100 Hz show
  // 00:00:09, not 00:00:10.
  if (p >= length_ && p > 0) --p;
  if (ready_) SetItemText(kCounter, ClockText(rate_ ? p / rate_ : 0));
  QWidget* track = GetDlgItem(kTrack);
  QWidget* marker = GetDlgItem(kMarker);
  if (!track || !marker) return;
  const QRect t = track->geometry();
  int x = t.left();
  // The marker's left edge travels over the track width less its own: halfway through a 276-pixel
  // track with a 10-pixel marker it sits 133 pixels in.
  if (length_ > 0) x += static_cast<int>(p * (t.width() - marker->width()) / length_);
  // The left edge is kept at least 5 pixels short of the track's right end.
  x = std::min(x, t.right() + 1 - 5);
  marker->move(x, marker->y());
}

std::int32_t CPlaylistPlayerDlg::Fill(int i) {
  std::vector<std::uint8_t>& buffer = buffers_[static_cast<std::size_t>(i)];
  // Reads go on from wherever the file stands. StartPlayback seeks once, so the buffers go out in
  // file order whichever slot they use.
  const std::int32_t n = file_.ReadFrames(buffer.data(), static_cast<std::int32_t>(framesPerBuffer_));
  lengths_[static_cast<std::size_t>(i)] = n > 0 ? static_cast<std::size_t>(n) * header_.blockAlign : 0;
  return n;
}

void CPlaylistPlayerDlg::StartPlayback() {
  if (!opened_ || position_ >= length_ - kMinFrames) return;
  plat::IAudioSystem& audio = plat::AudioSystem();
  if (audio.DeviceCount(plat::WaveDirection::kOutput) == 0) {
    ShowErrorId(plat::IDS_NO_PLAYING_DEVICE);
    return;
  }
  const plat::PcmFormat format{header_.channels, header_.sampleRate, header_.bitsPerSample};
  auto opened = audio.OpenOutput(plat::WAVE_MAPPER, format,
                                 [this](const plat::WaveOutDone& done) { OnWomDone(done.tag, done.bytes); });
  if (!opened.device) {
    ShowError(plat::LimitErrorText(opened.error));
    return;
  }
  out_ = std::move(opened.device);
  const std::uint32_t bufferBytes = plat::WaveBufferBytes(format, 8, true);
  framesPerBuffer_ = std::max<std::int64_t>(1, bufferBytes / header_.blockAlign);
  try {
    buffers_.assign(kBuffers, std::vector<std::uint8_t>(bufferBytes));
    lengths_.assign(kBuffers, 0);
  } catch (const std::bad_alloc&) {
    ShowErrorId(kOutOfMemoryId);
    buffers_.clear();
    out_->Close();
    out_.reset();
    return;
  }
  inFlight_ = 0;
  returned_ = 0;
  endOfFile_ = false;
  file_.SeekFrame(position_, 0);
  // The first buffers are read and queued in slot order, and a short read ends the queuing. A read
  // error is recorded in failed_, but whatever was queued still plays.
  for (int i = 0; i < kBuffers; ++i) {
    const std::int32_t n = Fill(i);
    if (n < 0) failed_ = true;
    if (n > 0) {
      out_->Write({buffers_[static_cast<std::size_t>(i)].data(), lengths_[static_cast<std::size_t>(i)]},
                  static_cast<std::uintptr_t>(i));
      ++inFlight_;
    }
    if (n < framesPerBuffer_) break;
  }
  if (inFlight_ == 0) {
    StopAndClose();
    return;
  }
  playing_ = true;
  paused_ = false;
}

void CPlaylistPlayerDlg::OnWomDone(std::uintptr_t tag, std::size_t bytes) {
  // Tags are slot indices; once StopAndClose has emptied buffers_, any late notification fails
  // this check and is dropped.
  if (!out_ || tag >= buffers_.size()) return;
  const int i = static_cast<int>(tag);
  // The returned byte count gives the frames just played; they advance the position, and their
  // peaks feed the meters.
  const std::int64_t frames = static_cast<std::int64_t>(bytes / header_.blockAlign);
  position_ += frames;
  if (frames >= 1) {
    peaks_ = MeasurePeaks(buffers_[tag].data(), static_cast<std::size_t>(frames), header_.channels, bits_);
    ShowMeters(false);
  }
  if (++returned_ % 4 == 0) UpdateCounters();
  --inFlight_;
  // sampleLimit_ is in seconds: a limit of 10 at 44100 Hz ends the file once the position passes
  // 441,000 frames, and queued buffers still drain.
  if (sampleLimit_ > 0 && position_ > static_cast<std::int64_t>(sampleLimit_ * static_cast<float>(rate_)))
    endOfFile_ = true;
  if (!endOfFile_) {
    const std::int32_t n = Fill(i);
    if (n < 0) {
      // A read error ends the playing at once; the file class has shown its message.
      failed_ = true;
      StopAndClose();
      if (owner_) owner_->OnPlayerFileEnded();
      return;
    }
    if (n > 0) {
      // The slot that just came back is refilled and requeued under the same tag, so each slot is
      // in flight at most once.
      out_->Write({buffers_[tag].data(), lengths_[tag]}, tag);
      ++inFlight_;
    }
    // A short read means the file is exhausted, so no slot is refilled after this.
    if (n < framesPerBuffer_) endOfFile_ = true;
  }
  // The end is reported only once no buffer is in flight.
  if (endOfFile_ && inFlight_ <= 0) {
    StopAndClose();
    if (owner_) owner_->OnPlayerFileEnded();
  }
}

void CPlaylistPlayerDlg::StopAndClose() {
  // Reset comes before the buffers are freed and the device is closed; notifications after the
  // clear are dropped by OnWomDone's tag check.
  if (out_) out_->Reset();
  buffers_.clear();
  lengths_.clear();
  playing_ = false;
  paused_ = false;
  peaks_ = PeakReading{};
  UpdateCounters();
  ShowMeters(false);
  update();
  if (out_) {
    const plat::WaveResult closed = out_->Close();
    out_.reset();
    if (!closed.Ok()) ShowError(plat::LimitErrorText(closed.error));
  }
}
