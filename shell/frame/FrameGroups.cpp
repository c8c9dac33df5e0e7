// Groups: the settings and every sound window's state in a group file, written by the
// Group commands, by auto-save and when the program closes, and read by Group Open and at
// start. The file format is storage's CGroupFile.

#include <unistd.h>

#include <QMdiSubWindow>

#include "analysis/FindPatternManager.h"
#include "platform/SettingsDir.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/dialogs/ColorSettingsDlg.h"
#include "shell/binarywnd/FindBitsDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/OpenFileList.h"
#include "storage/GroupFile.h"
#include "storage/MessageBoxes.h"
#include "storage/SetupFile.h"
#include "ui/FileDialog.h"
#include "ui/SkinDialog.h"

namespace {

constexpr unsigned kAutoGroupNameId = 1100;     // "autogrp.sqb"
constexpr unsigned kNoNameGroupId = 5019;       // "NoName.sqb"
constexpr unsigned kSaveCurrentGroupId = 5011;  // "Do you want to save the current group?"
constexpr unsigned kSaveGroupChangesId = 5084;  // "Do you want to save changes to the current group?"
constexpr int kGroupOpenHelpContext = 20114;
constexpr char kOpenGroupTitle[] = "Open Group";

// The frame as the group reader sees it.
class CGroupReader : public IGroupReader {
 public:
  explicit CGroupReader(CMainMDIFrame& frame) : frame_(frame) {}
  void ApplySetup(const CSetupRecord& setup) override { frame_.ApplySetupRecord(setup); }
  // The reader's open fails when no window was made. OpenSoundWindow takes the window kind from
  // the record itself.
  bool OpenWindow(const GroupWindowRecord& record) override {
    return frame_.OpenSoundWindow(record.Path(), !record.wave, &record) != nullptr;
  }

 private:
  CMainMDIFrame& frame_;
};

}  // namespace

std::string CMainMDIFrame::AutoGroupPath() const {
  return settingsFolder_ + "/" + plat::LoadString(kAutoGroupNameId);
}

void CMainMDIFrame::AutoSaveGroup() {
  // With auto-save off nothing is written. Otherwise the settings folder is ensured first, because
  // the auto group file sits directly in it.
  if (!settings_.autosave) return;
  plat::EnsureDirectory(settingsFolder_);
  WriteGroupFile(AutoGroupPath());
}

void CMainMDIFrame::TakeLiveSettings() {
  // State kept outside settings_ is copied in before anything is stored. With no active window,
  // the stored path is empty.
  const ISoundWindow* active = ActiveSoundWindow();
  settings_.activeWindowPath = active ? active->GetPathName() : std::string();
  settings_.findPatternSettings = CaptureFindPatternSetup(GetFindPatternState());
  settings_.currentDirectory = CurrentDirectory();
}

void CMainMDIFrame::CaptureSetup(CSetupRecord& record) {
  TakeLiveSettings();
  ::CaptureSetup(settings_, record);
}

bool CMainMDIFrame::SaveSetupFile() {
  TakeLiveSettings();
  return ::SaveSetupFile(settings_, settingsFolder_);
}

bool CMainMDIFrame::WriteGroupFile(const std::string& path) {
  CGroupFile group;
  const std::vector<ISoundWindow*> windows = CollectSoundWindows();
  // Wave windows are written first, then binary ones. Within each kind they follow
  // CollectSoundWindows' order, topmost first. A window whose SaveState fails is left out, and
  // windows of any other kind are skipped.
  for (const char kind : {kWaveWindowKind, kBinaryWindowKind}) {
    for (ISoundWindow* window : windows) {
      if (window->GetKind() != kind) continue;
      GroupWindowRecord record;
      record.wave = kind == kWaveWindowKind;
      if (window->SaveState(record)) group.windows.push_back(std::move(record));
    }
  }
  // The setup is captured last, so it includes the active window path.
  CaptureSetup(group.setup);
  return group.Write(path);
}

void CMainMDIFrame::ApplySetupRecord(const CSetupRecord& record) {
  // Kept so that titles are redone only when the full-path option really changes.
  const int fullPathNames = settings_.fullPathNames;
  // Find Pattern's choices live with the tool; a record too old to hold them keeps them.
  settings_.findPatternSettings = CaptureFindPatternSetup(GetFindPatternState());
  ApplySetup(record, settings_);
  // Click defaults are renewed only if a wave window has already set them once; otherwise the
  // first wave window opened sets them.
  if (clickDefaultsSet_) SetClickDefaults();
  ApplyFindPatternSetup(settings_.findPatternSettings, GetFindPatternState());
  // A folder that can no longer be entered is forgotten rather than stored again.
  if (!settings_.currentDirectory.empty() && chdir(settings_.currentDirectory.c_str()) != 0) {
    settings_.currentDirectory.clear();
  }
  if (fullPathNames != settings_.fullPathNames) {
    for (ISoundWindow* window : CollectSoundWindows()) window->UpdateTitle();
  }
  ApplyColors(*this, CaptureColors(*this));
  UpdateTitle();
}

