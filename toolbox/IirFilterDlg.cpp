/*
 * Runs the shared filter dialog. MakeTemplate lays out the controls from a Spec, OnInitDialog
 * fills them from the parameters and context, and Validate reads them back through
 * CheckFilterDialogValues. OnOK refuses an output that is the source, asks about overwriting,
 * validates, and only then stores the parameters. The Play buttons go through Preview, which plays
 * a block of the source around the cursor or filters that block into a temporary file. That file
 * is removed by DeletePreview on OK, Cancel or destruction. The last parameters and block are kept
 * so that an unchanged "Play result" replays the file without filtering again.
 */
#include "toolbox/IirFilterDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <algorithm>
#include <cmath>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "storage/CompanionFile.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "toolbox/FileNames.h"
#include "toolbox/FilterDialogRules.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "toolbox/ToolContext.h"
#include "ui/Cp1252.h"

namespace {

constexpr unsigned kMsgOutputIsInput = 5053;
constexpr unsigned kMsgOutputLabel = 5055;
constexpr unsigned kMsgChangeTitle = 5056;
constexpr unsigned kMsgBadLocalTime = 5283;

// When band is false, higherFrequency is ignored, so a stale value in a one-frequency dialog never
// forces a new preview run.
bool SameParams(const CIirFilterParams& a, const CIirFilterParams& b, bool band) {
  return a.frequency == b.frequency && (!band || a.higherFrequency == b.higherFrequency) && a.index == b.index &&
         a.linearPhase == b.linearPhase;
}

}  // namespace

DialogTemplate CIirFilterDlg::MakeTemplate(const Spec& s, const char* caption) {
  const int rows = s.band ? 2 : 1;
  // A band dialog gets a second frequency row and is 34 units taller: 296 instead of 262.
  const int h = 262 + (rows - 1) * 34;
  DialogTemplate t{s.templateId, caption, QSize(380, h), {}, false};
  auto add = [&](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0) {
    t.controls.push_back({kind, id, text, r, flags});
  };
  int y = 14;
  // Each label sits 3 units below the top of its edit box so that the texts line up.
  add(ControlKind::Label, static_cast<int>(s.lowLabel), "", QRect(14, y + 3, 220, 20));
  add(ControlKind::Edit, static_cast<int>(s.lowEdit), "", QRect(250, y, 110, 24));
  if (s.band) {
    y += 34;
    add(ControlKind::Label, static_cast<int>(s.highLabel), "", QRect(14, y + 3, 220, 20));
    add(ControlKind::Edit, static_cast<int>(s.highEdit), "", QRect(250, y, 110, 24));
  }
  y += 34;
  add(ControlKind::Label, kNoControlId,
      s.type == kIirNotch ? "3-dB &rejection band [Hz]" : "&Stopband attenuation [dB/oct]", QRect(14, y + 3, 220, 20));
  add(ControlKind::ComboBox, static_cast<int>(s.combo), "", QRect(250, y, 110, 24));
  y += 34;
  add(ControlKind::CheckBox, kLinearPhase, "&Linear phase", QRect(14, y, 220, 22));
  y += 30;
  add(ControlKind::Label, kNoControlId, "Local processing &time [s]", QRect(14, y + 3, 220, 20));
  add(ControlKind::Edit, kLocalTime, "", QRect(250, y, 110, 24));
  y += 36;
  add(ControlKind::Label, static_cast<int>(s.outputLabel), "", QRect(14, y + 5, 250, 20));
  add(ControlKind::SkinButton, static_cast<int>(s.changeButton), "#@&Change", QRect(280, y, 80, 28));
  y += 44;
  add(ControlKind::SkinButton, kPlaySource, "#@Play &source", QRect(14, y, 110, 28));
  add(ControlKind::SkinButton, kPlayResult, "#@Play r&esult", QRect(134, y, 110, 28));
  y += 38;
  add(ControlKind::SkinButton, 1, "#@&Process", QRect(100, y, 86, 28), kCtlDefault);
  add(ControlKind::SkinButton, 2, "#@Cancel", QRect(196, y, 86, 28));
  return t;
}

