/*
 * Runs the recording dialog. It opens or creates the sound file at path_, records from the chosen
 * input device into it at position_, plays it back, and shows free room, recorded length, a
 * position counter and two level meters. Input states are kept in flags: monitoring
 * (inputRunning_, monitoring_), armed (armed_, with writing_ telling recording from pause), and
 * stopping_ while buffers drain. Each filled input buffer comes to OnWimData, which measures it,
 * writes it while writing_ and queues it again. Playback reads the file into kBufferCount tagged
 * buffers that OnWomDone refills until noMoreToPlay_. The radio-button format becomes the file
 * header only when input starts from idle, and closing stores it in LastRecordFormat for the next
 * dialog.
 */
#include "shell/wavewnd/RecordDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SetupRecord.h"
#include "ui/Artwork.h"
#include "ui/Cp1252.h"
#include "ui/MeterArt.h"
#include "ui/Resources.h"

namespace {

constexpr unsigned kCaptionFullId = 5149;   // "Record: %s"
constexpr unsigned kCaptionNameId = 5150;   // "Record: %s%s"
constexpr unsigned kBadRateId = 5338;       // "Value for sampling frequency is not valid."
constexpr unsigned kDiskFullId = 5017;      // "Disk full."
constexpr unsigned kRiffLimitId = 5480;     // the file reached the largest size a WAV file holds
constexpr unsigned kNoInputId = plat::IDS_NO_RECORDING_DEVICE;
constexpr unsigned kNoOutputId = plat::IDS_NO_PLAYING_DEVICE;
constexpr int kDialogTop = 85;  // [pixels] below the top of the owner
// The highest rate whose byte rate (4 bytes a frame) a soundfile's 32-bit field still holds.
constexpr long long kMaxRate = 0x7FFFFFFF / 4;
// How long stopping waits for the input device to hand its buffers back [ms]; a device
// that fails hands them back at once, so this only guards against a wedged back end.
constexpr int kDrainLimitMs = 3000;

// The dB thresholds of levels 11 down to 0.
constexpr double kThresholds[12] = {-3, -6, -9, -12, -15, -20, -35, -40, -50, -60, -80, -100};
// Pixmaps indexed by the meter level that DrawLevels shows.
constexpr unsigned kLevelBitmaps[12] = {159, 160, 161, 162, 163, 164, 165, 166, 167, 194,
                                        kMeterLevel10Bitmap, kMeterLevel11Bitmap};

constexpr int kMeterX[2] = {428, 458};  // [pixels] left edges of the two meters
constexpr int kMeterTop = 28;
constexpr int kClipTop = 10;
constexpr int kScaleWidth = 34;

DialogTemplate RecordTemplate() {
  DialogTemplate t{CRecordDlg::kTemplateId, "Record", QSize(530, 262), {}, false};
  const auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0) {
    t.controls.push_back({kind, id, text, r, flags});
  };
  add(ControlKind::GroupBox, kNoControlId, "Sampling rate", QRect(8, 6, 176, 124));
  add(ControlKind::RadioButton, CRecordDlg::kRate11, "&11 kHz", QRect(18, 26, 100, 20));
  add(ControlKind::RadioButton, CRecordDlg::kRate22, "&22 kHz", QRect(18, 48, 100, 20));
  add(ControlKind::RadioButton, CRecordDlg::kRate44, "&44 kHz", QRect(18, 70, 100, 20));
  add(ControlKind::RadioButton, CRecordDlg::kRateOther, "&Other:", QRect(18, 97, 70, 20));
  add(ControlKind::Edit, CRecordDlg::kOtherRate, "", QRect(90, 95, 64, 22));
  add(ControlKind::Label, kNoControlId, "Hz", QRect(158, 98, 22, 18));
  add(ControlKind::GroupBox, kNoControlId, "Channels", QRect(8, 136, 86, 72));
  add(ControlKind::RadioButton, CRecordDlg::kMono, "&Mono", QRect(18, 156, 72, 20));
  add(ControlKind::RadioButton, CRecordDlg::kStereo, "&Stereo", QRect(18, 180, 72, 20));
  add(ControlKind::GroupBox, kNoControlId, "Bits", QRect(100, 136, 84, 72));
  add(ControlKind::RadioButton, CRecordDlg::kBits8, "&8", QRect(110, 156, 66, 20));
  add(ControlKind::RadioButton, CRecordDlg::kBits16, "1&6", QRect(110, 180, 66, 20));
  add(ControlKind::Label, kNoControlId, "Free space:", QRect(196, 10, 190, 18));
  add(ControlKind::Label, CRecordDlg::kFreeText, "", QRect(196, 28, 190, 18));
  add(ControlKind::Label, kNoControlId, "Recorded:", QRect(196, 56, 190, 18));
  add(ControlKind::Label, CRecordDlg::kRecordedText, "", QRect(196, 74, 190, 18));
  add(ControlKind::Label, kNoControlId, "Position:", QRect(196, 104, 190, 18));
  add(ControlKind::Label, CRecordDlg::kCounterText, "", QRect(196, 122, 190, 40));
  // Each scale lies 2 pixels outside its meter: the left scale ends 2 pixels before the left
  // meter, and the right scale starts 2 pixels after the 24-pixel right meter.
  add(ControlKind::Label, CRecordDlg::kLeftScale, "", QRect(kMeterX[0] - kScaleWidth - 2, kMeterTop, kScaleWidth, 146));
  add(ControlKind::Label, CRecordDlg::kLeftClip, "", QRect(kMeterX[0], kClipTop, 24, 14));
  add(ControlKind::Label, CRecordDlg::kLeftMeter, "", QRect(kMeterX[0], kMeterTop, 24, 146));
  add(ControlKind::Label, CRecordDlg::kRightClip, "", QRect(kMeterX[1], kClipTop, 24, 14));
  add(ControlKind::Label, CRecordDlg::kRightMeter, "", QRect(kMeterX[1], kMeterTop, 24, 146));
  add(ControlKind::Label, CRecordDlg::kRightScale, "", QRect(kMeterX[1] + 26, kMeterTop, kScaleWidth, 146));
  add(ControlKind::Label, kNoControlId, "L", QRect(kMeterX[0], 178, 24, 16), kCtlCentre);
  add(ControlKind::Label, kNoControlId, "R", QRect(kMeterX[1], 178, 24, 16), kCtlCentre);
  const unsigned tape[] = {CRecordDlg::kRewind, CRecordDlg::kStop, CRecordDlg::kPlay,
                           CRecordDlg::kForward, CRecordDlg::kRecord, CRecordDlg::kPause};
  const char* pictures[] = {"^BMP_TAPE2REW",  "^BMP_TAPE2STOP",   "^BMP_TAPE2PLAY",
                            "^BMP_TAPE2FORW", "^BMP_TAPE2RECORD", "^BMP_TAPE2PAUSE"};
  for (int i = 0; i < 6; ++i) {
    const int x = 8 + i * 50 + (i >= 4 ? 12 : 0);  // Record and Pause stand apart
    add(ControlKind::SkinButton, static_cast<int>(tape[i]), pictures[i], QRect(x, 220, 46, 32));
  }
  add(ControlKind::SkinButton, IDCANCEL, "#@&Close", QRect(428, 220, 92, 32));
  return t;
}

