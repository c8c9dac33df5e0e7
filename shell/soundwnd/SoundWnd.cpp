#include "shell/soundwnd/SoundWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QLabel>
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "shell/common/CommandTable.h"
#include "shell/common/MenuSet.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/PositionStrip.h"
#include "shell/soundwnd/GoToDlg.h"
#include "storage/BufferedFile.h"
#include "storage/DetFile.h"
#include "storage/WaveFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundWndState.h"
#include "ui/Cp1252.h"
#include "ui/DialogTemplate.h"
#include "ui/MainToolBar.h"
#include "ui/SharedFonts.h"

namespace {
constexpr unsigned kMsgReadOnly = 5860;  // "%s cannot be written (it is read-only for you); nothing was changed."
constexpr unsigned kMsgCopyNotMade = 5861;    // "The copy %s was not made: %s. The window stays on %s."
constexpr unsigned kMsgPasteNotSaved = 5863;  // "The paste buffer was not saved as %s: %s. ..."
constexpr unsigned kMsgUndoNotTaken = 5864;   // "The undo file %s was not copied back over %s: %s. ..."
constexpr unsigned kMsgNotRenamed = 5866;     // "The rename of %s to %s was refused: %s. ..."
constexpr unsigned kMsgNotRebuilt = 5867;     // "%s was not changed: %s. ..."
constexpr unsigned kMsgOutputNotWrittenKept = 5868;  // "%s was not written: %s. The earlier file ... kept ..."
constexpr unsigned kMsgWindowStays = 5916;           // "The window stays on %s."
constexpr unsigned kMsgEditWrittenInPart = 5888;  // "%s was not changed in full: %s. ... Undo last edit ..."
constexpr unsigned kMsgWrittenInPart = 5889;      // "%s was not changed in full: %s. ..."
constexpr unsigned kMsgUndoWrittenInPart = 5930;  // "Undo last edit did not put %s back in full: %s. ..."
constexpr unsigned kCauseFilePastLimit = 5931;    // "the file already lies past the file-size limit"
constexpr unsigned kCauseUndoCopy = 5932;         // "the temporary folder %s could not take its undo copy (%s)"

// What a message says of a rename the system refused with error.
const char* RenameRefusal(int error) {
  switch (error) {
    case EXDEV:
      return "the new name is on another file system";
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
      return "a folder has that name";
    case EACCES:
    case EPERM:
    case EROFS:
      return "this user may not change the names in that folder";
    default:
      return "the file could not take that name";
  }
}
}  // namespace

// The plot widget inside the MDI child: its size is the window's client size.
class CSoundWnd::Client : public QWidget {
 public:
  explicit Client(CSoundWnd& owner) : owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // moves without a button find the selection's edges
    // Painting covers every pixel of what it is asked for, so the window and its frame behind
    // the client are not painted first (the cursor line alone moves many times a second).
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    owner_.ClientResized(width(), height());
    if (!owner_.ready_ || (owner_.frame_ && owner_.frame_->IsRedrawLocked())) {
      painter.fillRect(event->rect(), owner_.Colour(0));
      return;
    }
    owner_.Draw(painter, event->rect());
    owner_.DrawSelection(painter);
    owner_.DrawPositionLine(painter);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!owner_.OnKeyDownWnd(event->key(), event->modifiers())) QWidget::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    owner_.OnClientFocus(event->reason());
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A press in an inactive window only makes it active. The press has made the window
    // active by the time it arrives here, and the right button's context-menu event follows
    // it: that event is dropped, so no floating menu opens on the activating click.
    if (event->button() == Qt::RightButton) {
      activatingRightPress_ = !owner_.IsActiveWindow() || owner_.justActivated_;
      if (activatingRightPress_) owner_.ActivateFromInput();
      return;
    }
    if (!owner_.IsActiveWindow() || owner_.justActivated_) {
      owner_.ActivateFromInput();
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    owner_.OnLButtonDown(p.x(), p.y(), event->modifiers());
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    const bool activating = activatingRightPress_ && event->reason() == QContextMenuEvent::Mouse;
    activatingRightPress_ = false;
    if (activating) return;
    owner_.OnRButtonDown(event->pos().x(), event->pos().y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    owner_.OnMouseMove(p.x(), p.y());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    owner_.OnLButtonUp(p.x(), p.y());
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    owner_.ClientResized(event->size().width(), event->size().height());
  }

 private:
  CSoundWnd& owner_;
  bool activatingRightPress_ = false;  // the last right press only activated the window
};

CSoundWnd::CSoundWnd() {
  setAttribute(Qt::WA_DeleteOnClose);
  // A window made active by a mouse press is so before the press reaches its client (the
  // press gives the focus first): until control is back in the event loop, a press finds
  // the window just activated and only activates it.
  QObject::connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if (!(now & Qt::WindowActive) || (before & Qt::WindowActive)) return;
    justActivated_ = true;
    QMetaObject::invokeMethod(this, [this] { justActivated_ = false; }, Qt::QueuedConnection);
  });
  autoScroll_ = new QTimer(this);
  autoScroll_->setInterval(kAutoScrollMs);
  QObject::connect(autoScroll_, &QTimer::timeout, autoScroll_, [this] { OnAutoScrollTimer(); });
}

CSoundWnd::~CSoundWnd() {
  ReportClosed();
  DropUndo();
}

bool CSoundWnd::SaveUndoRange(std::int64_t first, std::int64_t last, bool* fileUnread) {
  if (fileUnread) *fileUnread = false;
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, GetLength() - 1);
  if (first > last) return false;
  UndoCopyReplaced();
  if (undo_) {
    if (!undo_->Recreate()) ClearUndo();
  }
  if (!undo_) {
    undo_ = NewFileObject();
    if (!undo_->OpenTemp()) {
      undo_.reset();
      return false;
    }
  }
  // Every position of the stretch is kept, the last one included.
  if (CopyFileRangeWithFormat(GetFile(), undo_.get(), first, last - first + 1, 0, fileUnread) != 0) {
    ClearUndo();
    return false;
  }
  undoFirst_ = first;
  undoLast_ = last;
  editReach_ = kReachUnknown;
  return true;
}

bool CSoundWnd::PrepareUndo(std::int64_t first, std::int64_t last, int kind, bool* fileUnread) {
  if (fileUnread) *fileUnread = false;
  if (first == -1) first = 0;
  if (last == -1) last = GetLength() - 1;
  // The undo file is on disk: it holds the whole stretch, however long the edit. A copy
  // kept for an earlier overwrite still serves a further overwrite inside it (the undo then
  // goes back to before both); after a cut or an insert its positions no longer match the
  // file, and a cut needs exactly its own stretch back, so those save anew.
  const std::int64_t savedFirst = std::max<std::int64_t>(first, 0);
  const std::int64_t savedLast = std::min<std::int64_t>(last, GetLength() - 1);
  const bool reusable = kind == kEditOverwrite && lastEditKind_ == kEditOverwrite && undo_ &&
                        undoFirst_ <= savedFirst && undoLast_ >= savedLast;
  if (!reusable) lengthBeforeEdit_ = GetLength();
  lastEditKind_ = -1;
  copyUntouched_ = false;
  editReusesCopy_ = reusable;
  if (kind != kEditInsert && !reusable && !SaveUndoRange(first, last, fileUnread)) return false;
  // A new copy for an overwrite: the edit's own write, which comes next, tells how far the
  // changes to the file reach.
  copyUntouched_ = kind == kEditOverwrite && !reusable;
  lastEditKind_ = kind;
  lastEditFirst_ = first;
  lastEditLast_ = last;
  return true;
}

