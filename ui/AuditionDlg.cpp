/*
 * Builds the audition controls into a dialog template and implements CAuditionDlg: showing and
 * reading its values, drawing the cursor and block on the overview strip, working out the local
 * block, and running the Change, Play source, Play result and OK commands. Each command first
 * reads the controls through UpdateData(true), either directly or through ComputeLocalBlock or
 * CollectParams, so a refused value stops it before anything is played or committed. Play result
 * compares the work record with the committed record, and the block with the one the last result
 * came from, and processes again only when one of them differs. Edits of the local time and clicks
 * on the overview clear resultValid_, so the next Play result processes again.
 */
#include "ui/AuditionDlg.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/ProcessRecord.h"
#include "ui/AuditionHost.h"
#include "ui/FileDialog.h"
#include "ui/OverViewLite.h"

// Lays the controls out below top, with widths taken from the template's width; the four buttons
// share one row, e.g. w = 400 gives bw = (400 - 48) / 4 = 88 at x = 12, 108, 204 and 300, and the
// template's height is set to end 38 pixels below that row.
void AddAuditionControls(DialogTemplate& t, int top) {
  const int w = t.size.width();
  auto& c = t.controls;
  c.push_back({ControlKind::Label, kNoControlId, "Source file:", QRect(12, top, 80, 18)});
  c.push_back({ControlKind::Label, static_cast<int>(CAuditionDlg::kSourceNameId), "", QRect(96, top, w - 108, 18)});
  c.push_back({ControlKind::Label, kNoControlId, "Output file:", QRect(12, top + 24, 80, 18)});
  c.push_back({ControlKind::Label, static_cast<int>(CAuditionDlg::kOutputNameId), "", QRect(96, top + 24, w - 190, 18)});
  c.push_back({ControlKind::SkinButton, static_cast<int>(CAuditionDlg::kChangeId), "#@C&hange",
               QRect(w - 86, top + 20, 74, 24)});
  c.push_back({ControlKind::Custom, static_cast<int>(CAuditionDlg::kOverviewId), "", QRect(12, top + 52, w - 24, 14),
               0, "OverViewLite"});
  c.push_back({ControlKind::Label, kNoControlId, "&Local processing time (in seconds):", QRect(12, top + 76, 230, 20)});
  c.push_back({ControlKind::Edit, static_cast<int>(CAuditionDlg::kLocalTimeId), "", QRect(246, top + 74, 60, 22)});
  const int y = top + 108;
  const int bw = (w - 24 - 3 * 8) / 4;
  c.push_back({ControlKind::SkinButton, static_cast<int>(CAuditionDlg::kPlaySourceId), "#@Play &source",
               QRect(12, y, bw, 26)});
  c.push_back({ControlKind::SkinButton, static_cast<int>(CAuditionDlg::kPlayResultId), "#@Play &result",
               QRect(12 + (bw + 8), y, bw, 26)});
  c.push_back({ControlKind::SkinButton, IDOK, "#@&Process", QRect(12 + 2 * (bw + 8), y, bw, 26), kCtlDefault});
  c.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(12 + 3 * (bw + 8), y, bw, 26)});
  t.size.setHeight(y + 38);
}

// Without a source the names stay empty and localTime_ keeps its 1 s default; the signals are
// connected only for controls the template actually has.
CAuditionDlg::CAuditionDlg(unsigned templateId, IAuditionHost* source)
    : CSkinDialog(templateId, nullptr, false), source_(source) {
  if (source_) {
    sourceName_ = PathForText(GetFileNameExt(source_->GetPathName()));
    localTime_ = source_->GetLocalProcessingTime();
  }
  // Starting equal means a save without the edit control commits the unchanged time.
  pendingTime_ = localTime_;
  // The previews' soundfile: exclusive, removed with the dialog, and released between
  // accesses so that playback can open it by name.
  if (result_.OpenTemp()) {
    result_.SetDeleteOnClose(true);
    result_.SetCloseBetweenAccesses(1);
  }
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kLocalTimeId)))
    connect(edit, &QLineEdit::textEdited, this, [this] { OnChangeLocalTime(); });
  if (auto* overview = qobject_cast<COverViewLite*>(GetDlgItem(kOverviewId)))
    connect(overview, &COverViewLite::clicked, this, [this](int, double fraction) { OnOverviewClick(fraction); });
}

CAuditionDlg::~CAuditionDlg() {
  result_.Close();
}

void CAuditionDlg::SetDestination(const std::string& path) {
  outputPath_ = path;
  outputName_ = PathForText(GetFileNameExt(path));
}