const DialogTemplateRegistration kRecordTemplate(RecordTemplate());

// The scale beside a meter: the threshold at which each of its nine lamps lights, level
// with the lamp; right-aligned for the left meter, left-aligned for the right one.
QPixmap ScalePixmap(bool left, const QFont& base) {
  QImage image(kScaleWidth, 146, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QFont font = base;
  font.setPixelSize(9);
  p.setFont(font);
  p.setPen(QColor(40, 40, 40));
  for (int lamp = 0; lamp < 9; ++lamp) {
    // Lamps are 16 pixels apart, counted from the bottom: lamp 0 is centred at 137 and shows
    // kThresholds[10], -80; lamp 8 is centred at 9 and shows -9.
    const int centre = 146 - (lamp + 1) * 16 + 7;
    const QString text = QString::number(static_cast<int>(kThresholds[10 - lamp]));
    const QRect r(left ? 0 : 4, centre - 6, kScaleWidth - 4, 12);
    p.drawText(r, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
  }
  return QPixmap::fromImage(image);
}

// A whole number of at least 1 and at most kMaxRate, or 0.
std::uint32_t ParseRate(const std::string& text) {
  // Spaces and tabs at either end are ignored; empty or blank text gives 0.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  const auto last = text.find_last_not_of(" \t");
  const std::string digits = text.substr(first, last - first + 1);
  // At most ten digits, so strtoll cannot overflow; signs, dots and inner spaces give 0. Example:
  // " 48000 " gives 48000, while "48k" or "0" gives 0.
  if (digits.empty() || digits.size() > 10 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const long long value = std::strtoll(digits.c_str(), nullptr, 10);
  return value >= 1 && value <= kMaxRate ? static_cast<std::uint32_t>(value) : 0;
}

QLabel* Label(const CSkinDialog* dialog, unsigned id) {
  // Null when the control is missing or is not a QLabel; every caller checks.
  return qobject_cast<QLabel*>(dialog->GetDlgItem(id));
}

}  // namespace

RecordFormat& LastRecordFormat() {
  // One format for the whole program, read when a dialog is constructed and written when it
  // closes.
  static RecordFormat format;
  return format;
}

RecordBufferCounters& RecordCounters() {
  // Program-wide buffer counts; their low two bits limit the text and blink updates to every
  // fourth buffer.
  static RecordBufferCounters counters;
  return counters;
}

CRecordDlg::CRecordDlg(const std::string& path, CWaveWnd* window, bool newRecording, bool fullPathCaption,
                       const SetupSettings& settings, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true),
      window_(window),
      path_(path),
      newRecording_(newRecording),
      fullPathCaption_(fullPathCaption),
      settings_(settings) {
  SetHelpContext(kHelpId);
  SetShowFocus(false);
  // An existing file is opened for reading and writing, a missing one is created; with fileOpen_
  // false, recording and playback do nothing later.
  fileOpen_ = file_.Open(path, FileExists(path) ? OF_READWRITE : OF_CREATE | OF_READWRITE) != 0;
  freeBytes_ = GetFreeDiskSpace(path);
  file_.GetHeader(&header_);
  format_ = LastRecordFormat();
  // Adding to an existing recording takes the format from the file header instead of the last
  // format, and the end from the file's length.
  if (fileOpen_ && !newRecording_) {
    format_.mono = header_.channels == 1;
    format_.rate = header_.sampleRate;
    format_.bits = header_.bitsPerSample == 8 ? 8 : 16;
    end_ = std::max<std::int64_t>(file_.GetLengthFrames(), 0);
  }
  windTimer_ = new QTimer(this);
  // windButton_ is read when the timer fires; OnWindButton sets it before starting the timer.
  connect(windTimer_, &QTimer::timeout, this, [this] { OnTimer(windButton_); });
}

CRecordDlg::~CRecordDlg() {
  windTimer_->stop();
  // The devices go before the file: closing drops the notifications not yet delivered.
  if (input_) CloseInput();
  if (output_) {
    output_->Reset();
    output_->Close();
    output_.reset();
  }
}

bool CRecordDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (QWidget* owner = parentWidget()) {
    // Only the vertical position changes: 85 pixels below the owner's top edge.
    move(pos().x(), owner->mapToGlobal(QPoint(0, 0)).y() + kDialogTop);
  }
  // Each row of radio buttons chooses on its own.
  const unsigned groups[3][4] = {{kRate11, kRate22, kRate44, kRateOther}, {kMono, kStereo, 0, 0},
                                 {kBits8, kBits16, 0, 0}};
  for (const auto& ids : groups) {
    // A QButtonGroup is exclusive, so each row gets its own and choosing a rate leaves the channel
    // and bit choices alone.
    auto* group = new QButtonGroup(this);
    for (unsigned id : ids)
      if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id))) group->addButton(radio);
  }
  for (unsigned id : {kRewind, kForward}) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
      connect(button, &QAbstractButton::pressed, this, [this, id] {
        // Ctrl is read at the press: Ctrl with Rewind goes to the start, Ctrl with Forward to the
        // end.
        OnWindButton(id, true, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
      });
      connect(button, &QAbstractButton::released, this, [this, id] { OnWindButton(id, false, false); });
    }
  }
  if (QLabel* counter = Label(this, kCounterText)) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(28);
    font.setBold(true);
    counter->setFont(font);
  }
  for (unsigned id : {kFreeText, kRecordedText}) {
    if (QLabel* text = Label(this, id)) {
      QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      font.setPixelSize(12);
      text->setFont(font);
    }
  }
  if (QLabel* scale = Label(this, kLeftScale)) scale->setPixmap(ScalePixmap(true, font()));
  if (QLabel* scale = Label(this, kRightScale)) scale->setPixmap(ScalePixmap(false, font()));
  for (unsigned id : {kLeftMeter, kRightMeter, kLeftClip, kRightClip})
    if (QLabel* label = Label(this, id)) label->setAlignment(Qt::AlignCenter);

  const std::uint32_t rate = format_.rate;
  // A rate other than the three presets selects Other with that rate in its field; otherwise the
  // field keeps the remembered other rate.
  Check(rate == 11025 ? kRate11 : rate == 22050 ? kRate22 : rate == 44100 ? kRate44 : kRateOther);
  if (IsChecked(kRateOther)) format_.otherRate = rate;
  SetItemInt(kOtherRate, static_cast<int>(format_.otherRate));
  EnableItem(kOtherRate, IsChecked(kRateOther));
  Check(format_.mono ? kMono : kStereo);
  Check(format_.bits == 8 ? kBits8 : kBits16);
  // Until this point OnFormatChange returns at once, so format commands during setup change
  // nothing.
  laidOut_ = true;
  ShowFreeTime();
  ShowRecorded();
  ShowCounter();
  ArrangeMeters();
  DrawLevels(true);
  DrawClips(true);
  ShowRecordPicture(false);
  // Adding to an existing file keeps its format, so the format controls are locked.
  if (!newRecording_) EnableFormatControls(false);

  std::string caption;
  if (fullPathCaption_) {
    caption = plat::FormatText(plat::LoadString(kCaptionFullId).c_str(), PathForText(path_).c_str());
  } else {
    // With no slash, npos + 1 is 0 and the whole path is the name; the extension, dot included, is
    // formatted apart from the name.
    std::string name = path_.substr(path_.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (dot != std::string::npos) name.resize(dot);
    caption = plat::FormatText(plat::LoadString(kCaptionNameId).c_str(), PathForText(name).c_str(),
                               PathForText(ext).c_str());
  }
  // The caption is built in code page 1252 and converted for the window title.
  setWindowTitle(FromCp1252(caption));
  return true;
}

