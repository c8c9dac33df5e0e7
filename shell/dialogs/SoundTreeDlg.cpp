/*
 * Shows a soundtree as one list row per node and acts on the selected row's node. nodeOfLine_ is
 * filled together with the rows and maps each row index to a tree node; every button reads it
 * through SelectedLine/SelectedNode. After anything that changes what is open, what is marked or
 * which nodes exist, FillList rebuilds the rows from the tree. The button pictures for Delete and
 * Mark are drawn in code and registered once, when the first dialog is constructed.
 */
#include "shell/dialogs/SoundTreeDlg.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPolygonF>
#include <filesystem>
#include <system_error>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/dialogs/DeleteTreeFileDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/OpenFileList.h"
#include "shell/dialogs/SoundInfoDlg.h"
#include "shell/dialogs/SoundTreeLineDelegate.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"

namespace {

constexpr unsigned kRootNotEmptyId = 5005;    // "Cannot delete the root soundfile - the soundtree is not empty."
constexpr unsigned kDeleteQuestionId = 5032;  // "Are you sure you want to delete the file \n%s?"
constexpr unsigned kFileDeletedId = 5094;     // "The file has been deleted."
constexpr unsigned kDeleteFailedId = 5580;    // "Couldn't delete the file %s."
constexpr int kFontPixels = 13;

const QColor kInk(0, 0, 0);
const QColor kFace(192, 192, 192);

// A 24 x 24 picture on the button face.
template <typename Paint>
QImage Picture(Paint paint) {
  QImage image(24, 24, QImage::Format_ARGB32);
  image.fill(kFace);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return image;
}

// Delete: a waste bin with a lid.
QImage DeletePicture() {
  return Picture([](QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawPolygon(QPolygonF({{6.5, 8.5}, {17.5, 8.5}, {16.5, 20.5}, {7.5, 20.5}}));
    for (double x : {10.0, 12.0, 14.0}) p.drawLine(QPointF(x, 11), QPointF(x, 18));
    p.setBrush(QColor(200, 40, 30));
    p.drawRect(QRectF(4.5, 5.5, 15, 2.5));
    p.drawRect(QRectF(10, 3.5, 4, 2));
  });
}

// Mark: a red diamond, the sign the marked lines carry, with a small tick of ink.
QImage MarkPicture() {
  return Picture([](QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(200, 0, 0));
    p.drawPolygon(QPolygonF({{12, 3.5}, {20.5, 12}, {12, 20.5}, {3.5, 12}}));
    p.setPen(QPen(QColor(255, 255, 255), 1.6));
    p.drawLine(QPointF(8.5, 12), QPointF(11, 15));
    p.drawLine(QPointF(11, 15), QPointF(15.5, 9));
  });
}

DialogTemplate SoundTreeTemplate() {
  DialogTemplate t{CSoundTreeDlg::kTemplateId, "Soundtree", QSize(300, 300), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Files in the soundtree:", QRect(10, 8, 200, 18), 0});
  t.controls.push_back({ControlKind::ListBox, static_cast<int>(CSoundTreeDlg::kListId), "", QRect(10, 28, 230, 262), 0});
  // The buttons form one column at x = 250, 38 pixels apart, each 40 × 32.
  const int x = 250;
  const struct {
    unsigned id;
    const char* caption;
    int y;
  } buttons[] = {
      {CSoundTreeDlg::kPlayId, "#BMP_PLAY", 28},    {CSoundTreeDlg::kInfoId, "#BMP_INFO", 66},
      {CSoundTreeDlg::kOpenId, "#BMP_OPENFILE", 104}, {CSoundTreeDlg::kDeleteId, "#BMP_BTND", 142},
      {CSoundTreeDlg::kMarkId, "#BMP_ACID", 180},
  };
  for (const auto& b : buttons)
    t.controls.push_back({ControlKind::SkinButton, static_cast<int>(b.id), b.caption, QRect(x, b.y, 40, 32), 0});
  t.controls.push_back({ControlKind::SkinButton, 1, "#@&Close", QRect(x - 6, 262, 52, 28), kCtlDefault});
  return t;
}

const DialogTemplateRegistration kSoundTreeTemplate(SoundTreeTemplate());

void RegisterSoundTreeArtwork() {
  // The static local runs the registration once per process, however many dialogs are made. The
  // names match the "#BMP_BTND" and "#BMP_ACID" captions in the template.
  static const bool done = [] {
    RegisterBitmap(QStringLiteral("BMP_BTND"), DeletePicture);
    RegisterBitmap(QStringLiteral("BMP_ACID"), MarkPicture);
    return true;
  }();
  (void)done;
}

// Closes every sound window of the frame that shows path.
void CloseWindowsShowing(CMainMDIFrame& frame, const std::string& path) {
  for (ISoundWindow* window : frame.CollectSoundWindows()) {
    // Windows that have no MDI subwindow are skipped; the others showing the same file are closed.
    if (NamesSameFile(window->GetPathName(), path) && window->SubWindow()) window->SubWindow()->close();
  }
}

}  // namespace

