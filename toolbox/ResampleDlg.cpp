/*
 * Builds and registers two templates, Resample (with the quality control) and Adjust Sample Rate
 * (without it), and one dialog class serves both, chosen by adjust_. Resample starts from the
 * remembered settings, while Adjust starts at 44100 Hz and order 8. StoreParams copies the
 * starting values into params_. DoDataExchange moves the rate and order between the controls and
 * rate_ and order_. ProcessBlock renders the audition block into ResultFile: Resample resamples
 * it, while Adjust copies the frames and rewrites the header's rate.
 */
#include "toolbox/ResampleDlg.h"

#include "storage/FileServices.h"
#include "storage/WaveFile.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/RateChoice.h"
#include "toolbox/Resampler.h"
#include "ui/AuditionHost.h"

namespace {

DialogTemplate RateTemplate(unsigned id, const char* caption, bool quality) {
  DialogTemplate t{id, caption, QSize(380, 0), {}, false};
  AddRateControls(t, 8, quality);
  AddAuditionControls(t, quality ? 100 : 70);
  return t;
}

const DialogTemplateRegistration kResample(RateTemplate(CResampleDlg::kTemplateId, "Resample", true));
const DialogTemplateRegistration kAdjust(RateTemplate(11058, "Adjust Sample Rate", false));

}  // namespace

CResampleDlg::CResampleDlg(IAuditionHost* source, bool adjust)
    : CAuditionDlg(adjust ? 11058 : kTemplateId, source), adjust_(adjust) {
  SetHelpContext(adjust ? 20161 : 20160);
  InitRateControls(*this);
  if (adjust) {
    rate_ = 44100;
    order_ = 8;
  } else {
    LoadParams(RememberedResampleSettings());
  }
  StoreParams(params_);
}

CProcessRecord* CResampleDlg::GetSavedSettings() {
  return adjust_ ? nullptr : &RememberedResampleSettings();
}

bool CResampleDlg::OnInitDialog() {
  CAuditionDlg::OnInitDialog();
  // Shows the source's current rate, or 0 when there is no source.
  SetItemInt(1168, Source() ? Source()->GetSampleRate() : 0);
  ShowRate(*this, rate_, order_);
  return true;
}

bool CResampleDlg::DoDataExchange(bool save) {
  if (!CAuditionDlg::DoDataExchange(save)) return false;
  if (!save) {
    ShowRate(*this, rate_, order_);
    return true;
  }
  const int rate = ReadRate(*this);
  // A rate of 0 or below refuses the save and keeps the previous rate_ and order_.
  if (rate <= 0) return false;
  rate_ = rate;
  order_ = ReadOrder(*this);
  return true;
}

void CResampleDlg::LoadParams(const CProcessRecord& record) {
  const CResampleRecord::Params p = static_cast<const CResampleRecord&>(record).Get();
  rate_ = p.destinationRate > 0 ? p.destinationRate : 44100;
  // A stored rate of 0 or below falls back to 44100, and any order other than 4 becomes 8.
  order_ = p.order == 4 ? 4 : 8;
}

void CResampleDlg::StoreParams(CProcessRecord& record) const {
  CResampleRecord::Params p;
  p.destinationRate = rate_;
  p.order = order_;
  p.sourceRate = Source() ? Source()->GetSampleRate() : 0;
  p.mode = 0;
  static_cast<CResampleRecord&>(record).Set(p);
}

bool CResampleDlg::ProcessBlock(std::int64_t first, std::int64_t last) {
  if (!Source()) return false;
  CWaveFile source;
  // The source file is opened again, read-only, from its path on each block.
  if (!source.Open(Source()->GetPathName(), OF_READ)) return false;
  if (!adjust_)
    return ResampleRange(&source, &ResultFile(), first, last + 1, rate_, order_, false, [](double) { return 0; }) ==
           kResampleDone;
  // Adjust: the frames as they are, played at the new rate.
  if (!ResultFile().Recreate() || CopyWaveRange(&source, &ResultFile(), first, last - first + 1, 0) != 0) return false;
  WAVEFILEHEADER h;
  if (!ResultFile().GetHeader(&h)) return false;
  h.sampleRate = static_cast<std::uint32_t>(rate_);
  h.bytesPerSecond = h.sampleRate * h.blockAlign;
  ResultFile().SetHeader(h);
  // A negative WriteHeader result counts as a failed block.
  return ResultFile().WriteHeader() >= 0;
}