bool CSoundWnd::WidenUndo(std::int64_t first, std::int64_t last, bool* fileUnread) {
  if (fileUnread) *fileUnread = false;
  if (!undo_) return PrepareUndo(first, last, kEditOverwrite, fileUnread);
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, GetLength() - 1);
  const std::int64_t lo = std::min(first, undoFirst_);
  const std::int64_t hi = std::max(last, undoLast_);
  if (lo == undoFirst_ && hi == undoLast_) return true;
  std::unique_ptr<CBufferedFile> wider = NewFileObject();
  if (!wider->OpenTemp()) return false;
  // The file's positions before the saved stretch, the stretch, the file's positions after it.
  // Only a failed read of the file itself is the file's failure; the rest is the temporary
  // folder's.
  const auto fromFile = [&](std::int64_t from, std::int64_t count) {
    return count <= 0 ||
           CopyFileRangeWithFormat(GetFile(), wider.get(), from, count, from - lo, fileUnread) == 0;
  };
  const bool ok = fromFile(lo, undoFirst_ - lo) &&
                  CopyFileRangeWithFormat(undo_.get(), wider.get(), 0, undoLast_ - undoFirst_ + 1,
                                          undoFirst_ - lo) == 0 &&
                  fromFile(undoLast_ + 1, hi - undoLast_);
  if (!ok) {
    wider->CloseAndDelete();
    return false;
  }
  undo_->CloseAndDelete();
  undo_ = std::move(wider);
  undoFirst_ = lo;
  undoLast_ = hi;
  // The positions taken in hold what the file holds now: how far the writes since the first
  // copy reached still tells what differs from it.
  copyUntouched_ = false;
  if (lastEditKind_ == kEditOverwrite) {
    lastEditFirst_ = std::min(lastEditFirst_, lo);
    lastEditLast_ = std::max(lastEditLast_, hi);
  }
  return true;
}

bool CSoundWnd::RestoreUndoRange(std::int64_t first, std::int64_t last, bool deleteAfter, int* writeError) {
  if (writeError) *writeError = 0;
  if (!undo_) return false;
  if (first < 0 || last < 0) {
    first = undoFirst_;
    last = undoLast_;
  }
  first = std::max(first, undoFirst_);
  last = std::min(last, undoLast_);
  // An edit that stopped part way (at the file-size limit, say) changed nothing from where its
  // writes stopped: writing that stretch back would only meet the same limit again.
  if (editReach_ != kReachUnknown) last = std::min(last, editReach_ - 1);
  bool ok = true;
  const auto copyBack = [&] {
    ok = CopyFileRange(undo_.get(), GetFile(), first - undoFirst_, last - first + 1, first) == 0;
  };
  if (first <= last && writeError) {
    *writeError = WriteInPlace(copyBack);
    if (*writeError != 0) ok = false;
  } else if (first <= last) {
    copyBack();
  }
  ReloadFile();
  if (ok && deleteAfter) ClearUndo();
  return ok;
}

void CSoundWnd::ClearUndo() {
  if (undo_) UndoCopyReplaced();
  DropUndo();
}

void CSoundWnd::ForgetEdits() {
  ClearUndo();
  lastEditKind_ = -1;
}

void CSoundWnd::DropUndo() {
  undoFirst_ = 0x7FFFFFFF;
  undoLast_ = -1;
  editReach_ = kReachUnknown;
  copyUntouched_ = false;
  if (undo_) {
    undo_->CloseAndDelete();
    undo_.reset();
  }
}

bool CSoundWnd::CopyOriginal(CBufferedFile& destination, std::int64_t first, std::int64_t last) {
  if (first == -1) first = 0;
  if (last == -1) last = GetLength() - 1;
  if (first > last) return true;
  const std::int64_t savedFirst = undo_ ? std::max(first, undoFirst_) : last + 1;
  const std::int64_t savedLast = undo_ ? std::min(last, undoLast_) : last;
  if (savedFirst > savedLast)
    return CopyFileRangeWithFormat(GetFile(), &destination, first, last - first + 1, first) == 0;
  bool ok = true;
  if (first < savedFirst)
    ok = CopyFileRangeWithFormat(GetFile(), &destination, first, savedFirst - first, first) == 0;
  if (ok) {
    ok = CopyFileRangeWithFormat(undo_.get(), &destination, savedFirst - undoFirst_,
                                 savedLast - savedFirst + 1, savedFirst) == 0;
  }
  if (ok && savedLast < last) {
    ok =
        CopyFileRangeWithFormat(GetFile(), &destination, savedLast + 1, last - savedLast, savedLast + 1) == 0;
  }
  return ok;
}

bool CSoundWnd::RebuildFile(const std::vector<Piece>& pieces) {
  const std::string path = GetPathName();
  // A file the user may not write is never replaced by an edited copy.
  if (!IsWritable()) return false;
  // An edit or undo that leaves the file as it was says why; the window alone, unchanged,
  // would not tell the user that the cut, the insert or the undo was not made. A copy that
  // failed for another reason than a write has been reported by the file classes already.
  const auto sayNotChanged = [&path](const std::string& why) {
    ShowError(plat::FormatText(plat::LoadString(kMsgNotRebuilt).c_str(), PathForText(path).c_str(), why.c_str()));
  };
  bool closed = false;
  const BesideOutcome rebuilt = ReplaceThroughFileBeside(path, [this, &pieces, &closed](const std::string& temp) {
    std::unique_ptr<CBufferedFile> out = NewFileObject();
    if (!out->Open(temp, OF_CREATE | OF_READWRITE)) return false;
    std::int64_t at = 0;
    bool ok = true;
    // A soundfile rebuilt from nothing still carries the window's format.
    auto* wave = dynamic_cast<CWaveFile*>(GetFile());
    auto* waveOut = dynamic_cast<CWaveFile*>(out.get());
    if (wave && waveOut) ok = CopyWaveRange(wave, waveOut, 0, 0, 0) == 0;
    // The window's file keeps its handle for the whole copy instead of reopening it for
    // every step of it.
    const int betweenAccesses = GetFile()->SetCloseBetweenAccesses(0);
    for (const Piece& piece : pieces) {
      if (!ok) break;
      if (piece.count <= 0) continue;
      ok = CopyFileRangeWithFormat(piece.source, out.get(), piece.first, piece.count, at) == 0;
      at += piece.count;
    }
    GetFile()->SetCloseBetweenAccesses(betweenAccesses);
    out->Close();
    // The window's file is closed only for the rename that replaces it.
    if (ok) {
      GetFile()->Close();
      closed = true;
    }
    return ok;
  });
  if (rebuilt.Failed() && rebuilt.step != BesideStep::kCopyNotWritten) sayNotChanged(rebuilt.Why());
  // Reopened once it was closed for the rename, whether the rename took place or not.
  if (closed) {
    ReopenFile();
    ReloadFile();
  }
  return !rebuilt.Failed();
}

std::string CSoundWnd::ReserveFileBeside(const std::string& path) {
  // Created exclusively under a fresh name, and reopened later only as itself, never through
  // a link put in its place. The file is private, and it stays so while it is written: a
  // mode such as 0444 taken from the file it replaces would refuse the writer.
  // ReplaceWithNewFile gives it its mode once it is whole, before the rename. The callers
  // report a failure in their own words.
  return CreateFileBeside(path, "tmp", false);
}

BesideOutcome CSoundWnd::ReplaceThroughFileBeside(const std::string& destination,
                                                  const std::function<bool(const std::string& temp)>& write) {
  // A name of its own beside the destination: a file the user keeps there is never truncated.
  const std::string temp = ReserveFileBeside(destination);
  if (temp.empty()) return {BesideStep::kNoNewFile};
  // The layers under write leave a failed write to the caller's one message, which names
  // its cause; a write that stopped short keeps nothing, whatever write answers.
  bool written;
  int error;
  {
    plat::WriteFailureWatch watch;
    written = write(temp);
    error = watch.Error();
  }
  BesideOutcome outcome;
  if (error != 0) {
    outcome = {BesideStep::kWriteFailed, error};
  } else if (!written) {
    outcome = {BesideStep::kCopyNotWritten};
  } else if (ReplaceWithNewFile(temp, destination) != 0) {
    outcome = {BesideStep::kNameNotTaken};
  }
  if (outcome.Failed()) plat::DeletePath(temp);  // only while its name still holds the file reserved
  return outcome;
}

void CSoundWnd::SayPasteBufferNotSaved(const std::string& name, const std::string& why) {
  ShowError(plat::FormatText(plat::LoadString(kMsgPasteNotSaved).c_str(), PathForText(name).c_str(), why.c_str()));
}

