/*
 * Runs the DeNoise and DeHiss dialogs in two forms, built from one layout function: a Process form
 * and a Test Run form. The dialog edits a copy of the caller's settings and writes it back in
 * SaveControls before it closes with OK. The Process form checks the output file and the range
 * before closing. Its Test button closes it with kTestResult and leaves in
 * g_noiseTestReturnCommand the command that the Test form's Close posts back to the host. The Test
 * form processes a short block around the cursor into a temporary file and plays it. Any change of
 * parameters, local time or cursor deletes that file, so Play result processes again.
 */
#include "restore/NoiseDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "restore/NoiseEngine.h"
#include "restore/NoisePrintDlg.h"
#include "restore/NoisePrintInfo.h"
#include "restore/NoisePrintState.h"
#include "restore/NoiseRunParams.h"
#include "storage/MessageBoxes.h"
#include "toolbox/FileNames.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "ui/AuditionHost.h"
#include "ui/OverViewLite.h"

// Shared between dialog instances. It is set by Test, read and cleared by the Test form's Close,
// and cleared by Cancel; -1 means nothing to post.
int g_noiseTestReturnCommand = -1;

namespace {

constexpr unsigned kMsgBadExtension = 5038;    // "The output file must have the WAV extention."
constexpr unsigned kMsgSameName = 5206;        // "The name of the output file must be different ..."
constexpr unsigned kMsgIncompatible = 5280;    // the noiseprint's rate or resolution differs
constexpr unsigned kMsgBadLocalTime = 5283;    // "Invalid value for the local processing time."
constexpr unsigned kMsgChangeTitle = 5177;     // "Select a new name of the destination file"
constexpr unsigned kMsgRangeTooLong = 5560;    // the range does not fit one run

// Items of the level combos; the carving combo gets an extra "None" item before them, so its
// indices are shifted by one.
const char* const kLevels[] = {"Very small", "Small", "Normal", "Large", "Very large"};

// y grows down the form as rows are added, and the final height is taken from it. The output row
// appears only in the Process form and the NoisePrint group only for DeNoise.
DialogTemplate NoiseTemplate(unsigned id, const char* caption, bool deHiss, bool test) {
  DialogTemplate t{id, caption, QSize(520, 400), {}, false};
  auto add = [&t](ControlKind kind, unsigned cid, const char* text, QRect r, unsigned flags = 0,
                  const char* cls = nullptr) {
    t.controls.push_back({kind, cid == 0 ? kNoControlId : static_cast<int>(cid), text, r, flags, cls});
  };
  int y = 10;
  add(ControlKind::Label, 0, "Source:", QRect(12, y + 2, 70, 20));
  add(ControlKind::Label, CNoiseDlg::kSourceNameId, "", QRect(86, y + 2, 300, 20));
  if (!test) {
    y += 28;
    add(ControlKind::Label, 0, "Output:", QRect(12, y + 4, 70, 20));
    add(ControlKind::Label, CNoiseDlg::kOutputNameId, "", QRect(86, y + 4, 300, 20));
    add(ControlKind::SkinButton, CNoiseDlg::kChangeId, "#@&Change", QRect(396, y, 110, 28));
  }
  y += 38;
  add(ControlKind::GroupBox, 0, "Parameters", QRect(10, y, 500, 150));
  add(ControlKind::Label, 0, deHiss ? "&Gain:" : "We&ight:", QRect(22, y + 26, 130, 20));
  add(ControlKind::ComboBox, CNoiseDlg::kPresetId, "", QRect(156, y + 22, 130, 26));
  add(ControlKind::Edit, CNoiseDlg::kValueId, "", QRect(296, y + 22, 70, 26), kCtlReadOnly);
  add(ControlKind::Frame, CNoiseDlg::kScrollId, "", QRect(376, y + 25, 122, 20));
  add(ControlKind::Label, 0, "&Frame size:", QRect(22, y + 62, 130, 20));
  add(ControlKind::ComboBox, CNoiseDlg::kFrameSizeId, "", QRect(156, y + 58, 110, 26));
  add(ControlKind::Label, 0, "Smoot&hing range:", QRect(276, y + 62, 110, 20));
  add(ControlKind::ComboBox, CNoiseDlg::kSmoothingId, "", QRect(388, y + 58, 110, 26));
  add(ControlKind::Label, 0, "Freque&ncy carving:", QRect(22, y + 100, 130, 20));
  add(ControlKind::ComboBox, CNoiseDlg::kCarvingId, "", QRect(156, y + 96, 110, 26));
  add(ControlKind::Label, 0, "&Overlay:", QRect(276, y + 100, 110, 20));
  add(ControlKind::ComboBox, CNoiseDlg::kOverlayId, "", QRect(388, y + 96, 110, 26));
  y += 160;
  if (!deHiss) {
    add(ControlKind::GroupBox, 0, "NoisePrint", QRect(10, y, 500, 86));
    add(ControlKind::Custom, CNoisePrintDlg::kPictureId, "", QRect(22, y + 22, 132, 54), 0, "BitmapBox");
    add(ControlKind::Label, CNoisePrintDlg::kNoneId, "none", QRect(166, y + 22, 100, 20));
    add(ControlKind::Label, CNoisePrintDlg::kNameId, "", QRect(166, y + 22, 220, 20));
    add(ControlKind::Label, CNoisePrintDlg::kRateId, "", QRect(166, y + 42, 100, 18));
    add(ControlKind::Label, CNoisePrintDlg::kBitsId, "", QRect(166, y + 60, 110, 18));
    add(ControlKind::Label, CNoisePrintDlg::kChannelsId, "", QRect(286, y + 42, 90, 18));
    add(ControlKind::SkinButton, CNoiseDlg::kSelectId, "#@S&elect", QRect(396, y + 26, 100, 28));
    y += 96;
  }
  // The Test form swaps the range choice and the Process/Test buttons for the local time field,
  // the overview and the play buttons. Its IDOK is labelled Close.
  if (test) {
    add(ControlKind::Label, 0, "&Local processing time (in seconds):", QRect(12, y + 4, 250, 20));
    add(ControlKind::Edit, CNoiseDlg::kLocalTimeId, "", QRect(266, y, 70, 26));
    add(ControlKind::Custom, CNoiseDlg::kOverviewId, "", QRect(12, y + 36, 496, 14), 0, "OverViewLite");
    add(ControlKind::SkinButton, CNoiseDlg::kPlaySourceId, "#@Play &source", QRect(12, y + 60, 130, 28));
    add(ControlKind::SkinButton, CNoiseDlg::kPlayResultId, "#@Play &result", QRect(152, y + 60, 130, 28));
    add(ControlKind::SkinButton, IDOK, "#@&Close", QRect(300, y + 60, 100, 28), kCtlDefault);
    add(ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(408, y + 60, 100, 28));
    y += 60;
  } else {
    add(ControlKind::GroupBox, 0, "Range", QRect(10, y, 500, 52));
    add(ControlKind::RadioButton, CNoiseDlg::kAllId, "&All", QRect(30, y + 20, 100, 24));
    add(ControlKind::RadioButton, CNoiseDlg::kWindowId, "&Window", QRect(180, y + 20, 100, 24));
    add(ControlKind::RadioButton, CNoiseDlg::kBlockId, "&Block", QRect(330, y + 20, 100, 24));
    y += 62;
    add(ControlKind::SkinButton, IDOK, "#@Process", QRect(190, y, 100, 28), kCtlDefault);
    add(ControlKind::SkinButton, CNoiseDlg::kTestId, "#@&Test", QRect(298, y, 100, 28));
    add(ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(406, y, 100, 28));
  }
  t.size = QSize(520, y + 40);
  return t;
}

// The four templates are registered during static initialisation, before any dialog is created;
// TemplateOf picks among them by mode.
const DialogTemplateRegistration kDeNoise(NoiseTemplate(CNoiseDlg::kDeNoiseTemplateId, "DeNoise", false, false));
const DialogTemplateRegistration kDeHiss(NoiseTemplate(CNoiseDlg::kDeHissTemplateId, "DeHiss", true, false));
const DialogTemplateRegistration kDeNoiseTest(
    NoiseTemplate(CNoiseDlg::kDeNoiseTestTemplateId, "DeNoise - Test Run", false, true));
const DialogTemplateRegistration kDeHissTest(
    NoiseTemplate(CNoiseDlg::kDeHissTestTemplateId, "DeHiss - Test Run", true, true));

unsigned TemplateOf(bool deHiss, bool test) {
  if (test) return deHiss ? CNoiseDlg::kDeHissTestTemplateId : CNoiseDlg::kDeNoiseTestTemplateId;
  return deHiss ? CNoiseDlg::kDeHissTemplateId : CNoiseDlg::kDeNoiseTemplateId;
}

unsigned HelpOf(bool deHiss, bool test) {
  if (test) return deHiss ? 20152 : 20153;
  return deHiss ? 20148 : 20149;
}

// Two names of one file: the same file on disk, or the same absolute path for files that do
// not exist yet. Names that differ only in letter case are two files here.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  // Failures go to ec rather than throwing; a path whose existence cannot be checked counts as
  // missing.
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  // Example: "out.wav" and "./out.wav" in the same folder compare equal even when neither exists
  // yet.
  return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

}  // namespace