// A save writes only pendingTime_; UpdateData copies it into localTime_ only after the whole
// exchange, including a derived dialog's part, has passed.
bool CAuditionDlg::DoDataExchange(bool save) {
  if (!save) {
    SetItemText(kSourceNameId, sourceName_);
    SetItemText(kOutputNameId, outputName_);
    if (GetDlgItem(kLocalTimeId)) SetItemFloat(kLocalTimeId, localTime_);
    return true;
  }
  if (!GetDlgItem(kLocalTimeId)) {
    pendingTime_ = localTime_;
    return true;
  }
  const float t = GetItemFloat(kLocalTimeId);
  // Not a number reads as 0; infinity and NaN are refused as well.
  if (!(t > 0.0f) || !std::isfinite(t)) {
    ShowErrorId(kMsgBadLocalTime);
    return false;
  }
  pendingTime_ = t;
  return true;
}

bool CAuditionDlg::UpdateData(bool save) {
  if (!DoDataExchange(save)) return false;
  if (save) localTime_ = pendingTime_;
  return true;
}

bool CAuditionDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  UpdateData(false);
  // A registered source's result name comes from its soundtree.
  if (source_ && source_->IsRegistered())
    if (QWidget* change = GetDlgItem(kChangeId)) change->hide();
  UpdateOverview(true, true);
  return true;
}

// The block uses the edit's current text rather than localTime_, so typing shows the new block
// before it is committed. Example: rate 44100 and t = 1 give n = 44100 and half = 22050; with pos
// 90000 and length 100000, last = 112050 passes the end, so last becomes 99999 and first 55899,
// keeping the full length.
void CAuditionDlg::UpdateOverview(bool cursor, bool block) {
  auto* overview = qobject_cast<COverViewLite*>(GetDlgItem(kOverviewId));
  if (!overview || !source_) return;
  const std::int64_t length = source_->GetLength();
  const std::int64_t pos = source_->GetCursor();
  if (cursor) overview->SetCursor(length > 0 ? static_cast<double>(pos) / static_cast<double>(length) : 0.0);
  if (!block) return;
  const float t = GetDlgItem(kLocalTimeId) ? GetItemFloat(kLocalTimeId) : localTime_;
  if (!(t > 0.0f) || !std::isfinite(t)) return;
  const double n = std::trunc(static_cast<double>(static_cast<float>(source_->GetSampleRate()) * t));
  const double half = std::trunc(n / 2.0);
  double first = std::max(0.0, static_cast<double>(pos) - half);
  double last = first + n;
  if (last >= static_cast<double>(length)) {
    last = static_cast<double>(length - 1);
    first = std::max(0.0, last - n);
  }
  if (length > 0)
    overview->SetBlock(first / static_cast<double>(length), last / static_cast<double>(length));
  else
    overview->SetBlock(0.0, 0.0);
}

// Unlike the overview, this block is not shifted to keep its length; it is cut at both ends. E.g.
// cursor 10000, rate 44100 and 1 s give frames 0..32050. An empty file gives last -1 below first
// 0, which the callers treat as nothing to play.
bool CAuditionDlg::ComputeLocalBlock() {
  if (!UpdateData(true)) return false;
  if (!source_) return false;
  source_->SetLocalProcessingTime(localTime_);
  const float frames = static_cast<float>(source_->GetSampleRate()) * localTime_ / 2.0f;
  // A huge time covers the whole file; the product is cut before it leaves 64 bits.
  const std::int64_t half = frames >= 9.0e18f ? INT64_MAX / 2 : static_cast<std::int64_t>(frames);
  const std::int64_t cursor = source_->GetCursor();
  blockFirst_ = std::max<std::int64_t>(0, cursor - half);
  blockLast_ = std::min<std::int64_t>(cursor + half, source_->GetLength() - 1);
  return true;
}

bool CAuditionDlg::CollectParams(CProcessRecord& record) {
  if (!UpdateData(true)) return false;
  StoreParams(record);
  return true;
}

// The result of the first read is ignored; it only carries typed values into the members before
// the record overwrites them.
void CAuditionDlg::ApplySettings(const CProcessRecord& record) {
  UpdateData(true);
  LoadParams(record);
  UpdateData(false);
}

bool CAuditionDlg::ParamsChanged() {
  CProcessRecord* work = GetWorkParams();
  CProcessRecord* committed = GetParams();
  if (work && !CollectParams(*work)) return false;
  // Only records that both exist and are equal count as unchanged.
  if (work && committed && work->IsEqual(*committed)) return false;
  return true;
}