void CSoundWnd::SayCopyNotMade(const std::string& copy, const std::string& why) const {
  // The copy's name holds the earlier file still when the copy was not made: it is kept.
  if (FileExists(copy)) {
    ShowError(plat::FormatText(plat::LoadString(kMsgOutputNotWrittenKept).c_str(), PathForText(copy).c_str(),
                               why.c_str()) +
              " " + plat::FormatText(plat::LoadString(kMsgWindowStays).c_str(), PathForText(GetPathName()).c_str()));
    return;
  }
  ShowError(plat::FormatText(plat::LoadString(kMsgCopyNotMade).c_str(), PathForText(copy).c_str(), why.c_str(),
                             PathForText(GetPathName()).c_str()));
}

void CSoundWnd::SayUndoFileNotTaken(const std::string& undo, const std::string& why) const {
  ShowError(plat::FormatText(plat::LoadString(kMsgUndoNotTaken).c_str(), PathForText(undo).c_str(),
                             PathForText(GetPathName()).c_str(), why.c_str()));
}

void CSoundWnd::SayNotRenamed(const std::string& name, int error) const {
  ShowError(plat::FormatText(plat::LoadString(kMsgNotRenamed).c_str(), PathForText(GetPathName()).c_str(),
                             PathForText(name).c_str(), RenameRefusal(error)));
}

bool CSoundWnd::IsWritable() const {
  return ::access(GetPathName().c_str(), W_OK) == 0;
}

bool CSoundWnd::RefuseReadOnly() {
  // A window that could open its file only for reading must not get half way into an edit.
  if (IsWritable()) return false;
  ShowError(plat::FormatText(plat::LoadString(kMsgReadOnly).c_str(), PathForText(GetPathName()).c_str()));
  return true;
}

void CSoundWnd::UseSideStrip(QWidget* widget) {
  if (!vScroll_ || !client_) return;
  vScroll_->hide();
  QWidget* body = client_->parentWidget();
  auto* column = body ? qobject_cast<QVBoxLayout*>(body->layout()) : nullptr;
  auto* row = column && column->count() > 0 ? qobject_cast<QHBoxLayout*>(column->itemAt(0)->layout()) : nullptr;
  if (row) row->addWidget(widget);
}

QWidget* CSoundWnd::PlotWidget() const {
  return client_;
}

bool CSoundWnd::UndoLastEdit() {
  // The undo writes into the file or rebuilds it: a file that became read-only stays.
  if (lastEditKind_ >= 0 && RefuseReadOnly()) return false;
  int failed = 0;
  if (!RevertLastEdit(&failed)) {
    // A write back that failed is said once; the copy stays, and the window shows the file
    // as it now is.
    if (failed != 0 && !plat::WriteFailuresSaidByCaller()) {
      ShowError(plat::FormatText(plat::LoadString(kMsgUndoWrittenInPart).c_str(),
                                 PathForText(GetPathName()).c_str(),
                                 InPlaceWriteCause(GetPathName(), failed).c_str()));
    } else if (failed == 0) {
      MessageBeep(plat::MB_OK);
    }
    return false;
  }
  Repaint();
  return true;
}

bool CSoundWnd::PrepareEdit(std::int64_t first, std::int64_t last, int kind) {
  bool fileUnread = false;
  bool prepared;
  int failed;
  {
    // The copy goes to the temporary folder, which the user never named: a write that fails
    // there is said here, naming the file the user edits.
    plat::WriteFailureWatch watch;
    prepared = PrepareUndo(first, last, kind, &fileUnread);
    failed = watch.Error();
  }
  if (!prepared && failed != 0 && !fileUnread) SayUndoCopyNotWritten(failed);
  return prepared;
}

void CSoundWnd::SayUndoCopyNotWritten(int error) const {
  if (plat::WriteFailuresSaidByCaller()) return;
  const std::string cause = plat::FormatText(plat::LoadString(kCauseUndoCopy).c_str(),
                                             PathForText(plat::TempDirectory()).c_str(),
                                             WriteFailureCause(error).c_str());
  ShowError(plat::FormatText(plat::LoadString(kMsgNotRebuilt).c_str(), PathForText(GetPathName()).c_str(),
                             cause.c_str()));
}

bool CSoundWnd::AbandonEdit(bool written) {
  // When putting the file back fails as well, the saved stretch is all that is left of it:
  // it stays for Undo last edit.
  if (written && lastEditKind_ >= 0 && !RevertLastEdit()) return false;
  ClearUndo();
  lastEditKind_ = -1;
  return true;
}

namespace {

// The window's file object tells how far its writes reach: soundfiles and detection files.
void ForgetWriteReach(CBufferedFile* file) {
  if (auto* wave = dynamic_cast<CWaveFile*>(file)) wave->ForgetWriteReach();
  if (auto* det = dynamic_cast<CDetFile*>(file)) det->ForgetWriteReach();
}

std::int64_t WriteReach(CBufferedFile* file, std::int64_t unknown) {
  if (auto* wave = dynamic_cast<CWaveFile*>(file)) return wave->GetWriteReach();
  if (auto* det = dynamic_cast<CDetFile*>(file)) return det->GetWriteReach();
  return unknown;
}

}  // namespace

int CSoundWnd::WriteInPlace(const std::function<void()>& edit) {
  ForgetWriteReach(GetFile());
  int error;
  {
    plat::WriteFailureWatch watch;
    edit();
    error = watch.Error();
  }
  // Read before the file is opened again.
  NoteEditReach(WriteReach(GetFile(), kReachUnknown));
  if (error != 0) ReopenFile();
  return error;
}

void CSoundWnd::NoteEditReach(std::int64_t reach) {
  if (copyUntouched_) {
    editReach_ = reach;
  } else if (editReach_ != kReachUnknown) {
    editReach_ = reach == kReachUnknown ? kReachUnknown : std::max(editReach_, reach);
  }
  copyUntouched_ = false;
}

bool CSoundWnd::EditWroteNothing() const {
  return lastEditKind_ == kEditOverwrite && undo_ && editReach_ != kReachUnknown && editReach_ <= undoFirst_;
}

void CSoundWnd::SayEditFailed(int error) {
  if (EditWroteNothing()) {
    // Nothing to undo: the file is as it was.
    AbandonEdit(false);
    SayNotChanged(error);
    return;
  }
  SayWriteFailed(error, true);
}

std::string CSoundWnd::InPlaceWriteCause(const std::string& path, int error) {
  // The file-size limit refuses every write from that size on, also inside a larger file,
  // which then would not have grown.
  if (error == EFBIG) {
    rlimit limit{};
    struct stat info {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        ::stat(path.c_str(), &info) == 0 && static_cast<rlim_t>(info.st_size) > limit.rlim_cur)
      return plat::LoadString(kCauseFilePastLimit);
  }
  return WriteFailureCause(error);
}

void CSoundWnd::SayWriteFailed(const std::string& path, int error, bool undoable) {
  if (plat::WriteFailuresSaidByCaller()) return;
  const unsigned id = undoable ? kMsgEditWrittenInPart : kMsgWrittenInPart;
  ShowError(plat::FormatText(plat::LoadString(id).c_str(), PathForText(path).c_str(),
                             InPlaceWriteCause(path, error).c_str()));
}

void CSoundWnd::SayNotChanged(int error) const {
  if (plat::WriteFailuresSaidByCaller()) return;
  ShowError(plat::FormatText(plat::LoadString(kMsgNotRebuilt).c_str(), PathForText(GetPathName()).c_str(),
                             InPlaceWriteCause(GetPathName(), error).c_str()));
}

bool CSoundWnd::TakeBackEdit(int failed) {
  bool putBack = false;
  const int putBackFailed = WriteInPlace([&] { putBack = AbandonEdit(true); });
  putBack = putBack && putBackFailed == 0;
  ReloadFile();
  if (failed && putBack) SayNotChanged(failed);
  if (failed && !putBack) SayWriteFailed(failed, true);
  return putBack;
}

bool CSoundWnd::CutTail(std::int64_t length) {
  auto* wave = dynamic_cast<CWaveFile*>(GetFile());
  const int cut = wave ? wave->TruncateFrames(length) : -1;
  // A detection file keeps its runs on pages, and a soundfile whose data other chunks follow
  // would lose them: those are rebuilt without the tail.
  if (cut < 0) return RebuildFile({{GetFile(), 0, length}});
  ReloadFile();
  return cut != 0;
}