// When settings is null, the dialog works on default settings and writes nothing back.
CNoiseDlg::CNoiseDlg(IAuditionHost* host, IWaveWindow* window, CNoiseSettings* settings, bool deHiss,
                     bool testRun, QWidget* parent)
    : CSkinDialog(TemplateOf(deHiss, testRun), parent, true),
      host_(host),
      window_(window),
      callerSettings_(settings),
      settings_(settings ? *settings : CNoiseSettings()),
      deHiss_(deHiss),
      testRun_(testRun),
      value_(settings_.value) {
  SetHelpContext(HelpOf(deHiss, testRun));
  // The scroll bar stands where the template keeps its place.
  if (QWidget* place = GetDlgItem(kScrollId)) {
    // The scroll bar takes the placeholder frame's geometry and, through kControlIdProperty, its
    // control id; the placeholder is then deleted.
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setGeometry(place->geometry());
    // Positions index the value table; the value itself is shown in the read-only edit.
    scroll_->setRange(0, kNoiseTableLength - 1);
    scroll_->setPageStep(5);
    scroll_->setSingleStep(1);
    delete place;
    scroll_->setProperty(kControlIdProperty, static_cast<int>(kScrollId));
    // Any user action on the bar reads its slider position and goes through OnScroll.
    connect(scroll_, &QScrollBar::actionTriggered, this, [this](int) {
      OnScroll(scroll_->sliderPosition());
    });
  }
  // The preset combo sets the value; a change in any other combo only invalidates the preview
  // file.
  for (unsigned id : {kPresetId, kFrameSizeId, kSmoothingId, kOverlayId, kCarvingId}) {
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
    if (!combo) continue;
    if (id == kCarvingId) combo->addItem(QStringLiteral("None"));
    for (const char* level : kLevels) combo->addItem(QString::fromLatin1(level));
    if (id == kPresetId) {
      connect(combo, &QComboBox::activated, this, [this](int index) { OnPreset(index); });
    } else {
      connect(combo, &QComboBox::activated, this, [this](int) { DiscardTempResult(); });
    }
  }
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kLocalTimeId)))
    connect(edit, &QLineEdit::textEdited, this, [this] { OnLocalTimeChanged(); });
  if (auto* overview = qobject_cast<COverViewLite*>(GetDlgItem(kOverviewId)))
    connect(overview, &COverViewLite::clicked, this, [this](int, double fraction) { OnOverviewClick(fraction); });
}