void CRecordDlg::OnCommand(unsigned id) {
  switch (id) {
    case kRecord: OnRecordButton(); break;
    case kStop: OnStopButton(); break;
    case kPause: OnPauseButton(); break;
    case kPlay: OnPlayButton(); break;
    case kRewind:
    case kForward: break;  // pressed and released, not clicked
    case kRate11:
    case kRate22:
    case kRate44:
    case kRateOther:
    case kMono:
    case kStereo:
    case kBits8:
    case kBits16: OnFormatChange(); break;
    default: CSkinDialog::OnCommand(id);
  }
}

void CRecordDlg::OnCancel() {
  windTimer_->stop();
  if (playing_) StopPlayback();
  // Stopping input rewrites the header through CloseInput, so closing keeps what was recorded.
  if (input_ || inputRunning_) StopInput();
  RecordFormat& last = LastRecordFormat();
  // The rate is read without a message. An invalid Other rate is stored as 1, and only a valid one
  // replaces the remembered Other rate.
  const std::uint32_t rate = RateFromControls(false);
  last.rate = rate ? rate : 1;
  last.otherRate = format_.otherRate;
  if (IsChecked(kRateOther) && rate) last.otherRate = rate;
  last.mono = IsChecked(kMono);
  last.bits = IsChecked(kBits8) ? 8 : 16;
  EndDialog(IDCANCEL);
}

// --- Controls ---

bool CRecordDlg::IsChecked(unsigned id) const {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  return button && button->isChecked();
}