CIirFilterDlg::CIirFilterDlg(const Spec& spec, IToolContext& context, const Source& source, CIirFilterParams* params,
                             std::string* outputName, QWidget* parent)
    : CSkinDialog(spec.templateId, parent, true),
      spec_(spec),
      context_(context),
      source_(source),
      params_(params),
      outputName_(outputName) {
  SetHelpContext(spec.helpId);
}

CIirFilterDlg::~CIirFilterDlg() {
  // Removing the preview here means a dialog destroyed without OK or Cancel leaves no temporary
  // file behind.
  DeletePreview();
}

bool CIirFilterDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The title is the filter's caption followed by the source file name without its folder,
  // converted from cp1252.
  setWindowTitle(
      FromCp1252(plat::LoadString(spec_.captionId) + ": " + PathForText(GetFileNameAndExt(source_.path))));
  SetItemText(spec_.lowLabel, plat::LoadString(spec_.lowLabelText));
  if (spec_.band) SetItemText(spec_.highLabel, plat::LoadString(spec_.highLabelText));
  SetItemText(spec_.outputLabel, plat::FormatText(plat::LoadString(kMsgOutputLabel).c_str(),
                                                  PathForText(GetFileNameAndExt(*outputName_)).c_str()));
  SetItemFloat(spec_.lowEdit, params_->frequency);
  if (spec_.band) SetItemFloat(spec_.highEdit, params_->higherFrequency);
  // If the control is absent or not a combo box, the cast yields null and the list is skipped.
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(spec_.combo))) {
    static const char* const kAttenuation[] = {"20", "40", "80"};
    static const char* const kBands[] = {"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"};
    if (spec_.type == kIirNotch) {
      for (const char* item : kBands) combo->addItem(QString::fromLatin1(item));
    } else {
      for (const char* item : kAttenuation) combo->addItem(QString::fromLatin1(item));
    }
    // A remembered index beyond the list, such as 5 with the three attenuation items, selects the
    // last item ("80"); a negative index selects the first.
    combo->setCurrentIndex(std::clamp(params_->index, 0, combo->count() - 1));
  }
  if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kLinearPhase))) box->setChecked(params_->linearPhase != 0);
  SetItemFloat(kLocalTime, context_.GetLocalProcessingTime());
  LinkLabelsToFields(this);
  if (source_.registered) {
    // For a registered source the output cannot be changed, so the Change button is hidden.
    if (QWidget* change = GetDlgItem(spec_.changeButton)) change->hide();
  }
  return true;
}

void CIirFilterDlg::OnCommand(unsigned id) {
  if (id == spec_.changeButton) {
    OnChangeOutput();
  } else if (id == kPlaySource) {
    OnPlaySource();
  } else if (id == kPlayResult) {
    OnPlayResult();
  } else {
    CSkinDialog::OnCommand(id);
  }
}

int CIirFilterDlg::Validate(CIirFilterParams* out) {
  CIirFilterParams p;
  p.frequency = GetItemFloat(spec_.lowEdit);
  if (spec_.band) p.higherFrequency = GetItemFloat(spec_.highEdit);
  // currentIndex() is -1 when nothing is selected, and that reads as index 0.
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(spec_.combo))) p.index = std::max(0, combo->currentIndex());
  if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kLinearPhase))) p.linearPhase = box->isChecked() ? 1 : 0;
  const std::vector<std::string> messages = CheckFilterDialogValues(spec_.type, p, source_.rate);
  // Every message is shown in turn before the values are refused.
  for (const std::string& text : messages) ShowError(text);
  if (!messages.empty()) return -1;
  // out is written only for valid values; on -1 the caller's parameters stay as they were.
  if (out) *out = p;
  return 0;
}

void CIirFilterDlg::OnOK() {
  // Creating the output truncates it, so an output that is the source under any spelling
  // is refused, not only the same text.
  if (*outputName_ == source_.path || IsSameFile(*outputName_, source_.path)) {
    ShowErrorId(kMsgOutputIsInput);
    return;
  }
  // The same-file test comes first, so the user is never asked whether to overwrite the source. A
  // nonzero answer keeps the dialog open.
  if (context_.CheckOverwrite(*outputName_) != 0) return;
  CIirFilterParams p;
  // Bad values keep the dialog open with params_ unchanged.
  if (Validate(&p) != 0) return;
  *params_ = p;
  DeletePreview();
  EndDialog(IDOK);
}

