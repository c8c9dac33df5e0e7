/*
 * Is the main form: a file browser on the left panel and the playlist on the right, built from a
 * dialog template registered at static initialization and laid out in pixels converted from dialog
 * units. It edits the CBurnletDoc only through the document's operations and then refreshes its
 * own lists; OnUpdate's hint picks which side is refilled. Button presses arrive through
 * OnCommand, selections drive the enabled state of the buttons, and the playing player_ and
 * currentIndex_ are kept in step when entries are removed. Resizing keeps both panels centred as
 * one block.
 */
#include "burnlet/BurnletView.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "burnlet/BurnletDoc.h"
#include "burnlet/BurnletViewDraw.h"
#include "burnlet/NewFileNameDlg.h"
#include "burnlet/PlayFileDlg.h"
#include "burnlet/PlaylistInfoDlg.h"
#include "burnlet/SoundfileOpen.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "ui/Cp1252.h"
#include "ui/Resources.h"

namespace {

// Dialog units of the form to pixels.
QRect Du(int x, int y, int w, int h) {
  // Widths scale by 3/2 and heights by 13/8, e.g. 483 by 216 units become 724 by 351 pixels.
  return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

DialogTemplate FormTemplate() {
  using V = CBurnletView;
  // The form's size is the converted 483 by 216 units; the controls are appended in template order
  // by the lambda, with flags 0 unless given.
  DialogTemplate t{V::kTemplateId, "", QSize(Du(0, 0, 483, 216).size()), {}, false};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect rect, unsigned flags = 0) {
    t.controls.push_back({kind, id, text, rect, flags});
  };
  const int none = kNoControlId;
  add(ControlKind::Frame, V::kPanelLeft, "", Du(5, 4, 231, 209));
  add(ControlKind::Frame, V::kPanelRight, "", Du(246, 4, 235, 209));
  add(ControlKind::Label, none, "File name:", Du(14, 13, 47, 9));
  add(ControlKind::Edit, V::kFileNames, "", Du(13, 24, 100, 13), kCtlReadOnly);
  add(ControlKind::ListBox, V::kFileList, "", Du(13, 44, 100, 89));
  add(ControlKind::Label, none, "Directories:", Du(123, 13, 47, 9));
  add(ControlKind::Label, V::kDirectoryText, "", Du(123, 26, 104, 9));
  add(ControlKind::ListBox, V::kDirectories, "", Du(123, 44, 104, 89));
  add(ControlKind::Label, none, "File type:", Du(13, 137, 47, 10));
  add(ControlKind::ComboBox, V::kFileType, "", Du(13, 147, 100, 13));
  add(ControlKind::Label, none, "Drives:", Du(123, 137, 47, 10));
  add(ControlKind::ComboBox, V::kDrives, "", Du(123, 147, 104, 13));
  // Starts disabled; UpdateButtons enables it once a file in the browser is selected.
  add(ControlKind::SkinButton, V::kAdd, "#@Add", Du(13, 167, 54, 14), kCtlDisabled);
  add(ControlKind::SkinButton, V::kAddAs, "#@Add as", Du(93, 167, 54, 14));
  add(ControlKind::SkinButton, V::kAddAll, "#@Add all", Du(173, 167, 54, 14));
  add(ControlKind::SkinButton, V::kPlay, "#@Play", Du(50, 190, 54, 14));
  add(ControlKind::SkinButton, V::kFileInfo, "#@Info", Du(137, 190, 54, 14));
  add(ControlKind::Label, none, "File:", Du(253, 16, 30, 9));
  add(ControlKind::Label, V::kEntryPath, "", Du(253, 29, 200, 9));
  add(ControlKind::ListBox, V::kPlaylist, "", Du(253, 44, 200, 89));
  add(ControlKind::SkinButton, V::kMoveUp, "#BMP_ARROWCURLUP", Du(459, 44, 14, 14));
  add(ControlKind::SkinButton, V::kSpeaker, "#BMP_SPEAKER", Du(459, 81, 14, 14));
  add(ControlKind::SkinButton, V::kMoveDown, "#BMP_ARROWCURLDOWN", Du(459, 119, 14, 14));
  add(ControlKind::Label, none, "Total playing time:", Du(256, 141, 80, 9));
  add(ControlKind::Label, V::kTotalTime, "", Du(388, 141, 62, 9), kCtlRight);
  add(ControlKind::Label, none, "Number of bytes:", Du(256, 150, 80, 9));
  add(ControlKind::Label, V::kTotalBytes, "", Du(388, 150, 62, 9), kCtlRight);
  add(ControlKind::SkinButton, V::kRemove, "#@Remove", Du(254, 167, 54, 14), kCtlDisabled);
  add(ControlKind::SkinButton, V::kRename, "#@Rename", Du(336, 167, 54, 14));
  add(ControlKind::SkinButton, V::kEntryInfo, "#@Info", Du(419, 167, 54, 14));
  add(ControlKind::SkinButton, V::kPrevious, "%BMP_LEFTARROW+BAR", Du(279, 190, 28, 14));
  add(ControlKind::SkinButton, V::kStop, "%BMP_STOP", Du(307, 190, 28, 14));
  add(ControlKind::SkinButton, V::kPause, "%BMP_PAUSE", Du(335, 190, 28, 14));
  add(ControlKind::SkinButton, V::kPlayList, "%BMP_RIGHTARROWSINGLE", Du(363, 190, 28, 14));
  add(ControlKind::SkinButton, V::kNext, "%BMP_RIGHTARROW+BAR", Du(391, 190, 28, 14));
  add(ControlKind::SkinButton, V::kPlayMode, "#BMP_MODELOOP2", Du(419, 190, 28, 14));
  return t;
}

// A namespace-scope object, so the template is built during static initialization, before any view
// is constructed.
const DialogTemplateRegistration kTemplate(FormTemplate());


}  // namespace

