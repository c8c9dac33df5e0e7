#include "analysis/FilterBuilderDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QToolButton>
#include <filesystem>

#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterBuilderView.h"
#include "analysis/FilterProcess.h"
#include "analysis/FilterRegistry.h"
#include "analysis/FilterSingleIO.h"
#include "platform/Progress.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "ui/AuditionHost.h"
#include "ui/Cp1252.h"
#include "ui/PresetNameDlg.h"
#include "ui/Resources.h"

void RegisterFilterBuilderTemplates();

namespace {

// The mode buttons with their up and down pictures.
struct ModeButton {
  unsigned id;
  unsigned up;
  unsigned down;
};
constexpr ModeButton kModeButtons[3] = {{1210, 333, 337}, {1212, 334, 336}, {1213, 335, 338}};

constexpr unsigned kMsgRunInterrupted = 5596;  // "The run was interrupted. ..."
constexpr unsigned kMsgRunFailed = 5598;       // "The run failed at %s. ..."

// Disabled while a run goes on (those that exist, are shown and enabled): the settings of
// the run, and every control that edits the document or the view (New, Copy, Rename, Remove,
// the tool list, the mode buttons, Insert MyFilter), since the run pumps events and works on
// the current filter's items. Break (1222) stays live.
constexpr unsigned kRunLocked[] = {1235, 1107, 1239, 1240, 1167, 1227, 1246, 1,    1068, 1112, 1181, 1180,
                                   1236, 1211, 1217, 1216, 1215, 1226, 1210, 1212, 1213, 1305, 1245};

unsigned HelpIdOf(unsigned templateId) {
  if (templateId == CFilterBuilderDlg::kTestRunTemplateId) return 20170;
  if (templateId == CFilterBuilderDlg::kMyFilterTemplateId) return 20167;
  return 20166;
}

// The dialog's progress bar seen as a progress window: SetPercent shows the percent, pumps
// the events and answers whether Break was asked for.
class DialogProgressBar final : public plat::IProgress {
 public:
  explicit DialogProgressBar(std::function<int(int)> setPercent) : setPercent_(std::move(setPercent)) {}
  int SetPercent(int percent) override { return setPercent_(percent); }
  void SetTitle(const std::string&) override {}
  void EnableAbort(bool) override {}
  void Close() override {}

 private:
  std::function<int(int)> setPercent_;
};

int RegisterTemplatesFirst(unsigned templateId) {
  RegisterFilterBuilderTemplates();
  RegisterFilterBuilderArtwork();
  return static_cast<int>(templateId);
}

}  // namespace

std::vector<unsigned>& FilterDialogReturnStack() {
  static std::vector<unsigned> stack;
  return stack;
}

CFilterBuilderDlg::CFilterBuilderDlg(unsigned templateId, IAuditionHost* source,
                                     const std::string& settingsFolder)
    : CAuditionDlg(static_cast<unsigned>(RegisterTemplatesFirst(templateId)), source),
      templateId_(templateId),
      settingsFolder_(settingsFolder),
      ownDocument_(std::make_unique<CFilterBuilderDoc>()) {
  SetHelpContext(HelpIdOf(templateId));
  progressBar_ = std::make_unique<DialogProgressBar>([this](int percent) {
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressId))) bar->setValue(percent);
    QCoreApplication::processEvents();
    return breakRequested_ ? 1 : 0;
  });
  document_ = ownDocument_.get();
  // A missing file gives the new "MyFilter 1"; a damaged one is reported and left alone.
  // The browser works on the document of the dialog that opens it, which has read the file.
  if (templateId == kBrowserTemplateId)
    document_->NewDefault();
  else
    document_->LoadFile(SettingsPath());
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kFilterComboId)))
    connect(combo, &QComboBox::activated, this, [this](int i) { OnFilterSelChange(i); });
  if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(kToolListId)))
    connect(list, &QListWidget::currentRowChanged, this, [this](int i) { OnToolSelChange(i); });
}

CFilterBuilderDlg::~CFilterBuilderDlg() {
  if (document_) document_->SetUpdateViews({});
}

