#include "toolbox/TrimLengthDlg.h"

#include <QLineEdit>
#include <algorithm>
#include <cstdlib>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/RateChoice.h"
#include "toolbox/Resampler.h"
#include "ui/AuditionHost.h"

namespace {

constexpr unsigned kBytesId = 1058;
constexpr unsigned kPercentId = 1059;
constexpr unsigned kResetId = 1169;
constexpr unsigned kMsgBadLength = 5401;

DialogTemplate TrimTemplate() {
  DialogTemplate t{CTrimLengthDlg::kTemplateId, "Trim Length", QSize(380, 0), {}, false};
  auto& c = t.controls;
  c.push_back({ControlKind::Label, kNoControlId, "Source rate:", QRect(12, 10, 90, 20)});
  c.push_back({ControlKind::Label, 1168, "", QRect(106, 10, 90, 20)});
  c.push_back({ControlKind::Label, 1192, "", QRect(12, 34, 356, 20)});
  c.push_back({ControlKind::Label, kNoControlId, "New length (&bytes):", QRect(12, 64, 130, 20)});
  c.push_back({ControlKind::Edit, static_cast<int>(kBytesId), "", QRect(146, 62, 110, 24)});
  c.push_back({ControlKind::SkinButton, static_cast<int>(kResetId), "#@Rese&t", QRect(286, 62, 82, 24)});
  c.push_back({ControlKind::Label, kNoControlId, "New length (&%):", QRect(12, 94, 130, 20)});
  c.push_back({ControlKind::Edit, static_cast<int>(kPercentId), "", QRect(146, 92, 110, 24)});
  c.push_back({ControlKind::Label, kNoControlId, "&Quality:", QRect(12, 124, 90, 20)});
  c.push_back({ControlKind::ComboBox, 1107, "", QRect(146, 122, 110, 24)});
  AddAuditionControls(t, 158);
  return t;
}

const DialogTemplateRegistration kTemplate(TrimTemplate());

}  // namespace

CTrimLengthDlg::CTrimLengthDlg(IAuditionHost* source, std::int64_t fileBytes, std::int64_t dataOffset, int frameSize)
    : CAuditionDlg(kTemplateId, source), fileBytes_(fileBytes), dataOffset_(dataOffset),
      frameSize_(std::max(1, frameSize)), bytes_(fileBytes) {
  SetHelpContext(20162);
  InitRateControls(*this);
  LoadParams(RememberedTrimLengthSettings());
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kBytesId)))
    connect(edit, &QLineEdit::textEdited, this, [this] { FromBytes(); });
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kPercentId)))
    connect(edit, &QLineEdit::textEdited, this, [this] { FromPercent(); });
  rate_ = RateFor(bytes_);
  StoreParams(params_);
}

CProcessRecord* CTrimLengthDlg::GetSavedSettings() {
  return &RememberedTrimLengthSettings();
}

int CTrimLengthDlg::RateFor(std::int64_t newBytes) const {
  const std::int64_t dataBytes = fileBytes_ - dataOffset_;
  const std::int64_t wanted = newBytes - dataOffset_;
  if (!Source() || dataBytes < 2 * frameSize_ || wanted < 2 * frameSize_) return 0;
  const std::int64_t rate = static_cast<std::int64_t>(Source()->GetSampleRate()) * wanted / dataBytes;
  return rate >= 1 && rate <= 0x7FFFFFFF ? static_cast<int>(rate) : 0;
}

bool CTrimLengthDlg::OnInitDialog() {
  CAuditionDlg::OnInitDialog();
  SetItemInt(1168, Source() ? Source()->GetSampleRate() : 0);
  SetItemText(1192, plat::FormatText("File length: %lld bytes", static_cast<long long>(fileBytes_)));
  return true;
}

void CTrimLengthDlg::FromBytes() {
  if (coupling_ || fileBytes_ <= 0) return;
  coupling_ = true;
  const long long c = std::strtoll(GetItemText(kBytesId).c_str(), nullptr, 10);
  SetItemText(kPercentId,
              plat::FormatText("%3.2f", std::max(0.01, 100.0 * static_cast<double>(c) / static_cast<double>(fileBytes_))));
  coupling_ = false;
}

void CTrimLengthDlg::FromPercent() {
  if (coupling_) return;
  coupling_ = true;
  const double p = GetItemFloat(kPercentId);
  SetItemText(kBytesId, std::to_string(static_cast<long long>(p / 100.0 * static_cast<double>(fileBytes_))));
  coupling_ = false;
}

bool CTrimLengthDlg::DoDataExchange(bool save) {
  if (!CAuditionDlg::DoDataExchange(save)) return false;
  if (!save) {
    coupling_ = true;
    SetItemText(kBytesId, std::to_string(static_cast<long long>(bytes_)));
    const double percent =
        fileBytes_ > 0 ? 100.0 * static_cast<double>(bytes_) / static_cast<double>(fileBytes_) : 100.0;
    SetItemText(kPercentId, plat::FormatText("%3.2f", percent));
    coupling_ = false;
    ShowRate(*this, 44100, order_);
    return true;
  }
  const std::string text = GetItemText(kBytesId);
  char* end = nullptr;
  const long long bytes = std::strtoll(text.c_str(), &end, 10);
  const double percent = static_cast<double>(bytes) * 100.0 / static_cast<double>(std::max<std::int64_t>(1, fileBytes_));
  const int rate = text.empty() || *end != '\0' ? 0 : RateFor(bytes);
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
  if (!Source() || rate_ <= 0) return false;
  CWaveFile source;
  if (!source.Open(Source()->GetPathName(), OF_READ)) return false;
  if (ResampleRange(&source, &ResultFile(), first, last + 1, rate_, order_, false, [](double) { return 0; }) !=
      kResampleDone)
    return false;
  // The new length plays at the source's rate.
  WAVEFILEHEADER own;
  WAVEFILEHEADER h;
  if (!source.GetHeader(&own) || !ResultFile().GetHeader(&h)) return false;
  h.sampleRate = own.sampleRate;
  h.bytesPerSecond = own.bytesPerSecond;
  ResultFile().SetHeader(h);
  return ResultFile().WriteHeader() >= 0;
}

void CTrimLengthDlg::OnCommand(unsigned id) {
  if (id == kResetId) {
    bytes_ = fileBytes_;
    UpdateData(false);
    return;
  }
  CAuditionDlg::OnCommand(id);
}
