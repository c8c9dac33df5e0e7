/*
 * Builds the three dialog templates (DeClick, ReTouch, test run) during static initialization and
 * implements the dialog that edits a CClickParams record through them. Each value row ties a check
 * box, a preset combo, a read-only edit and a scroll bar to Row::value. Combos and bars change
 * that value through CClickDialogModel, and ApplyCheckRule and SyncScrollPositions show it again.
 * OnInitDialog loads the rows from the record; OnOK, OnTest and the preview path read them back
 * through ReadForm and CClickDialogModel::Collect, which either refuses with a message id or fills
 * the record. In ReTouch form each range change rescans the detection file, and the test run
 * previews and plays the local block around the window's cursor.
 */
#include "restore/DeClickDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <cmath>

#include "platform/StringTable.h"
#include "restore/RestoreEngine.h"
#include "restore/RestoreHost.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "ui/FileDialog.h"
#include "ui/OverViewLite.h"
#include "ui/SpinControl.h"

// OnTest sets this to the DeClick command. The next OnOK posts it to the frame and resets it to
// -1, and OnCancel discards it, so it lives only from one Test until the following dialog closes.
int g_testReturnCommand = -1;

namespace {

// String-table ids: kMsgInfinite is loaded into the threshold edit while detection is off, and
// kMsgChangeTitle titles the Save dialog of Change.
constexpr unsigned kMsgInfinite = 5277;
constexpr unsigned kMsgChangeTitle = 5177;
// The same name is used by AddRow's custom control entries and by the registration below, so the
// two must stay equal.
constexpr char kScrollBarClass[] = "ClickScaleBar";

// The rows' scroll bars: horizontal, positions 0..60, five positions a page.
const bool kScrollBarRegistered = [] {
  // Runs once during static initialization, and the bool only forces the call. The factory ignores
  // the DialogControl and builds a new bar for each row that asks for this class.
  RegisterControlClass(QString::fromLatin1(kScrollBarClass), [](QWidget* parent, const DialogControl&) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setRange(0, CClickDialogModel::kLastPosition);
    bar->setSingleStep(1);
    bar->setPageStep(5);
    return bar;
  });
  return true;
}();

// The position of "off" differs: it is the first smoothing and postfilter item but the last
// threshold item. OnComboChange and ApplyCheckRule locate it through CClickDialogModel::OffIndex,
// so these orders must match what that returns.
const char* const kSmoothingItems[] = {"off", "very small", "small", "normal", "large", "very large"};
const char* const kThresholdItems[] = {"very small", "small", "normal", "large", "very large", "off"};

using DC = DialogControl;
using CK = ControlKind;

// Template entries store ids as int, while the dialog's id constants are unsigned.
int Id(unsigned id) {
  return static_cast<int>(id);
}

// One value row: check box, preset combo, read-only value edit and scale bar.
void AddRow(DialogTemplate& t, unsigned check, const char* text, unsigned combo, unsigned edit, unsigned bar, int y) {
  // Column x positions are fixed at 20, 175, 292 and 362 for every row. The bar sits 2 pixels
  // lower so its 18-pixel height is centred in the 22-pixel row. The edit is read-only because
  // values change only through the combo and the bar.
  t.controls.push_back({CK::CheckBox, Id(check), text, QRect(20, y, 150, 22), 0});
  t.controls.push_back({CK::ComboBox, Id(combo), "", QRect(175, y, 110, 24), 0});
  t.controls.push_back({CK::Edit, Id(edit), "", QRect(292, y, 60, 22), kCtlReadOnly | kCtlRight});
  t.controls.push_back({CK::Custom, Id(bar), "", QRect(362, y + 2, 138, 18), 0, kScrollBarClass});
}

// The spin's text names the same 1..100 limits that ConnectControls passes to ApplySpinStep, and
// OnInitDialog rewrites its last field with the record's m_nMaxAlarm.
void AddAlarmRow(DialogTemplate& t, int y) {
  t.controls.push_back({CK::Label, kNoControlId, "&Maximum length of detection alarms:", QRect(20, y + 3, 232, 18), 0});
  t.controls.push_back({CK::Edit, Id(CDeClickDlg::kMaxAlarmEdit), "", QRect(255, y, 44, 22), kCtlRight});
  t.controls.push_back({CK::Custom, Id(CDeClickDlg::kMaxAlarmSpin), "1,100,50", QRect(300, y, 16, 22), 0, kSpinClassName});
  t.controls.push_back({CK::SkinButton, Id(CDeClickDlg::kDefaultButton), "#@&Default", QRect(330, y - 2, 90, 26), 0});
}

