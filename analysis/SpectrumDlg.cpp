/*
 * Builds the full and compact dialog layouts and registers them when the program starts, then runs
 * the spectrum window on top of its CSpectrumAnalyzer. The constructor loads the remembered
 * settings into the analyzer, sets the controls from them, attaches the watched window and
 * computes once. Control commands change the analyzer's fields, mark an estimator as changed, and
 * then compute (under Auto) or only redraw. The plot is created on the first spectrum that is
 * actually computed. Close stores the settings and the place, then deletes the dialog later; a
 * form switch closes the dialog and builds a new one in the other form.
 */
#include "analysis/SpectrumDlg.h"

#include <QEvent>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "analysis/AnalysisControls.h"
#include "analysis/AnalysisWindow.h"
#include "analysis/SpectrumPlotWnd.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "toolbox/FileNames.h"

using namespace analysis_ui;

// Close and the destructor both clear this only when it still points at the dialog being closed or
// destroyed; SwitchForm sets it to the new dialog.
CSpectrumDlg* g_pSpectrumDlg = nullptr;

namespace {

constexpr unsigned kCmdSpectralView = 40070;
// String-table ids added to the title when only one stereo channel is shown.
constexpr unsigned kLeftTitle = 5161, kRightTitle = 5160;

// The control ids here are the ones InitControls and OnCommand handle. The plot frame only marks a
// place: EnsurePlot shows it and puts the plot inside it.
DialogTemplate FullTemplate() {
  DialogTemplate t{CSpectrumDlg::kFullTemplate, "Spectrum", QSize(560, 396), {}, true};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0) {
    t.controls.push_back({kind, id, text, r, flags});
  };
  add(ControlKind::Frame, CSpectrumDlg::kPlotFrame, "", QRect(21, 8, 518, 236), kCtlHidden);
  add(ControlKind::GroupBox, kNoControlId, "Scale", QRect(8, 250, 136, 70));
  add(ControlKind::RadioButton, 1078, "L&og.", QRect(18, 268, 55, 18));
  add(ControlKind::RadioButton, 1077, "Li&n.", QRect(78, 268, 55, 18));
  add(ControlKind::Label, kNoControlId, "Min. [dB]:", QRect(18, 292, 60, 18));
  add(ControlKind::ComboBox, 1089, "", QRect(78, 289, 58, 22));
  add(ControlKind::GroupBox, kNoControlId, "FFT", QRect(150, 250, 176, 70));
  add(ControlKind::CheckBox, 1081, "&FFT ", QRect(160, 268, 55, 18));
  add(ControlKind::Label, kNoControlId, "Frame:", QRect(218, 270, 42, 18));
  add(ControlKind::ComboBox, 1075, "", QRect(262, 266, 58, 22));
  add(ControlKind::CheckBox, 1083, "&Windowing ", QRect(160, 292, 110, 18));
  add(ControlKind::GroupBox, kNoControlId, "AR", QRect(332, 250, 220, 70));
  add(ControlKind::CheckBox, 1082, "&AR", QRect(342, 268, 50, 18));
  add(ControlKind::Label, kNoControlId, "Frame:", QRect(400, 270, 42, 18));
  add(ControlKind::ComboBox, 1086, "", QRect(444, 266, 62, 22));
  add(ControlKind::Label, kNoControlId, "Order:", QRect(400, 292, 42, 18));
  add(ControlKind::ComboBox, 1088, "", QRect(444, 289, 62, 22));
  add(ControlKind::Edit, CSpectrumPlotWnd::kFrequencyField, "", QRect(10, 330, 70, 22), kCtlDisabled | kCtlRight);
  add(ControlKind::Label, kNoControlId, "Hz", QRect(84, 333, 20, 18));
  add(ControlKind::CheckBox, 1071, "&Info", QRect(112, 332, 55, 18));
  add(ControlKind::CheckBox, 1090, "&Left", QRect(172, 332, 55, 18));
  add(ControlKind::CheckBox, 1091, "Rig&ht", QRect(232, 332, 62, 18));
  add(ControlKind::CheckBox, 1085, "No&rmalize", QRect(300, 332, 90, 18));
  add(ControlKind::CheckBox, 1087, "Au&to ", QRect(396, 332, 60, 18));
  add(ControlKind::SkinButton, CSpectrumDlg::kUpdateButton, "#@&Update", QRect(312, 360, 84, 28));
  add(ControlKind::SkinButton, CSpectrumDlg::kSpectralViewButton, "#BMP_SPECTRUM3DD", QRect(404, 360, 44, 28));
  add(ControlKind::SkinButton, CSpectrumDlg::kCloseButton, "#@Close", QRect(456, 360, 84, 28));
  return t;
}

