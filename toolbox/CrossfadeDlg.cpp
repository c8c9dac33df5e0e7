/*
 * Implements the Crossfade dialog. It registers its control template when the program starts, and
 * takes its level floor and sample rate from the first input's header. OnInitDialog fills the
 * controls from the remembered settings or from defaults, connects the edits and spins, and
 * creates the plot over the points and labels the dialog owns. Each change to the length flows
 * through fadeLength_, updates both fields and the time labels, and deletes any audition file.
 * Process plans the join and writes either a temporary audition file or the output. The output is
 * written beside its name, and the remembered settings are updated only for a real run.
 */
#include "toolbox/CrossfadeDlg.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "toolbox/FadePlotLabels.h"
#include "toolbox/FileNames.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "toolbox/ToolContext.h"
#include "ui/ProgressDlg.h"
#include "ui/SpinControl.h"

namespace {

constexpr unsigned kMsgOutputIsInput = 5036;
constexpr unsigned kMsgChangeTitle = 5056;
constexpr unsigned kMsgTimeRange = 5198;
constexpr unsigned kMsgSamplesRange = 5199;
constexpr unsigned kMsgIncompatible = 5282;

// The template is 500 by 330. Plain labels get kNoControlId, and the ids 1 and 2 of Process and
// Cancel are not matched by any branch of OnCommand here, so the base dialog handles them.
DialogTemplate CrossfadeTemplate() {
  DialogTemplate t{CCrossfadeDlg::kTemplateId, "Crossfade", QSize(500, 330), {}, false};
  auto add = [&](ControlKind kind, unsigned id, const char* text, QRect r, unsigned flags = 0,
                 const char* className = nullptr) {
    t.controls.push_back({kind, static_cast<int>(id), text, r, flags, className});
  };
  const auto label = [&](const char* text, QRect r) {
    t.controls.push_back({ControlKind::Label, kNoControlId, text, r, 0, nullptr});
  };
  label("Input file 1:", QRect(14, 14, 90, 20));
  add(ControlKind::Label, CCrossfadeDlg::kInput1, "", QRect(110, 14, 370, 20));
  label("Input file 2:", QRect(14, 38, 90, 20));
  add(ControlKind::Label, CCrossfadeDlg::kInput2, "", QRect(110, 38, 370, 20));
  label("Output file:", QRect(14, 66, 90, 20));
  add(ControlKind::Label, CCrossfadeDlg::kOutput, "", QRect(110, 66, 270, 20));
  add(ControlKind::SkinButton, CCrossfadeDlg::kChange, "#@&Change", QRect(394, 60, 86, 28));
  add(ControlKind::Frame, CCrossfadeDlg::kCurveArea, "", QRect(14, 100, 250, 170));
  const int x = 280;
  label("&Time in miliseconds", QRect(x, 100, 200, 18));
  add(ControlKind::Edit, CCrossfadeDlg::kTime, "", QRect(x, 120, 110, 24));
  add(ControlKind::Custom, CCrossfadeDlg::kTimeSpin200, "", QRect(x + 116, 120, 16, 24), 0, kSpinClassName);
  add(ControlKind::Custom, CCrossfadeDlg::kTimeSpin1000, "", QRect(x + 138, 120, 16, 24), 0, kSpinClassName);
  label("Number of &samples", QRect(x, 152, 200, 18));
  add(ControlKind::Edit, CCrossfadeDlg::kSamples, "", QRect(x, 172, 110, 24));
  add(ControlKind::Custom, CCrossfadeDlg::kSamplesSpin1000, "", QRect(x + 116, 172, 16, 24), 0, kSpinClassName);
  add(ControlKind::Custom, CCrossfadeDlg::kSamplesSpin10000, "", QRect(x + 138, 172, 16, 24), 0, kSpinClassName);
  add(ControlKind::GroupBox, kNoControlId, "Curve", QRect(x, 206, 200, 44));
  add(ControlKind::RadioButton, CCrossfadeDlg::kLinear, "li&n.", QRect(x + 14, 224, 70, 20));
  add(ControlKind::RadioButton, CCrossfadeDlg::kLog, "l&og.", QRect(x + 100, 224, 70, 20));
  add(ControlKind::SkinButton, CCrossfadeDlg::kAudition, "#@&Audition", QRect(70, 284, 100, 30));
  add(ControlKind::SkinButton, 1, "#@Process", QRect(200, 284, 100, 30), kCtlDefault);
  add(ControlKind::SkinButton, 2, "#@Cancel", QRect(330, 284, 100, 30));
  return t;
}

// This registration is built during static initialization, so the template exists before any
// dialog asks for kTemplateId.
const DialogTemplateRegistration kCrossfadeTemplate(CrossfadeTemplate());

// The answer is 0 for a null file or a header that cannot be read.
int RateOf(CWaveFile* file) {
  WAVEFILEHEADER h;
  return file && file->GetHeader(&h) ? static_cast<int>(h.sampleRate) : 0;
}

}  // namespace

