/*
 * Builds and runs the main MDI window. Initialize makes the menus and accelerator guard, Create
 * lays out the toolbar place, the position strip and the MDI area, and then the paste buffers, the
 * setup file and, with Autosave on, the automatic group are loaded. The MDI area's activation
 * signal drives OnSubWindowActivated, which tracks the active sound window and passes it to the
 * menus, the toolbar and the strip through toolBarUpdateRequested and activeSoundWindowChanged. A
 * closing window reports through SoundWindowClosed, which updates the window list, counts, picks
 * and open-file list, and posts an 'E' follow-up that runs Automatic strip once the window is
 * gone.
 */
#include "shell/frame/MainMDIFrame.h"
#include "ui/MainToolBar.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/FindPatternManager.h"
#include "platform/StringTable.h"
#include "shell/common/AcceleratorGuard.h"
#include "shell/dialogs/ColorSettingsDlg.h"
#include "shell/common/CommandTable.h"
#include "shell/common/MenuSet.h"
#include "shell/frame/PositionStrip.h"
#include "shell/common/SyncTable.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SetupFile.h"
#include "ui/Artwork.h"
#include "ui/Cp1252.h"

namespace {

// String-table ids read through plat::LoadString; UpdateTitle replaces the format's %s with the
// group name.
constexpr unsigned kTitleFormatId = 5336;      // "RuboPro 32 - %s"
constexpr unsigned kNoNameGroupId = 5019;      // "NoName.sqb"
// Put in force at start-up only when Autosave is off, whatever the setup file held.
constexpr int kDefaultUndoBufferSize = 40000;  // [positions]
// The synchronisation set's on-bit and off-bit; the toolbar's button switches between them.
constexpr unsigned kSyncOn = 0x8000;
constexpr unsigned kSyncOff = 0x4000;
// The channel commands of the sound windows: the left or the right channel off and on.
constexpr unsigned kLeftChannelCommand = 820;
// Sent to OnCommand by the toolbar's left and right channel buttons, and only while a sound window
// is active.
constexpr unsigned kRightChannelCommand = 821;

}  // namespace

CMainMDIFrame::CMainMDIFrame(ISoundWindowFactory& factory, std::string settingsFolder)
    : factory_(factory), settingsFolder_(std::move(settingsFolder)) {}

CMainMDIFrame::~CMainMDIFrame() {
  // The sound windows go first, while the frame they report to still exists; their close
  // notices no longer matter.
  closing_ = true;
  // With the list empty, the close notices raised by deleting the sub-windows stop at their IsLive
  // checks.
  windows_.clear();
  if (mdiArea_) {
    // The sub-windows are deleted here, while the frame's members still exist, rather than later
    // with the frame's other child widgets.
    for (QMdiSubWindow* subWindow : mdiArea_->subWindowList()) delete subWindow;
  }
  // The temporary paste files opened in Initialize are removed with the frame.
  pasteBuffer_.CloseAndDelete();
  binaryPasteBuffer_.CloseAndDelete();
}

void CMainMDIFrame::Initialize() {
  // The setup record's defaults are the frame's: synchronisation set Full (0x8000), the
  // options, the first wave devices, the screen blanker on, Autosave on.
  settings_ = SetupSettings{};
  menus_ = new CMenuSet(this);
  connect(menus_, &CMenuSet::commandTriggered, this, &CMainMDIFrame::OnCommand);
  connect(menus_, &CMenuSet::menuAboutToShow, this, &CMainMDIFrame::OnMenuAboutToShow);
  guard_ = new CAcceleratorGuard(this);
  // The menus must exist before the menu bar is filled just below.
  Create(QStringLiteral("Sonrest"));
  menus_->ShowMenu(menuBar(), kMenuInit);
  InstallHelpHooks();

  // The frame covers the primary screen's work area; without a primary screen it keeps its default
  // geometry.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  show();

  pasteBuffer_.OpenTemp();
  binaryPasteBuffer_.OpenTemp();
  // Until a group is named, the title shows the no-name group.
  settings_.groupName = plat::LoadString(kNoNameGroupId);
  settings_.groupNamed = false;
  UpdateTitle();
  SetWorkingNames(kDefaultWorkingName);
  PumpMessages();

  if (LoadSetupFile(settings_, settingsFolder_) && !settings_.currentDirectory.empty()) {
    // A stored folder that chdir cannot enter is cleared, so the setup keeps no folder it could
    // not use.
    if (chdir(settings_.currentDirectory.c_str()) != 0) settings_.currentDirectory.clear();
  }
  ApplyFindPatternSetup(settings_.findPatternSettings, GetFindPatternState());
  ApplyColors(*this, CaptureColors(*this));
  // Again, since the setup file may have changed the group name or the full-path-names option.
  UpdateTitle();
  if (settings_.autosave) {
    // The automatic group is read only when its file exists.
    if (FileExists(AutoGroupPath())) ReadGroupFile(AutoGroupPath());
  } else {
    settings_.undoBufferSize = kDefaultUndoBufferSize;
  }
  // Commands are enabled only after the settings and any automatic group are in force.
  RefreshCommandStates();
}

