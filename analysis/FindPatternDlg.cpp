/*
 * A modeless Find Pattern window in a full or a compact form: it copies a pattern from the target
 * window's marked block, keeps a named pattern library, and asks the target to search backward or
 * forward. The current pattern, the accuracy choices, the library selection and each form's screen
 * rectangle live in the program-wide FindPatternState, so they outlast closing and switching
 * forms. The library is loaded in the constructor and saved, when changed, in End and again in the
 * destructor. Switching forms ends this window, pumps messages and then posts command 40071 to the
 * target.
 */
#include "analysis/FindPatternDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "analysis/AnalysisControls.h"
#include "analysis/AnalysisWindow.h"
#include "analysis/PatternChannelDlg.h"
#include "analysis/PatternNameDlg.h"
#include "analysis/PatternSearch.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "ui/ControlClasses.h"
#include "ui/MiniWave.h"

using namespace analysis_ui;

// End and the destructor clear this only while it still points at this dialog, so another window
// stored here is left in place.
CFindPatternBaseDlg* g_pFindPatternDlg = nullptr;

namespace {

constexpr unsigned kMsgNone = 5266, kMsgAnonymous = 5344;
constexpr unsigned kCmdFindPattern = 40071;
constexpr unsigned kMsgSelectBlock = 5524;

// The full form's controls; the preview wave is not in the template but is created by the
// constructor at 10,44, in the gap between the Get row and the library row.
DialogTemplate FullTemplate() {
  using D = CFindPatternBaseDlg;
  DialogTemplate t{D::kFullTemplate, "Find Pattern", QSize(420, 326), {}, false};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0) {
    t.controls.push_back({kind, id, text, r, flags});
  };
  add(ControlKind::SkinButton, D::kGet, "#@&Get", QRect(10, 10, 76, 28));
  add(ControlKind::Label, kNoControlId, "Pattern:", QRect(96, 15, 56, 18));
  add(ControlKind::Label, D::kName, "Anonymous", QRect(154, 15, 256, 18));
  add(ControlKind::Label, kNoControlId, "Library:", QRect(10, 148, 56, 18));
  add(ControlKind::ComboBox, D::kLibrary, "", QRect(68, 145, 220, 22));
  add(ControlKind::SkinButton, D::kAdd, "#@&Add", QRect(10, 174, 90, 28));
  add(ControlKind::SkinButton, D::kRename, "#@R&ename", QRect(108, 174, 90, 28));
  add(ControlKind::SkinButton, D::kRemove, "#@&Remove", QRect(206, 174, 90, 28));
  add(ControlKind::GroupBox, kNoControlId, "Accuracy", QRect(10, 208, 400, 70));
  add(ControlKind::Label, kNoControlId, "Shape:", QRect(20, 226, 110, 18));
  add(ControlKind::ComboBox, D::kShape, "", QRect(20, 244, 115, 22));
  add(ControlKind::Label, kNoControlId, "Scale:", QRect(150, 226, 110, 18));
  add(ControlKind::ComboBox, D::kScale, "", QRect(150, 244, 115, 22));
  add(ControlKind::Label, kNoControlId, "Length:", QRect(280, 226, 110, 18));
  add(ControlKind::ComboBox, D::kLength, "", QRect(280, 244, 115, 22));
  add(ControlKind::SkinButton, D::kBackward, "#BMP_ARROWLEFT", QRect(10, 288, 44, 28));
  add(ControlKind::SkinButton, D::kForward, "#BMP_ARROWRIGHT", QRect(60, 288, 44, 28));
  // Id 1 is not handled by OnCommand and falls through to CSkinDialog::OnCommand.
  add(ControlKind::SkinButton, 1, "#@&Close", QRect(320, 288, 90, 28));
  return t;
}

// The compact form is 200 by 44 and holds only the two arrows with Close between them.
DialogTemplate CompactTemplate() {
  using D = CFindPatternBaseDlg;
  DialogTemplate t{D::kCompactTemplate, "Find Pattern", QSize(200, 44), {}, false};
  t.controls.push_back({ControlKind::SkinButton, D::kBackward, "#BMP_ARROWLEFT", QRect(8, 8, 44, 28)});
  t.controls.push_back({ControlKind::SkinButton, 1, "#@&Close", QRect(60, 8, 80, 28)});
  t.controls.push_back({ControlKind::SkinButton, D::kForward, "#BMP_ARROWRIGHT", QRect(148, 8, 44, 28)});
  return t;
}

// Both templates are built and registered during static initialisation, so FindDialogTemplate can
// find them by id when the constructor places a window.
const DialogTemplateRegistration kFull(FullTemplate());
const DialogTemplateRegistration kCompact(CompactTemplate());

}  // namespace