// When the first input has no readable header, rate1_ keeps 44100 and minLevel_ keeps -96. An
// 8-bit input lowers the level floor to -48.
CCrossfadeDlg::CCrossfadeDlg(IToolContext& context, Input source, Input destination, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), context_(context), in1_(std::move(source)), in2_(std::move(destination)) {
  SetHelpContext(20138);
  WAVEFILEHEADER h;
  if (in1_.file && in1_.file->GetHeader(&h)) {
    rate1_ = static_cast<int>(h.sampleRate);
    minLevel_ = h.bitsPerSample == 8 ? -48 : -96;
  }
  // fadeLength_ is rebuilt with the real rate, so its sample limit follows input 1.
  fadeLength_ = CFadeLength(rate1_, CrossfadeMaxSamples(rate1_), kCrossfadeMaxTimeMs);
}

CCrossfadeDlg::~CCrossfadeDlg() {
  // The destructor deletes the temporary audition file so that it does not outlive the dialog.
  DiscardAudition();
}

bool CCrossfadeDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CrossfadeSettings& remembered = RememberedCrossfadeSettings();
  // On the first opening the length is 1000 ms and the samples are one second at input 1's rate
  // within the limit. For example, 44100 Hz gives 44100 samples unless MaxSamples is lower.
  // firstTimeOpening_ lets Cancel undo the cleared flag.
  if (remembered.firstTime) {
    fadeLength_.Set(1000, std::clamp(rate1_, 0, fadeLength_.MaxSamples()));
    linear_ = true;
    output_ = MakeCurrentDirPath("RESULT.WAV");
    remembered.firstTime = false;
    firstTimeOpening_ = true;
  } else {
    fadeLength_.Set(remembered.timeMs, remembered.samples);
    linear_ = remembered.linear != 0;
    output_ = remembered.output;
  }
  // SetField writes the two edits with updating_ raised, so the change handlers ignore these
  // writes.
  SetField(kTime, fadeLength_.TimeMs());
  SetField(kSamples, fadeLength_.Samples());
  if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(linear_ ? kLinear : kLog))) radio->setChecked(true);
  SetFileNameLabel(this, kInput1, in1_.path, nullptr);
  SetFileNameLabel(this, kInput2, in2_.path, nullptr);
  SetFileNameLabel(this, kOutput, output_, nullptr);

  LinkLabelsToFields(this);
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kTime))) {
    // textEdited reacts only to the user's typing. editingFinished writes back the kept value, so
    // text that was rejected or only half typed is replaced when the field is left.
    connect(edit, &QLineEdit::textEdited, this, [this] { OnTimeChange(); });
    connect(edit, &QLineEdit::editingFinished, this, [this] { SetField(kTime, fadeLength_.TimeMs()); });
  }
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kSamples))) {
    connect(edit, &QLineEdit::textEdited, this, [this] { OnSamplesChange(); });
    connect(edit, &QLineEdit::editingFinished, this, [this] { SetField(kSamples, fadeLength_.Samples()); });
  }
  // Each spin's lambda captures its own id, so one handler can tell the four spins apart.
  for (unsigned id : {kTimeSpin200, kTimeSpin1000, kSamplesSpin1000, kSamplesSpin10000}) {
    if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(id)))
      connect(spin, &CSpinControl::vscroll, this, [this, id](int code) { OnSpin(id, code); });
  }

  // plot_ is still null at this point, so BuildCurves only fills points_ and does not redraw.
  BuildCurves();
  SetFadePlotLabels(labels_, minLevel_);
  // Label 5 is forced to "0" because the middle of the time axis is the join itself.
  labels_[5].text = QStringLiteral("0");
  if (QWidget* area = GetDlgItem(kCurveArea)) {
    auto* plot = new CCrossfadeCurve;
    // The plot reads points_ and labels_ through pointers. Later rewrites of these arrays in place
    // show up on the next Redraw without setting the pointers again.
    for (int c = 0; c < 4; ++c) {
      plot->curves[c] = points_[static_cast<std::size_t>(c)].data();
      plot->counts[c] = c < 2 ? 2 : 50;
    }
    plot->linear = linear_;
    plot->m_labels = labels_.data();
    // This count of 8 matches the size of labels_.
    plot->m_labelCount = 8;
    // The plot is inset by 2 pixels on each side of the frame control.
    plot->CreatePlot(this, area->geometry().adjusted(2, 2, -2, -2));
    // plot_ is a QPointer, so it turns null if the plot widget is destroyed, and the later "if
    // (plot_)" checks rely on that.
    plot_ = plot;
  }
  UpdateTimeLabels();
  return true;
}