bool CSoundWnd::RevertLastEdit(int* writeError) {
  if (writeError) *writeError = 0;
  const int kind = lastEditKind_;
  const bool needsCopy = kind == kEditOverwrite || kind == kEditCut;
  if (kind < 0 || (needsCopy && !undo_)) return false;
  bool ok = false;
  const std::int64_t first = lastEditFirst_;
  const std::int64_t last = lastEditLast_;
  const std::int64_t length = GetLength();
  if (kind == kEditOverwrite) {
    ok = RestoreUndoRange(-1, -1, true, writeError);
    // An overwrite that ran past the end lengthened the file: the added tail goes again.
    if (ok && GetLength() > lengthBeforeEdit_) ok = CutTail(lengthBeforeEdit_);
  } else if (kind == kEditCut) {
    // The file without the stretch gets it back between its head and its tail.
    ok = undoFirst_ == std::max<std::int64_t>(first, 0) &&
         RebuildFile({{GetFile(), 0, first},
                      {undo_.get(), 0, undoLast_ - undoFirst_ + 1},
                      {GetFile(), first, length - first}});
  } else if (last + 1 >= length) {
    // The inserted stretch first..last ends the file (or what of it was written does): the
    // file is cut after first.
    ok = CutTail(first);
  } else {
    // The inserted stretch first..last is removed again.
    ok = RebuildFile({{GetFile(), 0, first}, {GetFile(), last + 1, length - last - 1}});
  }
  if (!ok) return false;
  ClearUndo();
  lastEditKind_ = -1;
  return true;
}

void CSoundWnd::GoToDialog() {
  CGoToDlg dialog(*this, this);
  dialog.SetMode(frame_ && frame_->Settings().timeScaleSeconds != 0 ? 1 : 0);
  if (dialog.DoModal() != 1) return;
  SetCursorPos(dialog.Position(GetLength(), GetSampleRate()), true, true, true);
}

std::string CSoundWnd::FormatPositionText(std::int64_t pos, int rate, int mode) {
  char text[40] = "";
  if (mode == 0) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(pos));
  } else if (mode == 1) {
    // Whole milliseconds from integers: a float remainder would turn .100 into .099.
    const std::int64_t ms = rate > 0 ? pos * 1000 / rate : 0;
    const long long h = ms / 3600000;
    const int m = static_cast<int>(ms / 60000 % 60);
    const int s = static_cast<int>(ms / 1000 % 60);
    const int milli = static_cast<int>(ms % 1000);
    if (h > 0) {
      std::snprintf(text, sizeof text, "%01lld:%02d:%02d.%03d", h, m, s, milli);
    } else if (m > 0) {
      std::snprintf(text, sizeof text, "%02d:%02d.%03d", m, s, milli);
    } else {
      std::snprintf(text, sizeof text, "%d.%03d", s, milli);
    }
  }
  return text;
}

std::string CSoundWnd::FormatPosition(std::int64_t position) const {
  const int mode = frame_ ? frame_->Settings().timeScaleSeconds : 1;
  return FormatPositionText(position, GetSampleRate(), mode);
}

std::int64_t CSoundWnd::GetLastPos() const {
  return std::max<std::int64_t>(GetLength() - 1, 0);
}

std::int64_t CSoundWnd::PixelToPos(int x) const {
  std::int64_t pos = displayStart_ + static_cast<std::int64_t>(x - kLeftMargin) * resolution_;
  if (pos >= GetLength()) pos = GetLength() - 1;
  return std::max<std::int64_t>(pos, 0);
}

int CSoundWnd::PosToPixel(std::int64_t pos) const {
  return static_cast<int>((pos - displayStart_) / resolution_ + kLeftMargin);
}

bool CSoundWnd::IsPosVisible(std::int64_t pos) const {
  const std::int64_t c = (pos - displayStart_) / resolution_;
  return c >= 0 && c < GetColumnCount() - 1;
}

int CSoundWnd::SetResolution(int r) {
  const bool notify = notify_;
  ready_ = false;
  notify_ = false;
  const int old = resolution_;
  const bool visible = IsPosVisible(cursor_);
  const std::int64_t column = (cursor_ - displayStart_) / old;
  resolution_ = std::clamp(r, 1, kMaxResolution);
  if (notify && visible) SetDisplayStart(cursor_ - column * resolution_, 0);
  UpdateScrollRanges();
  notify_ = notify;
  ready_ = true;
  UpdateToolBarField(3);
  Repaint();
  // The main toolbar's resolution field follows, and the synchronised windows.
  if (notify && IsActiveWindow()) emit frame_->toolBarUpdateRequested(this);
  if (notify) frame_->Synchronize(this, kSyncResolution);
  return old;
}

void CSoundWnd::SetDisplayStart(std::int64_t value, int mode) {
  const std::int64_t length = GetLength();
  std::int64_t start = mode == 0 ? value : mode == 1 ? displayStart_ + value : length - value;
  if (isMinimized()) {
    displayStart_ = std::max<std::int64_t>(start, 0);
    SyncHorizontalBar();
    return;
  }
  const int columns = GetColumnCount();
  // At most 20 columns beyond the end of the file are shown.
  start = std::min<std::int64_t>(start, length - static_cast<std::int64_t>(resolution_) * (columns - 20));
  const std::int64_t before = displayStart_;
  displayStart_ = std::max<std::int64_t>(start, 0);
  SyncHorizontalBar();
  DisplayStartMoved();
  if (IsActiveWindow()) UpdatePositionStrip();
  if (notify_ && frame_ && displayStart_ != before) frame_->Synchronize(this, kSyncCursor);
}

void CSoundWnd::SyncHorizontalBar() {
  // The bar's position is where its next step starts from: it must show the display start,
  // however the start was set (a group restore, the keys, another window's synchronisation).
  if (!hScroll_ || scrollUnit_ <= 0) return;
  const bool syncing = syncingBar_;
  syncingBar_ = true;
  hScroll_->setValue(static_cast<int>(std::min<std::int64_t>(displayStart_ / scrollUnit_, scrollMax_)));
  syncingBar_ = syncing;
}

void CSoundWnd::UpdateScrollRanges() {
  const std::int64_t r = resolution_;
  const std::int64_t n = (GetLength() + r - 1) / r * r;  // whole columns
  SetDisplayStart(0, 1);
  const int columns = std::max(GetColumnCount(), 1);
  const std::int64_t d = std::clamp<std::int64_t>(n * 8 / r / columns, 1, 0x7FFF);
  if (d - 7 < 0) {
    scrollMax_ = 0;
    scrollUnit_ = 1;
    SetDisplayStart(0, 0);
  } else {
    scrollMax_ = static_cast<int>(d - 7);
    scrollUnit_ = std::max<std::int64_t>(n / d, 1);
  }
  if (hScroll_) {
    syncingBar_ = true;
    hScroll_->setRange(0, scrollMax_);
    hScroll_->setPageStep(5);
    syncingBar_ = false;
    SyncHorizontalBar();
  }
  if (notify_ && IsActiveWindow()) {
    UpdatePositionStrip();
    // A zoom of the amplitude band lands here too: the toolbar's fields follow.
    emit frame_->toolBarUpdateRequested(this);
  }
}

void CSoundWnd::SetVerticalBar(int maximum, int position, int step) {
  vScrollStep_ = step;
  if (!vScroll_) return;
  syncingBar_ = true;
  vScroll_->setRange(0, maximum);
  vScroll_->setPageStep(3);
  vScroll_->setValue(position);
  syncingBar_ = false;
}

void CSoundWnd::OnVScroll(int code) {
  if (!vScroll_ || vScrollStep_ == 0) return;
  int p = vScroll_->value();
  switch (code) {
    case 0:
      p -= 1;
      break;  // line up
    case 1:
      p += 1;
      break;  // line down
    case 2:
      p -= 3;
      break;  // page up
    case 3:
      p += 3;
      break;  // page down
    case 6:
      p = 0;
      break;  // top
    case 7:
      p = vScroll_->maximum();
      break;
    default:
      return;
  }
  syncingBar_ = true;
  vScroll_->setValue(std::clamp(p, 0, vScroll_->maximum()));
  syncingBar_ = false;
  SyncVerticalFromScrollBar(vScroll_->value());
  Repaint();
}