// Lines are 22 pixels apart from y. With all false only the source line is added, as the test run
// needs. With change the button is added hidden, and OnInitDialog shows it only for an
// unregistered DeClick run.
void AddNames(DialogTemplate& t, int y, bool all, bool change) {
  t.controls.push_back({CK::Label, kNoControlId, "Source:", QRect(20, y, 80, 18), 0});
  t.controls.push_back({CK::Label, Id(CDeClickDlg::kSourceName), "", QRect(100, y, 310, 18), 0});
  if (!all) return;
  t.controls.push_back({CK::Label, kNoControlId, "Renovated:", QRect(20, y + 22, 80, 18), 0});
  t.controls.push_back({CK::Label, Id(CDeClickDlg::kResultName), "", QRect(100, y + 22, 310, 18), 0});
  t.controls.push_back({CK::Label, kNoControlId, "Detection:", QRect(20, y + 44, 80, 18), 0});
  t.controls.push_back({CK::Label, Id(CDeClickDlg::kDetName), "", QRect(100, y + 44, 310, 18), 0});
  if (change)
    t.controls.push_back(
        {CK::SkinButton, Id(CDeClickDlg::kChangeButton), "#@&Change", QRect(420, y + 16, 90, 28), kCtlHidden});
}

// These radios are not auto-exclusive (see Init); OnCommand keeps one checked through CheckRadio.
void AddSignal(DialogTemplate& t, int y) {
  t.controls.push_back({CK::GroupBox, kNoControlId, "Signal", QRect(10, y, 165, 74), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kMusic), "&Music", QRect(20, y + 20, 145, 20), 0});
  t.controls.push_back(
      {CK::RadioButton, Id(CDeClickDlg::kSpeech), "Sp&eech and music", QRect(20, y + 44, 150, 20), 0});
}

// The parameters and the signal choice that DeClick and its test run share.
void AddDeClickParameters(DialogTemplate& t) {
  // The rows at y 30, 62 and 94 and the alarm row at 126 fit inside the box from 8 to 158. The
  // signal box therefore starts below it at 166.
  t.controls.push_back({CK::GroupBox, kNoControlId, "Parameters", QRect(10, 8, 500, 150), 0});
  AddRow(t, CDeClickDlg::kSmoothingCheck, "&Smoothing", CDeClickDlg::kSmoothingCombo, CDeClickDlg::kSmoothingEdit,
         CDeClickDlg::kSmoothingBar, 30);
  AddRow(t, CDeClickDlg::kPostfilterCheck, "&Postfiltering", CDeClickDlg::kPostfilterCombo,
         CDeClickDlg::kPostfilterEdit, CDeClickDlg::kPostfilterBar, 62);
  AddRow(t, CDeClickDlg::kThresholdCheck, "&Outlier detection", CDeClickDlg::kThresholdCombo,
         CDeClickDlg::kThresholdEdit, CDeClickDlg::kThresholdBar, 94);
  AddAlarmRow(t, 126);
  AddSignal(t, 166);
}

// This form offers only All, Window and Block. The Auto radio exists only in ReTouch, so
// CheckRadio over kRangeAllId..kRangeBlockId covers this form's whole range group.
DialogTemplate DeClickTemplate() {
  DialogTemplate t{CDeClickDlg::kDeClickTemplate, "DeClick", QSize(520, 366), {}, false};
  AddDeClickParameters(t);
  t.controls.push_back({CK::GroupBox, kNoControlId, "Range", QRect(185, 166, 200, 74), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kRangeAllId), "&All", QRect(195, 186, 80, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kRangeWindowId), "&Window", QRect(195, 210, 80, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kRangeBlockId), "&Block", QRect(290, 186, 80, 20), 0});
  AddNames(t, 252, true, true);
  t.controls.push_back({CK::SkinButton, IDOK, "#@Process", QRect(120, 326, 90, 28), kCtlDefault});
  t.controls.push_back({CK::SkinButton, Id(CDeClickDlg::kTestButton), "#@&Test", QRect(215, 326, 90, 28), 0});
  t.controls.push_back({CK::SkinButton, IDCANCEL, "#@Cancel", QRect(310, 326, 90, 28), 0});
  return t;
}

