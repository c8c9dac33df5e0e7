/*
 * Trim Length's dialog registers its template and a grey and a red note image. It keeps three
 * fields (bytes, percent of the whole file, seconds) in step: an edit in any one becomes a byte
 * count, and Couple writes that count into the other two. The spins step a field and then run the
 * same handler as typing. Saving checks the byte field and turns it into rate_ through RateFor;
 * ProcessBlock resamples the block to rate_ and then puts the source's rate back into the result's
 * header.
 */
#include "toolbox/TrimLengthDlg.h"

#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/TimeFormat.h"
#include "storage/WaveFile.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/RateChoice.h"
#include "toolbox/Resampler.h"
#include "ui/AuditionHost.h"
#include "ui/Resources.h"
#include "ui/SpinControl.h"

namespace {

constexpr unsigned kBytesId = 1058;
constexpr unsigned kPercentId = 1059;
constexpr unsigned kResetId = 1169;
constexpr unsigned kSecondsId = 1189;
constexpr unsigned kSecondsSpinId = 1186;
constexpr unsigned kBytesSpinId = 1187;
constexpr unsigned kPercentSpinId = 1188;
constexpr unsigned kIndicatorId = 1191;
constexpr unsigned kLengthId = 1192;
constexpr unsigned kMsgBadLength = 5401;

DialogTemplate TrimTemplate() {
  DialogTemplate t{CTrimLengthDlg::kTemplateId, "Trim Length", QSize(380, 0), {}, false};
  auto& c = t.controls;
  // Each spin sits just right of its edit, at the edit's height.
  auto spin = [&c](unsigned id, int y) {
    c.push_back({ControlKind::Custom, static_cast<int>(id), "", QRect(260, y, 16, 24), 0, kSpinClassName});
  };
  c.push_back({ControlKind::Label, kNoControlId, "Source rate:", QRect(12, 10, 90, 20)});
  c.push_back({ControlKind::Label, 1168, "", QRect(106, 10, 90, 20)});
  c.push_back({ControlKind::Label, kNoControlId, "Length:", QRect(12, 34, 90, 20)});
  c.push_back({ControlKind::Label, static_cast<int>(kLengthId), "", QRect(106, 34, 262, 20)});
  c.push_back({ControlKind::Label, kNoControlId, "New length (&bytes):", QRect(12, 64, 130, 20)});
  c.push_back({ControlKind::Edit, static_cast<int>(kBytesId), "", QRect(146, 62, 110, 24)});
  spin(kBytesSpinId, 62);
  c.push_back({ControlKind::SkinButton, static_cast<int>(kResetId), "#@Rese&t", QRect(286, 62, 82, 24)});
  c.push_back({ControlKind::Label, kNoControlId, "New length (&%):", QRect(12, 94, 130, 20)});
  c.push_back({ControlKind::Edit, static_cast<int>(kPercentId), "", QRect(146, 92, 110, 24)});
  spin(kPercentSpinId, 92);
  c.push_back({ControlKind::Label, kNoControlId, "New length (&seconds):", QRect(12, 124, 130, 20)});
  c.push_back({ControlKind::Edit, static_cast<int>(kSecondsId), "", QRect(146, 122, 110, 24)});
  spin(kSecondsSpinId, 122);
  // Lit while the new length changes the pitch audibly (outside about -5 % .. +5 %).
  c.push_back({ControlKind::SkinButton, static_cast<int>(kIndicatorId), "*BMP_TRIMPITCH", QRect(306, 94, 44, 50),
               kCtlNoTabStop});
  c.push_back({ControlKind::Label, kNoControlId, "&Quality:", QRect(12, 154, 90, 20)});
  c.push_back({ControlKind::ComboBox, 1107, "", QRect(146, 152, 110, 24)});
  AddAuditionControls(t, 188);
  return t;
}

// The pitch indicator: a note, grey while the length stays near the source's, red when
// the new length moves the pitch noticeably.
QImage PitchNote(bool lit) {
  QImage image(32, 40, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = lit ? QColor(200, 0, 0) : QColor(128, 128, 128);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.save();
  p.translate(11, 31);
  p.rotate(-20);
  p.drawEllipse(QRectF(-7, -5, 14, 10));
  p.restore();
  p.setPen(QPen(ink, 2.2));
  p.drawLine(QPointF(17.2, 29), QPointF(17.2, 5));
  p.drawLine(QPointF(17.2, 5), QPointF(26, 13));
  return image;
}

void RegisterTrimArtwork() {
  // The constructor runs for every dialog; the static flag registers the two images once, the
  // plain name drawing the grey note and the name ending in A the red one.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterBitmap(QStringLiteral("BMP_TRIMPITCH"), [] { return PitchNote(false); });
  RegisterBitmap(QStringLiteral("BMP_TRIMPITCHA"), [] { return PitchNote(true); });
}

// The spins' steps: the next multiple of step above v, and the next one below v.
std::int64_t NextMultipleAbove(std::int64_t v, std::int64_t step) {
  // With step 10,000: 25,000 gives 30,000, and 30,000 gives 40,000.
  return (v / step + 1) * step;
}
std::int64_t NextMultipleBelow(std::int64_t v, std::int64_t step) {
  // Subtracting 1 first makes an exact multiple step a full step down: 30,000 gives 20,000, as
  // does 25,000; 0 and below give 0.
  return v > 0 ? (v - 1) / step * step : 0;
}

const DialogTemplateRegistration kTemplate(TrimTemplate());

}  // namespace

// frameSize is clamped to at least 1 because DurationFrames divides by it; bytes_ starts at the
// file's own size, that is 100 %.
CTrimLengthDlg::CTrimLengthDlg(IAuditionHost* source, std::int64_t fileBytes, std::int64_t dataOffset, int frameSize)
    : CAuditionDlg(kTemplateId, source), fileBytes_(fileBytes), dataOffset_(dataOffset),
      frameSize_(std::max(1, frameSize)), bytes_(fileBytes) {
  RegisterTrimArtwork();
  SetHelpContext(20162);
  InitRateControls(*this);
  LoadParams(RememberedTrimLengthSettings());
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kBytesId)))
    connect(edit, &QLineEdit::textEdited, this, [this] { FromBytes(); });
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kPercentId)))
    connect(edit, &QLineEdit::textEdited, this, [this] { FromPercent(); });
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kSecondsId)))
    connect(edit, &QLineEdit::textEdited, this, [this] { FromSeconds(); });
  for (unsigned id : {kBytesSpinId, kPercentSpinId, kSecondsSpinId}) {
    if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(id)))
      connect(spin, &CSpinControl::vscroll, this, [this, id](int code) { OnSpin(id, code); });
  }
  // With bytes_ equal to the file size this is the source's own rate, or 0 when the data hold
  // fewer than two frames.
  rate_ = RateFor(bytes_);
  StoreParams(params_);
}