int CSoundWnd::VerticalBarPosition() const {
  return vScroll_ ? vScroll_->value() : 0;
}

void CSoundWnd::OnScrollAction(int) {
  if (syncingBar_) return;
  // The bar has its new position already: the start follows in whole scroll units.
  const bool notify = notify_;
  const std::int64_t before = displayStart_;
  notify_ = false;
  SetDisplayStart(static_cast<std::int64_t>(hScroll_->sliderPosition()) * scrollUnit_, 0);
  notify_ = notify;
  Repaint();
  if (notify && displayStart_ != before && frame_) frame_->Synchronize(this, kSyncView);
}

void CSoundWnd::ApplyMinimumTrackSize() {
  setMinimumSize(std::max(QMdiSubWindow::minimumSizeHint().width(), kLeftMargin + 100), GetMinTrackHeight());
}

int CSoundWnd::FrameAndBarsHeight() const {
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  return scrollBar + caption + 2 * frameWidth;
}

bool CSoundWnd::OnCtrlScrollArrow(int action, Qt::KeyboardModifiers modifiers) {
  if (!(modifiers & Qt::ControlModifier) || !hScroll_) return false;
  if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub)
    return false;
  const bool notify = notify_;
  const std::int64_t before = displayStart_;
  notify_ = false;
  // The bar is set to the new start here (SyncHorizontalBar), so the step the bar was about to
  // take is not taken.
  SetDisplayStart(action == QAbstractSlider::SliderSingleStepAdd ? resolution_ : -resolution_, 1);
  notify_ = notify;
  Repaint();
  if (notify && displayStart_ != before && frame_) frame_->Synchronize(this, kSyncView);
  return true;
}

void CSoundWnd::changeEvent(QEvent* event) {
  QMdiSubWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !created_) return;
  const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  const bool wasMinimised = before & Qt::WindowMinimized;
  const bool wasMaximised = before & Qt::WindowMaximized;
  if (wasMinimised && !isMinimized()) DropViewCache();
  const bool minimised = isMinimized() && !wasMinimised;
  const bool restored = !isMinimized() && !isMaximized() && (wasMinimised || wasMaximised);
  // The strip may restore a maximised window itself: that change strips nothing again.
  static bool stripping = false;
  if ((minimised || restored) && frame_ && !stripping) {
    stripping = true;
    frame_->AutoStrip();
    stripping = false;
  }
}

bool CSoundWnd::CreateChild(CMainMDIFrame& frame) {
  frame_ = &frame;
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  client_ = new Client(*this);
  ApplyColours();
  hScroll_ = new QScrollBar(Qt::Horizontal);
  vScroll_ = new QScrollBar(Qt::Vertical);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(client_, 1);
  row->addWidget(vScroll_);
  layout->addLayout(row, 1);
  layout->addWidget(hScroll_);
  QObject::connect(vScroll_, &QScrollBar::valueChanged, vScroll_, [this](int value) {
    if (syncingBar_ || vScrollStep_ == 0) return;
    SyncVerticalFromScrollBar(value);
    Repaint();
  });
  setWidget(body);
  QObject::connect(hScroll_, &QScrollBar::actionTriggered, hScroll_, [this](int action) {
    if (!OnCtrlScrollArrow(action, QGuiApplication::keyboardModifiers())) OnScrollAction(action);
  });
  QObject::connect(hScroll_, &QScrollBar::valueChanged, hScroll_, [this](int) { OnScrollAction(0); });
  frame.MdiArea()->addSubWindow(this);
  ApplyMinimumTrackSize();
  resize(640, 300);
  created_ = true;
  show();
  ClientResized(client_->width(), client_->height());
  return true;
}

void CSoundWnd::ClientResized(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  PlaceToolBar();
  UpdateScrollRanges();
  SetDisplayStart(0, 1);
}

static QLabel* FindToolBarLabel(QWidget* toolBar, unsigned id) {
  if (!toolBar) return nullptr;
  for (QLabel* label : toolBar->findChildren<QLabel*>()) {
    if (label->property(kControlIdProperty).toInt() == static_cast<int>(id)) return label;
  }
  return nullptr;
}

void CSoundWnd::LayoutToolBar() {
  if (!client_) return;
  delete toolBar_;
  toolBar_ = nullptr;
  const DialogTemplate* t = FindDialogTemplate(GetToolBarTemplate());
  if (!t) return;
  toolBar_ = new QWidget(client_);
  // The toolbar keeps the program's own window colours: it sits on the client, whose
  // background is the user's colour for the plot and would otherwise hide its text.
  QPalette toolBarPalette = QApplication::palette();
  toolBarPalette.setColor(QPalette::Window, toolBarPalette.color(QPalette::Window));
  toolBarPalette.setColor(QPalette::WindowText, toolBarPalette.color(QPalette::WindowText));
  toolBar_->setPalette(toolBarPalette);
  toolBar_->setAutoFillBackground(true);
  for (const DialogControl& control : t->controls) {
    auto* label = new QLabel(QString::fromUtf8(control.text), toolBar_);
    label->setFont(GetSmallFont());
    label->setGeometry(control.rect);
    label->setProperty(kControlIdProperty, control.id);
    if (control.flags & kCtlRight) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (control.kind == ControlKind::Frame) label->hide();  // it only gives a size
  }
  for (int field = 1; field <= 4; ++field) UpdateToolBarField(field);
  PlaceToolBar();
}

void CSoundWnd::SetToolBarText(unsigned id, const std::string& text) {
  if (QLabel* label = FindToolBarLabel(toolBar_, id)) label->setText(FromCp1252(text));
}

std::string CSoundWnd::ToolBarText(unsigned id) const {
  QLabel* label = FindToolBarLabel(toolBar_, id);
  return label ? ToCp1252(label->text()) : std::string();
}

void CSoundWnd::PlaceToolBar() {
  if (!toolBar_) return;
  // The frame controls give the toolbar's size without (1069) and with (1070) a selection.
  QLabel* frame = FindToolBarLabel(toolBar_, selectionShown_ ? 1070 : 1069);
  const QSize size =
      frame ? QSize(frame->geometry().width(), frame->geometry().height() + 1) : toolBar_->size();
  toolBar_->resize(size);
  toolBar_->move(width_ - size.width() - 2, 2);
  // Shown as the Info command leaves it, and only where the client is wide enough.
  toolBar_->setVisible(toolBarVisible_ && width_ >= size.width());
}

void CSoundWnd::ShowToolBar(bool visible) {
  toolBarVisible_ = visible;
  PlaceToolBar();
  for (int field = 1; field <= 4; ++field) UpdateToolBarField(field);
  if (notify_ && frame_) frame_->Synchronize(this, kSyncInfo);
}

bool CSoundWnd::HandlesCommand(unsigned id) const {
  switch (id) {
    case kCmdClose:
    case kCmdRefresh:
    case kCmdInfo:
    case kCmdDelete:
    case kCmdUndo:
    case kCmdResolution1:
    case kCmdResolution10:
    case kCmdResolution100:
    case kCmdResolution1000:
    case kCmdBlockBegin:
    case kCmdBlockEnd:
    case kCmdGoTo:
      return true;
    default:
      return false;
  }
}

void CSoundWnd::OnCommand(unsigned id) {
  switch (id) {
    case kCmdClose:
      close();
      break;
    case kCmdRefresh:
      Repaint();
      break;
    case kCmdInfo:
      ShowToolBar(!toolBarVisible_);
      break;
    case kCmdDelete:
      DeleteFileCmd();
      break;
    case kCmdUndo:
      UndoLastEdit();
      break;
    case kCmdResolution1:
      SetResolution(1);
      break;
    case kCmdResolution10:
      SetResolution(10);
      break;
    case kCmdResolution100:
      SetResolution(100);
      break;
    case kCmdResolution1000:
      SetResolution(1000);
      break;
    case kCmdBlockBegin:
      SetBlockEdge(0);
      break;
    case kCmdBlockEnd:
      SetBlockEdge(1);
      break;
    case kCmdGoTo:
      GoToDialog();
      break;
    default:
      break;
  }
}