// In the linear curves, curve 0 falls from gain 1 to 0 and curve 1 rises from 0 to 1. Each is a
// single straight segment.
void CCrossfadeDlg::BuildCurves() {
  points_[0][0] = {0.0f, 1.0f};
  points_[0][1] = {1.0f, 0.0f};
  points_[1][0] = {0.0f, 0.0f};
  points_[1][1] = {1.0f, 1.0f};
  for (int i = 0; i < 50; ++i) {
    // The step 1/49 makes the last point, i = 49, land exactly on x = 1. Curve 2 is the mirror 1 -
    // c of curve 3, so the two log gains always add up to 1.
    const auto x = static_cast<float>(i) * (1.0f / 49.0f);
    const float c = FadeLogCurvePoint(i, 50);
    points_[2][static_cast<std::size_t>(i)] = {x, 1.0f - c};
    points_[3][static_cast<std::size_t>(i)] = {x, c};
  }
  // Rebuilding the curves also passes the chosen shape to the plot, which is how the radio buttons
  // switch the picture.
  if (plot_) {
    plot_->linear = linear_;
    plot_->Redraw();
  }
}

void CCrossfadeDlg::SetField(unsigned id, int value) {
  // updating_ wraps the write so that any change handler the write reaches returns at once instead
  // of validating the value again.
  updating_ = true;
  SetItemInt(id, value);
  updating_ = false;
}

void CCrossfadeDlg::UpdateTimeLabels() {
  // The axis runs from minus half to plus half the length around the join. For example, 1000 ms
  // gives the labels -500 and 500. A length of 0 or 1 ms gives half 0, which leaves both labels
  // blank.
  const int half = fadeLength_.TimeMs() / 2;
  labels_[4].text = half <= 0 ? QString() : QString::number(-half);
  labels_[6].text = half <= 0 ? QString() : QString::number(half);
  if (plot_) plot_->Redraw();
}

void CCrossfadeDlg::Changed() {
  UpdateTimeLabels();
  // Any change of length invalidates the audition file, so the next Audition builds a new one.
  DiscardAudition();
}

void CCrossfadeDlg::OnTimeChange() {
  if (updating_) return;
  // When SetTimeMs refuses a value, the message shows the range 0 to kCrossfadeMaxTimeMs. The
  // field then goes back to the kept time and takes the focus. Either way the samples field is
  // then synced from fadeLength_.
  if (!fadeLength_.SetTimeMs(GetItemInt(kTime))) {
    ShowError(plat::FormatText(plat::LoadString(kMsgTimeRange).c_str(), 0L, static_cast<long>(kCrossfadeMaxTimeMs)));
    SetField(kTime, fadeLength_.TimeMs());
    if (QWidget* edit = GetDlgItem(kTime)) edit->setFocus();
  }
  SetField(kSamples, fadeLength_.Samples());
  Changed();
}

void CCrossfadeDlg::OnSamplesChange() {
  if (updating_) return;
  // This mirrors OnTimeChange, except that the upper bound in the message is the current sample
  // limit and the time field is the one synced afterwards.
  if (!fadeLength_.SetSamples(GetItemInt(kSamples))) {
    ShowError(plat::FormatText(plat::LoadString(kMsgSamplesRange).c_str(), 0L,
                               static_cast<long>(fadeLength_.MaxSamples())));
    SetField(kSamples, fadeLength_.Samples());
    if (QWidget* edit = GetDlgItem(kSamples)) edit->setFocus();
  }
  SetField(kTime, fadeLength_.TimeMs());
  Changed();
}