std::string CFilterBuilderDlg::SettingsPath() const {
  return CFilterBuilderDoc::GetFilePath(settingsFolder_);
}

void CFilterBuilderDlg::LendDocument(CFilterBuilderDoc* document) {
  document_ = document;
}

void CFilterBuilderDlg::ConnectView() {
  if (!view_) return;
  view_->SetDocument(document_);
  CFilterBuilderView* view = view_;
  document_->SetUpdateViews([view] { view->OnUpdate(); });
}

bool CFilterBuilderDlg::OnInitDialog() {
  CAuditionDlg::OnInitDialog();
  setMinimumSize(size());
  // The view in the graph area, 2 pixels inside its frame.
  if (QWidget* area = GetDlgItem(kGraphId)) {
    view_ = new CFilterBuilderView(this);
    view_->setProperty(kControlIdProperty, kViewId);
    view_->setGeometry(area->geometry().adjusted(2, 2, -2, -2));
    view_->deleteAllowed = templateId_ != kTestRunTemplateId && templateId_ != kMyFilterTemplateId;
    view_->editable = templateId_ != kBrowserTemplateId;
    view_->show();
    ConnectView();
    connect(view_, &CFilterBuilderView::insertEnded, this, [this] { SetMode(0); });
    view_->OnInitialUpdate();
  }
  if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(kToolListId))) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const FilterPaletteEntry& entry : FilterPalette())
      list->addItem(QString::fromLatin1(entry.text.data(), static_cast<int>(entry.text.size())));
    list->setCurrentRow(0);
    toolIndex_ = 0;
  }
  SetMode(mode_);
  FillFilterCombo();
  ShowInfo();
  if (IAuditionHost* source = Source()) {
    std::int64_t lo = -1, hi = -1;
    source->GetSelection(lo, hi);
    if (QWidget* block = GetDlgItem(kRangeBlockId)) block->setEnabled(lo >= 0);
  }
  if (auto* all = qobject_cast<QAbstractButton*>(GetDlgItem(kRangeAllId))) all->setChecked(true);
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressId))) bar->setValue(0);
  return true;
}

void CFilterBuilderDlg::FillFilterCombo() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kFilterComboId));
  if (!combo) return;
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const std::string& name : document_->GetNames()) combo->addItem(FromCp1252(name));
  combo->setCurrentIndex(document_->GetCurrent());
}

void CFilterBuilderDlg::ShowInfo() {
  const CFilter* filter = document_->GetFilter(-1);
  SetItemText(kInfoId, filter ? filter->info : std::string());
}

void CFilterBuilderDlg::StoreInfo() {
  if (!GetDlgItem(kInfoId)) return;
  if (CFilter* filter = document_->GetFilter(-1)) filter->info = GetItemText(kInfoId);
}

bool CFilterBuilderDlg::SaveDocument() {
  StoreInfo();
  if (templateId_ == kBrowserTemplateId) return true;
  return document_->SaveFile(SettingsPath());
}

void CFilterBuilderDlg::Post(unsigned id) {
  if (post_) {
    post_(id);
  } else if (IAuditionHost* source = Source()) {
    source->PostFrameCommand(id);
  }
}

void CFilterBuilderDlg::SetMode(int mode) {
  if (settingMode_ || running_) return;
  settingMode_ = true;
  for (const ModeButton& b : kModeButtons) {
    auto* button = qobject_cast<QToolButton*>(GetDlgItem(b.id));
    if (!button) continue;
    const bool down = &b - kModeButtons == mode;
    button->setIcon(QIcon(LoadPlainBitmap(down ? b.down : b.up)));
    button->setChecked(down);
  }
  mode_ = mode;
  if (view_) {
    if (mode == 1) {
      const auto& palette = FilterPalette();
      if (toolIndex_ >= 0 && toolIndex_ < static_cast<int>(palette.size()))
        view_->BeginInsert(palette[toolIndex_].type);
    } else {
      view_->SetHotConnector(-1);
      view_->EndInsert();
    }
  }
  settingMode_ = false;
}