void CSoundWnd::UpdateEditMenu(IMenuState& menu) {
  for (unsigned id : {kCmdCut, kCmdCopy, kCmdPasteFill, kCmdBlockBegin, kCmdBlockEnd})
    menu.EnableItem(id, selectionShown_);
}

void CSoundWnd::SelectionShownChanged() {
  if (IsActiveWindow()) frame_->RefreshCommandStates();
}

void CSoundWnd::OnRButtonDown(int x, int y) {
  if (!frame_) return;
  if (!IsActiveWindow()) {
    frame_->ActivateWindow(this);
    return;
  }
  if (x < 0 || x >= width_ || y < 0 || y >= height_ || !client_) return;
  frame_->RefreshCommandStates();
  QMenu* menu = frame_->Menus().NewPopupMenu(
      GetKind() == kWaveWindowKind ? kMenuFloatingWave : kMenuFloatingBinary, client_);
  if (!menu) return;
  if (QAction* info = frame_->Menus().Action(kCmdInfo)) {
    info->setCheckable(true);
    info->setChecked(toolBarVisible_);
  }
  // Its items are the frame's commands, which go to the active window: this one.
  menu->exec(client_->mapToGlobal(QPoint(x, y)));
  delete menu;
}

void CSoundWnd::UpdateToolBarField(int field) {
  switch (field) {
    case 1:
      SetToolBarText(101, FormatPosition(cursor_));
      break;
    case 2:
      SetToolBarText(102, FormatPosition(GetLength()));
      break;
    case 4:
      if (selectionShown_) {
        SetToolBarText(103, FormatPosition(std::min(anchor_, end_)));
        SetToolBarText(104, FormatPosition(std::max(anchor_, end_)));
      } else {
        SetToolBarText(103, "");
        SetToolBarText(104, "");
      }
      PlaceToolBar();
      break;
    default:
      break;
  }
}

void CSoundWnd::Repaint() {
  if (!client_) return;
  client_->update();
  NoteCursorLine();
}

void CSoundWnd::RepaintPositions(std::int64_t lo, std::int64_t hi) {
  if (!client_ || hi < lo) return;
  const std::int64_t from = std::max<std::int64_t>((lo - displayStart_) / resolution_ - 1, 0);
  const std::int64_t to = std::min<std::int64_t>((hi - displayStart_) / resolution_ + 1, GetColumnCount() - 1);
  if (hi < displayStart_ || to < from) return;
  client_->update(QRect(kLeftMargin + static_cast<int>(from), 0, static_cast<int>(to - from + 1), height_));
}

int CSoundWnd::CursorLineX() const {
  if (!IsPosVisible(cursor_)) return -1;
  const int x = PosToPixel(cursor_);
  return x >= kLeftMargin && x < width_ ? x : -1;
}

void CSoundWnd::NoteCursorLine() {
  lineX_ = CursorLineX();
  lineView_ = {displayStart_, resolution_, width_, height_};
}

void CSoundWnd::MovePositionLine() {
  if (!client_) return;
  // Another view, or another client size, needs everything drawn again.
  if (lineView_ != LineView{displayStart_, resolution_, width_, height_}) {
    Repaint();
    return;
  }
  // Otherwise only the column the line leaves and the one it enters, and nothing while it
  // stays in its column or off the plot.
  const int x = CursorLineX();
  if (x == lineX_) return;
  const int lineHeight = height_ - kBottomMargin - 2;  // rows 1 .. H - B - 2, as drawn
  if (lineX_ >= 0) client_->update(QRect(lineX_, 1, 1, lineHeight));
  if (x >= 0) client_->update(QRect(x, 1, 1, lineHeight));
  lineX_ = x;
}

void CSoundWnd::ApplyColours() {
  if (!client_) return;
  QPalette palette = client_->palette();
  palette.setColor(QPalette::Window, Colour(0));
  client_->setPalette(palette);
  client_->setAutoFillBackground(true);
  client_->update();
}

