/*
 * Test doubles for the frame's sound windows and helpers that answer the program's dialogs.
 * FakeWindowFactory builds each FakeSoundWindow with a copy of its current FakeScript, so changing
 * the script affects only windows made afterwards. AddToFrame puts a window into the frame's MDI
 * area as a real child and stores the frame. Once the window is in a frame and its notify flag is
 * on, each view setter clamps its value the way a sound window does and passes a change code to
 * frame Synchronize. The modal helpers use timers to poll QApplication::activeModalWidget, because
 * the code under test runs its dialogs itself and blocks until they close. FrameFixture builds a
 * frame on a fresh temporary settings folder.
 */
#include "tests/shell/FakeSoundWindow.h"

#include "ui/AuditionDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/ByteCodec.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/GroupFile.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileDialog.h"
#include "ui/SaverProgressDlg.h"

namespace shell_test {

namespace {

// Offsets of the few record fields the frame and the group file read [bytes], and two of
// the fake's own for its roles.
constexpr std::size_t kKindOffset = 2;
constexpr std::size_t kPathOffset = 4;
constexpr std::size_t kMinimisedOffset = 300;
constexpr std::size_t kLayoutMarkOffset = 336;
constexpr std::size_t kRevisionOffset = 480;
// RestoreState reads both role bytes only when the state is longer than kDestinationOffset, so a
// shorter record leaves the window neither source nor destination.
constexpr std::size_t kSourceOffset = 2600;
constexpr std::size_t kDestinationOffset = 2602;

}  // namespace

// opened_ is false when the file name without its folder is listed in failOpen. Because of
// WA_DeleteOnClose, an accepted close destroys the window.
FakeSoundWindow::FakeSoundWindow(char kind, std::string path, const FakeScript& script)
    : kind_(kind), path_(std::move(path)), script_(script) {
  setAttribute(Qt::WA_DeleteOnClose);
  opened_ = script_.failOpen.count(GetFileNameExt(path_)) == 0;
}

// A window destroyed without a close event still tells the frame it is gone; reported_ keeps this
// from happening twice.
FakeSoundWindow::~FakeSoundWindow() {
  ReportClosed();
}

// A name listed in failCreate fails before frame_ is set, so such a window never reports anything
// to the frame. created_ is what makes SubWindow return this instead of null.
bool FakeSoundWindow::AddToFrame(CMainMDIFrame& frame) {
  if (script_.failCreate.count(GetFileNameExt(path_))) return false;
  frame_ = &frame;
  frame.MdiArea()->addSubWindow(this);
  setWindowTitle(QString::fromStdString(GetFileNameExt(path_)));
  created_ = true;
  show();
  return true;
}

bool FakeSoundWindow::CreateForFile(CMainMDIFrame& frame) {
  return AddToFrame(frame);
}

// The roles are read before the window joins the frame, and it is minimised only after show, so it
// enters the MDI area as an ordinary child first.
bool FakeSoundWindow::RestoreState(const GroupWindowRecord& record, CMainMDIFrame& frame) {
  source_ = record.state.size() > kDestinationOffset && record.state[kSourceOffset] != 0;
  destination_ = record.state.size() > kDestinationOffset && record.state[kDestinationOffset] != 0;
  if (!AddToFrame(frame)) return false;
  if (record.IsMinimised()) showMinimized();
  return true;
}

// Fills a zeroed state buffer of the wave or binary size. Only the fields that the frame, the
// group file and RestoreState read are written. The path is cut to 143 bytes, so a 200-byte path
// keeps only its first 143, and the zero fill that follows ends it.
bool FakeSoundWindow::SaveState(GroupWindowRecord& record) {
  const std::size_t size = kind_ == 'W' ? GroupWindowRecord::kWaveSize : GroupWindowRecord::kBinarySize;
  record.wave = kind_ == 'W';
  record.state.assign(size, 0);
  le::PutI16(&record.state[0], static_cast<std::int16_t>(size));
  le::PutI16(&record.state[kKindOffset], static_cast<std::int16_t>(kind_));
  std::memcpy(&record.state[kPathOffset], path_.data(), std::min<std::size_t>(path_.size(), 143));
  le::PutI16(&record.state[kMinimisedOffset], isMinimized() ? 1 : 0);
  std::memcpy(&record.state[kLayoutMarkOffset], "VERSION 2.0", 11);
  le::PutI16(&record.state[kRevisionOffset], 32);
  record.state[kSourceOffset] = source_ ? 1 : 0;
  record.state[kDestinationOffset] = destination_ ? 1 : 0;
  return true;
}

// The file is removed first, so under refuseClose the window stays open on a file that no longer
// exists.
void FakeSoundWindow::DeleteFileCmd() {
  std::remove(path_.c_str());
  close();
}

// The id is recorded even when no callback is set, and the recording happens before the callback
// runs.
void FakeSoundWindow::OnCommand(unsigned id) {
  commandsRun.push_back(id);
  if (onCommand) onCommand(id);
}

// A window is never both source and destination: switching source on is ignored while the window
// is the destination, and switching it off always works.
void FakeSoundWindow::SetSource(bool on) {
  if (on && destination_) return;
  source_ = on;
}

void FakeSoundWindow::SetDestination(bool on) {
  if (on && source_) return;
  destination_ = on;
}

// Nothing is recorded or forwarded while notify is off or before the window has joined a frame, so
// reports holds only the codes the frame actually received.
void FakeSoundWindow::Report(int change) {
  if (!notify || !frame_) return;
  reports.push_back(change);
  frame_->Synchronize(this, change);
}

// With snap on, pos is rounded down to a multiple of resolution; pos 1234 at resolution 100
// becomes 1200. The result is clamped to 0..length-1, and to 0 when length is 0. If scrolling is
// needed, columns/2 is divided before multiplying; for cursor 1200, 500 columns and resolution 100
// the start is 1200-25000, floored to 0. The code reports on every call, changed or not, and
// returns the old cursor.
std::int64_t FakeSoundWindow::SetCursorPos(std::int64_t pos, bool, bool scroll, bool snap) {
  const std::int64_t previous = cursor;
  if (snap) pos -= pos % resolution;
  cursor = std::clamp<std::int64_t>(pos, 0, std::max<std::int64_t>(length - 1, 0));
  if (scroll && !IsPosVisible(cursor)) start = std::max<std::int64_t>(cursor - columns / 2 * resolution, 0);
  Report(kSyncCursor);
  return previous;
}

// Mode 0 sets start to value, mode 1 adds value to start, and any other mode counts back from the
// end: length 1000000 and value 1000 give 999000. The result is floored at 0 but not limited to
// length. A report is sent only when start actually moves.
void FakeSoundWindow::SetDisplayStart(std::int64_t value, int mode) {
  const std::int64_t before = start;
  start = std::max<std::int64_t>(mode == 0 ? value : mode == 1 ? start + value : length - value, 0);
  if (start != before) Report(kSyncCursor);
}

// The last column counts as not visible. At start 0, resolution 1 and 500 columns, position 498 is
// visible and 499 is not.
bool FakeSoundWindow::IsPosVisible(std::int64_t pos) const {
  const std::int64_t column = (pos - start) / resolution;
  return column >= 0 && column < columns - 1;
}

// Here columns is multiplied before the division by 2, unlike SetCursorPos. Cursor 10000, 500
// columns and resolution 10 give start 7500. No report is sent when start stays the same.
void FakeSoundWindow::CenterOnCursor() {
  const std::int64_t next = std::max<std::int64_t>(cursor - static_cast<std::int64_t>(columns) * resolution / 2, 0);
  if (next == start) return;
  start = next;
  Report(kSyncView);
}

// Both bounds are -1 when nothing is selected, so the returned hi is -1 as well.
std::int64_t FakeSoundWindow::GetSelection(std::int64_t& lo, std::int64_t& hi) const {
  lo = selLo;
  hi = selHi;
  return hi;
}

// The two ends may come in either order. A range lying wholly outside 0..length-1 clears the
// selection, and any other range is clipped: with length 1000, (1200, -5) selects 0..999.
void FakeSoundWindow::SelectRange(std::int64_t a, std::int64_t b) {
  const std::int64_t lo = std::min(a, b);
  const std::int64_t hi = std::max(a, b);
  if (lo >= length || hi < 0) {
    ClearSelection();
    return;
  }
  selLo = std::max<std::int64_t>(lo, 0);
  selHi = std::min<std::int64_t>(hi, length - 1);
  Report(kSyncBlock);
}

// Reports only when a selection existed.
void FakeSoundWindow::ClearSelection() {
  if (selLo < 0) return;
  selLo = selHi = -1;
  Report(kSyncBlock);
}

// Reports on every call, even when the visibility does not change.
void FakeSoundWindow::ShowToolBar(bool shown) {
  toolBar = shown;
  Report(kSyncInfo);
}

// The value is kept within 1..0x8000, so SetResolution(0) stores 1. The report is sent either way,
// and the old value is returned.
int FakeSoundWindow::SetResolution(int r) {
  const int old = resolution;
  resolution = std::clamp(r, 1, 0x8000);
  Report(kSyncResolution);
  return old;
}

int FakeSoundWindow::SetMultiplier(unsigned m) {
  const int old = multiplier;
  multiplier = static_cast<int>(m);
  Report(kSyncMultiplier);
  return old;
}

void FakeSoundWindow::SetVerticalCentre(int centre) {
  verticalCentre = centre;
  Report(kSyncOffset);
}

// -1 means out of range or an empty slot.
std::int64_t FakeSoundWindow::GetMarkerAt(int index) const {
  return index >= 0 && index < GetMarkerCount() ? markers[static_cast<std::size_t>(index)] : -1;
}

// The vector grows with empty slots (-1) up to index, and a negative position is stored as an
// empty slot.
void FakeSoundWindow::SetMarkerAt(int index, std::int64_t pos) {
  if (index >= GetMarkerCount()) markers.resize(static_cast<std::size_t>(index) + 1, -1);
  markers[static_cast<std::size_t>(index)] = pos < 0 ? -1 : pos;
  Report(kSyncMarkers);
}

// The slot is emptied, then trailing empty slots are dropped so the count ends at the last set
// marker: {5,-1,9} with index 2 removed becomes {5}. An index out of range changes nothing and
// sends no report.
void FakeSoundWindow::RemoveMarkerAt(int index) {
  if (index < 0 || index >= GetMarkerCount()) return;
  markers[static_cast<std::size_t>(index)] = -1;
  while (!markers.empty() && markers.back() < 0) markers.pop_back();
  Report(kSyncMarkers);
}

// A negative count empties the list, and new slots start empty. This setter sends no report.
void FakeSoundWindow::SetMarkerCount(int count) {
  markers.resize(static_cast<std::size_t>(std::max(count, 0)), -1);
}

// refuseClose ignores the close before the base class sees it. The frame is told only when the
// close was accepted.
void FakeSoundWindow::closeEvent(QCloseEvent* event) {
  if (script_.refuseClose) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted()) ReportClosed();
}