// owner_ is the top-level window of the given widget, so placement uses the main window's frame
// rather than a child widget's.
CFindPatternBaseDlg::CFindPatternBaseDlg(bool compact, IAnalysisWindow* target, QWidget* owner,
                                         const std::string& folder)
    : compact_(compact), target_(target), owner_(owner ? owner->window() : nullptr) {
  RegisterAnalysisArtwork();
  // Default questions: askName answers nullopt unless the name dialog ends with IDOK; tests can
  // replace either function after construction.
  askName = [this](bool rename, const std::string& name) -> std::optional<std::string> {
    CPatternNameDlg dialog(rename, name, this);
    if (dialog.DoModal() != IDOK) return std::nullopt;
    return dialog.Name();
  };
  askChannel = [this] { return CPatternChannelDlg(this).DoModal(); };
  libraryPath_ = CFindPatternManager::PathIn(folder);
  library_.Load(libraryPath_);
  FindPatternState& state = GetFindPatternState();
  // A selection kept from an earlier library can point past the one just loaded; it is dropped to
  // -1 before any control shows it.
  if (state.selection >= library_.GetCount()) state.selection = -1;

  const std::array<int, 4>& rect = compact ? state.compactRect : state.fullRect;
  QPoint at(rect[0], rect[1]);
  // Only left and top place the window; right -1 marks a form never placed.
  if (rect[2] == -1) {
    // First placement: at the screen's left, vertically centred on the main window.
    const DialogTemplate* t = FindDialogTemplate(compact ? kCompactTemplate : kFullTemplate);
    const int height = t ? t->size.height() : 0;
    QRect frame = owner_ ? owner_->frameGeometry() : QRect();
    if (frame.isEmpty() && QGuiApplication::primaryScreen()) frame = QGuiApplication::primaryScreen()->availableGeometry();
    // For a frame with top 100 and height 800 and the full form's height of 326, the top is 100 +
    // (800 - 326) / 2 = 337 and x is fixed at 5; with no template the height counts as 0.
    at = QPoint(5, frame.top() + (frame.height() - height) / 2);
  }
  CreateModeless(compact ? kCompactTemplate : kFullTemplate, owner_, false, false, &at);
  // The full form gets only a minimise button and the compact form only a maximise button;
  // changeEvent turns those two actions into form switches.
  setWindowFlag(Qt::WindowMinimizeButtonHint, !compact);
  setWindowFlag(Qt::WindowMaximizeButtonHint, compact);
  SetHelpContext(kHelpId);
  if (!compact) {
    preview_ = new CMiniWave(this);
    SetControlId(preview_, static_cast<int>(kPreview));
    preview_->EnableCursor(false);
    preview_->setGeometry(10, 44, 400, 92);
    // The three accuracy combos start at the remembered indices.
    FillCombo(*this, kShape, kAccuracyItems, state.shape);
    FillCombo(*this, kScale, kAccuracyItems, state.scale);
    FillCombo(*this, kLength, kAccuracyItems, state.length);
    // A library choice takes the selection only: the accuracy choices are remembered by
    // Close, the arrows and the form switch, and Esc leaves them as they were.
    OnComboChosen(*this, kLibrary, [this] {
      StoreSelection();
      Refresh();
    });
    SetItemText(kName, plat::LoadString(kMsgAnonymous));
    FillLibrary();
    Refresh();
  } else {
    // The compact form has no Get button or library, so its arrows depend only on a pattern kept
    // from the full form.
    const bool pattern = !state.pattern.empty();
    EnableItem(*this, kBackward, pattern);
    EnableItem(*this, kForward, pattern);
  }
  move(at);
  show();
}

// Saves once more for a window destroyed without End; after a successful save in End the changed
// flag is clear and this call returns at once.
CFindPatternBaseDlg::~CFindPatternBaseDlg() {
  if (g_pFindPatternDlg == this) g_pFindPatternDlg = nullptr;
  library_.SaveIfChanged(libraryPath_);
}

// Rebuilding from library order keeps combo indices equal to library indices; a selection of -1
// leaves the combo with no current item. The compact form has no combo and returns here.
void CFindPatternBaseDlg::FillLibrary() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kLibrary));
  if (!combo) return;
  combo->clear();
  for (int i = 0; i < library_.GetCount(); ++i) combo->addItem(QString::fromStdString(library_.Get(i).name));
  combo->setCurrentIndex(GetFindPatternState().selection);
}