QColor CSoundWnd::SettingsColour(const SetupSettings& settings, int element) {
  const std::uint32_t bgr = settings.colours[static_cast<std::size_t>(element)];
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

QColor CSoundWnd::Colour(int element) const {
  return SettingsColour(frame_ ? frame_->Settings() : SetupSettings{}, element);
}

void CSoundWnd::Render(QPainter& painter) {
  Draw(painter, QRect(0, 0, width_, height_));
  DrawSelection(painter);
  DrawPositionLine(painter);
}

std::int64_t CSoundWnd::SetCursorPos(std::int64_t pos, bool update, bool scroll, bool snap) {
  const std::int64_t previous = cursor_;
  std::int64_t next = snap ? pos - pos % resolution_ : pos;
  next = std::clamp<std::int64_t>(next, 0, std::max<std::int64_t>(GetLength() - 1, 0));
  cursor_ = next;
  cursorVisible_ = IsPosVisible(cursor_);
  if (!cursorVisible_ && update && scroll) {
    // The move reports the scroll with the cursor, once.
    const bool notify = notify_;
    notify_ = false;
    ScrollToCursor();
    notify_ = notify;
  }
  if (update) {
    UpdateToolBarField(1);
    UpdateToolBarField(3);
  }
  if (notify_ && IsActiveWindow()) {
    if (CPositionStrip* strip = CPositionStrip::Of(*frame_)) strip->SetCursor(cursor_);
  }
  keyAnchor_ = cursor_;
  MovePositionLine();
  if (notify_ && frame_) frame_->Synchronize(this, kSyncCursor);
  return previous;
}

bool CSoundWnd::IsActiveWindow() const {
  return frame_ && frame_->ActiveSoundWindow() == this;
}

void CSoundWnd::ActivateFromInput() {
  if (!frame_ || !created_ || IsActiveWindow()) return;
  frame_->ActivateWindow(this);
}

void CSoundWnd::OnClientFocus(Qt::FocusReason reason) {
  if (!frame_ || !created_ || IsActiveWindow()) return;
  if (reason == Qt::ActiveWindowFocusReason) {
    // The frame came back to the front and Qt gave the keys back to the widget that last had
    // them, which need not be the active window's: they go to the active window.
    auto* active = dynamic_cast<CSoundWnd*>(frame_->ActiveSoundWindow());
    if (active && active->client_) {
      active->client_->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  frame_->ActivateWindow(this);
}

void CSoundWnd::UpdatePositionStrip() {
  CPositionStrip* strip = frame_ ? CPositionStrip::Of(*frame_) : nullptr;
  if (!strip) return;
  const std::int64_t end =
      std::min(displayStart_ + static_cast<std::int64_t>(GetColumnCount() - 2) * resolution_, GetLength());
  strip->SetVisibleRange(displayStart_, end);
  strip->SetCursor(cursor_);
  if (selectionShown_) {
    strip->SetBlock(anchor_, end_);
  } else {
    strip->SetBlock(0, 0);
  }
}

void CSoundWnd::ReloadFile() {
  // Something may have written the file other than through WriteInPlace: no later write is
  // taken for the prepared edit's own.
  copyUntouched_ = false;
  CMainToolBar* bar = frame_ ? frame_->ToolBar() : nullptr;
  std::uint16_t syncSet = 0;
  if (frame_) {
    syncSet = frame_->Settings().syncSet;
    frame_->Settings().syncSet = 0;
  }
  if (bar) bar->HoldSynchroButton(true);
  DropViewCache();
  UpdateScrollRanges();
  const std::int64_t length = GetLength();
  if (cursor_ >= length) SetCursorPos(length - 1, true, true, true);
  // Refills the derived window's view (its cache was dropped) before the fields read it.
  SetDisplayStart(0, 1);
  RefreshShownState();
  Repaint();
  if (bar) bar->HoldSynchroButton(false);
  if (frame_) {
    frame_->Settings().syncSet = syncSet;
    frame_->Synchronize(nullptr, kSyncAll);
  }
}

void CSoundWnd::RefreshShownState() {
  for (int field = 1; field <= 4; ++field) UpdateToolBarField(field);
  if (!frame_ || !IsActiveWindow()) return;
  // As on activation: the main toolbar follows, and the strip takes the window's range, end
  // labels, visible part, cursor and selection.
  frame_->OnActiveChildChanged(this);
}

void CSoundWnd::MoveCursorFromStrip(std::int64_t pos) {
  const bool notify = notify_;
  notify_ = false;
  SetCursorPos(pos, false, false, true);
  notify_ = notify;
  CenterOnCursor();
  UpdateToolBarField(1);
  UpdateToolBarField(3);
  if (client_) client_->setFocus();
  if (IsActiveWindow()) UpdatePositionStrip();
}

void CSoundWnd::ScrollToCursor() {
  if (IsPosVisible(cursor_)) return;
  SetDisplayStart(cursor_ - static_cast<std::int64_t>(GetColumnCount()) * resolution_ / 2, 0);
  UpdateScrollRanges();
  cursorVisible_ = IsPosVisible(cursor_);
}

void CSoundWnd::CenterOnCursor() {
  const std::int64_t start = cursor_ - static_cast<std::int64_t>(GetColumnCount()) * resolution_ / 2;
  if (start == displayStart_) return;
  const bool notify = notify_;
  notify_ = false;
  SetDisplayStart(start, 0);
  UpdateScrollRanges();
  notify_ = notify;
  cursorVisible_ = IsPosVisible(cursor_);
  Repaint();
  if (notify_ && frame_) frame_->Synchronize(this, kSyncView);
}

void CSoundWnd::SelectRange(std::int64_t a, std::int64_t b) {
  const std::int64_t length = GetLength();
  // The lesser end is raised to 0 and the greater lowered to the last position; a range
  // wholly outside the file clears the selection.
  std::int64_t& lo = b >= a ? a : b;
  std::int64_t& hi = b >= a ? b : a;
  if (lo >= length || hi < 0) {
    ClearSelection();
    return;
  }
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min<std::int64_t>(hi, length - 1);
  anchor_ = a;
  end_ = b;
  const bool wasShown = selectionShown_;
  selectionShown_ = a != b;
  UpdateToolBarField(4);
  if (notify_ && IsActiveWindow()) UpdatePositionStrip();
  if (selectionShown_ != wasShown) SelectionShownChanged();
  Repaint();
  if (notify_ && frame_) frame_->Synchronize(this, kSyncBlock);
}

std::int64_t CSoundWnd::GetSelection(std::int64_t& lo, std::int64_t& hi) const {
  lo = selectionShown_ ? std::min(anchor_, end_) : -1;
  hi = std::max(anchor_, end_);
  return hi;
}

void CSoundWnd::ClearSelection() {
  if (!selectionShown_) return;
  selectionShown_ = false;
  UpdateToolBarField(4);
  if (notify_ && IsActiveWindow()) UpdatePositionStrip();
  SelectionShownChanged();
  Repaint();
  if (notify_ && frame_) frame_->Synchronize(this, kSyncBlock);
}

void CSoundWnd::SetBlockEdge(int edge) {
  if (!selectionShown_) return;
  const std::int64_t lo = std::min(anchor_, end_);
  const std::int64_t hi = std::max(anchor_, end_);
  SetCursorPos(edge == 0 ? lo : hi, true, true, true);
  anchor_ = edge == 0 ? hi : lo;
  keyAnchor_ = anchor_;
  end_ = edge == 0 ? lo : hi;
}

std::int64_t CSoundWnd::ExtendBlock(std::int64_t a, std::int64_t b) {
  blockLo_ = std::min(blockLo_, std::min(a, b));
  blockHi_ = std::max(blockHi_, std::max(a, b));
  modified_ = true;
  return blockHi_;
}

void CSoundWnd::ClearBlock() {
  blockLo_ = 0x7FFFFFFF;
  blockHi_ = -1;
  modified_ = false;
}

bool CSoundWnd::OnKeyDownWnd(int key, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  std::int64_t step = resolution_;
  if (ctrl) step *= 10;
  if (modifiers & Qt::AltModifier) step *= 100;
  const std::int64_t keyAnchor = keyAnchor_;
  switch (key) {
    case Qt::Key_Left:
      SetCursorPos(cursor_ - step, true, true, true);
      break;
    case Qt::Key_Right:
      SetCursorPos(cursor_ + step, true, true, true);
      break;
    case Qt::Key_Home:
      SetDisplayStart(0, 0);
      UpdateScrollRanges();
      SetCursorPos(0, true, true, true);
      break;
    case Qt::Key_End:
      SetDisplayStart(static_cast<std::int64_t>(scrollMax_) * scrollUnit_, 0);
      UpdateScrollRanges();
      SetCursorPos(GetLength() - 1, true, true, true);
      break;
    case Qt::Key_PageUp:
      if (!shift) {
        SetResolution(static_cast<int>(std::min<std::int64_t>(
            static_cast<std::int64_t>(resolution_) * (ctrl ? 10 : 2), kMaxResolution)));
      } else if (selectionShown_) {
        SetCursorPos(std::max(anchor_, end_), true, true, true);
      }
      break;
    case Qt::Key_PageDown:
      if (!shift) {
        SetResolution(resolution_ / (ctrl ? 10 : 2));
      } else if (selectionShown_) {
        SetCursorPos(std::min(anchor_, end_), true, true, true);
      }
      break;
    case Qt::Key_Tab:
      CenterOnCursor();
      break;
    default:
      return false;
  }
  if (shift) {
    // A run of Shift moves keeps the run's starting point as the fixed end.
    keyAnchor_ = keyAnchor;
    if (keyboardSelecting_) {
      SelectRange(anchor_, cursor_);
    } else {
      SelectRange(keyAnchor_, cursor_);
      keyboardSelecting_ = true;
    }
  } else {
    keyboardSelecting_ = false;
  }
  if (!IsPosVisible(cursor_)) SetCursorPos(cursor_, true, true, true);
  Repaint();
  return true;
}

void CSoundWnd::OnLButtonDown(int x, int y, Qt::KeyboardModifiers modifiers) {
  keyboardSelecting_ = false;
  if (x <= kLeftMargin || x >= width_ || y < 0 || y >= height_) return;
  const std::int64_t pos = PixelToPos(x);
  const std::int64_t keyAnchor = keyAnchor_;
  if (edgeMode_ != 0 && selectionShown_) {
    // The grabbed edge becomes the moving end.
    if (edgeMode_ == 1) std::swap(anchor_, end_);
    mouseSelecting_ = true;
    SetCursorPos(end_, true, true, true);
    return;
  }
  if (modifiers & Qt::ShiftModifier) {
    SetCursorPos(pos, true, true, true);
    keyAnchor_ = keyAnchor;
    ClearSelection();
    SelectRange(keyAnchor_, cursor_);
    return;
  }
  const bool ctrlSelects = frame_ ? frame_->Settings().ctrlSelectsBlocks != 0 : true;
  const bool ctrl = modifiers & Qt::ControlModifier;
  SetCursorPos(pos, true, true, true);
  if (ctrl != ctrlSelects) return;  // a click that only moves the cursor
  ClearSelection();
  anchor_ = end_ = cursor_;
  mouseSelecting_ = true;
}

void CSoundWnd::OnMouseMove(int x, int y) {
  if (!mouseSelecting_) {
    FindEdge(x, y);
    return;
  }
  lastMouseX_ = x;
  if ((x < kLeftMargin || x > width_) && !autoScroll_->isActive()) autoScroll_->start();
  SetCursorPos(PixelToPos(x), true, true, true);
  SelectRange(anchor_, cursor_);
}

void CSoundWnd::FindEdge(int x, int y) {
  int mode = 0;
  if (selectionShown_ && x > kLeftMargin && x < width_ && y >= 0 && y < height_) {
    if (std::abs(x - PosToPixel(anchor_)) <= 4) {
      mode = 1;
    } else if (std::abs(x - PosToPixel(end_)) <= 4) {
      mode = 2;
    }
  }
  if (mode == edgeMode_) return;
  edgeMode_ = mode;
  if (!client_) return;
  if (mode != 0) {
    client_->setCursor(Qt::SizeHorCursor);
  } else {
    client_->unsetCursor();
  }
}

bool CSoundWnd::IsAutoScrolling() const {
  return autoScroll_->isActive();
}

void CSoundWnd::OnAutoScrollTimer() {
  // The mouse came back over the plot, or the drag ended: the timer has done its work.
  if (!mouseSelecting_ || (lastMouseX_ >= kLeftMargin && lastMouseX_ <= width_)) {
    autoScroll_->stop();
    return;
  }
  OnMouseMove(lastMouseX_, 0);
}

void CSoundWnd::OnLButtonUp(int x, int) {
  autoScroll_->stop();
  if (!mouseSelecting_) return;
  mouseSelecting_ = false;
  SelectRange(anchor_, end_);
  // A click without a drag leaves no selection.
  if (PixelToPos(x) == anchor_) ClearSelection();
  if (notify_ && frame_) frame_->Synchronize(this, kSyncCursor);
}

void CSoundWnd::DrawSelection(QPainter& painter) {
  if (!selectionShown_) return;
  const int left = std::max(PosToPixel(std::min(anchor_, end_)), kLeftMargin);
  const int right = std::min(PosToPixel(std::max(anchor_, end_)) + 1, width_ - 1);
  if (left >= width_ || right <= kLeftMargin) return;
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(QRect(QPoint(left, 1), QPoint(right - 1, height_ - kBottomMargin - 3)), Colour(4));
  painter.restore();
}

void CSoundWnd::DrawPositionLine(QPainter& painter) {
  if (!IsPosVisible(cursor_)) return;
  const int x = PosToPixel(cursor_);
  if (x < kLeftMargin || x >= width_) return;
  painter.save();
  painter.setPen(QPen(Colour(5), 0));
  painter.drawLine(x, 1, x, height_ - kBottomMargin - 2);
  painter.restore();
}

void CSoundWnd::Draw(QPainter& painter, const QRect& clip) {
  painter.fillRect(QRect(0, 0, width_, height_), Colour(0));
  DrawAxes(painter, clip, 0, height_ - kBottomMargin);
}

void CSoundWnd::DrawAxes(QPainter& painter, const QRect& clip, int top, int plotHeight) {
  const int l = kLeftMargin;
  const int pw = width_ - l;
  const int ph = plotHeight;
  const bool spansZero = static_cast<std::int64_t>(vmin_) * vmax_ < 0;
  const int range = std::max(vmax_ - vmin_, 1);
  const int z = spansZero ? static_cast<int>(static_cast<std::int64_t>(ph) * vmin_ / range) + ph : 0;
  const bool timeRoom = pw > 60 && clip.bottom() + 1 > ph;
  const bool gridLabelRoom = pw > 140 && timeRoom;
  const bool valueRoom = ph > 40 && clip.left() < l;
  painter.save();
  painter.setPen(QPen(Colour(3), 0));
  painter.setBrush(Qt::NoBrush);
  painter.setFont(GetSmallFont());
  painter.drawRect(0, 0, width_ - 1, height_ - 1);
  if (zeroLine_ && spansZero) painter.drawLine(l, z + top, l + pw - 1, z + top);
  if (leftAxisLine_) painter.drawLine(l - 1, top + 1, l - 1, ph + top);
  painter.setPen(Colour(1));
  // Right-aligned at x; y is the text's top, bottom or middle by the vertical alignment.
  const auto rightText = [&](int x, int y, const QString& text, Qt::Alignment vertical) {
    const int boxTop = vertical == Qt::AlignTop ? y : vertical == Qt::AlignBottom ? y - 100 : y - 50;
    painter.drawText(QRect(x - 200, boxTop, 200, 100), Qt::AlignRight | vertical, text);
  };
  if (valueLabels_ && valueRoom) {
    rightText(l - 5, top + 5, QString::number(vmax_), Qt::AlignTop);
    rightText(l - 5, ph + top - 5, QString::number(vmin_), Qt::AlignBottom);
    if (spansZero) rightText(l - 5, z + top, "0", Qt::AlignVCenter);
  }
  const auto bottomText = [&](int x, const QString& text, Qt::Alignment horizontal) {
    const int w = 400;
    const int left = horizontal == Qt::AlignHCenter ? x - w / 2 : x - w;
    painter.drawText(QRect(left, height_ - 1 - 40, w, 40), horizontal | Qt::AlignBottom, text);
  };
  if (timeLabels_ && timeRoom) {
    bottomText(l, QString::fromStdString(FormatPosition(first_)), Qt::AlignHCenter);
    bottomText(width_ - 5, QString::fromStdString(FormatPosition(last_)), Qt::AlignRight);
  }
  painter.setPen(QPen(Colour(2), 0, Qt::DotLine));
  const std::int64_t step = GetScrollStep();
  const std::int64_t span = last_ - first_;
  if (timeGrid_ != 0 && step > 0 && span > 0) {
    for (std::int64_t k = first_ / step + 1; k * step < last_; ++k) {
      const int x =
          static_cast<int>(static_cast<double>(k * step - first_) / static_cast<double>(span) * pw + l);
      painter.drawLine(x, top + 1, x, ph + top);
      if (timeGridLabels_ && gridLabelRoom && x - l > 150 && x - l < pw - 150) {
        painter.setPen(Colour(1));
        bottomText(x, QString::fromStdString(FormatPosition(k * step)), Qt::AlignHCenter);
        painter.setPen(QPen(Colour(2), 0, Qt::DotLine));
      }
    }
  }
  if (levelDivisions_ > 0) {
    const int n = levelDivisions_;
    const int stepPx = ph / n;
    const int vstep = (vmax_ - vmin_) / n;
    int o = 0;
    int j = 0;
    int offset = 0;
    if (spansZero && stepPx > 0) {
      o = z;
      while (o - stepPx > 0) {
        o -= stepPx;
        ++j;
      }
      offset = vmax_ - j * vstep;
    }
    for (int i = 0; i < n; ++i) {
      if (i == j && spansZero && zeroLine_) continue;
      const int y = o + i * stepPx;
      if (y <= 10 || y >= ph - 10) continue;
      painter.drawLine(l, y + top, l + pw - 1, y + top);
      if (levelGridLabels_ && valueRoom) {
        painter.setPen(Colour(1));
        rightText(l - 5, y + top, QString::number(vmax_ - i * vstep - offset), Qt::AlignVCenter);
        painter.setPen(QPen(Colour(2), 0, Qt::DotLine));
      }
    }
  }
  painter.restore();
}

void CSoundWnd::closeEvent(QCloseEvent* event) {
  if (QueryClose() != 0) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted()) ReportClosed();
}

void CSoundWnd::ReportClosed() {
  if (reported_ || !frame_) return;
  reported_ = true;
  frame_->SoundWindowClosed(this);
}

void CSoundWnd::SaveViewState(CSoundWndState& state, char kind) const {
  state.kind = kind;
  state.path = GetPathName();
  state.title = windowTitle().toStdString();
  const QRect normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
  const auto i16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
  state.normalRect = {i16(normal.left()), i16(normal.top()), i16(normal.right() + 1), i16(normal.bottom() + 1)};
  state.minimised = isMinimized();
  state.maximised = isMaximized();
  const auto i32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1, 0x7FFFFFFF));
  };
  state.displayStart = i32(displayStart_);
  state.cursor = i32(cursor_);
  state.selectionShown = selectionShown_;
  state.selectionLow = i32(std::min(anchor_, end_));
  state.selectionHigh = i32(std::max(anchor_, end_));
  state.resolution = resolution_;
  state.toolBarVisible = IsToolBarVisible();
  state.blockLow = i32(blockLo_);
  state.blockHigh = i32(blockHi_);
}

void CSoundWnd::RestorePlacement(const CSoundWndState& state) {
  const QRect normal(QPoint(state.normalRect[0], state.normalRect[1]),
                     QPoint(state.normalRect[2] - 1, state.normalRect[3] - 1));
  if (normal.width() > 40 && normal.height() > 40) setGeometry(normal);
}

void CSoundWnd::RestoreViewAndShow(const CSoundWndState& state) {
  resolution_ = state.resolution;
  UpdateScrollRanges();
  SetDisplayStart(state.displayStart, 0);
  cursor_ = state.cursor;
  keyAnchor_ = cursor_;
  anchor_ = state.selectionLow;
  end_ = state.selectionHigh;
  selectionShown_ = state.selectionShown && anchor_ != end_;
  notify_ = true;
  ready_ = true;
  if (state.minimised) showMinimized();
  RefreshShownState();
  Repaint();
}