void CRecordDlg::Check(unsigned id) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) button->setChecked(true);
}

void CRecordDlg::EnableItem(unsigned id, bool enable) {
  if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

void CRecordDlg::EnableFormatControls(bool enable) {
  for (unsigned id : {kRate11, kRate22, kRate44, kRateOther, kMono, kStereo, kBits8, kBits16})
    EnableItem(id, enable);
  // The Other field is enabled only when Other is also chosen.
  EnableItem(kOtherRate, enable && IsChecked(kRateOther));
}

std::uint32_t CRecordDlg::RateFromControls(bool showMessage) const {
  if (IsChecked(kRate11)) return 11025;
  if (IsChecked(kRate22)) return 22050;
  if (IsChecked(kRate44)) return 44100;
  const std::uint32_t rate = ParseRate(GetItemText(kOtherRate));
  if (!rate && showMessage) ShowErrorId(kBadRateId);
  return rate;
}

void CRecordDlg::OnFormatChange() {
  if (!laidOut_) return;
  const bool other = IsChecked(kRateOther);
  const QWidget* otherButton = GetDlgItem(kRateOther);
  // The field also follows the Other button's own state, which stays disabled while the format is
  // locked.
  EnableItem(kOtherRate, other && otherButton && otherButton->isEnabled());
  if (!other) {
    // Leaving Other keeps a valid typed rate as the remembered one and rewrites the field with it,
    // so invalid text falls back to the last valid rate.
    if (const std::uint32_t typed = ParseRate(GetItemText(kOtherRate))) format_.otherRate = typed;
    SetItemInt(kOtherRate, static_cast<int>(format_.otherRate));
  }
  const std::uint32_t rate = RateFromControls(true);
  // After the message, an invalid Other rate leaves format_ as it was.
  if (!rate) return;
  format_.rate = rate;
  format_.mono = IsChecked(kMono);
  format_.bits = IsChecked(kBits8) ? 8 : 16;
  ShowFreeTime();
  ArrangeMeters();
}

void CRecordDlg::ArrangeMeters() {
  const bool mono = IsChecked(kMono);
  // Mono centres the single meter between the two places: (458 - 428) / 2 = 15 moves the left
  // meter to 443 and the right scale to 469, 2 pixels right of that meter.
  const int shift = mono ? (kMeterX[1] - kMeterX[0]) / 2 : 0;
  const auto place = [this](unsigned id, int x) {
    if (QWidget* w = GetDlgItem(id)) w->move(x, w->y());
  };
  place(kLeftMeter, kMeterX[0] + shift);
  place(kLeftClip, kMeterX[0] + shift);
  place(kLeftScale, kMeterX[0] - kScaleWidth - 2 + shift);
  place(kRightScale, kMeterX[1] + 26 - shift);
  for (unsigned id : {kRightMeter, kRightClip})
    if (QWidget* w = GetDlgItem(id)) w->setVisible(!mono);
  // The channel letters follow their meters.
  for (QLabel* label : findChildren<QLabel*>()) {
    // The letter labels have no id and are found by their text.
    if (label->text() == QLatin1String("L")) label->move(kMeterX[0] + shift, label->y());
    if (label->text() == QLatin1String("R")) label->setVisible(!mono);
  }
}

// --- Texts ---

std::string CRecordDlg::BytesTimeText(std::int64_t bytes, std::int64_t seconds) {
  // Bytes are right-aligned in ten places, then minutes and two second digits: 125 s shows as "
  // 2:05".
  return plat::FormatText("%10ld bytes (%3ld:%1ld%1ld)", static_cast<long>(bytes), static_cast<long>(seconds / 60),
                          static_cast<long>(seconds % 60 / 10), static_cast<long>(seconds % 10));
}

std::string CRecordDlg::CounterText(std::int64_t position, std::int64_t end, std::uint32_t rate) {
  std::int64_t t = position;
  // At the very end the counter shows the last frame's time: with end 441000 at 44100 Hz, position
  // 441000 shows 00:00:09, not 00:00:10.
  if (t > 0 && t >= end) --t;
  const std::int64_t s = rate ? t / rate : 0;
  const std::int64_t h = s / 3600, m = s / 60 % 60, sec = s % 60;
  return plat::FormatText("%1ld%1ld:%1ld%1ld:%1ld%1ld", static_cast<long>(h / 10), static_cast<long>(h % 10),
                          static_cast<long>(m / 10), static_cast<long>(m % 10), static_cast<long>(sec / 10),
                          static_cast<long>(sec % 10));
}

std::int64_t CRecordDlg::RoomBytes(std::int64_t freeDisk, std::uint64_t dataBytes) {
  // The room is the smaller of the free disk space and what the RIFF data limit still allows, and
  // never negative.
  const std::int64_t formatRoom =
      dataBytes >= kRiffDataLimit ? 0 : static_cast<std::int64_t>(kRiffDataLimit - dataBytes);
  return std::max<std::int64_t>(std::min(freeDisk, formatRoom), 0);
}

void CRecordDlg::ShowFreeTime() {
  // Recorded bytes use the file header's block size, while the time uses the format in the
  // controls: 44100 Hz stereo 16-bit takes 176400 bytes a second.
  const std::int64_t room = RoomBytes(freeBytes_, static_cast<std::uint64_t>(end_) * header_.blockAlign);
  const std::int64_t perSecond =
      static_cast<std::int64_t>(format_.rate) * (format_.mono ? 1 : 2) * (format_.bits == 8 ? 1 : 2);
  SetItemText(kFreeText, BytesTimeText(room, perSecond ? room / perSecond : 0));
}

void CRecordDlg::ShowRecorded() {
  const std::int64_t bytes = end_ * header_.blockAlign;
  // A header rate of 0 shows 0 seconds.
  SetItemText(kRecordedText, BytesTimeText(bytes, header_.sampleRate ? end_ / header_.sampleRate : 0));
}

void CRecordDlg::ShowCounter() {
  SetItemText(kCounterText, CounterText(position_, end_, header_.sampleRate));
}

void CRecordDlg::ShowRecordPicture(bool armed) {
  if (SetButtonAlternate(kRecord, armed)) {
    if (QWidget* button = GetDlgItem(kRecord)) button->update();
  }
}

void CRecordDlg::ReadFreeBytes() {
  freeBytes_ = GetFreeDiskSpace(path_);
}

// --- Levels ---

std::uint32_t CRecordDlg::BufferBytes(const plat::PcmFormat& format, int buffersPerSecond) {
  // Below 256 bytes the rounding would leave nothing; 256 bytes hold whole frames of every format.
  return std::max<std::uint32_t>(plat::WaveBufferBytes(format, buffersPerSecond, true), 256);
}

int CRecordDlg::LevelOfPeak(int peak) {
  // Negative peaks count as 0; a clipping peak shows the top level.
  peak = std::max(peak, 0);
  if (ClipOfPeak(peak)) return kMaxLevel;
  // The peak, in 16-bit units, is compared with 33000; adding 1 keeps log10 finite for silence. A
  // peak of 16000 gives about -6.3 dB, above -9 but not -6, so level kMaxLevel - 2; silence gives
  // about -90.4 dB, so level kMaxLevel - 11.
  const double db = 20.0 * std::log10((peak + 1) / 33000.0);
  for (int i = 0; i < 12; ++i)
    if (db > kThresholds[i]) return kMaxLevel - i;
  return 0;
}

void CRecordDlg::MeasurePeaks(std::span<const std::uint8_t> bytes, int channels, int bits, bool sparse,
                              int peaks[2]) {
  const int sampleBytes = bits == 8 ? 1 : 2;
  const std::size_t align = static_cast<std::size_t>(channels * sampleBytes);
  // The sparse meter reads one frame every 128 bytes (8-bit) or 256 bytes (16-bit) instead of
  // every frame.
  const std::size_t step = sparse ? (bits == 8 ? 128 : 256) : align;
  int maxima[2], minima[2];
  // Extremes start at silence (128 for unsigned 8-bit, 0 for signed 16-bit), so an empty buffer
  // gives a peak of 0.
  for (int c = 0; c < 2; ++c) maxima[c] = minima[c] = bits == 8 ? 128 : 0;
  for (std::size_t at = 0; at + align <= bytes.size(); at += step) {
    for (int c = 0; c < channels; ++c) {
      const std::size_t i = at + static_cast<std::size_t>(c * sampleBytes);
      // 16-bit samples are signed little-endian; 8-bit samples are unsigned.
      const int v = bits == 8 ? bytes[i] : static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8);
      maxima[c] = std::max(maxima[c], v);
      minima[c] = std::min(minima[c], v);
    }
  }
  for (int c = 0; c < 2; ++c) {
    // A mono file shows its one channel on both meters.
    const int k = c < channels ? c : 0;
    int peak;
    if (bits == 8) {
      // 8-bit peaks are distances from 128, capped at 127 and scaled to 16-bit units: a maximum of
      // 200 and a minimum of 60 give 72, so 18432.
      peak = std::min(std::max(std::abs(maxima[k] - 128), std::abs(minima[k] - 128)), 127) * 256;
    } else {
      // Adding 1 to the minimum turns -32768 into 32767, the same top as the positive side.
      peak = std::max(std::abs(maxima[k]), std::abs(minima[k] + 1));
    }
    peaks[c] = std::max(peak, 0);
  }
}