// There is no threshold row here, so the parameter box is 26 pixels shorter and Init marks that
// row absent. The Large blocks radios are filled from the detection scan in UpdateReTouchRange.
DialogTemplate ReTouchTemplate() {
  DialogTemplate t{CDeClickDlg::kReTouchTemplate, "ReTouch", QSize(520, 342), {}, false};
  t.controls.push_back({CK::GroupBox, kNoControlId, "Parameters", QRect(10, 8, 500, 124), 0});
  AddRow(t, CDeClickDlg::kSmoothingCheck, "&Smoothing", CDeClickDlg::kSmoothingCombo, CDeClickDlg::kSmoothingEdit,
         CDeClickDlg::kSmoothingBar, 30);
  AddRow(t, CDeClickDlg::kPostfilterCheck, "&Postfiltering", CDeClickDlg::kPostfilterCombo,
         CDeClickDlg::kPostfilterEdit, CDeClickDlg::kPostfilterBar, 62);
  AddAlarmRow(t, 96);
  t.controls.push_back({CK::GroupBox, kNoControlId, "Range", QRect(10, 140, 245, 74), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kRangeAllId), "&All", QRect(20, 160, 90, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kRangeWindowId), "&Window", QRect(20, 184, 90, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kRangeBlockId), "&Block", QRect(130, 160, 90, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kRangeAutoId), "A&uto", QRect(130, 184, 90, 20), 0});
  t.controls.push_back({CK::GroupBox, kNoControlId, "Large blocks", QRect(265, 140, 245, 74), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kBoth), "Bot&h", QRect(275, 160, 90, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kLeft), "&Left", QRect(275, 184, 90, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kRight), "&Right", QRect(385, 160, 90, 20), 0});
  t.controls.push_back({CK::RadioButton, Id(CDeClickDlg::kNone), "&None", QRect(385, 184, 90, 20), 0});
  AddNames(t, 226, true, true);
  t.controls.push_back({CK::SkinButton, IDOK, "#@Process", QRect(165, 302, 90, 28), kCtlDefault});
  t.controls.push_back({CK::SkinButton, IDCANCEL, "#@Cancel", QRect(265, 302, 90, 28), 0});
  return t;
}

// There is no range group and no Change button. Close is IDOK, so it runs OnOK, which posts
// g_testReturnCommand.
DialogTemplate TestTemplate() {
  DialogTemplate t{CDeClickDlg::kTestTemplate, "DeClick - Test Run", QSize(520, 340), {}, false};
  AddDeClickParameters(t);
  t.controls.push_back(
      {CK::Label, kNoControlId, "&Local processing time (in seconds):", QRect(190, 190, 230, 18), 0});
  t.controls.push_back({CK::Edit, Id(CDeClickDlg::kLocalTime), "", QRect(425, 187, 60, 22), kCtlRight});
  AddNames(t, 252, false, false);
  t.controls.push_back({CK::Custom, Id(CDeClickDlg::kOverview), "", QRect(20, 276, 480, 14), 0, "OverViewLite"});
  t.controls.push_back({CK::SkinButton, Id(CDeClickDlg::kPlaySource), "#@Play &source", QRect(20, 300, 110, 28), 0});
  t.controls.push_back({CK::SkinButton, Id(CDeClickDlg::kPlayResult), "#@Play &result", QRect(140, 300, 110, 28), 0});
  t.controls.push_back({CK::SkinButton, IDOK, "#@&Close", QRect(310, 300, 90, 28), kCtlDefault});
  t.controls.push_back({CK::SkinButton, IDCANCEL, "#@Cancel", QRect(410, 300, 90, 28), 0});
  return t;
}

// These are declared after kScrollBarRegistered, so within this file the bar class is registered
// before these templates exist. The constructors pick a template by its id.
const DialogTemplateRegistration kDeClickTemplate(DeClickTemplate());
const DialogTemplateRegistration kReTouchTemplate(ReTouchTemplate());
const DialogTemplateRegistration kTestTemplate(TestTemplate());

}  // namespace

// kTestBit in runMode selects both the test template and test_. Init runs here, before
// OnInitDialog, so the combos hold their items and the signals are connected before any value is
// shown.
CDeClickDlg::CDeClickDlg(CClickParams* params, IRestoreHost* window, int runMode, int* rangeChoice,
                         bool noSelection, std::int64_t* first, std::int64_t* last, std::string testResult,
                         std::string testDetection)
    : CSkinDialog((runMode & kTestBit) ? kTestTemplate : kDeClickTemplate, nullptr, true),
      params_(params),
      window_(window),
      runMode_(runMode),
      test_((runMode & kTestBit) != 0),
      rangeChoice_(rangeChoice),
      noSelection_(noSelection),
      first_(first),
      last_(last),
      testResult_(std::move(testResult)),
      testDetection_(std::move(testDetection)) {
  SetHelpContext(test_ ? 20151 : 20146);
  Init();
}

// runMode_ is fixed to 2 here. originalBlock_ keeps a copy of the candidates as passed. The range
// starts at Block when such a candidate exists and at Auto otherwise; OnInitDialog may still move
// Auto to Window.
CDeClickDlg::CDeClickDlg(CClickParams* params, IRestoreHost* window, CRestoreEngine* engine,
                         const ReTouchCandidates& candidates, std::int64_t* first, std::int64_t* last,
                         int* scanFlags, int* reTouchRange)
    : CSkinDialog(kReTouchTemplate, nullptr, true),
      params_(params),
      window_(window),
      runMode_(2),
      retouch_(true),
      engine_(engine),
      candidates_(candidates),
      originalBlock_(candidates),
      scanFlags_(scanFlags),
      reTouchRange_(reTouchRange),
      first_(first),
      last_(last) {
  SetHelpContext(20147);
  rangeIndex_ = candidates_.Exists(kRangeBlock) ? kRangeBlock : kRangeAuto;
  Init();
}