CProcessRecord* CTrimLengthDlg::GetSavedSettings() {
  return &RememberedTrimLengthSettings();
}

int CTrimLengthDlg::RateFor(std::int64_t newBytes) const {
  const std::int64_t dataBytes = fileBytes_ - dataOffset_;
  const std::int64_t wanted = newBytes - dataOffset_;
  // Both the source's data and the wanted data, each counted past the data offset, must hold at
  // least two frames.
  if (!Source() || dataBytes < 2 * frameSize_ || wanted < 2 * frameSize_) return 0;
  // The product is formed in 64 bits before dividing: rate 44100, 1,000,000 data bytes, new size
  // 500,044 with offset 44 gives 44100 x 500,000 / 1,000,000 = 22050.
  const std::int64_t rate = static_cast<std::int64_t>(Source()->GetSampleRate()) * wanted / dataBytes;
  return rate >= 1 && rate <= 0x7FFFFFFF ? static_cast<int>(rate) : 0;
}

bool CTrimLengthDlg::OnInitDialog() {
  CAuditionDlg::OnInitDialog();
  SetItemInt(1168, Source() ? Source()->GetSampleRate() : 0);
  // Shows the data's duration at the source rate, then the whole file's size including the header.
  SetItemText(kLengthId, plat::FormatText("%s sec  (%lld bytes)", FormatDuration(DurationFrames(fileBytes_), Rate()).c_str(),
                                          static_cast<long long>(fileBytes_)));
  return true;
}