CNoiseDlg::~CNoiseDlg() {
  DiscardTempResult();
}

bool CNoiseDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // Removes any temporary result left from an earlier showing of the dialog.
  DiscardTempResult();
  ShowValue();
  auto setCombo = [this](unsigned id, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) combo->setCurrentIndex(index);
  };
  setCombo(kFrameSizeId, settings_.frameSizeIndex);
  setCombo(kSmoothingId, settings_.smoothingIndex);
  setCombo(kCarvingId, settings_.carvingIndex);
  setCombo(kOverlayId, settings_.overlayIndex);
  // Without a host the ranges stay at their defaults and no source name is shown.
  if (host_) {
    localTime_ = host_->GetLocalProcessingTime();
    const std::int64_t length = host_->GetLength();
    all_ = {0, length - 1};
    host_->GetShownRange(visible_.first, visible_.last);
    std::int64_t lo = -1;
    std::int64_t hi = host_->GetSelection(lo, hi);
    // A selection counts as a block only with lo >= 0 and lo < hi; otherwise block_ keeps its
    // default.
    block_ = lo >= 0 && lo < hi ? NoiseBlock{lo, hi} : NoiseBlock{};
    SetFileNameLabel(this, kSourceNameId, host_->GetPathName(), nullptr);
  }
  if (testRun_) {
    SetItemFloat(kLocalTimeId, localTime_);
    UpdateOverview();
  } else {
    // The output name can be changed only when the host reports that it is not registered.
    if (QWidget* change = GetDlgItem(kChangeId)) change->setVisible(!(host_ && host_->IsRegistered()));
    SetFileNameLabel(this, kOutputNameId, outputPath_, nullptr);
    if (block_.first < 0) {
      if (QWidget* b = GetDlgItem(kBlockId)) b->setEnabled(false);
      // Without a selection the Block choice is disabled, and a saved Block mode falls back to
      // All.
      if (settings_.rangeMode == 2) settings_.rangeMode = 0;
    }
    // rangeMode: 1 is Window, 2 is Block, and any other value is All.
    const unsigned radio = settings_.rangeMode == 1 ? kWindowId : settings_.rangeMode == 2 ? kBlockId : kAllId;
    if (auto* button = qobject_cast<QRadioButton*>(GetDlgItem(radio))) button->setChecked(true);
  }
  if (!deHiss_) ShowNoisePrint();
  return true;
}