CDeClickDlg::~CDeClickDlg() = default;

void CDeClickDlg::Init() {
  // Without a window the run counts as unregistered.
  registered_ = window_ && window_->IsRegistered();
  // The first preview is always computed.
  lastPreview_ = *params_;
  lastPreview_.m_fSmoothing = -1.0f;
  rows_[kClickRowSmoothing] = {kSmoothingCheck, kSmoothingCombo, kSmoothingEdit, kSmoothingBar};
  rows_[kClickRowPostfilter] = {kPostfilterCheck, kPostfilterCombo, kPostfilterEdit, kPostfilterBar};
  rows_[kClickRowThreshold] = {kThresholdCheck, kThresholdCombo, kThresholdEdit, kThresholdBar};
  // While a row is absent, ApplyCheckRule, SyncScrollPositions, OnScroll and OnComboChange skip
  // it. ReadForm still copies its value.
  rows_[kClickRowThreshold].present = !retouch_;
  // A combo missing from the template, such as the threshold combo in ReTouch, is skipped.
  for (int row = 0; row < 3; ++row) {
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(rows_[row].combo));
    if (!combo) continue;
    for (const char* item : row == kClickRowThreshold ? kThresholdItems : kSmoothingItems)
      combo->addItem(QString::fromLatin1(item));
  }
  // Radio groups are kept exclusive by CheckRadio, group by group.
  for (QAbstractButton* button : findChildren<QAbstractButton*>())
    if (button->inherits("QRadioButton")) button->setAutoExclusive(false);
  // This is connected last, after the combos are filled, so filling them reaches no handler.
  ConnectControls();
}

// QComboBox::activated fires only on a user's choice, so the SetComboIndex calls made by the
// handlers do not feed back into OnComboChange.
void CDeClickDlg::ConnectControls() {
  for (int row = 0; row < 3; ++row) {
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(rows_[row].combo)))
      connect(combo, &QComboBox::activated, this, [this, row](int) { OnComboChange(row); });
    // OnScroll always receives kClickScrollThumbPosition with the slider's position, so arrow and
    // page steps reach the model as an absolute position.
    if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(rows_[row].bar)))
      connect(bar, &QScrollBar::actionTriggered, this, [this, row, bar](int) {
        // The bar has moved its slider already; the row takes the new position.
        OnScroll(row, kClickScrollThumbPosition, bar->sliderPosition());
      });
  }
  // Text that does not parse restarts from the default maximum, and each step is kept within
  // 1..100.
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kMaxAlarmSpin)))
    connect(spin, &CSpinControl::vscroll, this, [this, spin](int code) {
      bool invalid = false;
      const long v = GetItemInt(kMaxAlarmEdit, &invalid);
      SetItemInt(kMaxAlarmEdit, ApplySpinStep(invalid ? CClickDialogModel::kDefaultMaxAlarm : static_cast<int>(v),
                                              code, 1, 100));
      spin->Acknowledge(1, 0);
    });
  // Editing the time only moves the block on the overview, because the cursor is unchanged.
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kLocalTime)))
    connect(edit, &QLineEdit::textEdited, this, [this] { UpdateOverview(false, true); });
  if (auto* overview = qobject_cast<COverViewLite*>(GetDlgItem(kOverview)))
    connect(overview, &COverViewLite::clicked, this, [this](int, double fraction) { OnOverviewClick(fraction); });
}

// A missing or non-button control reads as unchecked. For example, kSpeech in the ReTouch form
// reads false.
bool CDeClickDlg::IsChecked(unsigned id) const {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  return button && button->isChecked();
}

// setChecked does nothing on a button that is not checkable, so the button is made checkable
// first.
void CDeClickDlg::SetChecked(unsigned id, bool on) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
    button->setCheckable(true);
    button->setChecked(on);
  }
}

// The ids must be contiguous. Every id in the range is set, and missing controls are skipped. For
// example, CheckRadio(kBoth, kNone, kLeft) checks 202 and clears 201, 203 and 204.
void CDeClickDlg::CheckRadio(unsigned firstId, unsigned lastId, unsigned id) {
  for (unsigned i = firstId; i <= lastId; ++i) SetChecked(i, i == id);
}

void CDeClickDlg::Enable(unsigned id, bool on) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

void CDeClickDlg::SetComboIndex(unsigned id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) combo->setCurrentIndex(index);
}

void CDeClickDlg::SetBarPosition(int row, int position) {
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(rows_[row].bar))) {
    // The signal blocker keeps a programmatic move from emitting signals back into the dialog.
    const QSignalBlocker block(bar);
    bar->setValue(position);
  }
}

int CDeClickDlg::BarPosition(int row) const {
  auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(rows_[row].bar));
  // A missing bar reads as position 0.
  return bar ? bar->value() : 0;
}