int CTrimLengthDlg::Rate() const {
  return Source() ? Source()->GetSampleRate() : 0;
}

std::int64_t CTrimLengthDlg::DurationFrames(std::int64_t bytes) const {
  return std::max<std::int64_t>(0, bytes - dataOffset_) / frameSize_;
}

std::int64_t CTrimLengthDlg::BytesForMs(std::int64_t ms) const {
  // The data offset counts as in the other two fields, so that the source's own duration
  // gives the file's size.
  const auto frames = static_cast<std::int64_t>(static_cast<double>(Rate()) * static_cast<double>(ms) / 1000.0);
  // Frames are truncated: 1500 ms at 44100 Hz is 66150 frames, which at 4 bytes per frame and a
  // 44-byte offset gives 264,644 bytes.
  return dataOffset_ + frames * frameSize_;
}

void CTrimLengthDlg::Couple(std::int64_t c, unsigned from) {
  // A file size of 0 or less would divide by zero in the percentage, so then nothing changes.
  if (fileBytes_ <= 0) return;
  // While set, the three From handlers return at once, so rewriting the fields does not start
  // another round.
  coupling_ = true;
  // The percentage counts the whole file, header included, and is never below 0.01: 500,044 of
  // 1,000,044 bytes shows 50.00 and lights the indicator.
  const double percent = std::max(0.01, 100.0 * static_cast<double>(c) / static_cast<double>(fileBytes_));
  if (from != kBytesId) SetItemText(kBytesId, std::to_string(static_cast<long long>(c)));
  if (from != kPercentId) SetItemText(kPercentId, plat::FormatText("%3.2f", percent));
  if (from != kSecondsId) SetItemText(kSecondsId, FormatDuration(DurationFrames(c), Rate()));
  ShowIndicator(percent < 94.991 || percent > 105.0);
  coupling_ = false;
}

void CTrimLengthDlg::ShowIndicator(bool on) {
  SetButtonAlternate(kIndicatorId, on);
  if (QWidget* button = GetDlgItem(kIndicatorId)) button->update();
}

void CTrimLengthDlg::FromBytes() {
  if (coupling_) return;
  Couple(std::strtoll(GetItemText(kBytesId).c_str(), nullptr, 10), kBytesId);
}

void CTrimLengthDlg::FromPercent() {
  if (coupling_) return;
  const double p = GetItemFloat(kPercentId);
  // The byte count is truncated: 50 % of 1,000,044 bytes gives 500,022.
  Couple(static_cast<std::int64_t>(p / 100.0 * static_cast<double>(fileBytes_)), kPercentId);
}

void CTrimLengthDlg::FromSeconds() {
  if (coupling_) return;
  Couple(BytesForMs(ParseTimeToMs(GetItemText(kSecondsId))), kSecondsId);
}

void CTrimLengthDlg::OnSpin(unsigned spinId, int code) {
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(spinId))) spin->Acknowledge(1, 0);
  // A code that gives no step does nothing.
  const int d = SpinDelta(code);
  if (d == 0) return;
  const bool up = d > 0;
  if (spinId == kBytesSpinId) {
    const std::int64_t c = std::strtoll(GetItemText(kBytesId).c_str(), nullptr, 10);
    // 123,456 steps to 130,000 or 120,000; stepping down from 10,000 gives 0, which the floor
    // lifts back to 10,000.
    const std::int64_t next = std::max<std::int64_t>(10000, up ? NextMultipleAbove(c, 10000) : NextMultipleBelow(c, 10000));
    SetItemText(kBytesId, std::to_string(static_cast<long long>(next)));
    FromBytes();
  } else if (spinId == kPercentSpinId) {
    const double p = GetItemFloat(kPercentId);
    // 50.5 steps to 51 or 50, a whole 50 to 51 or 49, and nothing goes below 1.
    const double next = std::max(1.0, up ? std::trunc(p) + 1.0 : std::ceil(p) - 1.0);
    SetItemText(kPercentId, plat::FormatText("%3.2f", next));
    FromPercent();
  } else if (spinId == kSecondsSpinId) {
    const std::int64_t ms = ParseTimeToMs(GetItemText(kSecondsId));
    const std::int64_t next = std::max<std::int64_t>(1, up ? NextMultipleAbove(ms, 100) : NextMultipleBelow(ms, 100));
    // Formatting the milliseconds as a duration at a rate of 1000 writes them in the field's
    // seconds form; 1,234 ms steps to 1,300 or 1,200.
    SetItemText(kSecondsId, FormatDuration(next, 1000));
    FromSeconds();
  }
}

