// Command dispatch by numeric id, the states of the menu items, and the frame's file
// commands: New, Open and Exit.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>
#include <new>
#include <set>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/FrameCommand.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/MenuSet.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "ui/FileDialog.h"
#include "ui/MainToolBar.h"
#include "ui/SkinDialog.h"

namespace {

// Each id here is passed to ShowErrorId or AskYesNoId, and the string they name is not held in
// this file.
constexpr unsigned kOutOfMemoryId = 5281;  // "Out of memory."
constexpr unsigned kNewTitleId = 5075;     // "RUBO - Select a new file name"
constexpr unsigned kOverwriteId = 5027;    // "The file already exists. Overwrite?"
constexpr unsigned kPlayMixRolesId = 5276;  // "Indicate the source and destination soundfiles prior to ..."
constexpr int kOpenHelpContext = 20109;
constexpr char kNewFileName[] = "WAVE.WAV";

// The menu items as the active window greys and checks them: the last word on an item
// counts. A window can grey an item, but it cannot enable a command that has no handler;
// the frame's command states therefore take the greyed set and the handlers together.
class CWindowMenuState : public IMenuState {
 public:
  // applyChecks: the check marks go onto the frame's actions.
  CWindowMenuState(const CMainMDIFrame& frame, bool applyChecks) : frame_(frame), applyChecks_(applyChecks) {}
  // Each later call overrides the earlier ones for the same id: enabling erases it and disabling
  // inserts it. An id the window never mentions stays out of the greyed set.
  void EnableItem(unsigned id, bool enable) override {
    if (enable) {
      greyed_.erase(id);
    } else {
      greyed_.insert(id);
    }
  }
  void CheckItem(unsigned id, bool check) override {
    // IsCommandEnabled builds its state with applyChecks false, so asking whether a command is
    // enabled leaves the check marks alone. An id with no frame action is skipped.
    if (!applyChecks_) return;
    if (QAction* action = frame_.Menus().Action(id)) {
      action->setCheckable(true);
      action->setChecked(check);
    }
  }
  const std::set<unsigned>& Greyed() const { return greyed_; }

 private:
  const CMainMDIFrame& frame_;
  bool applyChecks_;
  std::set<unsigned> greyed_;
};

// Play mix runs on the source window, with the destination as the second file.
void PlayMix(CMainMDIFrame& frame, unsigned) {
  // The dynamic_cast gives null for a role held by a window that is not a wave window, so an empty
  // role and a binary window both get the message.
  auto* source = dynamic_cast<CWaveWnd*>(frame.GetSourceWindow());
  auto* destination = dynamic_cast<CWaveWnd*>(frame.GetDestinationWindow());
  if (!source || !destination) {
    ShowErrorId(kPlayMixRolesId);
    return;
  }
  source->OnPlayMix(*destination);
}

// Used as the Play mix row's available test: with no wave window open, FindFrameCommand drops the
// row and the item is disabled.
bool AnyWaveWindow(const CMainMDIFrame& frame) {
  return frame.WaveWindowCount() > 0;
}

}  // namespace