void FakeSoundWindow::ReportClosed() {
  if (reported_ || !frame_) return;
  reported_ = true;
  frame_->SoundWindowClosed(this);
}

// A kind not in makes gives null and adds nothing to made.
std::unique_ptr<ISoundWindow> FakeWindowFactory::Make(char kind, const std::string& path) {
  if (!Makes(kind)) return nullptr;
  made.push_back(std::string(1, kind) + ":" + path);
  return std::make_unique<FakeSoundWindow>(kind, path, script);
}

std::unique_ptr<ISoundWindow> FakeWindowFactory::NewWaveWindow(const std::string& path) {
  return Make('W', path);
}

std::unique_ptr<ISoundWindow> FakeWindowFactory::NewBinaryWindow(const std::string& path) {
  return Make('B', path);
}

// The filter is installed on the application, so it sees the Show event of every dialog. AutoBlank
// is read at the moment each dialog appears, which leaves autoBlank holding the value for the last
// one. Returning false lets every event go on as normal.
SaverProgressWatch::SaverProgressWatch() {
  qApp->installEventFilter(this);
}

SaverProgressWatch::~SaverProgressWatch() {
  qApp->removeEventFilter(this);
}

bool SaverProgressWatch::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::Show && qobject_cast<CSaverProgressDlg*>(object)) {
    ++shown;
    autoBlank = CSaverProgressDlg::AutoBlank();
  }
  return false;
}