void CIirFilterDlg::OnCancel() {
  DeletePreview();
  EndDialog(IDCANCEL);
}

void CIirFilterDlg::OnChangeOutput() {
  std::string name = *outputName_;
  const std::string title = plat::LoadString(kMsgChangeTitle);
  // The loop repeats until the chooser is cancelled or a choice passes CheckSourceDestination; a
  // refused choice becomes the starting name of the next prompt.
  for (;;) {
    std::string chosen = name;
    if (!ChooseOutputFile(this, static_cast<int>(spec_.outputLabel), title.c_str(), &chosen, false, false)) break;
    if (context_.CheckSourceDestination(source_.path, chosen) == 0) {
      *outputName_ = chosen;
      break;
    }
    name = chosen;
  }
  // The label is refreshed even after a cancel, showing the unchanged name.
  SetItemText(spec_.outputLabel, plat::FormatText(plat::LoadString(kMsgOutputLabel).c_str(),
                                                  PathForText(GetFileNameAndExt(*outputName_)).c_str()));
}

void CIirFilterDlg::OnPlaySource() {
  playMode_ = 0;
  Preview();
}

void CIirFilterDlg::OnPlayResult() {
  playMode_ = 1;
  Preview();
}

void CIirFilterDlg::Preview() {
  // An unusable time stops playback and is not stored in the context.
  if (GetDlgItem(kLocalTime)) {
    const float t = GetItemFloat(kLocalTime);
    // "inf" and "nan" read as numbers; neither is a time.
    if (!std::isfinite(t) || t <= 0.0f) {
      ShowErrorId(kMsgBadLocalTime);
      return;
    }
    context_.SetLocalProcessingTime(t);
  }
  CIirFilterParams p = *params_;
  // Play source needs no valid filter values; Play result with invalid values shows the messages
  // and plays nothing.
  if (playMode_ == 1 && Validate(&p) != 0) return;

  // The block around the cursor, computed in 64 bits and held to the file before any
  // conversion.
  const double n = std::min(static_cast<double>(context_.GetLocalProcessingTime()) * source_.rate,
                            static_cast<double>(std::max<std::int64_t>(source_.length, 0)));
  const auto span = static_cast<std::int64_t>(n);
  const std::int64_t first = std::max<std::int64_t>(0, source_.cursor - span / 2);
  const std::int64_t last = std::min(first + span, source_.length - 1);
  // An empty source gives first 0 and last -1, so nothing plays.
  if (last < first) return;

  if (playMode_ == 0) {
    context_.PlayFile(source_.path, first, last, this);
    return;
  }
  // The preview is reused only for the same values over the same block, and only after a
  // run that succeeded.
  const bool valid = previewValid_ && tempCreated_ && SameParams(p, last_, spec_.band) && first == lastFirst_ &&
                     last == lastLast_;
  // The temporary file is created once and reused by every later preview until DeletePreview runs.
  if (!tempCreated_) {
    unsigned counter = 0;
    tempPath_ = plat::CreateUniqueTempFile(plat::TempDirectory(), "rubo", "wav", counter);
    tempCreated_ = !tempPath_.empty();
    if (!tempCreated_) return;
  }
  if (!valid) {
    // Validity is cleared before the run, so a failed run never leaves an old file marked as
    // current.
    previewValid_ = false;
    ++previewRuns_;
    const int result = context_.FilterPreview(spec_.type, p, first, last, tempPath_);
    // The block and parameters are recorded even after a failure; previewValid_ stays false, so
    // the next preview runs the filter again.
    last_ = p;
    lastFirst_ = first;
    lastLast_ = last;
    previewValid_ = result == 0;
    if (!previewValid_) return;
  }
  // What the user heard becomes the tool's values, even if the dialog is cancelled later.
  *params_ = p;
  RememberedIirParams(spec_.type) = p;
  // The filtered file holds only the block, so it plays from 0 for the same last - first span.
  context_.PlayFile(tempPath_, 0, last - first, this);
}

void CIirFilterDlg::DeletePreview() {
  // Clearing both flags makes the next preview create a new file, and a second call deletes
  // nothing.
  if (tempCreated_) plat::DeletePath(tempPath_);
  tempCreated_ = false;
  previewValid_ = false;
}