// A combo with no current item gives -1, stored as 0, so Search never passes an accuracy below 1.
void CFindPatternBaseDlg::StoreChoices() {
  if (compact_) return;
  FindPatternState& state = GetFindPatternState();
  state.shape = std::max(0, ComboIndex(*this, kShape));
  state.scale = std::max(0, ComboIndex(*this, kScale));
  state.length = std::max(0, ComboIndex(*this, kLength));
  StoreSelection();
}

// No current item stays -1, and an index past the library also becomes -1.
void CFindPatternBaseDlg::StoreSelection() {
  FindPatternState& state = GetFindPatternState();
  state.selection = ComboIndex(*this, kLibrary);
  if (state.selection >= library_.GetCount()) state.selection = -1;
}

// A selected library entry replaces the current pattern; with no selection the current pattern
// stays and is named by kMsgAnonymous, or by kMsgNone when it is empty.
void CFindPatternBaseDlg::Refresh() {
  if (compact_) return;
  FindPatternState& state = GetFindPatternState();
  if (state.selection >= 0 && state.selection < library_.GetCount()) {
    const CFindPatternPattern& p = library_.Get(state.selection);
    SetItemText(kName, p.name);
    state.pattern = p.samples;
  } else {
    SetItemText(kName, plat::LoadString(state.pattern.empty() ? kMsgNone : kMsgAnonymous));
  }
  // Rename and Remove need a selection; Add and the arrows need a pattern, whether selected or
  // captured.
  const bool selected = state.selection >= 0;
  const bool pattern = !state.pattern.empty();
  EnableItem(*this, kRename, selected);
  EnableItem(*this, kRemove, selected);
  EnableItem(*this, kAdd, pattern);
  EnableItem(*this, kBackward, pattern);
  EnableItem(*this, kForward, pattern);
  if (pattern && preview_) {
    preview_->SetSamples(state.pattern.data(), static_cast<int>(state.pattern.size()), previewResolution_);
  }
}

// The resolution is clamped to 1..5 (8 becomes 5, 0 becomes 1) and kept, so later Refresh calls
// draw at the same resolution; a gain below 1 becomes 1.
void CFindPatternBaseDlg::RefreshPreview(int gain, int resolution) {
  if (compact_ || !preview_) return;
  previewResolution_ = std::clamp(resolution, 1, 5);
  const FindPatternState& state = GetFindPatternState();
  if (!state.pattern.empty()) {
    preview_->SetSamples(state.pattern.data(), static_cast<int>(state.pattern.size()), previewResolution_);
  }
  preview_->SetGain(std::max(1, gain));
}

// Copies one channel of the target's marked block into the current pattern.
void CFindPatternBaseDlg::OnGet() {
  if (!target_) return;
  CWaveFile* file = target_->GetFile();
  std::int64_t a = -1, b = -1;
  target_->GetMarkedBlock(a, b);
  // a below 0 means that no block is marked.
  if (a < 0 || !file) {
    ShowErrorId(kMsgSelectBlock);
    return;
  }
  // The length is b - a frames and must lie in kMinSamples..kMaxSamples; for a = 1000 and b = 1049
  // the length 49 is refused as too short.
  const std::int64_t length = b - a;
  if (length <= CFindPatternPattern::kMinSamples - 1) {
    ShowErrorId(kMsgBlockTooShort);
    return;
  }
  if (length > CFindPatternPattern::kMaxSamples) {
    ShowErrorId(kMsgBlockTooLong);
    return;
  }
  int channel = 0;
  const bool stereo = target_->IsStereo();
  if (stereo) {
    // Any answer other than IDYES or IDNO leaves the pattern as it was.
    const int answer = askChannel();
    if (answer == IDYES) {
      channel = 0;
    } else if (answer == IDNO) {
      channel = 1;
    } else {
      return;
    }
  }
  const int n = static_cast<int>(length);
  const int channels = stereo ? 2 : 1;
  std::vector<std::int16_t> frames(static_cast<std::size_t>(n) * channels, 0);
  // Expand8Bit is set to 1 for this read only, and its previous value is restored whether or not
  // the seek succeeded.
  const int previous = file->SetExpand8Bit(1);
  int got = 0;
  // A failed seek or a short read leaves got below n; the pattern still has n samples, and its
  // unread tail is zeros.
  if (file->SeekFrame(a, 0) >= 0) got = std::max(0, file->ReadFrames(frames.data(), n));
  file->SetExpand8Bit(previous);
  FindPatternState& state = GetFindPatternState();
  state.pattern.assign(static_cast<std::size_t>(n), 0);
  // Frames are interleaved, so channel c of frame i sits at i * channels + c; for the right
  // channel of stereo, frame 3 is element 7.
  for (int i = 0; i < got; ++i) state.pattern[i] = frames[static_cast<std::size_t>(i) * channels + channel];
  // A captured pattern belongs to no library entry; clearing the selection first keeps Refresh
  // from loading a selected entry over it.
  state.selection = -1;
  SetComboIndex(*this, kLibrary, -1);
  Refresh();
}