CWaveWnd* OpenWaveWindow(CMainMDIFrame& frame, const std::string& path) {
  auto* wave = dynamic_cast<CWaveWnd*>(frame.OpenSoundWindow(path, false));
  if (wave) {
    wave->resize(800, 300);
    QCoreApplication::processEvents();
  }
  return wave;
}

// The modal active at the time of the call is remembered as outer and skipped. The timer stops and
// deletes itself only after act answers true; until then it keeps polling every 5 ms.
void WhenNestedModalShows(const std::function<bool(QWidget*)>& act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QPointer<QWidget> outer = QApplication::activeModalWidget();
  QObject::connect(timer, &QTimer::timeout, [timer, act, outer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == outer) return;
    if (act(modal)) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// A modal that is not an audition dialog gets false, so this action stays at the front of the
// shared queue and later actions wait behind it.
void AnswerAuditionDialog(unsigned button, std::function<void(CAuditionDlg&)> act) {
  WhenModalShows([button, act](QWidget* modal) {
    auto* dialog = qobject_cast<CAuditionDlg*>(modal);
    if (!dialog) return false;
    if (act) act(*dialog);
    dialog->OnCommand(button);
    return true;
  });
}

// The queue is created on the first call, never freed, and shared by every test in the process.
// Each new action restarts the 10 ms timer, and the timer stops once the queue is empty. handled
// keeps a dialog that is still open from taking a second action. It is cleared when a QDialog
// finishes; for other widgets it is cleared only when the QPointer nulls on destruction.
void WhenModalShows(const std::function<bool(QWidget*)>& act) {
  // One queue for every test: each action takes the next modal dialog, one dialog each, in
  // the order the actions were given.
  struct Queue {
    std::deque<std::function<bool(QWidget*)>> actions;
    QPointer<QWidget> handled;  // the dialog acted on, until it finishes
    QTimer timer;
  };
  static Queue* queue = [] {
    auto* q = new Queue;
    QObject::connect(&q->timer, &QTimer::timeout, [q] {
      QWidget* modal = QApplication::activeModalWidget();
      if (q->actions.empty()) {
        q->timer.stop();
        return;
      }
      if (!modal || modal == q->handled) return;
      if (q->actions.front()(modal)) {
        q->actions.pop_front();
        q->handled = modal;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          QObject::connect(
              dialog, &QDialog::finished, dialog, [q] { q->handled = nullptr; }, Qt::SingleShotConnection);
        }
      }
    });
    return q;
  }();
  queue->actions.push_back(act);
  queue->timer.start(10);
}

// The action waits until a CFileDialog with a fileNameEdit child is the active modal. accept or
// reject is called by name through the meta-object system, so the dialog closes the way it would
// from its buttons.
void AnswerFileDialog(const std::string& folder, const std::string& names, bool ok) {
  WhenModalShows([folder, names, ok](QWidget* modal) {
    auto* dialog = qobject_cast<CFileDialog*>(modal);
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) return false;
    dialog->setDirectory(QString::fromStdString(folder));
    name->setText(QString::fromStdString(names));
    QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject");
    return true;
  });
}