CSoundTreeDlg::CSoundTreeDlg(CMainMDIFrame& frame, CSoundTree& tree, const std::string& sfmPath, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), frame_(frame), tree_(tree), sfmPath_(sfmPath) {
  RegisterSoundTreeArtwork();
  SetHelpContext(kHelpId);
}

QListWidget* CSoundTreeDlg::List() const {
  return qobject_cast<QListWidget*>(GetDlgItem(kListId));
}

bool CSoundTreeDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (QListWidget* list = List()) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kFontPixels);
    list->setFont(font);
    // The list is the delegate's parent, so the delegate goes away with the list.
    list->setItemDelegate(new CSoundTreeLineDelegate(list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Rows must be allowed different sizes, because the delegate's sizeHint width grows with each
    // line's byte count.
    list->setUniformItemSizes(false);
  }
  FillList();
  // The dialog keeps the size it was made with.
  setFixedSize(size());
  return true;
}

void CSoundTreeDlg::OnCommand(unsigned id) {
  switch (id) {
    case kPlayId:
      OnPlay();
      break;
    case kOpenId:
      OnOpenFile();
      break;
    case kInfoId:
      OnInfo();
      break;
    case kMarkId:
      OnMark();
      break;
    case kDeleteId:
      OnDelete();
      break;
    default:
      CSkinDialog::OnCommand(id);
      break;
  }
}

void CSoundTreeDlg::closeEvent(QCloseEvent* event) {
  if (isVisible()) {
    frame_.SetReopenSoundTree(true);
    EndDialog(IDOK);
  }
  event->accept();
}

void CSoundTreeDlg::FillList() {
  QListWidget* list = List();
  if (!list) return;
  // Only the row index is kept, not the node. After a row is removed, the same index may select a
  // different node, and it is dropped if it is now past the end.
  const int selected = list->currentRow();
  list->clear();
  std::vector<std::string> lines;
  nodeOfLine_.clear();
  tree_.FormatLines(lines, nodeOfLine_, 2, 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& text = lines[i];
    // When a window shows the node's file, the line's first byte is overwritten with the open-file
    // sign, so whatever FormatLines put there is not shown.
    if (!text.empty() && frame_.FindWindowByPath(tree_.GetNodeFileName(nodeOfLine_[i])))
      text[0] = CSoundTreeLineDelegate::kOpenFile;
    // The bytes are copied with their length, so every byte FormatLines wrote, whatever its value,
    // reaches the delegate.
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    auto* item = new QListWidgetItem(CSoundTreeLineDelegate::ReadableText(bytes));
    item->setData(CSoundTreeLineDelegate::kLineRole, bytes);
    list->addItem(item);
  }
  if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
}

std::string CSoundTreeDlg::LineText(int line) const {
  QListWidget* list = List();
  if (!list || line < 0 || line >= list->count()) return {};
  // Returns the stored 8-bit line, not the readable item text.
  return list->item(line)->data(CSoundTreeLineDelegate::kLineRole).toByteArray().toStdString();
}

int CSoundTreeDlg::SelectedLine() const {
  QListWidget* list = List();
  // A current row that is not selected counts as no selection.
  if (!list || !list->currentItem() || !list->currentItem()->isSelected()) return -1;
  const int line = list->currentRow();
  // A row index that nodeOfLine_ does not cover also gives -1, so the index into nodeOfLine_ stays
  // in range.
  return line >= 0 && line < static_cast<int>(nodeOfLine_.size()) ? line : -1;
}

int CSoundTreeDlg::SelectedNode() const {
  const int line = SelectedLine();
  return line < 0 ? -1 : nodeOfLine_[static_cast<std::size_t>(line)];
}

std::string CSoundTreeDlg::ExistingNodeFile(int node) const {
  const std::string path = tree_.GetNodeFileName(node);
  // An empty name or a missing file shows 5094 and returns empty; every caller stops on an empty
  // result.
  if (path.empty() || !FileExists(path)) {
    ShowErrorId(kFileDeletedId);
    return {};
  }
  return path;
}