void CRecordDlg::Measure(std::span<const std::uint8_t> bytes) {
  int peaks[2];
  // The fake VU setting selects the sparse reading.
  MeasurePeaks(bytes, header_.channels, header_.bitsPerSample, settings_.fakeVuDisplay != 0, peaks);
  for (int c = 0; c < 2; ++c) {
    levels_[c] = LevelOfPeak(peaks[c]);
    clips_[c] = ClipOfPeak(peaks[c]);
  }
}

void CRecordDlg::DrawLevels(bool force) {
  const unsigned meters[2] = {kLeftMeter, kRightMeter};
  for (int c = 0; c < 2; ++c) {
    const int level = std::clamp(levels_[c], 0, kMaxLevel);
    // Unless force is set, as at setup, only changed levels are redrawn.
    if (!force && level == shownLevels_[c]) continue;
    shownLevels_[c] = level;
    if (QLabel* meter = Label(this, meters[c])) meter->setPixmap(LoadPlainBitmap(kLevelBitmaps[level]));
  }
}

void CRecordDlg::DrawClips(bool force) {
  const unsigned lamps[2] = {kLeftClip, kRightClip};
  for (int c = 0; c < 2; ++c) {
    const int clip = clips_[c] ? 1 : 0;
    if (!force && clip == shownClips_[c]) continue;
    shownClips_[c] = clip;
    if (QLabel* lamp = Label(this, lamps[c])) lamp->setPixmap(LoadPlainBitmap(clip ? kClipOnBitmap : kClipOffBitmap));
  }
}