bool CTrimLengthDlg::DoDataExchange(bool save) {
  if (!CAuditionDlg::DoDataExchange(save)) return false;
  if (!save) {
    // Loading writes the remembered bytes_ and lets Couple fill the percentage and seconds from
    // it.
    SetItemText(kBytesId, std::to_string(static_cast<long long>(bytes_)));
    Couple(bytes_, kBytesId);
    ShowRate(*this, 44100, order_);
    return true;
  }
  const std::string text = GetItemText(kBytesId);
  char* end = nullptr;
  // end lets the check below refuse trailing characters as well as empty text.
  const long long bytes = std::strtoll(text.c_str(), &end, 10);
  const double percent = static_cast<double>(bytes) * 100.0 / static_cast<double>(std::max<std::int64_t>(1, fileBytes_));
  const int rate = text.empty() || *end != '\0' ? 0 : RateFor(bytes);
  // Refused: text that is not a whole number, a rate of 0 from RateFor, or a length outside 0.01 %
  // to 400 % of the file; bytes_ and rate_ then keep their values.
  if (rate == 0 || percent < 0.01 || percent > 400.0) {
    ShowErrorId(kMsgBadLength);
    return false;
  }
  bytes_ = bytes;
  rate_ = rate;
  order_ = ReadOrder(*this);
  return true;
}

void CTrimLengthDlg::LoadParams(const CProcessRecord& record) {
  // Any order other than 4 becomes 8.
  order_ = static_cast<const CResampleRecord&>(record).Get().order == 4 ? 4 : 8;
}

void CTrimLengthDlg::StoreParams(CProcessRecord& record) const {
  CResampleRecord::Params p;
  p.destinationRate = rate_;
  p.order = order_;
  p.sourceRate = Source() ? Source()->GetSampleRate() : 0;
  p.mode = 1;
  static_cast<CResampleRecord&>(record).Set(p);
}

bool CTrimLengthDlg::ProcessBlock(std::int64_t first, std::int64_t last) {
  // A rate_ of 0, as left by a source too short for RateFor, gives no preview.
  if (!Source() || rate_ <= 0) return false;
  CWaveFile source;
  if (!source.Open(Source()->GetPathName(), OF_READ)) return false;
  if (ResampleRange(&source, &ResultFile(), first, last + 1, rate_, order_, false, [](double) { return 0; }) !=
      kResampleDone)
    return false;
  // The new length plays at the source's rate.
  WAVEFILEHEADER own;
  WAVEFILEHEADER h;
  // Only the rate and the bytes per second are copied, so the resampled frame count stays and the
  // result plays at the source's rate, longer or shorter than the block.
  if (!source.GetHeader(&own) || !ResultFile().GetHeader(&h)) return false;
  h.sampleRate = own.sampleRate;
  h.bytesPerSecond = own.bytesPerSecond;
  ResultFile().SetHeader(h);
  // A negative answer from WriteHeader counts as a failed preview.
  return ResultFile().WriteHeader() >= 0;
}

void CTrimLengthDlg::OnCommand(unsigned id) {
  if (id == kResetId) {
    // Reset only moves the fields back to the file's size; rate_ follows at the next save.
    bytes_ = fileBytes_;
    SetItemText(kBytesId, std::to_string(static_cast<long long>(bytes_)));
    Couple(bytes_, kBytesId);
    return;
  }
  CAuditionDlg::OnCommand(id);
}
