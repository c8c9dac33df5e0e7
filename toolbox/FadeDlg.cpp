/*
 * Builds and registers the Fade In and Fade Out dialog templates and implements CFadeDlg. The
 * constructor reads rate, bit depth and length from the file's header; OnInitDialog fills the
 * fields from the remembered settings or the defaults, connects the edits and spins, and creates
 * the plot. Each edit or spin passes through a check that keeps the time and sample fields in step
 * through CFadeLength and then calls Changed, which drops any audition and redraws. OnOK and
 * OnAudition both go through Process, which plans with PlanFade and runs RunFade into the
 * soundfile or a temporary file.
 */
#include "toolbox/FadeDlg.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "toolbox/FadePlotLabels.h"
#include "toolbox/FileNames.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "toolbox/ToolContext.h"
#include "ui/Cp1252.h"
#include "ui/ProgressDlg.h"
#include "ui/SpinControl.h"

namespace {

constexpr unsigned kMsgSamplesRange = 5199;
constexpr unsigned kMsgRiseTime = 5207;
constexpr unsigned kMsgDecayTime = 5208;
constexpr unsigned kMsgLevelRange = 5209;

// The template id is kTemplateIn plus the direction, giving one template per direction.
DialogTemplate FadeTemplate(int direction) {
  DialogTemplate t{CFadeDlg::kTemplateIn + static_cast<unsigned>(direction), direction == kFadeIn ? "Fade In" : "Fade Out",
                   QSize(470, 264), {}, false};
  auto add = [&](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0,
                 const char* className = nullptr) { t.controls.push_back({kind, id, text, r, flags, className}); };
  add(ControlKind::Frame, CFadeDlg::kCurveArea, "", QRect(12, 12, 240, 190));
  const int x = 266;
  add(ControlKind::Label, kNoControlId, direction == kFadeIn ? "Rise &time [ms]" : "Decay &time [ms]",
      QRect(x, 12, 190, 18));
  add(ControlKind::Edit, CFadeDlg::kTime, "", QRect(x, 32, 110, 24));
  add(ControlKind::Custom, CFadeDlg::kTimeSpin200, "", QRect(x + 116, 32, 16, 24), 0, kSpinClassName);
  add(ControlKind::Custom, CFadeDlg::kTimeSpin1000, "", QRect(x + 138, 32, 16, 24), 0, kSpinClassName);
  add(ControlKind::Label, kNoControlId, "Number of &samples", QRect(x, 64, 190, 18));
  add(ControlKind::Edit, CFadeDlg::kSamples, "", QRect(x, 84, 110, 24));
  add(ControlKind::Custom, CFadeDlg::kSamplesSpin1000, "", QRect(x + 116, 84, 16, 24), 0, kSpinClassName);
  add(ControlKind::Custom, CFadeDlg::kSamplesSpin10000, "", QRect(x + 138, 84, 16, 24), 0, kSpinClassName);
  add(ControlKind::Label, kNoControlId, direction == kFadeIn ? "Initial &level [dB]" : "Final &level [dB]",
      QRect(x, 116, 190, 18));
  add(ControlKind::Edit, CFadeDlg::kLevel, "", QRect(x, 136, 110, 24));
  add(ControlKind::Custom, CFadeDlg::kLevelSpin, "", QRect(x + 116, 136, 16, 24), 0, kSpinClassName);
  add(ControlKind::GroupBox, kNoControlId, "Curve", QRect(x, 166, 190, 40));
  add(ControlKind::RadioButton, CFadeDlg::kLinear, "li&n.", QRect(x + 14, 182, 70, 20));
  add(ControlKind::RadioButton, CFadeDlg::kLog, "l&og.", QRect(x + 100, 182, 70, 20));
  add(ControlKind::SkinButton, CFadeDlg::kAudition, "#@&Audition", QRect(60, 220, 100, 30));
  add(ControlKind::SkinButton, 1, "#@&Process", QRect(186, 220, 100, 30), kCtlDefault);
  add(ControlKind::SkinButton, 2, "#@&Cancel", QRect(312, 220, 100, 30));
  return t;
}

// Both templates are built and registered when the program's statics are initialized.
const DialogTemplateRegistration kFadeInTemplate(FadeTemplate(kFadeIn));
const DialogTemplateRegistration kFadeOutTemplate(FadeTemplate(kFadeOut));

}  // namespace

