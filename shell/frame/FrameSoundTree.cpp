// The frame's soundtree command (40011) and RUBO-Eye (40068).

#include "platform/StringTable.h"
#include "shell/dialogs/InfoDlg.h"
#include "shell/dialogs/SoundTreeDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundTree.h"
#include "ui/FileDialog.h"
#include "ui/SkinDialog.h"

namespace {

constexpr unsigned kOpenTitleId = 5095;    // "Open soundtree"
constexpr unsigned kCannotOpenId = 5165;   // "Couldn't open a file %s."
constexpr int kOpenHelpContext = 20115;

}  // namespace

void CMainMDIFrame::OnOpenSoundTree() {
  if (!reopenSoundTree_) {
    soundTreePath_.clear();
    g_helpContextKind = 1;
    g_helpContextId = kOpenHelpContext;
    const bool chosen = ShowOpenFileDialog(&soundTreePath_, this, plat::LoadString(kOpenTitleId).c_str(), nullptr,
                                           "sfm", "", {kSoundTreeFilter}, 1, kFileButtonPlay | kFileButtonInfo);
    g_helpContextKind = 0;
    g_helpContextId = 0;
    if (!chosen) return;
  }
  reopenSoundTree_ = false;
  // A tree is opened by its stem, and a missing tree file is created: a file that is not the
  // tree file of its own stem ("LONGNAME.SFM") would make a new tree beside it, and so would
  // a tree file deleted since it was last shown.
  if (!FileExists(soundTreePath_) || !IsSameFile(GetSoundTreePath(soundTreePath_), soundTreePath_)) {
    ShowError(plat::FormatText(plat::LoadString(kCannotOpenId).c_str(), PathForText(soundTreePath_).c_str()));
    return;
  }
  CSoundTree tree;
  if (tree.Open(soundTreePath_) != 0) return;
  tree.Verify();
  CSoundTreeDlg dialog(*this, tree, soundTreePath_, this);
  dialog.DoModal();
}

void CMainMDIFrame::OnRuboEye() {
  CInfoDlg dialog(*this, this);
  dialog.DoModal();
}