void CCrossfadeDlg::OnSpin(unsigned spinId, int code) {
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(spinId))) spin->Acknowledge(1, 0);
  const int d = SpinDelta(code);
  // A code that SpinDelta maps to 0 changes nothing.
  if (d == 0) return;
  const bool time = spinId == kTimeSpin200 || spinId == kTimeSpin1000;
  // The time spins step 200 ms or 1000 ms, and the sample spins step 1000 or 10000 samples.
  const int step = spinId == kTimeSpin200 ? 200 : spinId == kTimeSpin1000 ? 1000 : spinId == kSamplesSpin1000 ? 1000 : 10000;
  const unsigned field = time ? kTime : kSamples;
  // The stepped value is written into the field and then read back by OnTimeChange or
  // OnSamplesChange. That way it is validated like typed text and the other field and the labels
  // are synced.
  const int value = time ? fadeLength_.StepTimeMs(step, d) : fadeLength_.StepSamples(step, d);
  if (QWidget* edit = GetDlgItem(field)) edit->setFocus();
  SetField(field, value);
  if (time) {
    OnTimeChange();
  } else {
    OnSamplesChange();
  }
}

void CCrossfadeDlg::OnCommand(unsigned id) {
  if (id == kLinear || id == kLog) {
    linear_ = id == kLinear;
    // BuildCurves passes the new shape to the plot and redraws it. The audition file is dropped
    // because it was joined with the old curve.
    BuildCurves();
    DiscardAudition();
  } else if (id == kChange) {
    OnChangeOutput();
  } else if (id == kAudition) {
    OnAudition();
  } else {
    CSkinDialog::OnCommand(id);
  }
}

void CCrossfadeDlg::OnChangeOutput() {
  const std::string title = plat::LoadString(kMsgChangeTitle);
  std::string name = output_;
  // The chooser comes back until CheckTwoInputsOutput accepts a name or the user cancels. A
  // refused name is offered again as the start of the next choice, and cancelling keeps the
  // previous output_.
  for (;;) {
    std::string chosen = name;
    if (!ChooseOutputFile(this, kOutput, title.c_str(), &chosen, false, false)) break;
    if (context_.CheckTwoInputsOutput(in1_.path, in2_.path, chosen) == 0) {
      output_ = chosen;
      break;
    }
    name = chosen;
  }
  SetFileNameLabel(this, kOutput, output_, nullptr);
}

bool CCrossfadeDlg::OutputDiffersFromInputs() const {
  // Creating the output truncates it: compared by identity, so no spelling of an input passes.
  if (output_ == in1_.path || output_ == in2_.path || IsSameFile(output_, in1_.path) ||
      IsSameFile(output_, in2_.path)) {
    ShowErrorId(kMsgOutputIsInput);
    return false;
  }
  return true;
}

// A missing file or an unreadable header answers false without a message. Channels, bit depth and
// sample rate must all match.
bool CCrossfadeDlg::InputsCompatible() const {
  WAVEFILEHEADER a;
  WAVEFILEHEADER b;
  if (!in1_.file || !in2_.file || !in1_.file->GetHeader(&a) || !in2_.file->GetHeader(&b)) return false;
  int differences = 0;
  if (a.channels != b.channels) ++differences;
  if (a.bitsPerSample != b.bitsPerSample) ++differences;
  if (a.sampleRate != b.sampleRate) ++differences;
  for (int i = 0; i < differences; ++i) ShowErrorId(kMsgIncompatible);
  return differences == 0;
}

void CCrossfadeDlg::OnOK() {
  // The checks run in order: identity with an input, the context's two-input check, and then the
  // overwrite prompt. Any refusal leaves the dialog open.
  if (!OutputDiffersFromInputs()) return;
  if (context_.CheckTwoInputsOutput(in1_.path, in2_.path, output_) != 0) return;
  if (context_.CheckOverwrite(output_) != 0) return;
  // The dialog is ended before the long run. processResult_ keeps 2 when the inputs do not match.
  EndDialog(IDOK);
  if (InputsCompatible()) processResult_ = Process(false);
  DiscardAudition();
}

void CCrossfadeDlg::OnCancel() {
  // OnInitDialog cleared firstTime, so Cancel on that first opening sets it again, and the next
  // opening starts from the defaults.
  if (firstTimeOpening_) RememberedCrossfadeSettings().firstTime = true;
  DiscardAudition();
  EndDialog(IDCANCEL);
}