void CNoiseDlg::ShowValue() {
  if (scroll_) {
    // The scroll bar's signals are blocked while its position is set from the value.
    const QSignalBlocker block(scroll_);
    scroll_->setValue(NoiseScrollPosition(deHiss_, value_));
  }
  SetItemFloat(kValueId, value_);
  // The preset combo shows the band that contains the value, which may differ from the last preset
  // chosen.
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kPresetId)))
    combo->setCurrentIndex(NoisePresetBand(deHiss_, value_));
}

void CNoiseDlg::ShowNoisePrint() {
  const bool present = NoisePrints().current.present != 0;
  ShowNoisePrintPicture(*this, CNoisePrintDlg::kPictureId);
  // Play result in the Test form, or Process in the other, is enabled only while a noiseprint is
  // present.
  if (QWidget* run = GetDlgItem(testRun_ ? kPlayResultId : IDOK)) run->setEnabled(present);
  ShowNoisePrintInfo(*this);
  if (!present) SetItemText(CNoisePrintDlg::kNameId, NoisePrints().frameName);
}

// Answers -1 when the control does not exist in this form.
int CNoiseDlg::ComboIndex(unsigned id) const {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
  return combo ? combo->currentIndex() : -1;
}

void CNoiseDlg::OnCommand(unsigned id) {
  switch (id) {
    case kSelectId: OnSelect(); return;
    case kChangeId: OnChange(); return;
    case kTestId: OnTest(); return;
    case kPlaySourceId: OnPlaySource(); return;
    case kPlayResultId: OnPlayResult(); return;
    default: CSkinDialog::OnCommand(id);
  }
}

void CNoiseDlg::OnScroll(int position) {
  // Clamped because the table has kNoiseTableLength entries.
  position = std::clamp(position, 0, kNoiseTableLength - 1);
  value_ = NoiseValueTable(deHiss_)[static_cast<std::size_t>(position)];
  ShowValue();
  // ShowValue places the bar at the position derived from the value; this puts it back where the
  // user left it.
  if (scroll_) scroll_->setSliderPosition(position);
  DiscardTempResult();
}

void CNoiseDlg::OnPreset(int index) {
  value_ = NoisePresetValue(deHiss_, index);
  ShowValue();
  DiscardTempResult();
}

void CNoiseDlg::OnSelect() {
  // The noiseprint dialog is run through a callback the owner supplies; without one the display is
  // only refreshed.
  if (noisePrintRunner_) noisePrintRunner_(this);
  ShowNoisePrint();
  update();
  DiscardTempResult();
}

bool CNoiseDlg::ChooseOutput(std::string& path) {
  return ChooseOutputFile(this, static_cast<int>(kOutputNameId), plat::LoadString(kMsgChangeTitle).c_str(), &path,
                          false, false);
}