// Any direction but kFadeOut is taken as fade in; without a file or a readable header the defaults
// of 44100 Hz, 16 bits and length 0 stay.
CFadeDlg::CFadeDlg(IToolContext& context, Target target, int direction, QWidget* parent)
    : CSkinDialog(kTemplateIn + static_cast<unsigned>(direction == kFadeOut ? 1 : 0), parent, true),
      context_(context),
      target_(std::move(target)),
      direction_(direction == kFadeOut ? kFadeOut : kFadeIn) {
  SetHelpContext(direction_ == kFadeIn ? 20136 : 20137);
  WAVEFILEHEADER h;
  if (target_.file && target_.file->GetHeader(&h)) {
    rate_ = static_cast<int>(h.sampleRate);
    bits_ = h.bitsPerSample;
    is8Bit_ = bits_ == 8;
    length_ = target_.file->GetLengthFrames();
  }
  // Rebuilt at the file's rate so the sample limit matches it; e.g. 44100 Hz allows 882000.
  fadeLength_ = CFadeLength(rate_, FadeMaxSamples(rate_), kFadeMaxTimeMs);
  minLevel_ = FadeMinLevel(is8Bit_);
}

CFadeDlg::~CFadeDlg() {
  DiscardAudition();
}

bool CFadeDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  setWindowTitle(FromCp1252((direction_ == kFadeIn ? "Fade In: " : "Fade Out: ") +
                            PathForText(GetFileNameAndExt(target_.path))));
  FadeSettings& remembered = RememberedFadeSettings(direction_);
  if (remembered.firstUse) {
    // Defaults: 1000 ms and one second of frames within the limit. firstUse is cleared now and set
    // again on Cancel through clearedFirstUse_, so a cancelled first opening still proposes the
    // defaults.
    fadeLength_.Set(1000, std::clamp(rate_, 0, fadeLength_.MaxSamples()));
    level_ = minLevel_;
    linear_ = true;
    remembered.firstUse = false;
    clearedFirstUse_ = true;
  } else {
    // A count remembered at another rate is another length here: the remembered time is
    // counted again at this file's rate, within its limits.
    if (remembered.rate == rate_)
      fadeLength_.Set(remembered.timeMs, remembered.samples);
    else
      fadeLength_.SetTimeMs(remembered.timeMs);
    level_ = remembered.levelDb;
    // A level remembered at another depth is scaled by the ratio of minimum levels; e.g. -30 dB at
    // 8 bits becomes -60 at 16 bits, and -96 at 16 bits becomes -48 at 8 bits.
    if (remembered.bits < bits_) level_ *= 2;
    if (remembered.bits > bits_) level_ /= 2;
    level_ = std::max(level_, minLevel_);
    linear_ = remembered.linear != 0;
  }
  if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(linear_ ? kLinear : kLog))) radio->setChecked(true);
  SetField(kTime, fadeLength_.TimeMs());
  SetField(kSamples, fadeLength_.Samples());
  SetField(kLevel, level_);

  LinkLabelsToFields(this);
  // Typing checks each value at once; leaving a field shows its last accepted value.
  const struct {
    unsigned id;
    void (CFadeDlg::*check)();
    int (CFadeDlg::*value)() const;
  } fields[] = {{kTime, &CFadeDlg::OnTimeChange, &CFadeDlg::TimeMs},
                {kSamples, &CFadeDlg::OnSamplesChange, &CFadeDlg::Samples},
                {kLevel, &CFadeDlg::OnLevelChange, &CFadeDlg::Level}};
  for (const auto& field : fields) {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(field.id))) {
      // Each keystroke runs the field's check; leaving the field rewrites it with the value the
      // dialog holds.
      connect(edit, &QLineEdit::textEdited, this, [this, check = field.check] { (this->*check)(); });
      connect(edit, &QLineEdit::editingFinished, this,
              [this, id = field.id, value = field.value] { SetField(id, (this->*value)()); });
    }
  }
  for (unsigned id : {kTimeSpin200, kTimeSpin1000, kSamplesSpin1000, kSamplesSpin10000, kLevelSpin}) {
    if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(id)))
      connect(spin, &CSpinControl::vscroll, this, [this, id](int code) { OnSpin(id, code); });
  }

  if (QWidget* area = GetDlgItem(kCurveArea)) {
    BuildCurves();
    // Curve one is the two-point line, curve two the 50-point log curve; m_drawCurve1 picks the
    // line when linear.
    curves_ = {2, line_.data(), linePixels_.data(), 50, log_.data(), logPixels_.data()};
    SetFadePlotLabels(labels_, minLevel_);
    labels_[4].text = QStringLiteral("0");
    auto* plot = new CPlotWnd;
    plot->m_curves = &curves_;
    plot->m_labels = labels_.data();
    plot->m_labelCount = 8;
    plot->m_drawCurve1 = linear_;
    plot->m_reversed = direction_ == kFadeOut;
    plot->CreatePlot(this, area->geometry().adjusted(2, 2, -2, -2));
    plot_ = plot;
    UpdateTimeLabels();
  }
  return true;
}