// The compact form has no combos, scale buttons or estimator check boxes, so InitControls only
// sets Normalize and Auto, and the constructor clears hasEstimatorChecks.
DialogTemplate CompactTemplate() {
  DialogTemplate t{CSpectrumDlg::kCompactTemplate, "Spectrum", QSize(220, 178), {}, true};
  t.controls.push_back({ControlKind::Frame, CSpectrumDlg::kPlotFrame, "", QRect(43, 8, 134, 100), kCtlHidden});
  t.controls.push_back({ControlKind::CheckBox, 1085, "&Normalize ", QRect(14, 116, 100, 18)});
  t.controls.push_back({ControlKind::CheckBox, 1087, "&Auto ", QRect(124, 116, 80, 18)});
  t.controls.push_back(
      {ControlKind::SkinButton, CSpectrumDlg::kUpdateButton, "#@&Update", QRect(10, 142, 95, 28)});
  t.controls.push_back({ControlKind::SkinButton, CSpectrumDlg::kCloseButton, "#@Close", QRect(115, 142, 95, 28)});
  return t;
}

// Registered during static initialisation, before any dialog can ask for a template.
const DialogTemplateRegistration kFull(FullTemplate());
const DialogTemplateRegistration kCompact(CompactTemplate());

}  // namespace

// The number of points follows the form: 512 for the full form, 128 for the compact one. owner_
// keeps the owner's top-level window.
CSpectrumDlg::CSpectrumDlg(IAnalysisWindow* window, QWidget* owner, bool full)
    : analyzer_(full ? CSpectrumAnalyzer::kFullPoints : CSpectrumAnalyzer::kCompactPoints),
      full_(full),
      owner_(owner ? owner->window() : nullptr) {
  RegisterAnalysisArtwork();
  SpectrumSettings& settings = GetSpectrumSettings();
  const std::array<int, 4>& place = full ? settings.fullRect : settings.compactRect;
  // A stored x of 9999 means the dialog is centred and no position is passed; otherwise the stored
  // top-left corner is used.
  const bool centre = place[0] == 9999;
  const QPoint at(place[0], place[1]);
  CreateModeless(full ? kFullTemplate : kCompactTemplate, owner_, centre, true, centre ? nullptr : &at);
  // The full form gets only a minimise button and the compact form only a maximise button;
  // changeEvent turns each into a form switch.
  setWindowFlag(Qt::WindowMinimizeButtonHint, full);
  setWindowFlag(Qt::WindowMaximizeButtonHint, !full);
  SetHelpContext(kHelpId);
  // Order matters: InitControls reads the analyzer's loaded fields, and the cursor and block are
  // read only after SetSource has attached the window.
  analyzer_.LoadSettings(settings);
  analyzer_.hasEstimatorChecks = full;
  InitControls();
  SetSource(window);
  analyzer_.ReadCursorAndBlock();
  if (window) Compute();
  show();
  // Fixed after show, so the size is the laid-out template's and the user cannot resize.
  setFixedSize(size());
}

// After a form switch this runs late, through deleteLater, when the global already points at the
// new dialog; the check keeps that pointer.
CSpectrumDlg::~CSpectrumDlg() {
  if (g_pSpectrumDlg == this) g_pSpectrumDlg = nullptr;
}

void CSpectrumDlg::InitControls() {
  if (full_) {
    FillSpectrumCombos(*this, analyzer_.dbMinIndex, analyzer_.fftFrameIndex, analyzer_.arFrameIndex,
                       analyzer_.arOrderIndex);
    MakeRadioGroup(*this, {1078, 1077});
    SetChecked(*this, analyzer_.linear ? 1077 : 1078, true);
    SetChecked(*this, 1081, analyzer_.fftOn);
    SetChecked(*this, 1082, analyzer_.arOn);
    SetChecked(*this, 1083, analyzer_.windowing);
    SetChecked(*this, 1071, analyzer_.info);
    // Makes a combo handler that stores the new index, marks its estimator as changed and computes
    // only under Auto; without a window it does nothing.
    auto estimatorChange = [this](int* index, unsigned id, int* changed) {
      return [this, index, id, changed] {
        if (!Source()) return;
        *index = ComboIndex(*this, id);
        *changed = 1;
        ComputeIfAuto();
      };
    };
    OnComboChosen(*this, 1075, estimatorChange(&analyzer_.fftFrameIndex, 1075, &analyzer_.fftChanged));
    OnComboChosen(*this, 1086, estimatorChange(&analyzer_.arFrameIndex, 1086, &analyzer_.arChanged));
    // Both the AR frame and the AR order mark only the AR curves as stale.
    OnComboChosen(*this, 1088, estimatorChange(&analyzer_.arOrderIndex, 1088, &analyzer_.arChanged));
    // The dB minimum only affects the display, so a redraw is enough.
    OnComboChosen(*this, 1089, [this] {
      if (!Source()) return;
      analyzer_.dbMinIndex = ComboIndex(*this, 1089);
      Redraw();
    });
  }
  SetChecked(*this, 1085, analyzer_.normalize);
  SetChecked(*this, 1087, analyzer_.autoUpdate);
}