void CRecordDlg::ZeroMeters() {
  levels_[0] = levels_[1] = 0;
  clips_[0] = clips_[1] = false;
  DrawLevels(false);
  DrawClips(false);
}

void CRecordDlg::ShowLevels(int left, int right, bool clipLeft, bool clipRight) {
  levels_[0] = left;
  levels_[1] = right;
  clips_[0] = clipLeft;
  clips_[1] = clipRight;
  DrawLevels(false);
  DrawClips(false);
}

// --- Position ---

void CRecordDlg::SeekToPosition() {
  if (fileOpen_) file_.SeekFrame(position_, 0);
}

void CRecordDlg::StepBy(std::int64_t frames) {
  // Winding stays within 0 and end_; StepBack and StepForward pass one second of frames.
  position_ = std::clamp<std::int64_t>(position_ + frames, 0, end_);
  SeekToPosition();
  ShowCounter();
}

void CRecordDlg::StepBack() {
  StepBy(-static_cast<std::int64_t>(header_.sampleRate));
}

void CRecordDlg::StepForward() {
  StepBy(header_.sampleRate);
}

void CRecordDlg::GoToStart() {
  position_ = 0;
  SeekToPosition();
  ShowCounter();
}

void CRecordDlg::GoToEnd() {
  // The end stops on the last frame, or on 0 for an empty file.
  position_ = std::max<std::int64_t>(end_ - 1, 0);
  SeekToPosition();
  ShowCounter();
}

void CRecordDlg::OnWindButton(unsigned button, bool down, bool ctrl) {
  // Releasing stops any repetition; a Ctrl press jumps without repeating.
  if (!down) {
    windTimer_->stop();
    return;
  }
  if (ctrl) {
    button == kRewind ? GoToStart() : GoToEnd();
    return;
  }
  // The first step comes at the press, repetition after 500 ms.
  button == kRewind ? StepBack() : StepForward();
  windButton_ = button;
  windTicks_ = 0;
  windTimer_->start(500);
}

void CRecordDlg::OnTimer(unsigned button) {
  button == kRewind ? StepBack() : StepForward();
  // After the first tick the timer runs every 100 ms.
  if (windTicks_++ == 0) windTimer_->start(100);
}

// --- Input ---

plat::PcmFormat CRecordDlg::FilePcm() const {
  return plat::PcmFormat{header_.channels, header_.sampleRate, header_.bitsPerSample};
}

bool CRecordDlg::TakeFormatFromControls() {
  const std::uint32_t rate = RateFromControls(true);
  if (!rate) return false;
  header_.channels = IsChecked(kMono) ? 1 : 2;
  header_.bitsPerSample = IsChecked(kBits8) ? 8 : 16;
  header_.sampleRate = rate;
  // blockAlign is bytes per frame: stereo 16-bit gives 4, and so 176400 bytes a second at 44100
  // Hz.
  header_.blockAlign = static_cast<std::uint16_t>(header_.channels * header_.bitsPerSample / 8);
  header_.bytesPerSecond = header_.blockAlign * rate;
  file_.SetHeader(header_);
  // The header is read back so the dialog works with what the file kept.
  file_.GetHeader(&header_);
  SeekToPosition();
  return true;
}

bool CRecordDlg::StartInput() {
  // Playback and input never run together.
  if (playing_) StopPlayback();
  if (plat::AudioSystem().DeviceCount(plat::WaveDirection::kInput) == 0) {
    ShowErrorId(kNoInputId);
    return false;
  }
  if (!fileOpen_) return false;
  // While input already runs (monitoring) its format stays; the controls are read only when input
  // starts from idle.
  if (!inputRunning_ && !TakeFormatFromControls()) return false;
  // An open device is stopped before a new one is opened.
  if (input_) StopInput();
  if (!OpenInput()) return false;
  inputRunning_ = true;
  monitoring_ = true;
  inputFailed_ = false;
  // Winding and playing stay locked while input runs; StopInput unlocks them.
  for (unsigned id : {kRewind, kPlay, kForward}) EnableItem(id, false);
  if (plat::WaveResult started = input_->Start(); !started.Ok()) {
    ShowError(started.error);
    // A failed start goes through StopInput, so the device closes and the flags and buttons return
    // to idle.
    StopInput();
    return false;
  }
  return true;
}

bool CRecordDlg::OpenInput() {
  ReadFreeBytes();
  const plat::PcmFormat format = FilePcm();
  auto opened = plat::AudioSystem().OpenInput(settings_.waveInDevice, format,
                                              [this](const plat::WaveInData& filled) { OnWimData(filled); });
  if (!opened.device) {
    ShowError(opened.error);
    return false;
  }
  input_ = std::move(opened.device);
  // Buffers are sized for the configured count a second, and hold at least 256 bytes.
  inputBytes_ = BufferBytes(format, settings_.recordBuffersPerSecond);
  inputOutstanding_ = 0;
  for (int tag = 0; tag < kBufferCount; ++tag) {
    // kBufferCount buffers are queued, tagged 0 to kBufferCount - 1; inputOutstanding_ counts
    // those the device holds, so stopping knows when all are back.
    if (plat::WaveResult added = input_->AddBuffer(inputBytes_, static_cast<std::uintptr_t>(tag)); !added.Ok()) {
      ShowError(added.error);
      CloseInput();
      return false;
    }
    ++inputOutstanding_;
  }
  return true;
}