// updating_ makes the change handlers ignore a change made by the code itself.
void CFadeDlg::SetField(unsigned id, int value) {
  updating_ = true;
  SetItemInt(id, value);
  updating_ = false;
}

void CFadeDlg::BuildCurves() {
  // v runs from 0 at 0 dB to 1 at the minimum level; e.g. -48 of -96 gives 0.5, so the line goes
  // from (0, 0.5) to (1, 0).
  const float v = static_cast<float>(level_) / static_cast<float>(minLevel_);
  line_ = {PLOTPOINT{0.0f, v}, PLOTPOINT{1.0f, 0.0f}};
  for (int i = 0; i < 50; ++i) {
    log_[static_cast<std::size_t>(i)] = {static_cast<float>(i) / 49.0f, v * (1.0f - FadeLogCurvePoint(i, 50))};
  }
}

void CFadeDlg::UpdateTimeLabels() {
  const int time = fadeLength_.TimeMs();
  // Labels 5 and 6 show half and the whole time; e.g. 1000 ms gives 500 and 1000, and a time under
  // 1 ms leaves them blank.
  labels_[5].text = time / 2 < 1 ? QString() : QString::number(time / 2);
  labels_[6].text = time < 1 ? QString() : QString::number(time);
  if (plot_) plot_->Redraw();
}

void CFadeDlg::Changed(bool curves) {
  // Any change drops the audition, since it was rendered with the old values.
  DiscardAudition();
  if (curves) {
    BuildCurves();
    if (plot_) {
      plot_->m_drawCurve1 = linear_;
      plot_->Redraw();
    }
  } else {
    UpdateTimeLabels();
  }
}

void CFadeDlg::OnTimeChange() {
  if (updating_) return;
  // On a refused time the field goes back to the accepted value and regains focus; the samples
  // field then follows the time.
  if (!fadeLength_.SetTimeMs(GetItemInt(kTime))) {
    ShowError(plat::FormatText(plat::LoadString(direction_ == kFadeIn ? kMsgRiseTime : kMsgDecayTime).c_str(), 0L,
                               static_cast<long>(kFadeMaxTimeMs)));
    SetField(kTime, fadeLength_.TimeMs());
    if (QWidget* edit = GetDlgItem(kTime)) edit->setFocus();
  }
  SetField(kSamples, fadeLength_.Samples());
  Changed(false);
}

void CFadeDlg::OnSamplesChange() {
  if (updating_) return;
  if (!fadeLength_.SetSamples(GetItemInt(kSamples))) {
    ShowError(plat::FormatText(plat::LoadString(kMsgSamplesRange).c_str(), 0L,
                               static_cast<long>(fadeLength_.MaxSamples())));
    SetField(kSamples, fadeLength_.Samples());
    if (QWidget* edit = GetDlgItem(kSamples)) edit->setFocus();
  }
  SetField(kTime, fadeLength_.TimeMs());
  Changed(false);
}

void CFadeDlg::OnLevelChange() {
  if (updating_) return;
  const long v = GetItemInt(kLevel);
  if (v < minLevel_ || v > 0) {
    ShowError(plat::FormatText(plat::LoadString(kMsgLevelRange).c_str(), minLevel_, 0));
    // A level outside minLevel_..0 is set to the nearer end.
    level_ = v < minLevel_ ? minLevel_ : 0;
    SetField(kLevel, level_);
    if (QWidget* edit = GetDlgItem(kLevel)) edit->setFocus();
  } else {
    level_ = static_cast<int>(v);
  }
  Changed(true);
}

void CFadeDlg::OnSpin(unsigned spinId, int code) {
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(spinId))) spin->Acknowledge(1, 0);
  const int d = SpinDelta(code);
  if (d == 0) return;
  unsigned field = kTime;
  int value = 0;
  switch (spinId) {
    case kTimeSpin200:
    case kTimeSpin1000:
      value = fadeLength_.StepTimeMs(spinId == kTimeSpin200 ? 200 : 1000, d);
      break;
    case kSamplesSpin1000:
    case kSamplesSpin10000:
      field = kSamples;
      value = fadeLength_.StepSamples(spinId == kSamplesSpin1000 ? 1000 : 10000, d);
      break;
    default:
      field = kLevel;
      // The level is first truncated to a multiple of 3 dB, then stepped by 3; e.g. -10 up gives
      // -9 + 3 = -6, down gives -12.
      value = std::clamp(level_ / 3 * 3 + 3 * d, minLevel_, 0);
      break;
  }
  if (QWidget* edit = GetDlgItem(field)) edit->setFocus();
  SetField(field, value);
  // The stepped value goes through the same check as typed text.
  if (field == kTime) {
    OnTimeChange();
  } else if (field == kSamples) {
    OnSamplesChange();
  } else {
    OnLevelChange();
  }
}

