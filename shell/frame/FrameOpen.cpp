// The frame's one open routine and the lookups of its sound windows.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/GroupFile.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"

namespace {

constexpr unsigned kAlreadyOpenId = 5073;  // "File %s already open. Do you want to close it and open again?"
constexpr unsigned kCannotOpenId = 5165;   // "Couldn't open a file %s."

}  // namespace

// What the open routine puts back on every exit.
struct CMainMDIFrame::SavedOpenState {
  int automaticStrip;
  bool redrawLocked;
  std::uint16_t syncSet;
};

void CMainMDIFrame::RestoreOpenState(const SavedOpenState& saved) {
  settings_.automaticStrip = saved.automaticStrip;
  settings_.syncSet = saved.syncSet;
  LockRedraw(saved.redrawLocked);
}

ISoundWindow* CMainMDIFrame::OpenSoundWindow(const std::string& path, bool binary,
                                             const GroupWindowRecord* record) {
  if (record) binary = !record->wave;
  const SavedOpenState saved{settings_.automaticStrip, redrawLocked_, settings_.syncSet};
  ISoundWindow* previous = windows_.empty() ? nullptr : ActiveSoundWindow();
  // No synchronisation and no re-stripping while the window is being made.
  settings_.syncSet = 0;
  const std::string name = AbsolutePath(record ? record->Path() : path);
  settings_.automaticStrip = 0;
  LockRedraw(true);

  if (openFiles_.Contains(name) && !CloseForReopen(name, previous, saved)) return nullptr;
  settings_.automaticStrip = saved.automaticStrip;
  openFiles_.Add(name);

  ISoundWindow* window = CreateWindowFor(name, binary, record, saved);
  if (!window) return nullptr;
  window->UpdateTitle();
  settings_.syncSet = saved.syncSet;
  if (!record) AutoStrip();
  if (previous && !record && IsLive(previous)) {
    // The new window takes over what the previous one shows.
    Synchronize(previous, kSyncAll);
    Synchronize(previous, kSyncView);
    window->OnMDIActivate(true, window, previous);
  }
  emit toolBarUpdateRequested(ActiveSoundWindow());
  for (int field = 1; field <= 4; ++field) window->UpdateToolBarField(field);
  LockRedraw(saved.redrawLocked);
  RefreshCommandStates();
  return window;
}

bool CMainMDIFrame::CloseForReopen(const std::string& name, ISoundWindow*& previous,
                                   const SavedOpenState& saved) {
  if (settings_.confirmReopen) {
    const std::string question =
        plat::FormatText(plat::LoadString(kAlreadyOpenId).c_str(), PathForText(name).c_str());
    if (AskYesNo(question) != plat::IDYES) {
      RestoreOpenState(saved);
      return false;
    }
  }
  ISoundWindow* open = FindWindowByPath(name);
  if (!open) return true;
  if (open->QueryClose() != 0) {
    RestoreOpenState(saved);
    return false;
  }
  const bool wasPrevious = open == previous;
  open->SubWindow()->close();
  if (IsLive(open)) {
    // The window refused its close after all: it stays, and nothing is opened.
    RestoreOpenState(saved);
    return false;
  }
  if (wasPrevious) previous = nullptr;
  return true;
}

ISoundWindow* CMainMDIFrame::CreateWindowFor(const std::string& name, bool binary,
                                             const GroupWindowRecord* record, const SavedOpenState& saved) {
  auto fail = [&] {
    openFiles_.Remove(name);
    RestoreOpenState(saved);
    openFailed_ = true;
    return nullptr;
  };
  // A kind of window the program cannot make says so, instead of opening nothing in silence.
  if (!factory_.Makes(binary ? kBinaryWindowKind : kWaveWindowKind)) {
    ShowError(plat::FormatText(plat::LoadString(kCannotOpenId).c_str(), PathForText(name).c_str()));
    return fail();
  }
  std::unique_ptr<ISoundWindow> owned =
      binary ? factory_.NewBinaryWindow(name) : factory_.NewWaveWindow(name);
  if (!owned || !owned->IsOpened()) return fail();

  ISoundWindow* window = owned.get();
  if (!binary && !clickDefaultsSet_) SetClickDefaults();
  int& count = binary ? binaryWindows_ : waveWindows_;
  ISoundWindow*& last = binary ? lastBinaryWindow_ : lastWaveWindow_;
  ISoundWindow* const lastBefore = last;
  windows_.push_back(window);
  ++count;
  last = window;
  const bool created = record ? window->RestoreState(*record, *this) : window->CreateForFile(*this);
  if (!created || !window->SubWindow()) {
    windows_.erase(std::find(windows_.begin(), windows_.end(), window));
    --count;
    last = lastBefore;
    if (activeWindow_ == window) activeWindow_ = nullptr;
    owned.reset();
    return fail();
  }
  owned.release();  // the MDI area owns the window from now on

  if (window->IsSource()) {
    window->SubWindow()->raise();
  } else {
    window->SubWindow()->lower();
  }
  if (!binary && !record) GiveRolesOnOpen(window);
  return window;
}