// Always answers true.
bool CMainMDIFrame::Create(const QString& title) {
  setWindowTitle(title);
  setWindowIcon(QIcon(LoadPlainBitmap(kProgramIconBitmap)));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolBarPlace_ = new QWidget(central);
  toolBarPlace_->setObjectName(QStringLiteral("ToolBarPlace"));
  auto* toolBarLayout = new QVBoxLayout(toolBarPlace_);
  toolBarLayout->setContentsMargins(0, 0, 0, 0);
  toolBar_ = new CMainToolBar(toolBarPlace_);
  toolBarLayout->addWidget(toolBar_);
  // A toolbar button runs its command like the menu item, and only while the command is enabled.
  connect(toolBar_, &CMainToolBar::commandClicked, this, [this](unsigned id) {
    if (IsCommandEnabled(id)) OnCommand(id);
    // Focus returns to the frame after each toolbar command.
    setFocus();
  });
  connect(toolBar_, &CMainToolBar::buttonClicked, this, &CMainMDIFrame::OnToolBarButton);
  connect(toolBar_, &CMainToolBar::resolutionRequested, this,
          [this](int value) { OnToolBarValue(true, value); });
  connect(toolBar_, &CMainToolBar::multiplierRequested, this,
          [this](int value) { OnToolBarValue(false, value); });
  connect(this, &CMainMDIFrame::toolBarUpdateRequested, this, &CMainMDIFrame::ShowWindowOnToolBar);
  // The toolbar starts with the no-window view.
  ShowWindowOnToolBar(nullptr);
  stripPlace_ = new QWidget(central);
  stripPlace_->setObjectName(QStringLiteral("Progress"));
  stripPlace_->setFixedHeight(kStripHeight);
  // The strip is a Qt child of its place and reaches the frame through the reference.
  new CPositionStrip(*this, stripPlace_);
  mdiArea_ = new QMdiArea(central);
  mdiArea_->setBackground(QColor(192, 192, 192));
  layout->addWidget(toolBarPlace_);
  layout->addWidget(stripPlace_);
  // The stretch factor gives the MDI area all the height left under the toolbar and strip.
  layout->addWidget(mdiArea_, 1);
  setCentralWidget(central);
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, &CMainMDIFrame::OnSubWindowActivated);
  setAcceptDrops(true);
  setFocus();
  return true;
}

void CMainMDIFrame::UpdateTitle() {
  const std::string& name = settings_.groupName;
  const std::size_t start = FileNameStart(name);
  // With full path names off, the title shows the name from FileNameStart's index onward; an index
  // of 0 leaves the whole name.
  const std::string shown = settings_.fullPathNames || start == 0 ? name : name.substr(start);
  // The format is the program's 8-bit text; the name is a path in the system's encoding.
  QString title = FromCp1252(plat::LoadString(kTitleFormatId));
  // Every %s in the format is replaced.
  title.replace(QStringLiteral("%s"), QString::fromStdString(shown));
  setWindowTitle(title);
}

// Locking only switches off the MDI area's updates; unlocking also repaints the strip, the MDI
// viewport and, after pending events ran, each sound window. Before Create only the flag changes.
void CMainMDIFrame::LockRedraw(bool lock) {
  redrawLocked_ = lock;
  if (!mdiArea_) return;
  mdiArea_->setUpdatesEnabled(!lock);
  if (lock) return;
  stripPlace_->update();
  mdiArea_->viewport()->update();
  PumpMessages();
  for (ISoundWindow* window : CollectSoundWindows()) window->SubWindow()->update();
}

// --- Window notices ---