bool CMainMDIFrame::ReadGroupFile(const std::string& path) {
  CGroupFile group;
  // An unreadable file returns before any window or setting is touched.
  if (!group.Read(path)) return false;
  openFailed_ = false;
  const int automaticStrip = settings_.automaticStrip;
  // Stripping is off while the windows open, so they are not stripped one by one. It is put back
  // before the setup is applied, so the record's own value wins.
  settings_.automaticStrip = 0;
  const bool redraw = redrawLocked_;
  LockRedraw(true);

  CGroupReader reader(*this);
  const bool maximised = group.OpenWindows(reader);
  for (ISoundWindow* window : CollectSoundWindows()) {
    // Every window that is not minimised is activated in turn.
    if (!window->SubWindow()->isMinimized()) ActivateWindow(window);
  }
  settings_.automaticStrip = automaticStrip;
  ApplySetupRecord(group.setup);
  // The window that was active when this group was written, as its own record names it.
  const std::string& activePath = group.setup.activeWindowPath;
  // When the saved active window is not open, the window that is active now still receives its
  // activation notice.
  ISoundWindow* saved = activePath.empty() ? nullptr : FindWindowByPath(activePath);
  if (saved) {
    ActivateWindow(saved);
  } else if (ISoundWindow* active = ActiveSoundWindow()) {
    active->OnMDIActivate(true, active, nullptr);
  }
  // One strip after all windows are open.
  AutoStrip();
  if (ISoundWindow* active = ActiveSoundWindow(); maximised && active) active->SubWindow()->showMaximized();
  // Windows that failed while the group opened do not leave the open-failure flag set.
  openFailed_ = false;
  LockRedraw(redraw);
  RefreshCommandStates();
  return true;
}

bool CMainMDIFrame::CloseEveryWindow() {
  // The list is collected again after each close, since a close changes it. Closing stops with
  // false at the first window that refuses, leaving the rest open.
  for (std::vector<ISoundWindow*> left = CollectSoundWindows(); !left.empty(); left = CollectSoundWindows()) {
    ISoundWindow* first = left.front();
    first->SubWindow()->close();
    if (IsLive(first)) return false;
  }
  return true;
}

void CMainMDIFrame::OnGroupNew() {
  const int answer = plat::UserServices().MessageBox(plat::LoadString(kSaveGroupChangesId),
                                                     plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
  if (answer == plat::IDCANCEL) return;
  if (answer == plat::IDYES) OnGroupSave();
  // One window refusing stops the command before any window is closed.
  for (ISoundWindow* window : CollectSoundWindows()) {
    if (window->QueryClose() != 0) return;
  }
  CFindBitsDlg::CloseInstance();
  const int automaticStrip = settings_.automaticStrip;
  const std::uint16_t syncSet = settings_.syncSet;
  // Neither synchronisation nor stripping runs while the windows close; both are restored
  // afterwards.
  settings_.automaticStrip = 0;
  settings_.syncSet = 0;
  CloseEveryWindow();
  PumpMessages();
  settings_.automaticStrip = automaticStrip;
  settings_.syncSet = syncSet;
  settings_.groupName = plat::LoadString(kNoNameGroupId);
  // The group becomes unnamed, so the next save asks for a name.
  settings_.groupNamed = false;
  SetWorkingNames(kDefaultWorkingName);
  UpdateTitle();
  emit toolBarUpdateRequested(ActiveSoundWindow());
}

void CMainMDIFrame::OnGroupOpen() {
  std::string path;
  // The dialog help state makes F1 show this topic while the Open dialog is up; both values are
  // cleared once it closes.
  g_helpContextKind = 1;
  g_helpContextId = kGroupOpenHelpContext;
  const bool chosen = ShowOpenFileDialog(&path, this, kOpenGroupTitle, nullptr, "sqb", "",
                                         {kGroupFilesFilter}, 1, kFileButtonDelete);
  g_helpContextKind = 0;
  g_helpContextId = 0;
  if (!chosen) return;
  const std::vector<ISoundWindow*> windows = CollectSoundWindows();
  // The question is asked only when windows are open and reopen confirmation is on.
  if (settings_.confirmReopen && !windows.empty() && AskYesNoId(kSaveCurrentGroupId) == plat::IDYES)
    OnGroupSave();
  for (ISoundWindow* window : windows) {
    // Only wave windows are asked about closing; binary windows close without asking.
    if (window->GetKind() == kWaveWindowKind && window->QueryClose() != 0) return;
  }
  CFindBitsDlg::CloseInstance();
  const bool redraw = redrawLocked_;
  LockRedraw(true);
  const int automaticStrip = settings_.automaticStrip;
  settings_.automaticStrip = 0;
  const bool closed = CloseEveryWindow();
  settings_.automaticStrip = automaticStrip;
  UpdateTitle();
  // If a window refused to close, the group is not read and stays unnamed.
  if (closed && ReadGroupFile(path)) {
    settings_.groupNamed = true;
    UpdateTitle();
  }
  LockRedraw(redraw);
}

void CMainMDIFrame::OnGroupSave() {
  // An unnamed group goes through Save As, which asks for a name.
  if (!settings_.groupNamed) {
    OnGroupSaveAs();
    return;
  }
  WriteGroupFile(settings_.groupName);
}

void CMainMDIFrame::OnGroupSaveAs() {
  std::string path = settings_.groupName;
  if (!ShowSaveFileDialog(nullptr, this, nullptr, path, "sqb", "", {kGroupFilesFilter}, 1)) return;
  // A name that CheckGroupFileName rejects changes nothing; an accepted one becomes the group's
  // name before the file is written.
  if (!CheckGroupFileName(path)) return;
  settings_.groupName = path;
  settings_.groupNamed = true;
  UpdateTitle();
  WriteGroupFile(path);
}