void CNoiseDlg::OnChange() {
  // Reopens the file chooser until the name is accepted or the user cancels; the output path
  // changes only on acceptance.
  for (;;) {
    std::string path = outputPath_;
    if (!ChooseOutput(path)) return;
    if (!HasWavExtension(path)) {
      ShowErrorId(kMsgBadExtension);
    } else if (host_ && SameFile(path, host_->GetPathName())) {
      ShowErrorId(kMsgSameName);
    } else {
      outputPath_ = path;
      SetFileNameLabel(this, kOutputNameId, outputPath_, nullptr);
      return;
    }
  }
}

void CNoiseDlg::OnTest() {
  // Remembers which process command to repost when the Test form closes.
  g_noiseTestReturnCommand = static_cast<int>(deHiss_ ? kDeHissCommand : kDeNoiseCommand);
  EndDialog(kTestResult);
}

void CNoiseDlg::OnCancel() {
  // Cleared so the Test form, once cancelled, sends no command back.
  g_noiseTestReturnCommand = -1;
  DiscardTempResult();
  EndDialog(IDCANCEL);
}

void CNoiseDlg::DiscardTempResult() {
  if (tempPath_.empty()) return;
  // The file may already be gone; only the stored name is cleared in that case.
  if (plat::PathExists(tempPath_)) plat::DeletePath(tempPath_);
  tempPath_.clear();
}

void CNoiseDlg::SaveControls() {
  settings_.frameSizeIndex = ComboIndex(kFrameSizeId);
  settings_.smoothingIndex = ComboIndex(kSmoothingId);
  settings_.carvingIndex = ComboIndex(kCarvingId);
  settings_.overlayIndex = ComboIndex(kOverlayId);
  // The Test form has no range buttons, so it keeps the saved range mode.
  if (!testRun_) {
    auto checked = [this](unsigned id) {
      auto* b = qobject_cast<QRadioButton*>(GetDlgItem(id));
      return b && b->isChecked();
    };
    settings_.rangeMode = checked(kWindowId) ? 1 : checked(kBlockId) ? 2 : 0;
  }
  settings_.value = value_;
  settings_.presetIndex = ComboIndex(kPresetId);
  // Only here do the dialog's edits reach the caller's settings.
  if (callerSettings_) *callerSettings_ = settings_;
}

// Chooses among the ranges that OnInitDialog read from the host.
NoiseBlock CNoiseDlg::GetRunRange() const {
  switch (settings_.rangeMode) {
    case 1: return visible_;
    case 2: return block_;
    default: return all_;
  }
}

void CNoiseDlg::OnOK() {
  // A DeNoise noiseprint whose format does not match the window blocks every OK path and keeps the
  // dialog open.
  if (!deHiss_ && NoisePrints().current.present && !IsNoisePrintCompatible(NoisePrints(), window_)) {
    ShowErrorId(kMsgIncompatible);
    return;
  }
  // playing_ is set only while OnPlayResult runs, so a direct OK press in the Test form is Close.
  if (testRun_ && !playing_) {
    // Close: nothing is processed; the Process form comes back.
    SaveControls();
    DiscardTempResult();
    // Posts the stored command to the host so the Process form returns.
    if (g_noiseTestReturnCommand >= 0 && host_) host_->PostFrameCommand(static_cast<unsigned>(g_noiseTestReturnCommand));
    g_noiseTestReturnCommand = -1;
    EndDialog(IDOK);
    return;
  }
  if (!testRun_) {
    if (host_ && SameFile(outputPath_, host_->GetPathName())) {
      ShowErrorId(kMsgSameName);
      return;
    }
    // A nonzero answer from the overwrite check leaves the dialog open without saving.
    if (host_ && host_->CheckOverwrite(outputPath_, true) != 0) return;
    SaveControls();
    // The range is checked after the settings are saved, so a refusal still keeps the choices
    // made.
    if (!NoiseBlockFitsRun(GetRunRange())) {
      ShowErrorId(kMsgRangeTooLong);
      return;
    }
    EndDialog(IDOK);
    return;
  }
  // Play result: the local block into a temporary result.
  SaveControls();
  // The preview processes only the local block around the cursor, which must fit one run.
  if (!ComputeLocalBlock() || !NoiseBlockFitsRun(local_)) return;
  CNoiseRunParams params;
  FillNoiseRunParams(params, settings_, deHiss_);
  params.parentWindow = window_;
  params.progressParent = progressFactory_;
  params.testRun = 1;
  params.keepResultOpen = 0;
  // The block bounds are narrowed to int for the engine parameters.
  params.first = static_cast<int>(local_.first);
  params.last = static_cast<int>(local_.last);
  CNoiseEngine engine(&params);
  if (!engine.IsOk()) return;
  float ratio = 0.0f;
  const int done = engine.Run(&ratio);
  // The temporary file is recorded with the block it was made for, so a moved block can be
  // detected later.
  if (params.tempResultCreated) {
    tempPath_ = params.tempResultName;
    tempBlock_ = local_;
  }
  // A failed or stopped preview is not kept: the next Play result runs again.
  if (done == 0 || engine.GetInterrupted()) DiscardTempResult();
}