void CMainMDIFrame::OnChildClosed(int kind, ISoundWindow* window) {
  // The follow-up carries no window, so it is handled before the IsLive check.
  if (kind == 'E') {
    if (settings_.automaticStrip) OnStrip();
    return;
  }
  // A second notice for the same window stops here; the erase below relies on this to find the
  // window in the list.
  if (!IsLive(window)) return;
  windows_.erase(std::find(windows_.begin(), windows_.end(), window));
  if (activeWindow_ == window) activeWindow_ = nullptr;
  // A tool's dialog may close a picked window: the picks must not outlive it.
  if (m_pProcSource == window) m_pProcSource = nullptr;
  if (m_pProcDestWnd == window) m_pProcDestWnd = nullptr;
  // When the last window of a kind closes its remembered window is cleared; when the remembered
  // one closes while others remain, FindFirst...Window picks the replacement.
  if (kind == kBinaryWindowKind) {
    --binaryWindows_;
    if (binaryWindows_ <= 0) {
      lastBinaryWindow_ = nullptr;
    } else if (lastBinaryWindow_ == window) {
      lastBinaryWindow_ = FindFirstBinaryWindow();
    }
  } else if (kind == kWaveWindowKind) {
    --waveWindows_;
    if (waveWindows_ <= 0) {
      lastWaveWindow_ = nullptr;
    } else if (lastWaveWindow_ == window) {
      lastWaveWindow_ = FindFirstWaveWindow();
    }
  }
  openFiles_.Remove(window->GetPathName());
  // With no sound window left, the menu bar goes back to the initial menu and the toolbar and
  // strip show no window.
  if (windows_.empty()) {
    ShowMenuFor(nullptr);
    OnActiveChildChanged(nullptr);
  }
}

void CMainMDIFrame::SoundWindowClosed(ISoundWindow* window) {
  if (!IsLive(window)) return;
  OnChildClosed(window->GetKind(), window);
  // Queued, so Automatic strip arranges the remaining windows only after this one has left the MDI
  // area.
  QMetaObject::invokeMethod(
      this, [this] { OnChildClosed('E', nullptr); }, Qt::QueuedConnection);
}

void CMainMDIFrame::OnActiveChildChanged(ISoundWindow* window) {
  emit toolBarUpdateRequested(window);
  emit activeSoundWindowChanged(window);
}

void CMainMDIFrame::ShowWindowOnToolBar(ISoundWindow* window) {
  if (!toolBar_) return;
  CMainToolBar::WindowView view;
  // A null or closed window gives the empty view; the sync button shows whether the set holds the
  // on-bit.
  if (window && IsLive(window)) {
    view.present = true;
    view.wave = window->GetKind() == kWaveWindowKind;
    view.stereo = window->IsStereo();
    view.shownChannel = window->GetShownChannel();
    view.resolution = window->GetResolution();
    view.multiplier = window->GetMultiplier();
    // A binary window that follows a wave window's multiplier shows that window's value, marked as
    // followed.
    if (ISoundWindow* wave = MultiplierTarget(window); wave && wave != window) {
      view.multiplierFollows = true;
      view.multiplier = wave->GetMultiplier();
    }
  }
  toolBar_->UpdateFromWindow(view, (settings_.syncSet & kSyncOn) != 0);
}

// A wave window is its own target; a binary window's target is lastWaveWindow_ while the
// Multiplier item or Full is on and that window is live. Null makes the multiplier field change
// nothing.
ISoundWindow* CMainMDIFrame::MultiplierTarget(ISoundWindow* active) const {
  if (!active || !IsLive(active)) return nullptr;
  if (active->GetKind() == kWaveWindowKind) return active;
  // From a binary window the multiplier follows the last wave window opened.
  const bool follows = IsSyncItemOn(kSyncMultiplier) || IsSyncItemOn(kSyncItemFull);
  return follows && IsLive(lastWaveWindow_) ? lastWaveWindow_ : nullptr;
}