CBurnletView::CBurnletView(CBurnletDoc& doc, QWidget* parent)
    : CSkinDialog(kTemplateId, nullptr, false), doc_(doc) {
  // Reparents as a plain child widget and lifts the size limits so the form can be embedded and
  // resized freely.
  setParent(parent, Qt::Widget);
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // No font file: a fixed-pitch font keeps the playlist's columns aligned.
  glyphFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  glyphFont_.setPixelSize(12);
  ConnectControls();
}

CBurnletView::~CBurnletView() {
  // The player is released explicitly before any other member of the view is destroyed.
  player_.reset();
}

QListWidget* CBurnletView::PlaylistBox() const { return qobject_cast<QListWidget*>(GetDlgItem(kPlaylist)); }
QListWidget* CBurnletView::FileListBox() const { return qobject_cast<QListWidget*>(GetDlgItem(kFileList)); }
QListWidget* CBurnletView::DirectoryBox() const { return qobject_cast<QListWidget*>(GetDlgItem(kDirectories)); }
QComboBox* CBurnletView::DriveBox() const { return qobject_cast<QComboBox*>(GetDlgItem(kDrives)); }
QComboBox* CBurnletView::FileTypeBox() const { return qobject_cast<QComboBox*>(GetDlgItem(kFileType)); }

void CBurnletView::ConnectControls() {
  QListWidget* files = FileListBox();
  // Extended selection lets several files be selected and added in one step.
  files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(files, &QListWidget::itemSelectionChanged, this, [this] {
    UpdateFileNameEdit();
    UpdateButtons();
  });
  connect(files, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });

  QListWidget* dirs = DirectoryBox();
  dirs->setItemDelegate(new CBrowserItemDelegate(CBrowserItemDelegate::kDirectories, dirs));
  connect(dirs, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkDirectories(); });

  QComboBox* drives = DriveBox();
  drives->setItemDelegate(new CBrowserItemDelegate(CBrowserItemDelegate::kDrives, drives));
  // activated fires on a user's choice, not on a programmatic change of the current item.
  connect(drives, &QComboBox::activated, this, [this] { OnSelchangeDrives(); });

  QComboBox* types = FileTypeBox();
  types->addItems({QStringLiteral("All files (*.*)"), QStringLiteral("Wavefiles (*.wav)")});
  connect(types, &QComboBox::activated, this, [this] { FillFileList(); });

  QListWidget* list = PlaylistBox();
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(list, &QListWidget::itemSelectionChanged, this, [this] {
    ShowEntryPath();
    UpdateButtons();
  });
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnPlaylistInfo(); });
}