void CSoundTreeDlg::OnPlay() {
  const int node = SelectedNode();
  if (node < 0) return;
  const std::string path = ExistingNodeFile(node);
  if (path.empty()) return;
  const std::int64_t frames = GetWaveFileFrames(path);
  // A file whose frame count cannot be read, or that has no frames, is not played and no message
  // is shown.
  if (frames <= 0) return;
  // A wave window object without a window plays the file; the indicator sits over this
  // dialog.
  CWaveWnd player(path);
  player.UseSettings(&frame_.Settings());
  // The indicator's client point (21, 111) is turned into screen coordinates.
  const QPoint indicator = mapToGlobal(QPoint(kPlayIndicatorX, kPlayIndicatorY));
  player.PlayRange(0, frames - 1, path.c_str(), this, &indicator, true);
}

void CSoundTreeDlg::OnOpenFile() {
  const int node = SelectedNode();
  if (node < 0) return;
  const std::string path = ExistingNodeFile(node);
  // If a window already shows the file, nothing happens. Otherwise the list is refilled after
  // opening, so that the open-file sign appears on the row.
  if (path.empty() || frame_.FindWindowByPath(path)) return;
  frame_.OpenSoundWindow(path, false);
  FillList();
}

void CSoundTreeDlg::OnInfo() {
  const int node = SelectedNode();
  if (node < 0) return;
  std::string infoPath;
  // Without an info file, or when it cannot be loaded, the button does nothing.
  if (!HasInfoFile(tree_.GetNodeFileName(node), &infoPath)) return;
  CSoundInfo info;
  if (!info.Load(infoPath)) return;
  // The notes the user changes there are kept, as File info keeps them.
  CSoundInfoDlg dialog(info, this);
  if (dialog.DoModal() == IDOK) info.Save(infoPath);
}

void CSoundTreeDlg::OnMark() {
  const int node = SelectedNode();
  if (node < 0) return;
  // The list is refilled so that the changed mark shows on the row.
  tree_.CycleMark(node);
  FillList();
}

void CSoundTreeDlg::OnDelete() {
  const int line = SelectedLine();
  if (line < 0) return;
  const bool rootLine = line == 0;
  // Row 0 is the root. While other rows exist the root cannot be deleted, so reaching the code
  // below with rootLine set means the root is the only node.
  if (rootLine && nodeOfLine_.size() >= 2) {
    ShowErrorId(kRootNotEmptyId);
    return;
  }
  const int node = nodeOfLine_[static_cast<std::size_t>(line)];
  const std::string wave = tree_.GetNodeFileName(node);
  // The companion's existence is taken before any dialog or deletion, so that its windows can
  // still be closed after the soundfile is gone.
  const std::string det = CompanionFilePath(wave, "DET");
  // Anything of that name counts: a folder in the way is reported when it cannot go.
  std::error_code error;
  const bool waveExisted = std::filesystem::exists(wave, error);
  const bool detExisted = FileExists(det);
  CDeleteTreeFileDlg first(wave, this);
  // Cancelling the first dialog leaves everything unchanged. Only a soundfile that existed goes on
  // to the second, yes/no question, whose default answer is No.
  if (first.DoModal() != IDOK) return;
  if (waveExisted) {
    const std::string question = plat::FormatText(plat::LoadString(kDeleteQuestionId).c_str(), wave.c_str());
    if (AskYesNo(question, plat::MB_DEFBUTTON2) == IDYES) {
      CloseWindowsShowing(frame_, wave);
      // Deletion counts as failed if DeletePath reports failure or if the path still exists
      // afterwards.
      if (!plat::DeletePath(wave) || std::filesystem::exists(wave, error)) {
        // The node stays with its files, and so does the tree of a root.
        ShowError(plat::FormatText(plat::LoadString(kDeleteFailedId).c_str(), wave.c_str()));
        FillList();
        return;
      }
      if (detExisted) CloseWindowsShowing(frame_, det);
      // The node leaves the tree only after its soundfile has been deleted.
      tree_.RemoveNode(node);
    }
  }
  if (rootLine) {
    // The last line was the root: the tree goes, whether or not its soundfile went.
    const std::string sfm = tree_.GetSfmPath();
    tree_.Close();
    // The soundtree file is deleted after the tree is closed, and the dialog ends because there is
    // nothing left to show.
    if (FileExists(sfm)) plat::DeletePath(sfm);
    EndDialog(IDOK);
    return;
  }
  FillList();
}