bool CNoiseDlg::ComputeLocalBlock() {
  if (!host_) return false;
  const float t = GetItemFloat(kLocalTimeId);
  // The negated test also rejects NaN.
  if (!(t > 0.0f) || !std::isfinite(t)) {
    ShowErrorId(kMsgBadLocalTime);
    return false;
  }
  localTime_ = t;
  host_->SetLocalProcessingTime(t);
  // The block around the cursor for this time; a negative first means no block could be formed.
  local_ = NoiseLocalBlock(host_->GetCursor(), host_->GetLength(), host_->GetSampleRate(), t);
  return local_.first >= 0;
}

void CNoiseDlg::UpdateOverview() {
  auto* overview = qobject_cast<COverViewLite*>(GetDlgItem(kOverviewId));
  if (!overview || !host_) return;
  const std::int64_t length = host_->GetLength();
  // An empty file shows nothing; positions are drawn as fractions of the length.
  if (length <= 0) return;
  const double len = static_cast<double>(length);
  overview->SetCursor(static_cast<double>(host_->GetCursor()) / len);
  const float t = GetItemFloat(kLocalTimeId);
  // Uses the field's value as typed, without the checks of ComputeLocalBlock.
  const NoiseBlock b = NoiseOverviewBlock(host_->GetCursor(), length, host_->GetSampleRate(), t);
  if (b.first >= 0) overview->SetBlock(static_cast<double>(b.first) / len, static_cast<double>(b.last) / len);
}

void CNoiseDlg::OnLocalTimeChanged() {
  DiscardTempResult();
  UpdateOverview();
}

void CNoiseDlg::OnOverviewClick(double fraction) {
  if (!host_) return;
  const std::int64_t length = host_->GetLength();
  // Example: fraction 0.5 in a 1,000-sample file moves the cursor to 500; results are clamped to
  // 0..length-1.
  host_->MoveCursorTo(std::clamp<std::int64_t>(static_cast<std::int64_t>(fraction * static_cast<double>(length)), 0,
                                               std::max<std::int64_t>(0, length - 1)));
  UpdateOverview();
  DiscardTempResult();
}

void CNoiseDlg::OnPlaySource() {
  // The block is recomputed from the current field and cursor before anything is played.
  if (!ComputeLocalBlock()) return;  // no stale block is played
  host_->PlaySourceRange(local_.first, local_.last, this);
}

void CNoiseDlg::OnPlayResult() {
  // DeNoise has nothing to process without a noiseprint.
  if (!deHiss_ && !NoisePrints().current.present) return;
  // The block may have moved (Play source can move the cursor): a result of another block goes.
  if (!ComputeLocalBlock()) return;
  // A result made for other bounds is deleted, so it is never played for the wrong block.
  if (HasTempResult() && (tempBlock_.first != local_.first || tempBlock_.last != local_.last)) DiscardTempResult();
  // A press without a result processes the block only; the next press plays it.
  playing_ = true;
  // The first press processes through OnOK, with playing_ telling it this is a preview; a later
  // press plays the kept file.
  if (!HasTempResult()) {
    OnOK();
  } else if (host_) {
    CWaveFile result;
    std::int64_t frames = 0;
    // A file that cannot be opened gives zero frames and nothing is played.
    if (result.Open(tempPath_, OF_READ)) frames = result.GetLength();
    result.Close();
    if (frames > 0) host_->PlayOtherFile(tempPath_, 0, frames - 1, this);
  }
  // Reset so that a later OK press acts as Close again.
  playing_ = false;
}
