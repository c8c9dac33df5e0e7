/*
 * Builds the Read track command's two windows and runs the command: the template registrations at
 * load time describe the track dialog and the "Reading track list..." window, and QtTrackReaderUi
 * hands both to the library's RunReadTrack. The library calls ShowReadingList while it reads the
 * layout and then ChooseTracks. ChooseTracks runs CReadTrackDlg modally. In that dialog,
 * OnInitDialog fills the speed combo and one row per audio track, UpdateData moves the prefix and
 * speed between controls and selection_, and OnOK turns the selected rows back into per-track
 * flags.
 */
#include "burnlet/ReadTrackDlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "platform/StringTable.h"
#include "ui/Cp1252.h"
#include "ui/DialogTemplate.h"
#include "ui/FileDialog.h"
#include "ui/ProgressDlg.h"

namespace {

// A list view in report form: columns, whole-row selection of several rows, kept visible.
QWidget* MakeReportList(QWidget* parent, const DialogControl&) {
  // The control's DialogControl is ignored; every report list gets the same setup.
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSortingEnabled(false);
  list->header()->setSectionsClickable(false);
  list->setUniformRowHeights(true);
  return list;
}

DialogTemplate ReadTrackTemplate() {
  DialogTemplate t{CReadTrackDlg::kTemplateId, "Read Track", QSize(360, 322), {}, false};
  t.controls = {
      {ControlKind::Label, kNoControlId, "Select tracks to read:", QRect(12, 10, 300, 18)},
      {ControlKind::Custom, static_cast<int>(CReadTrackDlg::kListId), "", QRect(12, 30, 336, 170), 0, "ReportListView"},
      {ControlKind::Label, kNoControlId, "File name prefix:", QRect(12, 210, 200, 18)},
      {ControlKind::Label, static_cast<int>(CReadTrackDlg::kPrefixId), "", QRect(12, 230, 246, 36)},
      {ControlKind::SkinButton, static_cast<int>(CReadTrackDlg::kChangeId), "#@&Change", QRect(268, 228, 80, 26)},
      {ControlKind::Label, kNoControlId, "Read speed:", QRect(12, 289, 80, 18)},
      {ControlKind::ComboBox, static_cast<int>(CReadTrackDlg::kSpeedId), "", QRect(96, 285, 80, 24)},
      {ControlKind::SkinButton, IDOK, "#@OK", QRect(186, 284, 76, 26), kCtlDefault},
      {ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(272, 284, 76, 26)},
  };
  return t;
}

DialogTemplate ReadingListTemplate() {
  DialogTemplate t{CReadingTrackListWnd::kTemplateId, "Trackburner", QSize(240, 64), {}, true};
  t.controls = {{ControlKind::Label, static_cast<int>(CReadingTrackListWnd::kTextId), "Reading track list...",
                 QRect(10, 22, 220, 20), kCtlCentre}};
  return t;
}

const DialogTemplateRegistration kReadTrack(ReadTrackTemplate());
const DialogTemplateRegistration kReadingList(ReadingListTemplate());
// Registers the factory that the template's "ReportListView" custom control is built by.
const bool kListClass = (RegisterControlClass(QStringLiteral("ReportListView"), MakeReportList), true);

// The speed of each index [x].
constexpr int kSpeedFactor[11] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};

// The dialogs of the command over the main window.
class QtTrackReaderUi : public ITrackReaderUi {
 public:
  explicit QtTrackReaderUi(QWidget* mainWindow) : mainWindow_(mainWindow) {}
  void ShowReadingList(bool show) override {
    if (show) {
      window_ = std::make_unique<CReadingTrackListWnd>(mainWindow_);
      // A new call with show replaces any window still held, destroying the earlier one.
      PumpWithProgressGate();  // shows the window; no input reaches the program meanwhile
    } else if (window_) {
      window_->hide();
    }
  }
  bool ChooseTracks(const DISCLAYOUT& layout, int maxSpeedIndex, TRACKSELECTION& selection) override {
    CReadTrackDlg dialog(mainWindow_);
    dialog.SetDiscLayout(&layout, maxSpeedIndex);
    // The selection is copied out only when the dialog ends with OK; otherwise the caller's
    // selection is left as it was.
    if (dialog.DoModal() != IDOK) return false;
    selection = dialog.Selection();
    return true;
  }

 private:
  QWidget* mainWindow_;
  // Kept after hiding, so the window lives until this object goes when RunReadTrackCommand
  // returns.
  std::unique_ptr<CReadingTrackListWnd> window_;  // destroyed when the command ends
};

}  // namespace

CReadTrackDlg::CReadTrackDlg(QWidget* parent) : CSkinDialog(kTemplateId, parent, true) {
  (void)kListClass;
  // ReadTrackPrefix() is shared and assignable, so the default is made only once and later dialogs
  // reuse the last chosen prefix; if the current directory cannot be read, current_path gives an
  // empty path and the prefix becomes "/track".
  if (ReadTrackPrefix().empty()) {
    std::error_code ec;
    ReadTrackPrefix() = std::filesystem::current_path(ec).string() + "/track";
  }
}