void CFilterBuilderDlg::OnToolSelChange(int index) {
  if (running_) return;
  toolIndex_ = index;
  if (mode_ == 1) {
    SetMode(0);
    SetMode(1);
  }
}

void CFilterBuilderDlg::OnNewFilter() {
  if (running_) return;
  StoreInfo();
  const int index = document_->AddFilter(document_->FreeFilterName());
  document_->SetCurrent(index);
  FillFilterCombo();
  ShowInfo();
}

void CFilterBuilderDlg::OnCopyFilter() {
  if (running_) return;
  const CFilter* original = document_->GetFilter(-1);
  OnNewFilter();
  CFilter* copy = document_->GetFilter(-1);
  if (original && copy && original != copy) {
    copy->CopyFrom(*original);
    document_->UpdateAllViews();
    ShowInfo();
  }
}

void CFilterBuilderDlg::OnRenameFilter() {
  if (running_) return;
  StoreInfo();
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kFilterComboId));
  const int index = combo ? combo->currentIndex() : document_->GetCurrent();
  if (index < 0 || index >= document_->GetFilterCount()) return;
  std::string name = document_->GetNames()[static_cast<std::size_t>(index)];
  CPresetNameDlg dialog(&name, this, true);
  dialog.SetItemText(CPresetNameDlg::kNameId, name);
  if (dialog.DoModal() != IDOK) return;
  document_->RenameFilter(index, name);
  FillFilterCombo();
  ShowInfo();
}

void CFilterBuilderDlg::OnRemoveFilter() {
  if (running_) return;
  if (AskYesNoId(kMsgAreYouSure) != IDYES) return;
  // The entry the user chose, by its place: equal names are allowed.
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kFilterComboId));
  const int index = combo ? combo->currentIndex() : document_->GetCurrent();
  if (index < 0 || index >= document_->GetFilterCount()) return;
  document_->RemoveFilter(index);
  FillFilterCombo();
  ShowInfo();
}

void CFilterBuilderDlg::OnFilterSelChange(int index) {
  if (running_) return;
  StoreInfo();
  if (index >= 0) document_->SetCurrent(index);
  ShowInfo();
}

void CFilterBuilderDlg::OnInsertMyFilter() {
  if (running_) return;
  SetMode(0);
  const int before = document_->GetCurrent();
  int answer;
  {
    CFilterBuilderDlg browser(kBrowserTemplateId, nullptr, settingsFolder_);
    browser.LendDocument(document_);
    answer = browser.DoModal();
    browser.LendDocument(browser.ownDocument_.get());
  }
  ConnectView();
  const int chosen = document_->GetCurrent();
  document_->SetCurrent(before);
  document_->UpdateAllViews();
  FillFilterCombo();
  ShowInfo();
  const CFilter* filter = document_->GetFilter(chosen);
  if (answer == IDOK && filter && view_) {
    view_->clipFilter.CopyFrom(*filter);
    view_->BeginInsert(FilterClassOfFilter());
  }
}

void CFilterBuilderDlg::OnTest() {
  if (running_) return;
  // A failed save keeps the dialog open, so that no edit is lost.
  if (!SaveDocument()) return;
  EndDialog(static_cast<int>(kTestId));
  FilterDialogReturnStack().push_back(templateId_);
  Post(kCmdTestMyFilter);
}

void CFilterBuilderDlg::OnFilterBuilder() {
  if (running_) return;
  if (!SaveDocument()) return;
  EndDialog(IDOK);
  FilterDialogReturnStack().push_back(templateId_);
  Post(kCmdFilterBuilder);
}

void CFilterBuilderDlg::OnMyFilter() {
  if (running_) return;
  if (!SaveDocument()) return;
  FilterDialogReturnStack().clear();
  EndDialog(IDOK);
  Post(kCmdMyFilter);
}