int CDeClickDlg::PresetIndexFor(unsigned combo, float value) {
  // Any id other than the smoothing or postfilter combo is treated as the threshold row.
  const int row = combo == kSmoothingCombo ? kClickRowSmoothing
                  : combo == kPostfilterCombo ? kClickRowPostfilter
                                              : kClickRowThreshold;
  return CClickDialogModel::PresetIndexFor(row, value);
}

void CDeClickDlg::SyncScrollPositions(int row) {
  // A negative row syncs every present row. Each position is recomputed from the row's value, so
  // after a combo choice the bar follows the preset.
  for (int r = 0; r < 3; ++r)
    if ((row < 0 || row == r) && rows_[r].present)
      SetBarPosition(r, CClickDialogModel::ScrollPositionFor(r, rows_[r].value));
}

// Unchecking keeps Row::value but shows 0, or the kMsgInfinite text for threshold, and selects the
// off preset. Checking again shows the kept value. The bar is enabled only while the row is
// checked.
void CDeClickDlg::ApplyCheckRule(int row) {
  if (!rows_[row].present) return;
  const Row& r = rows_[row];
  const bool on = IsChecked(r.check);
  Enable(r.bar, on);
  if (on) {
    SetItemFloat(r.edit, r.value);
    SetComboIndex(r.combo, CClickDialogModel::PresetIndexFor(row, r.value));
  } else {
    if (row == kClickRowThreshold)
      SetItemText(r.edit, plat::LoadString(kMsgInfinite));
    else
      SetItemInt(r.edit, 0);
    SetComboIndex(r.combo, CClickDialogModel::OffIndex(row));
  }
}

std::string CDeClickDlg::ShownName(const std::string& path) const {
  // ReTouch always shows the file name with its extension. DeClick shows the full path only when
  // the window asks for it.
  const bool full = !retouch_ && window_ && window_->ShowsFullPathNames();
  return PathForText(full ? path : GetFileNameExt(path));
}

bool CDeClickDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  const CClickParams& p = *params_;
  // The values are loaded before ApplyCheckRule and SyncScrollPositions run, because both display
  // Row::value.
  rows_[kClickRowSmoothing].value = p.m_fSmoothing;
  rows_[kClickRowPostfilter].value = p.m_fPostfilter;
  rows_[kClickRowThreshold].value = p.m_fThreshold;
  if (!retouch_) {
    CheckRadio(kMusic, kSpeech, p.m_bSpeechMode ? kSpeech : kMusic);
    SetChecked(kThresholdCheck, p.m_bNoDetection == 0);
  }
  // In ReTouch, smoothing and postfiltering always start checked, whatever the record's off flags
  // hold.
  SetChecked(kSmoothingCheck, retouch_ || p.m_bSmoothingOff == 0);
  SetChecked(kPostfilterCheck, retouch_ || p.m_bPostfilterOff == 0);
  for (int row = 0; row < 3; ++row) ApplyCheckRule(row);
  SyncScrollPositions(-1);

  if (!retouch_ && !test_ && rangeChoice_) {
    // An out-of-range remembered choice is clamped; for example, 7 becomes kRangeBlock. Block then
    // falls back to Window when the window shows no selection, and the Block radio is disabled.
    int choice = std::clamp(*rangeChoice_, kRangeAll, kRangeBlock);
    if (choice == kRangeBlock && noSelection_) choice = kRangeWindow;
    CheckRadio(kRangeAllId, kRangeBlockId, kRangeAllId + static_cast<unsigned>(choice));
    Enable(kRangeBlockId, !noSelection_);
  }
  if (window_) {
    SetItemText(kSourceName, ShownName(window_->GetPathName()));
    if (!test_) {
      SetItemText(kResultName, ShownName(window_->GetWorkingWaveName()));
      SetItemText(kDetName, ShownName(window_->GetWorkingDetName()));
    }
  }
  if (!retouch_ && !test_ && !registered_)
    if (QWidget* change = GetDlgItem(kChangeButton)) change->show();
  if (test_) {
    // Without a window the test run starts with 1 second.
    SetItemFloat(kLocalTime, window_ ? window_->GetLocalProcessingTime() : 1.0f);
    UpdateOverview(true, true);
  }
  if (retouch_) {
    // Auto is moved to Window when there is no Auto candidate, and its radio is disabled.
    if (!candidates_.Exists(kRangeAuto)) {
      if (rangeIndex_ == kRangeAuto) rangeIndex_ = kRangeWindow;
      Enable(kRangeAutoId, false);
    }
    Enable(kRangeBlockId, candidates_.Exists(kRangeBlock));
  }
  SetItemInt(kMaxAlarmEdit, p.m_nMaxAlarm);
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kMaxAlarmSpin)))
    spin->SetText(QStringLiteral("1,100,%1").arg(p.m_nMaxAlarm));
  // This runs last because UpdateReTouchRange reads the alarm edit just filled and then scans the
  // detection file.
  if (retouch_) UpdateReTouchRange();
  return true;
}