// The application must exist before the frame is built. Initialize runs after construction, and on
// a folder that already holds an automatic group it reopens those windows.
FrameFixture::FrameFixture() {
  ui_test::EnsureApp();
  frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
  frame->Initialize();
}

// The frame is destroyed first, so its windows report their closing while the fixture's members
// still exist. Pump then runs the deletions that were deferred.
FrameFixture::~FrameFixture() {
  frame.reset();
  Pump();
}

// Only a missing file (size -1) is created empty; an existing file keeps its bytes.
std::string FrameFixture::File(const std::string& name) {
  const std::string path = dir.File(name);
  if (testing_support::FileSize(path) < 0) testing_support::WriteFileBytes(path, {});
  return path;
}

FakeSoundWindow* FrameFixture::Open(const std::string& path, bool binary) {
  return Fake(frame->OpenSoundWindow(path, binary));
}

// Three rounds are used because deleting and handling events can post more of them.
void FrameFixture::Pump() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// The info file name replaces the last four characters of path, so "/t/x.wav" gives "/t/x.INF";
// the tree is then opened on the written wave.
std::string MakeTreeRoot(const std::string& path, int rate, const std::vector<std::int16_t>& samples,
                         int channels) {
  testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                            .Format(channels, 16, static_cast<std::uint32_t>(rate))
                                            .Data(testing_support::Samples16(samples))
                                            .Build());
  CSoundInfo info;
  info.rootFlag = 1;
  info.UpdateFromWave(path);
  info.Save(path.substr(0, path.size() - 4) + ".INF");
  CSoundTree tree;
  tree.Open(path);
  return path;
}

}  // namespace shell_test