// StoreChoices runs first, so the search uses the combos as they are shown now. The accuracy
// indices 0..4 are passed as 1..5, and the samples are passed by pointer into the stored pattern,
// not copied.
void CFindPatternBaseDlg::Search(int direction) {
  StoreChoices();
  if (!target_) return;
  const FindPatternState& state = GetFindPatternState();
  if (state.pattern.empty()) return;
  FindPatternParams params;
  params.direction = direction;
  params.shape = state.shape + 1;
  params.scale = state.scale + 1;
  params.length = state.length + 1;
  params.samples = state.pattern.data();
  params.n = static_cast<int>(state.pattern.size());
  FindPatternInWindow(*target_, params);
}

void CFindPatternBaseDlg::OnCommand(unsigned id) {
  // Once End has begun, commands are ignored, so a late click cannot reach a dialog already
  // waiting for deletion.
  if (closing_) return;
  FindPatternState& state = GetFindPatternState();
  switch (id) {
    case kGet:
      OnGet();
      return;
    case kAdd: {
      if (state.pattern.empty()) return;
      const std::optional<std::string> name = askName(false, "");
      if (!name) return;
      // AddPattern answers -1 for a duplicate name or a bad length, which leaves no selection.
      state.selection = library_.AddPattern(*name, state.pattern.data(), static_cast<int>(state.pattern.size()));
      FillLibrary();
      Refresh();
      return;
    }
    case kRename: {
      if (state.selection < 0 || state.selection >= library_.GetCount()) return;
      const std::optional<std::string> name = askName(true, library_.Get(state.selection).name);
      if (!name) return;
      library_.Rename(state.selection, *name);
      FillLibrary();
      Refresh();
      return;
    }
    case kRemove:
      // Both the removed entry and the selection are gone afterwards, but the current pattern
      // keeps its samples.
      if (state.selection < 0) return;
      library_.Remove(state.selection);
      state.selection = -1;
      FillLibrary();
      Refresh();
      return;
    // The search direction is 2 for backward and 1 for forward.
    case kBackward:
      Search(2);
      return;
    case kForward:
      Search(1);
      return;
    default:
      CSkinDialog::OnCommand(id);
  }
}

// Stored as left, top, right + 1, bottom + 1, because QRect's right() is the last pixel: a window
// at x 5 that is 420 wide stores a right of 425.
void CFindPatternBaseDlg::StorePlace() {
  FindPatternState& state = GetFindPatternState();
  const QRect frame = geometry();
  (compact_ ? state.compactRect : state.fullRect) = {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
}

// closing_ is set first, so commands, Close, Cancel and form switches that arrive during teardown
// do nothing; deleteLater leaves the actual destruction to the event loop.
void CFindPatternBaseDlg::End() {
  closing_ = true;
  StorePlace();
  // Saved now, before another form of the dialog can read the file.
  library_.SaveIfChanged(libraryPath_);
  if (g_pFindPatternDlg == this) g_pFindPatternDlg = nullptr;
  hide();
  deleteLater();
}

// Close keeps the accuracy choices; OnCancel ends the window without storing them.
void CFindPatternBaseDlg::Close() {
  if (closing_) return;
  StoreChoices();
  End();
}

void CFindPatternBaseDlg::OnCancel() {
  if (!closing_) End();
}

// The wanted form is recorded and the choices are stored before End; the target is copied out
// because End schedules this dialog for deletion, and PumpMessages runs pending events before the
// command is posted.
void CFindPatternBaseDlg::SwitchForm(bool compact) {
  if (closing_ || compact == compact_) return;
  GetFindPatternState().compact = compact ? 1 : 0;
  StoreChoices();
  IAnalysisWindow* target = target_;
  End();
  PumpMessages();
  if (target) target->PostCommand(kCmdFindPattern);
}

// Minimising the full form or maximising the compact one is undone at once, and the switch runs
// from a zero-delay timer after this handler has returned.
void CFindPatternBaseDlg::changeEvent(QEvent* event) {
  CSkinDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || closing_) return;
  const Qt::WindowStates state = windowState();
  if (!compact_ && (state & Qt::WindowMinimized)) {
    setWindowState(Qt::WindowNoState);
    QTimer::singleShot(0, this, [this] { SwitchForm(true); });
  } else if (compact_ && (state & Qt::WindowMaximized)) {
    // The compact form keeps its size; maximising it opens the full form.
    setWindowState(Qt::WindowNoState);
    QTimer::singleShot(0, this, [this] { SwitchForm(false); });
  }
}