void CSpectrumDlg::UpdateTitle() {
  // The compact form keeps its template title.
  if (!full_) return;
  IAnalysisWindow* window = Source();
  if (!window) {
    setWindowTitle(QStringLiteral("Spectrum"));
    return;
  }
  std::string title = "Spectrum - " + GetFileNameAndExt(window->GetPathName());
  // A suffix is added only for a stereo file with exactly one channel shown.
  if (!analyzer_.mono && analyzer_.leftShown && !analyzer_.rightShown) title += plat::LoadString(kLeftTitle);
  if (!analyzer_.mono && analyzer_.rightShown && !analyzer_.leftShown) title += plat::LoadString(kRightTitle);
  setWindowTitle(QString::fromStdString(title));
}

void CSpectrumDlg::SetSource(IAnalysisWindow* window) {
  analyzer_.SetSource(window, GetSpectrumSettings());
  // Without a window only the plot is told and redrawn; the title and the check boxes keep their
  // values.
  if (!window) {
    HandPlotState();
    Redraw();
    return;
  }
  UpdateTitle();
  if (full_) {
    const bool stereo = window->IsStereo();
    EnableItem(*this, 1090, stereo);
    EnableItem(*this, 1091, stereo);
    // A mono file leaves both channel boxes disabled and unchecked.
    SetChecked(*this, 1090, stereo && analyzer_.leftShown);
    SetChecked(*this, 1091, stereo && analyzer_.rightShown);
  }
  HandPlotState();
}

int CSpectrumDlg::SetChannels(bool left, bool right) {
  if (!Source()) return 0;
  // Redraws only when the analyzer reports new channels, but the check boxes are always set again
  // from the analyzer.
  if (analyzer_.SetChannels(left, right)) {
    UpdateTitle();
    Redraw();
  }
  if (full_) {
    SetChecked(*this, 1090, !analyzer_.mono && analyzer_.leftShown);
    SetChecked(*this, 1091, !analyzer_.mono && analyzer_.rightShown);
  }
  return 1;
}

void CSpectrumDlg::CursorMoved(std::int64_t position) {
  // A cursor move makes both curves stale. Without Auto they are computed at the next Update,
  // which reads the cursor again.
  analyzer_.fftChanged = analyzer_.arChanged = 1;
  analyzer_.cursor = position;
  if (analyzer_.autoUpdate) Compute();
}

void CSpectrumDlg::HandPlotState() {
  if (plot_) plot_->SetHasWindow(Source() != nullptr);
}

void CSpectrumDlg::EnsurePlot() {
  if (plot_) return;
  QWidget* frame = GetDlgItem(kPlotFrame);
  if (!frame) return;
  frame->show();
  plot_ = new CSpectrumPlotWnd(analyzer_);
  plot_->SetDialog(this);
  plot_->CreatePlot(this, frame->geometry().adjusted(2, 2, -2, -2));
  plot_->raise();
  HandPlotState();
}

void CSpectrumDlg::Redraw() {
  if (!plot_) return;
  plot_->UpdateFrequency();
  plot_->Redraw();
}

bool CSpectrumDlg::Compute() {
  if (!Source()) return false;
  // When nothing is computed the old curves stay and no plot is created.
  if (!analyzer_.Compute(GetSpectrumSettings())) return false;
  EnsurePlot();
  Redraw();
  return true;
}

void CSpectrumDlg::ComputeIfAuto() {
  if (analyzer_.autoUpdate) Compute();
}