// ReTouch forces thresholdOn. Large-block radios are tested in the order None, Left, Right, Both,
// and mean -1, 0, 1 and 2. If none is checked, largeBlocks keeps the default of ClickFormValues.
ClickFormValues CDeClickDlg::ReadForm() const {
  ClickFormValues f;
  f.declickForm = !retouch_;
  f.smoothing = rows_[kClickRowSmoothing].value;
  f.smoothingOn = IsChecked(kSmoothingCheck);
  f.postfilter = rows_[kClickRowPostfilter].value;
  f.postfilterOn = IsChecked(kPostfilterCheck);
  f.threshold = rows_[kClickRowThreshold].value;
  f.thresholdOn = retouch_ || IsChecked(kThresholdCheck);
  f.speech = IsChecked(kSpeech);
  if (retouch_) {
    const std::pair<unsigned, int> order[] = {{kNone, -1}, {kLeft, 0}, {kRight, 1}, {kBoth, 2}};
    for (const auto& [id, mode] : order)
      if (IsChecked(id)) {
        f.largeBlocks = mode;
        break;
      }
  }
  f.hasLocalTime = test_;
  if (test_) {
    const float t = GetItemFloat(kLocalTime);
    // A non-finite time is passed as 0 for Collect to judge.
    f.localTime = std::isfinite(t) ? t : 0.0f;
  }
  bool invalid = false;
  f.maxAlarm = GetItemInt(kMaxAlarmEdit, &invalid);
  f.maxAlarmValid = !invalid;
  return f;
}

// On success the test run stores the time that Collect returned in the window.
int CDeClickDlg::CollectParams(CClickParams& record) {
  float t = 0.0f;
  const unsigned refusal = CClickDialogModel::Collect(ReadForm(), record, &t);
  if (refusal) {
    ShowErrorId(refusal);
    return 0;
  }
  if (test_ && window_) window_->SetLocalProcessingTime(t);
  return 1;
}

bool CDeClickDlg::CheckedRangeIndex(int& index) const {
  // The index is the checked radio's offset from kRangeAllId. It returns false and leaves index
  // unchanged when no radio is checked.
  for (int i = kRangeAll; i <= kRangeAuto; ++i)
    if (IsChecked(kRangeAllId + static_cast<unsigned>(i))) {
      index = i;
      return true;
    }
  return false;
}

void CDeClickDlg::OnOK() {
  // A nonzero result from the overwrite check keeps the dialog open before anything is stored.
  if (!test_ && window_ && window_->CheckOverwrite(window_->GetWorkingWaveName(), true) != 0) return;
  if (!CollectParams(*params_)) return;
  int index = kRangeAll;
  if (!retouch_ && !test_ && rangeChoice_ && CheckedRangeIndex(index)) *rangeChoice_ = index;
  if (retouch_ && reTouchRange_) *reTouchRange_ = rangeIndex_;
  // The DeClick and test forms return -1 for both bounds.
  if (!retouch_ && first_ && last_) *first_ = *last_ = -1;
  if (g_testReturnCommand >= 0) {
    if (window_) window_->PostFrameCommand(static_cast<unsigned>(g_testReturnCommand));
    g_testReturnCommand = -1;
  }
  EndDialog(IDOK);
}

void CDeClickDlg::OnCancel() {
  // This clears the return command, so cancelling a test run does not reopen the DeClick form.
  g_testReturnCommand = -1;
  EndDialog(IDCANCEL);
}

void CDeClickDlg::OnTest() {
  // The tried values and the range choice are stored before the dialog ends. The test-run dialog
  // then opens from the same record through the posted command.
  if (!CollectParams(*params_)) return;
  int index = kRangeAll;
  if (rangeChoice_ && CheckedRangeIndex(index)) *rangeChoice_ = index;
  EndDialog(kTestResult);
  // The test run's Close posts this command and so reopens the DeClick form.
  g_testReturnCommand = static_cast<int>(kCmdDeClick);
  if (window_) {
    window_->SetSkipRegisterQuestion(true);
    window_->PostFrameCommand(kCmdDeClickTest);
  }
}

void CDeClickDlg::OnComboChange(int row) {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(rows_[row].combo));
  if (!combo || !rows_[row].present) return;
  const int index = combo->currentIndex();
  // Choosing off only unchecks the row; its value is kept.
  if (index == CClickDialogModel::OffIndex(row)) {
    SetChecked(rows_[row].check, false);
    ApplyCheckRule(row);
    return;
  }
  if (!IsChecked(rows_[row].check)) {
    SetChecked(rows_[row].check, true);
    ApplyCheckRule(row);
  }
  // The new value is the scale value at the preset's bar position, so combo, edit and bar agree.
  rows_[row].value = CClickDialogModel::ScaleValue(row, CClickDialogModel::PresetPosition(row, index));
  SetComboIndex(rows_[row].combo, index);
  SetItemFloat(rows_[row].edit, rows_[row].value);
  SyncScrollPositions(row);
}