void CFadeDlg::OnCommand(unsigned id) {
  if (id == kLinear || id == kLog) {
    linear_ = id == kLinear;
    Changed(true);
  } else if (id == kAudition) {
    OnAudition();
  } else {
    CSkinDialog::OnCommand(id);
  }
}

void CFadeDlg::OnOK() {
  EndDialog(IDOK);
  // The result is kept for the owner through ProcessResult.
  processResult_ = Process(false);
  DiscardAudition();
}

void CFadeDlg::OnCancel() {
  // Restores the defaults for next time if this opening cleared firstUse.
  if (clearedFirstUse_) RememberedFadeSettings(direction_).firstUse = true;
  DiscardAudition();
  EndDialog(IDCANCEL);
}

void CFadeDlg::OnAudition() {
  // A kept audition is played again; only when none is kept is one rendered, and a failed render
  // plays nothing.
  if (!audition_ && Process(true) != 0) return;
  if (audition_ && auditionFrames_ > 0) context_.PlayFile(audition_->GetFileName(), 0, auditionFrames_ - 1, this);
}

void CFadeDlg::DiscardAudition() {
  if (audition_) {
    // The temporary file is deleted as it closes.
    audition_->SetDeleteOnClose(true);
    audition_->Close();
    audition_.reset();
  }
  auditionFrames_ = 0;
}

int CFadeDlg::Process(bool audition) {
  if (!target_.file) return 2;
  PumpMessages();
  plat::UserServices().SetWaitCursor(true);
  // The guard restores the cursor on every return below.
  struct CursorGuard {
    ~CursorGuard() { plat::UserServices().SetWaitCursor(false); }
  } cursorGuard;
  if (!audition) {
    // Only a real run is remembered; an audition leaves the remembered values alone.
    FadeSettings& remembered = RememberedFadeSettings(direction_);
    remembered.timeMs = fadeLength_.TimeMs();
    remembered.samples = fadeLength_.Samples();
    remembered.levelDb = level_;
    remembered.bits = bits_;
    remembered.linear = linear_ ? 1 : 0;
    remembered.rate = rate_;
    remembered.firstUse = false;
  }
  // Two seconds beyond the fade, capped at the sample limit; e.g. 44100 Hz adds 88200 frames.
  const std::int64_t extra = audition ? std::clamp<std::int64_t>(2LL * rate_, 0, fadeLength_.MaxSamples()) : 0;
  const FadePlan plan = PlanFade(direction_, target_.file->GetLengthFrames(), fadeLength_.Samples(), extra);
  if (plan.count <= 0) return 2;
  // The edit goes ahead only over a saved undo copy.
  if (!audition && target_.prepareUndo && !target_.prepareUndo(plan.first, plan.first + plan.count - 1)) return 2;
  const float a = FadeLevelFactor(level_);

  CProgressDlg progress(this);
  const plat::ProgressCallback callback = [&progress](double fraction) {
    return progress.SetPercent(plat::FractionToPercent(fraction), true);
  };
  int result;
  if (audition) {
    auto temp = std::make_unique<CWaveFile>();
    WAVEFILEHEADER h;
    if (!temp->OpenTemp() || !target_.file->GetHeader(&h)) return -1;  // the file reported it
    temp->SetExpand8Bit(0);
    temp->SetHeader(h);
    result = RunFade(target_.file, plan, direction_, linear_, a, temp.get(), 0, callback);
    // The frame count is taken and the header written after the fade, before the file is kept for
    // playing.
    auditionFrames_ = temp->GetLengthFrames();
    temp->WriteHeader();
    audition_ = std::move(temp);
    // A stopped or failed audition is dropped, so the next Audition renders anew.
    if (result != 0) DiscardAudition();
  } else if (target_.writeInPlace) {
    // result stays -1 unless writeInPlace runs the write; the errno it answers is kept in
    // writeError_.
    result = -1;
    writeError_ = target_.writeInPlace(
        [&] { result = RunFade(target_.file, plan, direction_, linear_, a, target_.file, plan.first, callback); });
  } else {
    result = RunFade(target_.file, plan, direction_, linear_, a, target_.file, plan.first, callback);
  }
  progress.close();
  return result;
}