void CFilterBuilderDlg::OnOK() {
  if (running_) return;
  if (!SaveDocument()) return;
  EndDialog(IDOK);
  if (templateId_ == kBrowserTemplateId) return;
  auto& stack = FilterDialogReturnStack();
  if (stack.empty()) return;
  const unsigned back = stack.back();
  stack.pop_back();
  if (back == kBuilderTemplateId)
    Post(kCmdFilterBuilder);
  else if (back == kTestRunTemplateId)
    Post(kCmdTestMyFilter);
  else if (back == kMyFilterTemplateId)
    Post(kCmdMyFilter);
}

void CFilterBuilderDlg::OnCancel() {
  if (running_) {
    breakRequested_ = true;
    return;
  }
  if (!SaveDocument()) return;
  if (templateId_ != kBrowserTemplateId) FilterDialogReturnStack().clear();
  EndDialog(IDCANCEL);
}

int CFilterBuilderDlg::RangeMode() const {
  auto checked = [this](unsigned id) {
    auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return radio && radio->isChecked();
  };
  if (checked(kRangeBlockId)) return 2;
  if (checked(kRangeWindowId)) return 1;
  return 0;
}

bool CFilterBuilderDlg::BeginRun() {
  // One run at a time: a second one started from the first one's pumped events would end
  // the first one's locks with its own.
  if (running_) return false;
  CFilter* filter = document_->GetFilter(-1);
  if (!filter || !filter->CanRun()) return false;
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressId))) bar->setValue(0);
  SetItemText(kProcessId, "#@&Break");
  disabled_.clear();
  for (unsigned id : kRunLocked) {
    QWidget* control = GetDlgItem(id);
    if (control && control->isVisible() && control->isEnabled()) {
      control->setEnabled(false);
      disabled_.push_back(control);
    }
  }
  if (view_) view_->SetRunLocked(true);
  running_ = true;
  breakRequested_ = false;
  results_.clear();
  return true;
}

void CFilterBuilderDlg::EndRun() {
  for (QWidget* control : disabled_) control->setEnabled(true);
  disabled_.clear();
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressId))) bar->setValue(0);
  SetItemText(kProcessId, "#@&Process");
  SetItemText(kCurrentToolId, "");
  if (view_) {
    view_->HighlightItem(-1, false);
    view_->SetRunLocked(false);
  }
  running_ = false;
}

int CFilterBuilderDlg::ShowRunningItem(const CFilterItem& item, int index) {
  SetItemText(kCurrentToolId, item.Name());
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kProgressId))) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  if (view_) view_->HighlightItem(index, true);
  // Each step's first report reaches the bar.
  throttle_ = ProgressThrottle(progressBar_.get());
  QCoreApplication::processEvents();
  return 0;
}

int CFilterBuilderDlg::Progress(double fraction) {
  // A report left out still answers a Break asked for earlier.
  throttle_.Report(plat::FractionToPercent(fraction));
  return breakRequested_ ? 1 : 0;
}