void CDeClickDlg::OnScroll(int row, int code, int thumb) {
  if (!rows_[row].present) return;
  // The step is computed from the bar's current position. The combo then shows the preset that
  // matches the new position.
  const int c = CClickDialogModel::StepPosition(BarPosition(row), code, thumb);
  rows_[row].value = CClickDialogModel::ScaleValue(row, c);
  SetComboIndex(rows_[row].combo, CClickDialogModel::ComboIndexForPosition(row, c));
  SetItemFloat(rows_[row].edit, rows_[row].value);
  SyncScrollPositions(row);
}

void CDeClickDlg::UpdateReTouchRange() {
  // The range radios are kept exclusive here too. The window's selection shows Auto's candidate,
  // or otherwise the original block when one existed.
  CheckRadio(kRangeAllId, kRangeAutoId, kRangeAllId + static_cast<unsigned>(rangeIndex_));
  if (window_) {
    if (rangeIndex_ == kRangeAuto)
      window_->SetSelectionRange(candidates_.first[kRangeAuto], candidates_.last[kRangeAuto]);
    else if (originalBlock_.Exists(kRangeBlock))
      window_->SetSelectionRange(originalBlock_.first[kRangeBlock], originalBlock_.last[kRangeBlock] - 2);
  }
  bool invalid = false;
  long maxAlarm = GetItemInt(kMaxAlarmEdit, &invalid);
  // An unparsable or out-of-range maximum is reported once and reset to the default before the
  // scan uses it.
  if (invalid || maxAlarm < 1 || maxAlarm > 100) {
    ShowErrorId(kMsgMaxAlarmReset);
    maxAlarm = CClickDialogModel::kDefaultMaxAlarm;
    SetItemInt(kMaxAlarmEdit, static_cast<int>(maxAlarm));
    if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kMaxAlarmSpin))) spin->SetText(QStringLiteral("1,100,50"));
  }
  const std::int64_t first = candidates_.first[rangeIndex_];
  const std::int64_t last = candidates_.last[rangeIndex_];
  const std::string det = window_ ? window_->GetWorkingDetName() : std::string();
  // Without an engine the flags are 0. The 64-bit bounds are narrowed to int for the scan.
  lastFlags_ = engine_ ? engine_->ScanDetFile(static_cast<int>(first), static_cast<int>(last),
                                              static_cast<int>(maxAlarm), det.c_str())
                       : 0;
  const auto radios = CClickDialogModel::RadiosForScan(lastFlags_, rangeIndex_ == kRangeAll);
  Enable(kBoth, radios.both);
  Enable(kLeft, radios.left);
  Enable(kRight, radios.right);
  Enable(kNone, radios.none);
  // A default of -1 checks None and 0 checks Left; any other value checks Both.
  const unsigned checked = radios.checked == -1 ? kNone : radios.checked == 0 ? kLeft : kBoth;
  CheckRadio(kBoth, kNone, checked);
  // The outputs are rewritten on every rescan, so they hold the last scan's range and flags
  // whichever way the dialog ends.
  if (first_) *first_ = first;
  if (last_) *last_ = last;
  if (scanFlags_) *scanFlags_ = lastFlags_;
}

bool CDeClickDlg::PrepareTestRange(bool forResult, std::int64_t& first, std::int64_t& last) {
  const float t = GetItemFloat(kLocalTime);
  // The test !(t > 0) also rejects NaN, so only a positive finite time passes.
  if (!(t > 0.0f) || !std::isfinite(t)) {
    ShowErrorId(kMsgBadLocalTime);
    return false;
  }
  // The form is collected into a copy, so a refusal leaves *params_ untouched.
  CClickParams copy = *params_;
  float collected = t;
  const unsigned refusal = CClickDialogModel::Collect(ReadForm(), copy, &collected);
  if (refusal) {
    ShowErrorId(refusal);
    return false;
  }
  if (!window_ ||
      !CClickDialogModel::LocalBlock(window_->GetCursor(), window_->GetLength(), window_->GetSampleRate(), t,
                                     first, last))
    return false;
  // Play source needs only the block, not a preview.
  if (!forResult) return true;
  // A preview counts only once its run finished or was stopped; another block (the cursor
  // moved in the window) is processed again as well.
  if (CClickDialogModel::PreviewDiffers(lastPreview_, lastLocalTime_, copy, t) || first != previewFirst_ ||
      last != previewLast_) {
    // The record and the window's time are updated before the run. A failed run sets
    // lastLocalTime_ to -1, so the next request runs the preview again. previewRuns_ counts every
    // attempt, including failed ones.
    window_->SetLocalProcessingTime(t);
    *params_ = copy;
    ++previewRuns_;
    const int code = window_->RunDeClickPreview(first, last, testResult_, testDetection_);
    if (code != kClickDone && code != kClickInterrupted) {
      lastLocalTime_ = -1.0f;
      return false;
    }
    lastPreview_ = copy;
    lastLocalTime_ = t;
    previewFirst_ = first;
    previewLast_ = last;
  }
  return true;
}