void CBurnletView::OnInitialUpdate() {
  PlaylistBox()->setFont(glyphFont_);
  // Row 1 is "Wavefiles (*.wav)", so the browser starts filtered to wave files.
  FileTypeBox()->setCurrentIndex(1);
  OnUpdate(0);
}

void CBurnletView::OnUpdate(int hint) {
  // Hint 1 refills only the browser, hint 2 only the playlist, 0 both; the buttons are always
  // refreshed.
  if (hint == 0 || hint == 1) FillFileList();
  if (hint == 0 || hint == 2) UpdatePlaylistList();
  UpdateButtons();
}

int CBurnletView::Selection() const {
  QListWidget* list = PlaylistBox();
  const QList<QListWidgetItem*> selected = list->selectedItems();
  // Single selection mode means at most one item; -1 stands for no selection.
  return selected.isEmpty() ? -1 : list->row(selected.front());
}

void CBurnletView::SelectEntry(int index) {
  QListWidget* list = PlaylistBox();
  // Any index outside the list, such as -1, clears the selection instead.
  if (index >= 0 && index < list->count()) {
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else {
    list->clearSelection();
  }
}

void CBurnletView::ShowEntryPath() {
  const int s = Selection();
  SetPathLabel(kEntryPath, s >= 0 && s < doc_.GetCount() ? doc_.GetPath(s) : std::string());
}

void CBurnletView::SetPathLabel(unsigned id, const std::string& path) {
  QWidget* label = GetDlgItem(id);
  if (!label) return;
  const QString text = FromPath(path);
  // Eliding on the left keeps the file name at the end of a long path visible; the full path stays
  // in the tooltip.
  SetControlText(label, label->fontMetrics().elidedText(text, Qt::ElideLeft, label->width()));
  label->setToolTip(text);
}

void CBurnletView::UpdateButtons() {
  const bool file = !FileListBox()->selectedItems().isEmpty();
  // The four file buttons follow the browser's selection, the six entry buttons the playlist's.
  for (unsigned id : {kPlay, kFileInfo, kAdd, kAddAs}) GetDlgItem(id)->setEnabled(file);
  const bool entry = Selection() >= 0;
  for (unsigned id : {kMoveUp, kMoveDown, kSpeaker, kRename, kRemove, kEntryInfo}) GetDlgItem(id)->setEnabled(entry);
}

void CBurnletView::UpdatePlaylistList() {
  QListWidget* list = PlaylistBox();
  const int selected = Selection();
  // Signals are blocked while the list is cleared and refilled, so the selection handlers do not
  // run on the half-built list; the saved selection is restored afterwards.
  list->blockSignals(true);
  list->clear();
  for (int i = 0; i < doc_.GetCount(); ++i) list->addItem(FromCp1252(doc_.FormatEntry(i)));
  list->blockSignals(false);
  SelectEntry(selected);
  const std::int64_t s = doc_.GetTotalSeconds();
  // For 3725 seconds: 1 hour, minutes 2, seconds 5, shown as " 1:02.05".
  const std::int64_t minutes = (s % 3600) / 60, seconds = s % 60;
  SetItemText(kTotalTime, plat::FormatText("%2ld:%1ld%1ld.%1ld%1ld", static_cast<long>(s / 3600),
                                           static_cast<long>(minutes / 10), static_cast<long>(minutes % 10),
                                           static_cast<long>(seconds / 10), static_cast<long>(seconds % 10)));
  SetItemText(kTotalBytes, plat::FormatText("%lld", static_cast<long long>(doc_.GetTotalBytes())));
  ShowEntryPath();
  UpdateButtons();
  if (onPlaylistShown) onPlaylistShown();
}

void CBurnletView::UpdateFileNameEdit() {
  QString names;
  QListWidget* files = FileListBox();
  for (int row = 0; row < files->count(); ++row) {
    if (files->item(row)->isSelected()) names += files->item(row)->text() + QLatin1Char(' ');
  }
  // The selected names, each followed by a space, are cut to 256 characters.
  SetControlText(GetDlgItem(kFileNames), names.left(256));
}

// Entry operations.

void CBurnletView::OnCommand(unsigned id) {
  switch (id) {
    case kAdd: OnAdd(); break;
    case kAddAs: OnAddAs(); break;
    case kAddAll: OnAddAll(); break;
    case kPlay: OnPlay(); break;
    case kFileInfo: OnFileInfo(); break;
    case kRemove: OnRemove(); break;
    case kRename: OnRename(); break;
    case kMoveUp: OnMoveUp(); break;
    case kMoveDown: OnMoveDown(); break;
    case kEntryInfo: OnPlaylistInfo(); break;
    case kSpeaker: OnSpeaker(); break;
    case kPlayList: OnPlayList(); break;
    case kStop: OnStop(); break;
    case kNext: OnNextTrack(); break;
    case kPrevious: OnPreviousTrack(); break;
    case kPause: OnPause(); break;
    case kPlayMode: OnPlayMode(); break;
    default: break;  // Enter and Esc do nothing in the form
  }
}

void CBurnletView::AddFiles(const std::vector<int>& rows) {
  QListWidget* files = FileListBox();
  // Each row's title is converted to CP1252 for the document; a row whose soundfile does not open
  // adds nothing.
  for (int row : rows) doc_.AddFile(FilePathOfRow(row), ToCp1252(files->item(row)->text()));
  UpdatePlaylistList();
  // Selects the last entry, which is the newest one if any row was added.
  SelectEntry(doc_.GetCount() - 1);
  ShowEntryPath();
}

void CBurnletView::OnAdd() {
  std::vector<int> rows;
  QListWidget* files = FileListBox();
  for (int row = 0; row < files->count(); ++row) {
    if (files->item(row)->isSelected()) rows.push_back(row);
  }
  AddFiles(rows);
  UpdateButtons();
}

void CBurnletView::OnAddAll() {
  // Every browser row, in order.
  std::vector<int> rows(static_cast<std::size_t>(FileListBox()->count()));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  AddFiles(rows);
}

void CBurnletView::OnAddAs() {
  OnAdd();
  // OnRename works on the selection, which AddFiles left on the last entry added.
  OnRename();
}

void CBurnletView::OnRemove() {
  const int s = Selection();
  if (s < 0) return;
  doc_.RemoveEntry(s);
  UpdatePlaylistList();
  int select = s;
  // Example with entry 3 playing: removing entry 1 makes the index 2 and selects it; removing
  // entry 3 makes the index 2 and selects row 3, the entry that moved into its place; removing
  // entry 5 keeps 3 and selects it.
  if (player_) {
    // The player goes on with the entry it plays: its index follows the removal, and the
    // selection stays on it. When the playing entry itself went, the one that took its
    // place comes next and is selected.
    if (s < currentIndex_) {
      select = --currentIndex_;
    } else if (s == currentIndex_) {
      currentIndex_ = s - 1;
    } else {
      select = currentIndex_;
    }
  }
  SelectEntry(select);
  ShowEntryPath();
  UpdateButtons();
}

void CBurnletView::OnRename() {
  const int s = Selection();
  if (s < 0) return;
  CNewFileNameDlg dialog(this, doc_.GetTitle(s));
  if (RunDialog(dialog) != IDOK) return;
  doc_.SetTitle(s, dialog.Name());
  UpdatePlaylistList();
}

void CBurnletView::OnMoveUp() {
  const int s = Selection();
  // The first entry cannot move up.
  if (s <= 0) return;
  doc_.SwapEntries(s, s - 1);
  // Selecting before refilling matters: UpdatePlaylistList saves and restores the current
  // selection, so the moved entry stays selected.
  SelectEntry(s - 1);
  UpdatePlaylistList();
}

void CBurnletView::OnMoveDown() {
  const int s = Selection();
  if (s < 0 || s >= doc_.GetCount() - 1) return;
  doc_.SwapEntries(s, s + 1);
  SelectEntry(s + 1);
  UpdatePlaylistList();
}

void CBurnletView::OnPlaylistInfo() {
  const int s = Selection();
  if (s < 0) return;
  CWaveFile file;
  WAVEFILEHEADER header;
  // The dialog appears only when the soundfile opens; otherwise nothing changes.
  if (!OpenSoundfileReadOnly(file, doc_.GetPath(s), &header)) return;
  file.Close();
  // The dialog edits a copy of the gap, which is written back only after OK.
  double gap = doc_.GetEntry(s).gap;
  CPlaylistInfoDlg dialog(this, &header, doc_.GetPath(s), &gap);
  if (RunDialog(dialog) != IDOK) return;
  doc_.GetEntry(s).gap = gap;
  // A value above -1 is copied as the gap of every other entry too.
  if (dialog.ApplyAllGap() > -1) {
    for (int i = 0; i < doc_.GetCount(); ++i) {
      if (i != s) doc_.GetEntry(i).gap = dialog.ApplyAllGap();
    }
  }
}

void CBurnletView::OnSpeaker() {
  const int s = Selection();
  if (s < 0) return;
  CPlayFileDlg dialog(doc_.GetPath(s), this);
  dialog.PlayRange(-1, -1);
}

void CBurnletView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap pattern = LoadPlainBitmap(kBackgroundBitmap);
  // Without the background bitmap the window colour is used.
  if (pattern.isNull()) {
    painter.fillRect(rect(), palette().window());
  } else {
    painter.fillRect(rect(), QBrush(pattern));
  }
  for (unsigned id : {kPanelRight, kPanelLeft}) {
    // Both panel frames are painted in the button colour over the background.
    if (QWidget* panel = GetDlgItem(id)) painter.fillRect(panel->geometry(), palette().button());
  }
}