void CSpectrumDlg::OnCommand(unsigned id) {
  // Commands that arrive after Close, before the deferred delete, are ignored.
  if (closing_) return;
  switch (id) {
    case 1078:
    case 1077:
      analyzer_.linear = id == 1077;
      Redraw();
      return;
    case 1071:
      // One box drives both info and line.
      analyzer_.info = analyzer_.line = IsChecked(*this, 1071);
      Redraw();
      return;
    case 1083:
      if (!Source()) return;
      analyzer_.windowing = IsChecked(*this, 1083);
      // Windowing only changes the FFT curves.
      analyzer_.fftChanged = 1;
      ComputeIfAuto();
      return;
    case 1081:
    case 1082: {
      if (!Source()) return;
      analyzer_.fftOn = IsChecked(*this, 1081);
      analyzer_.arOn = IsChecked(*this, 1082);
      // One estimator is always on.
      if (!analyzer_.fftOn && !analyzer_.arOn) {
        const unsigned other = id == 1081 ? 1082 : 1081;
        SetChecked(*this, other, true);
        (other == 1081 ? analyzer_.fftOn : analyzer_.arOn) = 1;
      }
      // Only under Auto: with Normalize on the spectrum is computed again, without it the plot is
      // only redrawn.
      if (analyzer_.autoUpdate) {
        if (analyzer_.normalize) {
          Compute();
        } else {
          Redraw();
        }
      }
      return;
    }
    case 1087:
    case 1085: {
      if (!Source()) return;
      const bool on = IsChecked(*this, id);
      (id == 1087 ? analyzer_.autoUpdate : analyzer_.normalize) = on;
      // Turning Auto on computes at once; turning Normalize on computes only when Auto is already
      // on. Both curves are marked stale after that call, so the next Update without Auto computes
      // both.
      if (on && (id == 1087 || analyzer_.autoUpdate)) Compute();
      analyzer_.fftChanged = analyzer_.arChanged = 1;
      return;
    }
    case 1090:
    case 1091:
      if (!Source()) return;
      if (id == 1090) {
        // The check boxes are not changed here; SetChannels sets them from the analyzer.
        Source()->ToggleLeftChannel();
      } else {
        Source()->ToggleRightChannel();
      }
      return;
    case kUpdateButton: {
      if (!Source()) return;
      analyzer_.ReadCursorAndBlock();
      // Without Auto, an estimator whose inputs did not change is switched off for this one call,
      // but only while the other stays on. Example: neither changed: fftOn becomes 0 because AR is
      // on, then AR stays on because fftOn is now 0, so only AR is computed. Both flags are
      // restored before the plot is drawn.
      const int fft = analyzer_.fftOn, ar = analyzer_.arOn;
      // Without Auto only the curves whose inputs changed are computed again.
      if (!analyzer_.autoUpdate) {
        if (!analyzer_.fftChanged && analyzer_.arOn) analyzer_.fftOn = 0;
        if (!analyzer_.arChanged && analyzer_.fftOn) analyzer_.arOn = 0;
      }
      // Calls the analyzer directly so the flags can be restored before EnsurePlot and Redraw.
      analyzer_.Compute(GetSpectrumSettings());
      analyzer_.fftOn = fft;
      analyzer_.arOn = ar;
      if (analyzer_.IsComputed()) {
        EnsurePlot();
        Redraw();
      }
      return;
    }
    case kSpectralViewButton: {
      IAnalysisWindow* window = Source();
      // The window is taken before Close. Close hides the dialog and stores the state; the pumped
      // messages run before the command is posted.
      Close();
      PumpMessages();
      GetSpectralViewSettings().frequencyColumn = -1;
      if (window) window->PostCommand(kCmdSpectralView);
      return;
    }
    default:
      CSkinDialog::OnCommand(id);
  }
}

void CSpectrumDlg::StoreState() {
  SpectrumSettings& settings = GetSpectrumSettings();
  // The analyzer's values are stored only while a window is watched; the place is always stored.
  // Right and bottom are kept one past the edge: left 10, width 560 gives right 569, stored as
  // 570.
  if (Source()) analyzer_.StoreSettings(settings);
  const QRect frame = geometry();
  std::array<int, 4>& place = full_ ? settings.fullRect : settings.compactRect;
  place = {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
}

void CSpectrumDlg::Close() {
  // A second call does nothing.
  if (closing_) return;
  closing_ = true;
  StoreState();
  if (g_pSpectrumDlg == this) g_pSpectrumDlg = nullptr;
  hide();
  deleteLater();
}

void CSpectrumDlg::SwitchForm(int form) {
  // Returns when the dialog already has the form asked for: form 1 while full, or 2 while compact.
  if (closing_ || (form == 1) == full_) return;
  GetSpectrumSettings().form = form;
  IAnalysisWindow* window = Source();
  QWidget* owner = owner_;
  // Close stores this form's place; the new dialog reads the place of its own form.
  Close();
  PumpMessages();
  g_pSpectrumDlg = new CSpectrumDlg(window, owner, form == 1);
}

void CSpectrumDlg::changeEvent(QEvent* event) {
  CSkinDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || closing_) return;
  // The system menu's minimise and maximise switch forms instead of changing the size.
  const Qt::WindowStates state = windowState();
  int form = 0;
  if (full_ && (state & Qt::WindowMinimized)) form = 2;
  if (!full_ && (state & Qt::WindowMaximized)) form = 1;
  if (form == 0) return;
  // The state is reset so the window is not really minimised or maximised. The switch waits on a
  // zero timer, so closing and rebuilding happen after this handler returns.
  setWindowState(Qt::WindowNoState);
  QTimer::singleShot(0, this, [this, form] { SwitchForm(form); });
}