void CFilterBuilderDlg::OnProcess() {
  if (running_) {
    breakRequested_ = true;
    return;
  }
  CFilter* filter = document_->GetFilter(-1);
  IAuditionHost* source = Source();
  if (!filter || !source) return;
  if (!UpdateData(true)) return;
  FilterProcessRequest request;
  request.sourcePath = source->GetPathName();
  request.destinationPath = GetDestination();
  request.rangeMode = RangeMode();
  if (request.rangeMode == 1) {
    std::int64_t first = 0, last = 0;
    source->GetShownRange(first, last);
    request.first = first;
    request.last = last + 1;
  } else if (request.rangeMode == 2) {
    // The marked block, both ends inclusive.
    std::int64_t lo = -1, hi = -1;
    source->GetSelection(lo, hi);
    if (lo < 0) return;
    request.first = lo;
    request.last = hi + 1;
  }
  request.registerInTree = source->IsRegistered();
  // A file already there is replaced only when the user says so (the destination window's
  // own file excepted); No leaves the dialog open to choose another. A filter that cannot
  // run asks nothing.
  if (!filter->CanRun() || source->CheckOverwrite(request.destinationPath, true) != 0) return;
  if (!BeginRun()) return;
  const FilterProcessOutcome outcome = ProcessFilter(*filter, request, this);
  results_ = outcome.results;
  EndRun();
  // A destination changed in part before a write failed is shown as it now is.
  if (reload_)
    for (const std::string& path : outcome.writtenInPart) reload_(path);
  if (outcome.refused) return;
  // Whether the run stopped is its own answer, not the Break flag: a Break asked for after
  // the last step answered done comes too late to stop anything.
  if (outcome.stopped) {
    ShowInfoId(kMsgRunInterrupted);
    return;
  }
  if (outcome.result != kFilterStepDone) {
    // Said after the failed step's own message, when it showed one (a file it could not
    // read or open, an engine that could not start); a failed write was said by the run
    // itself, once, and ends it as refused. A run that failed before its first step (a graph
    // that cannot run, a source that cannot be opened) wrote nothing and has no step to name.
    const std::vector<std::uint16_t>& order = filter->GetRunOrder();
    if (!order.empty() && order.back() < filter->GetItemCount()) {
      ShowError(plat::FormatText(plat::LoadString(kMsgRunFailed).c_str(),
                                 filter->GetItem(order.back())->Name().c_str(),
                                 PathForText(request.destinationPath).c_str()));
    }
    return;
  }
  // As Close does (the document saved, the return stack honoured), but ending with 1222 so
  // that the command opens the results (also when the save failed: the run is done).
  OnOK();
  EndDialog(static_cast<int>(kProcessId));
}

bool CFilterBuilderDlg::ProcessBlock(std::int64_t first, std::int64_t last) {
  CFilter* filter = document_->GetFilter(-1);
  IAuditionHost* source = Source();
  if (!filter || !source || !BeginRun()) return false;
  const std::string resultPath = ResultPath();
  ResultFile().Close();
  bool ok = false;
  {
    CWaveFile input;
    CWaveFile block;
    if (input.Open(source->GetPathName(), OF_READ) && block.OpenTemp()) {
      block.SetDeleteOnClose(true);
      const std::string blockPath = block.GetFileName();
      // The block [first, last] of the source, the preview's last frame included.
      if (CopyFileRangeWithFormat(&input, &block, first, last - first + 1, 0) == 0) {
        block.SetCloseBetweenAccesses(1);
        input.Close();
        ok = filter->Run(blockPath, resultPath, this) == kFilterStepDone;
        if (filter->IsCarryingDetFile() && !filter->GetDetFileName().empty())
          std::filesystem::remove(filter->GetDetFileName());
      }
    }
  }
  ResultFile().Open(resultPath, OF_READWRITE);
  EndRun();
  return ok;
}

bool CFilterBuilderDlg::ParamsChanged() {
  return view_ ? view_->dirty : true;
}

bool CFilterBuilderDlg::TakeParams() {
  if (view_) view_->dirty = false;
  return true;
}

void CFilterBuilderDlg::OnCommand(unsigned id) {
  switch (id) {
    case kProcessId:
      OnProcess();
      return;
    case kTestId:
      OnTest();
      return;
    case kFilterBuilderId:
      OnFilterBuilder();
      return;
    case kMyFilterId:
      OnMyFilter();
      return;
    case kNewId:
      OnNewFilter();
      return;
    case kCopyId:
      OnCopyFilter();
      return;
    case kRenameId:
      OnRenameFilter();
      return;
    case kRemoveId:
      OnRemoveFilter();
      return;
    case kInsertMyFilterId:
      OnInsertMyFilter();
      return;
    case kSaveSettingsId:
      return;
    case kModifyId:
    case kInsertId:
    case kRemoveModeId: {
      auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
      if (button && button->isChecked()) SetMode(id == kModifyId ? 0 : id == kInsertId ? 1 : 2);
      return;
    }
    case kPlayResultId:
      if (running_) return;
      // The preview is made again when the graph or an item changed since the last one.
      if (ParamsChanged()) OnChangeLocalTime();
      CAuditionDlg::OnCommand(id);
      return;
    default:
      if (running_ && (id == kChangeId || id == kPlaySourceId)) return;
      CAuditionDlg::OnCommand(id);
  }
}