QSize CBurnletView::FormSize() const {
  QWidget* left = GetDlgItem(kPanelLeft);
  QWidget* right = GetDlgItem(kPanelRight);
  if (!left || !right) return {};
  // The form's size is the bounding rectangle of both panels.
  const QRect block = left->geometry().united(right->geometry());
  return block.size();
}

void CBurnletView::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  QWidget* left = GetDlgItem(kPanelLeft);
  QWidget* right = GetDlgItem(kPanelRight);
  const int cx = event->size().width(), cy = event->size().height();
  if (cx <= 0 || cy <= 0 || !left || !right) return;
  const QRect block = left->geometry().united(right->geometry());
  // Centres the panel block: with a width of 800 and a block from x 7 to 721 (714 wide), dx is
  // (800 - 714) / 2 - 7 = 36.
  int dx = (cx - block.width()) / 2 - block.left();
  int dy = (cy - block.height()) / 2 - block.top();
  // When the view is smaller than the block, the block is pinned to the top-left corner instead of
  // moving off it.
  if (block.left() + dx < 0) dx = -block.left();
  if (block.top() + dy < 0) dy = -block.top();
  if (dx == 0 && dy == 0) return;
  // Moves every direct child widget by the same offset; child windows are skipped since their
  // positions are not inside the form.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) child->move(child->pos() + QPoint(dx, dy));
  }
  update();
}