// Both tables are function-local statics, built once on the first call. The reference returned
// stays valid for the rest of the program.
const std::vector<CMainMDIFrame::FrameCommand>& CMainMDIFrame::FrameCommands() {
  static const std::vector<FrameCommand> commands = {
      {cmd::kFileNew, &CMainMDIFrame::OnNew, kWaveWindowKind},
      {cmd::kFileOpen, &CMainMDIFrame::OnOpen, kWaveWindowKind},
      {cmd::kFileExit, &CMainMDIFrame::OnExit, 0},
      {cmd::kRecord, &CMainMDIFrame::OnRecord, kWaveWindowKind},
      {cmd::kGroupNew, &CMainMDIFrame::OnGroupNew, 0},
      {cmd::kGroupOpen, &CMainMDIFrame::OnGroupOpen, 0},
      {cmd::kGroupSave, &CMainMDIFrame::OnGroupSave, 0},
      {cmd::kGroupSaveAs, &CMainMDIFrame::OnGroupSaveAs, 0},
      {cmd::kTile, &CMainMDIFrame::OnTile, 0},
      {cmd::kCascade, &CMainMDIFrame::OnCascade, 0},
      {cmd::kStrip, &CMainMDIFrame::OnStrip, 0},
      {cmd::kArrangeIcons, &CMainMDIFrame::OnArrangeIcons, 0},
      {cmd::kPlayMix, nullptr, kWaveWindowKind, &PlayMix, &AnyWaveWindow},
      {cmd::kSetup, &CMainMDIFrame::OnSetup, 0},
      {cmd::kHardware, &CMainMDIFrame::OnHardware, 0},
      {cmd::kColors, &CMainMDIFrame::OnColors, 0},
      {cmd::kHelpIndex, &CMainMDIFrame::OnHelpIndex, 0},
      {cmd::kHelpKeyboard, &CMainMDIFrame::OnHelpKeyboard, 0},
      {cmd::kHelpKeyword, &CMainMDIFrame::OnHelpKeyword, 0},
      {cmd::kHelpUsing, &CMainMDIFrame::OnHelpUsing, 0},
      {cmd::kHelpStart, &CMainMDIFrame::OnHelpStart, 0},
      {cmd::kAbout, &CMainMDIFrame::OnAbout, 0},
      {cmd::kAboutAuthors, &CMainMDIFrame::OnAboutAuthors, 0},
      {cmd::kGuidedTour, &CMainMDIFrame::OnGuidedTour, 0},
      {cmd::kOpenSoundTree, &CMainMDIFrame::OnOpenSoundTree, kWaveWindowKind},
      {cmd::kRuboEye, &CMainMDIFrame::OnRuboEye, 0},
  };
  static const std::vector<FrameCommand> withDispatch = [] {
    // The fixed rows come first, and the dispatch and sync rows follow. For a repeated id, find_if
    // in FindFrameCommand meets the earlier row.
    std::vector<FrameCommand> all = commands;
    AddDispatchCommands(all);
    AddSyncCommands(all);
    return all;
  }();
  return withDispatch;
}

const CMainMDIFrame::FrameCommand* CMainMDIFrame::FindFrameCommand(unsigned id) const {
  const std::vector<FrameCommand>& commands = FrameCommands();
  const auto it =
      std::find_if(commands.begin(), commands.end(), [id](const FrameCommand& c) { return c.id == id; });
  if (it == commands.end()) return nullptr;
  // Only the first row with the id is tested. If it fails any check, the answer is null and a
  // later row with the same id is never tried.
  if (it->needsWindowKind && !factory_.Makes(it->needsWindowKind)) return nullptr;
  if (it->hook && !(tools_.*(it->hook))) return nullptr;
  if (it->available && !it->available(*this)) return nullptr;
  return &*it;
}

bool CMainMDIFrame::HasCommandHandler(unsigned id) const {
  const ISoundWindow* active = ActiveSoundWindow();
  // The active window comes first: it takes a command that the frame's table would refuse.
  return (active && active->HandlesCommand(id)) || FindFrameCommand(id) != nullptr;
}

std::set<unsigned> CMainMDIFrame::ItemsGreyedByActiveWindow(bool applyChecks) const {
  // A new state for every call, so the greyed set starts empty. With no active window, nothing is
  // greyed.
  CWindowMenuState state(*this, applyChecks);
  // What the window sets when its menu is put up, then what it sets each time a menu opens.
  if (ISoundWindow* active = ActiveSoundWindow()) {
    active->UpdateMenuStates(state);
    active->UpdateEditMenu(state);
  }
  return state.Greyed();
}

bool CMainMDIFrame::IsCommandEnabled(unsigned id) const {
  return HasCommandHandler(id) && ItemsGreyedByActiveWindow(false).count(id) == 0;
}

void CMainMDIFrame::OnCommand(unsigned id) {
  // The depth is raised around the dispatch, so a command that calls OnCommand again (repeating
  // the last filter) runs at depth 2.
  ++commandDepth_;
  try {
    ISoundWindow* active = ActiveSoundWindow();
    if (active && active->HandlesCommand(id)) {
      active->OnCommand(id);
    } else if (const FrameCommand* command = FindFrameCommand(id)) {
      // Routed rows carry a null handler. The route receives the id, so one routine serves many
      // ids.
      if (command->route) {
        command->route(*this, id);
      } else {
        (this->*command->handler)();
      }
    }
  } catch (const std::bad_alloc&) {
    ShowErrorId(kOutOfMemoryId);
  }
  --commandDepth_;
  // Runs after every command, since a command can change the active window or the open windows.
  RefreshCommandStates();
}