void CCrossfadeDlg::OnAudition() {
  if (!OutputDiffersFromInputs() || !InputsCompatible()) return;
  // An existing audition file is reused as long as nothing has changed. A new one is made only
  // when there is none, and a failed build plays nothing.
  if (auditionPath_.empty() && Process(true) != 0) return;
  // The audition plays the whole temporary file, from frame 0 to its last frame.
  if (!auditionPath_.empty() && auditionFrames_ > 0) context_.PlayFile(auditionPath_, 0, auditionFrames_ - 1, this);
}

void CCrossfadeDlg::DiscardAudition() {
  if (!auditionPath_.empty()) plat::DeletePath(auditionPath_);
  auditionPath_.clear();
  auditionFrames_ = 0;
}

int CCrossfadeDlg::Process(bool audition) {
  if (!in1_.file || !in2_.file) return 2;
  // Pending messages are handled before the wait cursor is set. The guard below resets the cursor
  // on every return path.
  PumpMessages();
  plat::UserServices().SetWaitCursor(true);
  struct CursorGuard {
    ~CursorGuard() { plat::UserServices().SetWaitCursor(false); }
  } cursorGuard;
  if (!audition) {
    // Only a real run stores the settings. They are stored before the run starts, so they are kept
    // even when the run fails.
    CrossfadeSettings& remembered = RememberedCrossfadeSettings();
    remembered.timeMs = fadeLength_.TimeMs();
    remembered.samples = fadeLength_.Samples();
    remembered.linear = linear_ ? 1 : 0;
    remembered.output = output_;
  }
  // m is one second of input 1's rate within the sample limit, for example 44100 at 44100 Hz. It
  // goes to PlanCrossfade along with the audition flag.
  const std::int64_t m = std::clamp(RateOf(in1_.file), 0, fadeLength_.MaxSamples());
  const CrossfadePlan plan = PlanCrossfade(in1_.cursor, in1_.file->GetLengthFrames(), in2_.cursor,
                                           in2_.file->GetLengthFrames(), fadeLength_.Samples(), m, audition);
  if (!plan.Valid()) return 2;
  WAVEFILEHEADER header;
  // The output takes input 1's header, which InputsCompatible has matched against input 2 for both
  // callers.
  if (!in1_.file->GetHeader(&header)) return 2;

  // Each run has its own progress dialog. The fraction done is turned into a percent, and the
  // dialog's answer goes back to RunCrossfade through the callback. frames is read before Close.
  const auto run = [&](const std::string& path, std::int64_t* frames) {
    CProgressDlg progress(this);
    const plat::ProgressCallback callback = [&progress](double fraction) {
      return progress.SetPercent(plat::FractionToPercent(fraction), true);
    };
    CWaveFile out;
    // An output that cannot be made writes nothing (the file class has said why).
    if (!out.Open(path, OF_CREATE | OF_READWRITE)) return 2;
    out.SetExpand8Bit(0);
    out.SetHeader(header);
    const int result = RunCrossfade(in1_.file, in2_.file, &out, plan, linear_, callback);
    if (frames) *frames = out.GetLengthFrames();
    out.Close();
    return result;
  };
  if (audition) {
    unsigned counter = 0;
    // The temporary file gets a unique name in the temp directory. An empty path means no file
    // could be made, and the answer is 2.
    const std::string path = plat::CreateUniqueTempFile(plat::TempDirectory(), "rubo", "wav", counter);
    if (path.empty()) return 2;
    std::int64_t frames = 0;
    const int result = run(path, &frames);
    // The path is stored even when the run fails, so DiscardAudition can delete the partial file.
    auditionPath_ = path;
    auditionFrames_ = frames;
    if (result != 0) DiscardAudition();
    return result;
  }
  // The output is built beside its name and takes it when the run ends, done or stopped by
  // the user (what was written is the result), and is then shown. A failed run keeps the
  // earlier file of that name, and a window that shows it, as they were; no older file is
  // shown as if it were the result.
  int result = 2;
  // The callback accepts only a run that ended done (0) or stopped (1). If it refuses, or the
  // rename fails, the answer is 2 when nothing was written and -1 otherwise.
  if (!WriteOutputBeside(output_, [&](const std::string& beside) {
        result = run(beside, nullptr);
        return result == 0 || result == 1;
      }))
    return result == 2 ? 2 : -1;
  // The result is shown only after the output holds its final name.
  context_.ShowResult(output_);
  return result;
}