void CMainMDIFrame::OnToolBarButton(int id) {
  ISoundWindow* active = ActiveSoundWindow();
  if (id == CMainToolBar::kSynchro) {
    // The set holds either the on-bit or the off-bit.
    const unsigned set = settings_.syncSet;
    // Other bits are kept: 0x8003 becomes 0x4003 and 0x4003 becomes 0x8003; a set holding neither
    // bit gets the on-bit.
    settings_.syncSet = static_cast<std::uint16_t>(set & kSyncOn ? (set & ~kSyncOn) | kSyncOff
                                                                 : (set & ~kSyncOff) | kSyncOn);
    // Switched on: every window takes over what the active one shows.
    if (settings_.syncSet & kSyncOn && active) Synchronize(active, kSyncAll);
  } else if (active && (id == CMainToolBar::kLeftChannel || id == CMainToolBar::kRightChannel)) {
    OnCommand(id == CMainToolBar::kLeftChannel ? kLeftChannelCommand : kRightChannelCommand);
  }
  // A channel command can change what the window shows, so the toolbar is read again.
  ShowWindowOnToolBar(ActiveSoundWindow());
  setFocus();
}

void CMainMDIFrame::OnToolBarValue(bool resolution, int value) {
  ISoundWindow* active = ActiveSoundWindow();
  if (!active) {
    setFocus();
    return;
  }
  if (resolution) {
    active->SetResolution(value);
  } else if (ISoundWindow* target = MultiplierTarget(active)) {
    // The toolbar's value is cast to unsigned unchecked.
    target->SetMultiplier(static_cast<unsigned>(value));
  }
  ShowWindowOnToolBar(active);
  // Focus goes back to the window the value was given to.
  if (QMdiSubWindow* sub = active->SubWindow()) sub->setFocus();
}

void CMainMDIFrame::OnSubWindowActivated(QMdiSubWindow* subWindow) {
  ISoundWindow* window = WindowOf(subWindow);
  // The MDI area reports no window while the program is not the active one; the last
  // active window stays the frame's until another one is activated or it closes.
  if (!window && !windows_.empty() && IsLive(activeWindow_)) return;
  ISoundWindow* previous = IsLive(activeWindow_) ? activeWindow_ : nullptr;
  // Re-activating the same window, or null after null, changes nothing.
  if (window == previous) return;
  activeWindow_ = window;
  // The previous window is deactivated before the new one is activated; each call is told both
  // windows.
  if (previous) previous->OnMDIActivate(false, window, previous);
  if (window) window->OnMDIActivate(true, window, previous);
  ShowMenuFor(window);
  OnActiveChildChanged(window);
}

void CMainMDIFrame::ShowMenuFor(ISoundWindow* window) {
  if (!menus_) return;
  const char* name = kMenuInit;
  if (window) {
    // A menu kind without a case keeps the initial menu.
    switch (window->GetWindowMenu()) {
      case WindowMenu::Wave:
        name = kMenuWave;
        break;
      case WindowMenu::Binary:
        name = kMenuBinary;
        break;
      case WindowMenu::BinarySynchronized:
        name = kMenuBinarySync;
        break;
    }
  }
  menus_->ShowMenu(menuBar(), name);
  // The new menu's items take the command states at once.
  RefreshCommandStates();
}

// --- Closing, dropped files, size ---

void CMainMDIFrame::closeEvent(QCloseEvent* event) {
  if (!CloseAllWindows()) {
    event->ignore();
    return;
  }
  event->accept();
}

bool CMainMDIFrame::CloseAllWindows() {
  // The group is auto-saved before any window is asked, so it records every window still open.
  if (settings_.autosave) AutoSaveGroup();
  for (ISoundWindow* window : CollectSoundWindows()) {
    // The first window that refuses ends the close; besides the auto-save nothing has changed.
    if (window->QueryClose() != 0) return false;
  }
  // With Automatic strip and the set zeroed, windows closing one by one set off no strip or
  // synchronisation.
  settings_.automaticStrip = 0;
  settings_.syncSet = 0;
  closing_ = true;
  // A window that still refuses its close keeps the program running instead of being
  // asked again and again.
  return CloseEveryWindow();
}

void CMainMDIFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags carrying URLs are accepted.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainMDIFrame::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // URLs that are not local files are skipped.
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  event->acceptProposedAction();
  OnDropFiles(paths);
}

void CMainMDIFrame::OnDropFiles(const std::vector<std::string>& paths) {
  // Of 20 dropped paths only the first 16 open; a file whose kind is not WAV goes into a binary
  // window.
  const std::size_t count = std::min(paths.size(), kMaxOpenFiles);
  for (std::size_t i = 0; i < count; ++i) {
    OpenSoundWindow(paths[i], GetFileKind(paths[i]) != kFileKindWav);
  }
}

void CMainMDIFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // A minimised frame is not re-stripped.
  if (!isMinimized()) AutoStrip();
}