void CMainMDIFrame::GiveRolesOnOpen(ISoundWindow* window) {
  if (waveWindows_ == 1) window->SetSource(true);
  if (!window->IsSource() && !GetDestinationWindow() &&
      NamesSameFile(window->GetPathName(), settings_.workWave)) {
    window->MarkDestination();
  }
}

// --- Lookups ---

bool CMainMDIFrame::IsLive(const ISoundWindow* window) const {
  return window && std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

ISoundWindow* CMainMDIFrame::WindowOf(const QMdiSubWindow* subWindow) const {
  if (!subWindow) return nullptr;
  for (ISoundWindow* window : windows_) {
    if (window->SubWindow() == subWindow) return window;
  }
  return nullptr;
}

std::vector<ISoundWindow*> CMainMDIFrame::CollectSoundWindows() const {
  std::vector<ISoundWindow*> out;
  if (!mdiArea_) return out;
  const QList<QMdiSubWindow*> stacked = mdiArea_->subWindowList(QMdiArea::StackingOrder);
  for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
    if (ISoundWindow* window = WindowOf(*it)) out.push_back(window);
  }
  return out;
}

ISoundWindow* CMainMDIFrame::ActiveSoundWindow() const {
  // The window the MDI area last reported activated, and nothing else: the area's own idea
  // of its current window can lag behind after a modal dialog has taken the activation.
  return IsLive(activeWindow_) ? activeWindow_ : nullptr;
}

ISoundWindow* CMainMDIFrame::FindWindowByPath(const std::string& path) const {
  if (!openFiles_.Contains(path)) return nullptr;
  for (ISoundWindow* window : CollectSoundWindows()) {
    if (NamesSameFile(window->GetPathName(), path)) return window;
  }
  return nullptr;
}

void CMainMDIFrame::ForgetEditsOf(const std::string& path) {
  if (!openFiles_.Contains(path)) return;
  for (ISoundWindow* window : CollectSoundWindows())
    if (NamesSameFile(window->GetPathName(), path)) window->ForgetEdits();
}

ISoundWindow* CMainMDIFrame::ReloadWrittenFile(const std::string& path) {
  ForgetEditsOf(path);
  ISoundWindow* shown = FindWindowByPath(path);
  if (shown) shown->ReloadFile();
  return shown;
}

ISoundWindow* CMainMDIFrame::FindWorkingWaveWindow() const {
  return FindWindowByPath(settings_.workWave);
}

ISoundWindow* CMainMDIFrame::FindWorkingDetWindow() const {
  // The working name carries the extension in upper case; the file may carry it in any case.
  return GetDestinationWindow() ? FindWindowByPath(FindCompanionFile(settings_.workDet)) : nullptr;
}

ISoundWindow* CMainMDIFrame::FindFirstWaveWindow() const {
  for (ISoundWindow* window : CollectSoundWindows()) {
    if (window->GetKind() == kWaveWindowKind) return window;
  }
  return nullptr;
}

ISoundWindow* CMainMDIFrame::FindFirstBinaryWindow() const {
  for (ISoundWindow* window : CollectSoundWindows()) {
    if (window->GetKind() == kBinaryWindowKind) return window;
  }
  return nullptr;
}

void CMainMDIFrame::RefreshOpenList(bool reload) {
  for (ISoundWindow* window : CollectSoundWindows()) {
    if (!FileExists(window->GetPathName())) window->SubWindow()->close();
  }
  // A second window on a file closes. Its close notice takes the file's path out of the
  // list, so the list is made again from the windows that stay.
  COpenFileList seen;
  for (ISoundWindow* window : CollectSoundWindows()) {
    if (seen.Contains(window->GetPathName())) {
      window->SubWindow()->close();
    } else {
      seen.Add(window->GetPathName());
    }
  }
  openFiles_.Clear();
  for (ISoundWindow* window : CollectSoundWindows()) {
    openFiles_.Add(window->GetPathName());
    if (reload) window->ReloadFile();
  }
}