void CRecordDlg::WaitForInputBuffers() {
  QElapsedTimer waited;
  waited.start();
  // Events other than user input are processed so that returned buffers reach OnWimData and lower
  // inputOutstanding_; the wait gives up after 3 s.
  while (inputOutstanding_ > 0 && waited.elapsed() < kDrainLimitMs)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

void CRecordDlg::StopInput() {
  // stopping_ makes nested calls return at once. During the drain OnWimData does not queue buffers
  // again, and WriteRecorded does not stop the input a second time.
  if (stopping_) return;
  stopping_ = true;
  if (input_) {
    // Every queued buffer comes back with what it holds; those recorded while writing was
    // on are written before the device closes.
    input_->Reset();
    WaitForInputBuffers();
    CloseInput();
  }
  stopping_ = false;
  // The flags are cleared only after the drain, so buffers returned by Reset are still written
  // while writing_ was on.
  inputRunning_ = writing_ = monitoring_ = armed_ = false;
  ZeroMeters();
  for (unsigned id : {kRewind, kPlay, kForward}) EnableItem(id, true);
  ShowCounter();
  ShowRecorded();
}

void CRecordDlg::CloseInput() {
  if (!input_) return;
  const plat::WaveResult closed = input_->Close();
  input_.reset();
  inputOutstanding_ = 0;
  // The header follows the data whatever the device answered. A write that failed outright
  // (a full disk at a buffer's edge) leaves the file object refusing every access: it is
  // opened again so that the header still reaches the disk.
  if (fileOpen_ && !file_.IsOk()) {
    // The file is reopened without OF_CREATE, so it is not created anew.
    file_.Close();
    fileOpen_ = file_.Open(path_, OF_READWRITE) != 0;
  }
  if (fileOpen_) {
    file_.WriteHeader();
    file_.GetHeader(&header_);
    SeekToPosition();
  }
  if (!closed.Ok()) ShowError(closed.error);
}

bool CRecordDlg::WriteRecorded(std::span<const std::uint8_t> bytes) {
  // A blockAlign of 0 counts as 1, so the divisions stay defined.
  const int align = std::max<int>(header_.blockAlign, 1);
  const auto frames = static_cast<std::int64_t>(bytes.size()) / align;
  const std::int64_t limit = static_cast<std::int64_t>(kRiffDataLimit / static_cast<std::uint64_t>(align));
  // Frames are written only up to the RIFF data limit: 10 frames below it with a 100-frame buffer
  // allows 10.
  const std::int64_t allowed = std::clamp<std::int64_t>(limit - position_, 0, frames);
  std::int32_t written = 0;
  if (allowed > 0) {
    SeekToPosition();
    const int expand = file_.SetExpand8Bit(0);
    written = std::max(file_.WriteFrames(bytes.data(), static_cast<std::int32_t>(allowed)), 0);
    file_.SetExpand8Bit(expand);
  }
  if (written > 0) {
    position_ += written;
    end_ = std::max(end_, position_);
  }
  if (written == frames) return true;
  // A full disk or a file at the RIFF limit: the recording ends here with the header true to
  // what was written.
  inputFailed_ = true;
  writing_ = false;
  // Fewer frames than allowed means the disk refused the write; all allowed frames but fewer than
  // the buffer means the RIFF limit.
  const unsigned message = written < allowed ? kDiskFullId : kRiffLimitId;
  // Inside StopInput's drain only the flags and the message apply; the running StopInput finishes
  // the stop.
  if (!stopping_) {
    StopInput();
    ShowRecordPicture(false);
    EnableItem(IDCANCEL, true);
    EnableItem(kRecord, true);
  }
  ShowErrorId(message);
  return false;
}

void CRecordDlg::OnWimData(const plat::WaveInData& filled) {
  // Every returned buffer lowers the count the drain waits on, whether it is written or not.
  --inputOutstanding_;
  // Levels are measured from every buffer, so monitoring shows the input before recording starts.
  Measure(filled.data);
  // After a failed write the buffer is not queued again.
  if (writing_ && !inputFailed_ && !WriteRecorded(filled.data)) return;
  if (!stopping_ && input_) {
    // The same tag goes back to the device unless the input is stopping or closed.
    if (input_->AddBuffer(inputBytes_, filled.tag).Ok()) ++inputOutstanding_;
  }
  const std::uint32_t counter = ++RecordCounters().input;
  if (writing_) {
    // The texts update on every fourth buffer while writing.
    if ((counter & 3) == 0) {
      ShowRecorded();
      ShowCounter();
    }
  } else if (armed_ && (counter & 3) == 3) {
    blinkOn_ = !blinkOn_;
    ShowRecordPicture(blinkOn_);
  }
  if (monitoring_) {
    DrawLevels(false);
    DrawClips(false);
  }
}

// --- Buttons ---

void CRecordDlg::OnRecordButton() {
  // A Record press while armed input runs does nothing.
  if (inputRunning_ && armed_) return;
  // From monitoring, StartInput restarts the device with the format kept.
  if (!StartInput()) return;
  EnableFormatControls(false);
  EnableItem(kRecord, false);
  // Close and Record stay disabled until Stop or a failed write.
  EnableItem(IDCANCEL, false);
  ShowRecordPicture(true);
  if (QWidget* stop = GetDlgItem(kStop)) stop->setFocus();
  armed_ = true;
  writing_ = true;
  recordedHere_ = true;
  // Recording writes from the counter's position onward.
  SeekToPosition();
}

void CRecordDlg::OnStopButton() {
  if (inputRunning_) {
    if (armed_) {
      StopInput();
      ShowRecordPicture(false);
      EnableItem(IDCANCEL, true);
      EnableItem(kRecord, true);
    } else {
      // From monitoring, Stop acts as Pause, which stops the input there.
      OnPauseButton();
    }
  } else if (playing_ && output_) {
    // No more buffers are queued; with noMoreToPlay_ set, OnWomDone stops playback once queued_
    // reaches zero.
    noMoreToPlay_ = true;
    output_->Reset();
  }
  ShowRecorded();
}

void CRecordDlg::OnPauseButton() {
  if (playing_ && output_) {
    // Pause toggles playback between paused and running.
    playPaused_ ? output_->Restart() : output_->Pause();
    playPaused_ = !playPaused_;
    return;
  }
  if (!inputRunning_) {
    // Pause from idle starts monitoring: input without writing.
    if (StartInput()) EnableFormatControls(false);
    return;
  }
  if (armed_) {
    // When armed, Pause toggles writing; resuming seeks to position_ first.
    writing_ = !writing_;
    blinkOn_ = writing_;
    ShowRecordPicture(writing_);
    if (writing_) SeekToPosition();
    return;
  }
  StopInput();
  // Monitoring stops; the format is unlocked again only for a new recording that has not yet
  // recorded in this dialog.
  if (!recordedHere_ && newRecording_) EnableFormatControls(true);
}

void CRecordDlg::OnPlayButton() {
  if (!playing_) StartPlayback();
}

// --- Playback ---

void CRecordDlg::StartPlayback() {
  if (inputRunning_ || input_) StopInput();
  // Nothing plays within kPlayEndMargin frames of the end.
  if (!fileOpen_ || position_ >= end_ - kPlayEndMargin) return;
  if (plat::AudioSystem().DeviceCount(plat::WaveDirection::kOutput) == 0) {
    ShowErrorId(kNoOutputId);
    return;
  }
  ReadFreeBytes();
  const plat::PcmFormat format = FilePcm();
  auto opened = plat::AudioSystem().OpenOutput(settings_.waveOutDevice, format,
                                               [this](const plat::WaveOutDone& done) { OnWomDone(done); });
  if (!opened.device) {
    ShowError(opened.error);
    return;
  }
  output_ = std::move(opened.device);
  outputBytes_ = BufferBytes(format, settings_.playBuffersPerSecond);
  // readPosition_ runs ahead of position_ by what is queued; position_ advances only as buffers
  // finish.
  readPosition_ = position_;
  noMoreToPlay_ = false;
  queued_ = 0;
  playing_ = true;
  playPaused_ = false;
  EnableItem(kRecord, false);
  EnableItem(IDCANCEL, false);
  // Queueing stops early once the file runs out.
  for (int tag = 0; tag < kBufferCount && !noMoreToPlay_; ++tag) QueuePlayBuffer(tag);
  // If not even one buffer could be queued, playback ends at once.
  if (queued_ == 0) StopPlayback();
}

bool CRecordDlg::QueuePlayBuffer(int tag) {
  const int align = std::max<int>(header_.blockAlign, 1);
  std::vector<std::uint8_t>& buffer = playBuffers_[static_cast<std::size_t>(tag)];
  buffer.resize(outputBytes_);
  // Whole frames per buffer: 4096 bytes of stereo 16-bit give 1024 frames.
  const auto frames = static_cast<std::int32_t>(outputBytes_ / static_cast<std::uint32_t>(align));
  // The file is positioned before every read, because other calls such as winding also seek it.
  file_.SeekFrame(readPosition_, 0);
  const int expand = file_.SetExpand8Bit(0);
  const std::int32_t got = std::max(file_.ReadFrames(buffer.data(), frames), 0);
  file_.SetExpand8Bit(expand);
  // A short read means the end of the file is reached.
  if (got < frames) noMoreToPlay_ = true;
  if (got == 0) return false;
  readPosition_ += got;
  const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(got) * align);
  if (!output_->Write(bytes, static_cast<std::uintptr_t>(tag)).Ok()) {
    noMoreToPlay_ = true;
    return false;
  }
  ++queued_;
  return true;
}