void CDeClickDlg::OnPlaySource() {
  std::int64_t first = 0, last = 0;
  if (!PrepareTestRange(false, first, last)) return;
  // The source is played directly from the window over the block; no preview is involved.
  window_->PlaySourceRange(first, last, this);
}

void CDeClickDlg::OnPlayResult() {
  std::int64_t first = 0, last = 0;
  if (!PrepareTestRange(true, first, last)) return;
  *params_ = lastPreview_;
  window_->PlayOtherFile(testResult_, 0, last - first, this);
}

// Positions are fractions of the length. For example, cursor 44100 in 441000 frames gives 0.1. The
// block is not redrawn when LocalBlock refuses, for example for an unusable time.
void CDeClickDlg::UpdateOverview(bool cursor, bool block) {
  auto* overview = qobject_cast<COverViewLite*>(GetDlgItem(kOverview));
  if (!overview || !window_) return;
  const std::int64_t length = window_->GetLength();
  if (cursor)
    overview->SetCursor(length > 0 ? static_cast<double>(window_->GetCursor()) / static_cast<double>(length) : 0.0);
  if (!block) return;
  std::int64_t first = 0, last = 0;
  if (!CClickDialogModel::LocalBlock(window_->GetCursor(), length, window_->GetSampleRate(),
                                     GetItemFloat(kLocalTime), first, last))
    return;
  overview->SetBlock(static_cast<double>(first) / static_cast<double>(length),
                     static_cast<double>(last) / static_cast<double>(length));
}

void CDeClickDlg::OnOverviewClick(double fraction) {
  if (!window_) return;
  const std::int64_t length = window_->GetLength();
  // For example, fraction 1.0 of 1000 frames gives 1000, which is clamped to 999. A length of 0
  // gives 0.
  window_->MoveCursorTo(std::clamp<std::int64_t>(static_cast<std::int64_t>(fraction * static_cast<double>(length)),
                                                 0, std::max<std::int64_t>(length - 1, 0)));
  UpdateOverview(true, true);
  // This invalidates the last preview, so Play result runs a new one for the new block.
  lastLocalTime_ = -1.0f;
}

// This is virtual so tests can answer without a modal loop.
bool CDeClickDlg::ChooseDestination(std::string& path) {
  return ShowSaveFileDialog(nullptr, this, plat::LoadString(kMsgChangeTitle).c_str(), path, "wav", "",
                            {kWaveFilesFilter}, 1);
}

void CDeClickDlg::OnChange() {
  if (!window_) return;
  // The dialog starts at the current working name. A cancelled dialog or a nonzero check leaves
  // every name unchanged.
  std::string path = window_->GetWorkingWaveName();
  if (!ChooseDestination(path)) return;
  if (window_->CheckSourceDestination(window_->GetPathName(), path, true, 0) != 0) return;
  window_->SetWorkingNames(path);
  SetItemText(kResultName, PathForText(window_->GetWorkingWaveName()));
  SetItemText(kDetName, PathForText(window_->GetWorkingDetName()));
}

void CDeClickDlg::OnCommand(unsigned id) {
  switch (id) {
    case kSmoothingCheck: ApplyCheckRule(kClickRowSmoothing); return;
    case kPostfilterCheck: ApplyCheckRule(kClickRowPostfilter); return;
    case kThresholdCheck: ApplyCheckRule(kClickRowThreshold); return;
    case kDefaultButton:
      SetItemInt(kMaxAlarmEdit, CClickDialogModel::kDefaultMaxAlarm);
      if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kMaxAlarmSpin))) spin->SetText(QStringLiteral("1,100,50"));
      return;
    case kMusic:
    case kSpeech: CheckRadio(kMusic, kSpeech, id); return;
    case kBoth:
    case kLeft:
    case kRight:
    case kNone: CheckRadio(kBoth, kNone, id); return;
    case kRangeAllId:
    case kRangeWindowId:
    case kRangeBlockId:
    case kRangeAutoId:
      // The DeClick forms only move the radio. In ReTouch the id's offset from kRangeAllId becomes
      // rangeIndex_, the same mapping that UpdateReTouchRange uses, and the scan runs again.
      if (!retouch_) {
        CheckRadio(kRangeAllId, kRangeBlockId, id);
        return;
      }
      rangeIndex_ = static_cast<int>(id - kRangeAllId);
      UpdateReTouchRange();
      return;
    case kChangeButton: OnChange(); return;
    case kPlaySource: OnPlaySource(); return;
    case kPlayResult: OnPlayResult(); return;
    case kTestButton: OnTest(); return;
    // Other ids, including IDOK and IDCANCEL, go to the base dialog.
    default: CSkinDialog::OnCommand(id);
  }
}