// Copies the work record's block, so the committed record matches the settings the last preview
// used.
bool CAuditionDlg::TakeParams() {
  CProcessRecord* work = GetWorkParams();
  CProcessRecord* committed = GetParams();
  if (!work || !committed) return false;
  committed->Load(work->Block());
  return true;
}

// Without a committed record the controls are still read, so a refused value keeps the dialog
// open.
void CAuditionDlg::OnOK() {
  CProcessRecord* committed = GetParams();
  if (committed) {
    if (!CollectParams(*committed)) return;
  } else if (!UpdateData(true)) {
    return;
  }
  if (source_) source_->SetLocalProcessingTime(localTime_);
  if (CProcessRecord* saved = GetSavedSettings()) StoreParams(*saved);
  EndDialog(IDOK);
}

void CAuditionDlg::OnPlayResult() {
  if (!ComputeLocalBlock()) return;
  CProcessRecord* work = GetWorkParams();
  // Starts true when there is no valid result yet.
  bool changed = !resultValid_;
  if (work) {
    if (!CollectParams(*work)) return;
    if (CProcessRecord* committed = GetParams(); committed && !work->IsEqual(*committed)) changed = true;
  }
  // The cursor moved since: the result is another block than Play source would play.
  if (blockFirst_ != resultFirst_ || blockLast_ != resultLast_) changed = true;
  // The remembered settings follow every preview.
  if (CProcessRecord* saved = GetSavedSettings()) StoreParams(*saved);
  if (changed) {
    resultValid_ = false;
    // Only a block the engine processed counts as a preview; after an engine error the
    // next Play result processes again and nothing is played now.
    if (blockLast_ < blockFirst_ || !ProcessBlock(blockFirst_, blockLast_)) return;
    resultValid_ = true;
    resultFirst_ = blockFirst_;
    resultLast_ = blockLast_;
    // After this, the same settings and block replay the stored result without processing.
    TakeParams();
  }
  // The result file holds only the processed block, so it is played from its own frame 0 rather
  // than from blockFirst_.
  if (source_ && !ResultPath().empty()) source_->PlayOtherFile(ResultPath(), 0, -1, this);
}

void CAuditionDlg::OnPlaySource() {
  // ComputeLocalBlock fails without a source, so source_ is non-null below.
  if (!ComputeLocalBlock()) return;
  if (blockLast_ < blockFirst_) return;
  source_->PlaySourceRange(blockFirst_, blockLast_, this);
}

// A new time changes the block, so the old preview no longer matches; only the block is redrawn
// because the cursor has not moved.
void CAuditionDlg::OnChangeLocalTime() {
  UpdateOverview(false, true);
  resultValid_ = false;
}

// E.g. fraction 1.0 with length 1000 gives 1000, which is held to the last frame, 999; with length
// 0 the position stays 0.
void CAuditionDlg::OnOverviewClick(double fraction) {
  if (!source_) return;
  fraction = std::clamp(fraction, 0.0, 1.0);
  const std::int64_t length = source_->GetLength();
  std::int64_t pos = static_cast<std::int64_t>(fraction * static_cast<double>(length));
  if (length > 0) pos = std::min(pos, length - 1);
  source_->MoveCursorTo(pos);
  UpdateOverview(true, true);
  resultValid_ = false;
}

bool CAuditionDlg::ChooseDestination(std::string& path) {
  return ShowSaveFileDialog(nullptr, this, plat::LoadString(kMsgChangeTitle).c_str(), path, "wav", "",
                            {kWaveFilesFilter, kAllFilesFilter}, 1);
}

// Reads the controls first so that the UpdateData(false) at the end shows the typed values instead
// of overwriting them. The working wave name is the proposal, and a non-zero answer from the
// frame's check keeps the old destination.
void CAuditionDlg::OnChangeDestination() {
  if (!UpdateData(true)) return;
  std::string path = source_ ? source_->GetWorkingWaveName() : std::string();
  if (!ChooseDestination(path)) return;
  if (source_ && source_->CheckSourceDestination(source_->GetPathName(), path, true, 0) != 0) return;
  SetDestination(path);
  UpdateData(false);
}

// OK, Cancel and every other id go to the base dialog.
void CAuditionDlg::OnCommand(unsigned id) {
  switch (id) {
    case kChangeId:
      OnChangeDestination();
      return;
    case kPlayResultId:
      OnPlayResult();
      return;
    case kPlaySourceId:
      OnPlaySource();
      return;
    default:
      CSkinDialog::OnCommand(id);
  }
}