void CRecordDlg::OnWomDone(const plat::WaveOutDone& done) {
  const int align = std::max<int>(header_.blockAlign, 1);
  // position_ follows what the device has finished playing, in frames.
  position_ += static_cast<std::int64_t>(done.bytes) / align;
  // Empty returns and tags outside the buffer table leave the meters alone; the measured length is
  // capped at the buffer's size.
  if (done.bytes > 0 && done.tag < static_cast<std::uintptr_t>(kBufferCount)) {
    const std::vector<std::uint8_t>& buffer = playBuffers_[done.tag];
    Measure(std::span<const std::uint8_t>(buffer.data(), std::min(done.bytes, buffer.size())));
    DrawLevels(false);
    DrawClips(false);
  }
  // The counter refreshes on every fourth finished buffer.
  if ((RecordCounters().output++ & 3) == 3) ShowCounter();
  --queued_;
  // The finished tag's buffer is refilled at once from readPosition_.
  if (!noMoreToPlay_) QueuePlayBuffer(static_cast<int>(done.tag));
  if (noMoreToPlay_ && queued_ <= 0) StopPlayback();
}

void CRecordDlg::StopPlayback() {
  if (output_) {
    output_->Reset();
    output_->Close();
    output_.reset();
  }
  playing_ = false;
  playPaused_ = false;
  queued_ = 0;
  EnableItem(IDCANCEL, true);
  EnableItem(kRecord, true);
  ZeroMeters();
  ShowCounter();
  // The file is set back to position_, since playback reads left it at readPosition_.
  SeekToPosition();
}