void CReadTrackDlg::SetDiscLayout(const DISCLAYOUT* layout, int maxSpeedIndex) {
  layout_ = layout;
  maxSpeedIndex_ = std::clamp(maxSpeedIndex, 0, 10);
}

QTreeWidget* CReadTrackDlg::List() const { return qobject_cast<QTreeWidget*>(GetDlgItem(kListId)); }

bool CReadTrackDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (auto* speed = qobject_cast<QComboBox*>(GetDlgItem(kSpeedId))) {
    speed->clear();
    speed->addItem(QStringLiteral("Auto"));
    // Combo index 0 is "Auto" and index n is speed index n-1; with maxSpeedIndex_ 3 the list is
    // Auto, 1x, 2x, 4x, 6x. The combo index is what speedChoice stores.
    for (int i = 0; i <= maxSpeedIndex_; ++i) speed->addItem(QStringLiteral("%1x").arg(kSpeedFactor[i]));
  }
  QTreeWidget* list = List();
  list->setColumnCount(2);
  list->setHeaderLabels({QStringLiteral("Track"), QStringLiteral("Playing time")});
  list->setColumnWidth(0, 70);
  list->setColumnWidth(1, 200);
  rowCount_ = 0;
  if (layout_) {
    list->clear();
    // Only audio tracks get a row, so rows and tracks differ; rowTrack_ maps each row to its
    // track. The bound of 100 matches rowTrack_'s size.
    for (int k = 0; k < layout_->trackCount && k < 100; ++k) {
      if (layout_->tracks[k].kind != kTrackAudio) continue;
      // Rounds the track length up to whole seconds at 75 units a second: 4500 gives 60, shown as
      // " 1:00", and 4501 gives 61, shown as " 1:01".
      const int seconds = (layout_->tracks[k].length + 74) / 75;
      rowTrack_[rowCount_++] = k;
      auto* row = new QTreeWidgetItem(list);
      row->setText(0, QString::asprintf("Track %d", k + 1));
      row->setText(1, QString::asprintf("%2d:%02d", seconds / 60, seconds % 60));
    }
  }
  UpdateData(true);
  return true;
}

void CReadTrackDlg::UpdateData(bool toControls) {
  auto* speed = qobject_cast<QComboBox*>(GetDlgItem(kSpeedId));
  if (toControls) {
    if (QWidget* prefix = GetDlgItem(kPrefixId)) SetControlText(prefix, FromPath(PrefixText()));
    if (speed) speed->setCurrentIndex(selection_.speedChoice);
  } else if (speed) {
    // currentIndex() is -1 when nothing is selected; that case is stored as 0, the "Auto" entry.
    selection_.speedChoice = std::max(speed->currentIndex(), 0);
  }
}

void CReadTrackDlg::OnCommand(unsigned id) {
  if (id == kChangeId) {
    OnChangePrefix();
    return;
  }
  CSkinDialog::OnCommand(id);
}

std::string CReadTrackDlg::PrefixFromPath(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  // Only a dot after the last separator counts as an extension: "/tmp/track.wav" gives
  // "/tmp/track", but "/home/a.b/track" is returned unchanged.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot);
  return path;
}

void CReadTrackDlg::OnChangePrefix() {
  // Saves the speed choice first, because the UpdateData(true) at the end writes selection_ back
  // into the combo.
  UpdateData(false);
  std::string path = ReadTrackPrefix() + ".wav";
  if (!ShowSaveFileDialog(nullptr, this, nullptr, path, "wav", "", {FileFilter{"Wave files (*.wav)", "*.wav"}}, 0))
    return;
  // The dialog leaves the accepted name in path; its extension is dropped to form the new shared
  // prefix.
  ReadTrackPrefix() = PrefixFromPath(path);
  UpdateData(true);
}

void CReadTrackDlg::OnOK() {
  UpdateData(false);
  QTreeWidget* list = List();
  for (int r = 0; r < rowCount_; ++r) {
    QTreeWidgetItem* item = list->topLevelItem(r);
    // Rows come out in the order they were inserted, so row r is track rowTrack_[r]; flags of
    // tracks without a row keep their earlier values.
    selection_.selected[rowTrack_[r]] = item && item->isSelected() ? 1 : 0;
  }
  EndDialog(IDOK);
}

CReadingTrackListWnd::CReadingTrackListWnd(QWidget* parent) {
  CreateModeless(kTemplateId, parent, true, false);
}

ReadTrackResult RunReadTrackCommand(QWidget* mainWindow) {
  // The library's waits keep the windows painted without letting the user's input in.
  CWaitPumpScope pump(PumpWithProgressGate);
  QtTrackReaderUi ui(mainWindow);
  return RunReadTrack(ui);
}