void CMainMDIFrame::RefreshCommandStates() {
  // Called before the menus exist, it does nothing.
  if (!menus_) return;
  const std::set<unsigned> greyed = ItemsGreyedByActiveWindow(true);
  const auto enabled = [&](unsigned id) { return greyed.count(id) == 0 && HasCommandHandler(id); };
  // An action is enabled only when no window greys it and some handler takes it.
  for (const auto& [id, action] : menus_->Actions()) action->setEnabled(enabled(id));
  if (toolBar_) {
    for (const CMainToolBar::ButtonSpec& button : CMainToolBar::Buttons())
      if (button.command != 0) toolBar_->SetButtonClickable(button.id, enabled(button.command));
  }
}

void CMainMDIFrame::OnMenuAboutToShow(QMenu* popup) {
  RefreshCommandStates();
  if (popup == menus_->WindowListPopup()) FillWindowList(popup);
}

void CMainMDIFrame::FillWindowList(QMenu* popup) {
  // The previous entries, separator included, are taken out of the popup at once. Their deletion
  // waits for the event loop.
  for (QAction* action : windowListActions_) {
    popup->removeAction(action);
    action->deleteLater();
  }
  windowListActions_.clear();
  const QList<QMdiSubWindow*> subWindows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
  int number = 1;
  for (QMdiSubWindow* subWindow : subWindows) {
    // Only sub-windows that belong to sound windows get a number. The separator goes in before the
    // first of them and is kept in windowListActions_, so the next fill removes it too.
    if (!WindowOf(subWindow)) continue;
    if (windowListActions_.empty()) windowListActions_.push_back(popup->addSeparator());
    // The ampersand makes the number the item's mnemonic: the third sound window becomes "&3 "
    // followed by its title.
    QAction* action = popup->addAction(QStringLiteral("&%1 %2").arg(number++).arg(subWindow->windowTitle()));
    action->setCheckable(true);
    action->setChecked(subWindow == mdiArea_->currentSubWindow());
    connect(action, &QAction::triggered, this,
            [this, subWindow] { mdiArea_->setActiveSubWindow(subWindow); });
    windowListActions_.push_back(action);
  }
}

// --- File commands ---

void CMainMDIFrame::OnNew() {
  std::string name = kNewFileName;
  newCancelled_ = false;
  // The dialog comes back, starting from the name last chosen, until CheckOutputName answers 0.
  // Cancelling the dialog ends the command as cancelled.
  for (;;) {
    if (!ShowSaveFileDialog(nullptr, this, plat::LoadString(kNewTitleId).c_str(), name, "wav", "",
                            {kWaveFilesFilter}, 1)) {
      newCancelled_ = true;
      return;
    }
    if (CheckOutputName(name, true, 0) == 0) break;
  }
  // Refusing to overwrite counts as a cancel. A create that fails below only returns, leaving
  // newCancelled_ false and newFiles_ unchanged.
  if (FileExists(name) && AskYesNoId(kOverwriteId) != plat::IDYES) {
    newCancelled_ = true;
    return;
  }
  CWaveFile file;
  if (!file.Open(name, OF_CREATE | OF_READWRITE)) return;
  file.Close();
  // The empty file is opened as a soundfile, not as a detection file, and only then is it counted
  // as new.
  OpenSoundWindow(name, false);
  ++newFiles_;
}

void CMainMDIFrame::OnOpen() {
  // The help context holds only while the dialog is up, and it is cleared whether or not files
  // were chosen.
  g_helpContextKind = 1;
  g_helpContextId = kOpenHelpContext;
  std::vector<std::string> paths;
  const bool chosen = ShowOpenFilesDialog(paths, this, nullptr, "wav", "",
                                          {kWaveFilesFilter, kBinaryFilesFilter, kAllFilesFilter}, 1, true);
  if (chosen) {
    // Each chosen path gets its own window. GetFileKind decides per file whether it opens as a
    // detection file.
    for (const std::string& path : paths) OpenSoundWindow(path, GetFileKind(path) == kFileKindDet);
  }
  g_helpContextKind = 0;
  g_helpContextId = 0;
}

void CMainMDIFrame::OnExit() {
  close();
}
