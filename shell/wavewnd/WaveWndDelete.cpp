// The wave window's Delete command: the soundfile goes with its detection file and its node
// in its soundtree, and nothing at all changes when the soundfile itself could not be
// deleted.

#include <cstdio>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/OpenFileList.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "ui/DeleteFileDlg.h"

namespace {

constexpr unsigned kDeleteQuestionId = 5032;  // "Are you sure you want to delete the file \n%s?"
constexpr unsigned kDeleteRootId = 5156;      // "Are you sure you want to delete the ROOT file?"
constexpr unsigned kDeleteFailedId = 5580;    // "Couldn't delete the file %s."

// The node that path names in the soundtree beside it, or -1: the tree file must exist (a
// stray info file beside a file of another name must not make a new tree), and the file
// name must be the tree's stem, two digits and ".WAV".
int NodeOfFile(const std::string& path, CSoundTree& tree) {
  if (!FileExists(GetSoundTreePath(path))) return -1;
  const int node = GetNodeNumber(path);
  if (node < 0 || node >= CSoundTree::kNodes) return -1;
  const std::string name = GetFileNameExt(path);
  if (name.size() != 12 || !EqualsIgnoringCase(name.substr(0, 6), SoundTreeStem(name)) ||
      !EqualsIgnoringCase(name.substr(8), ".WAV"))
    return -1;
  if (tree.Open(path) != 0) return -1;
  return node;
}

}  // namespace

bool CWaveWnd::DeleteShownFile() {
  // A single Delete command asks its own question: a "Yes to all" left over from an
  // earlier run of deletes must not answer it.
  g_bDeleteSeveral = 0;
  g_bDeleteYesToAll = 0;
  const std::string question =
      plat::FormatText(plat::LoadString(kDeleteQuestionId).c_str(), PathForText(path_).c_str());
  if (!AskDeleteFile(this, question)) return false;
  file_.Close();
  if (!plat::DeletePath(path_) || plat::PathExists(path_)) {
    ShowError(plat::FormatText(plat::LoadString(kDeleteFailedId).c_str(), PathForText(path_).c_str()));
    ReopenFile();
    return false;
  }
  keepFile_ = true;
  ClearBlock();
  close();
  if (frame_) frame_->OnActiveChildChanged(nullptr);
  return true;
}

void CWaveWnd::DeleteFileCmd() {
  std::string infoPath;
  const bool hasInfo = HasInfoFile(path_, &infoPath);
  if (hasInfo) {
    CSoundInfo info;
    if (ReadInfoFile(info) && info.rootFlag != 0 &&
        AskYesNoId(kDeleteRootId, plat::MB_DEFBUTTON2) != plat::IDYES)
      return;
  }
  if (!EqualsIgnoringCase(GetFileExtension(path_), "WAV")) {
    DeleteShownFile();
    return;
  }
  const std::string path = path_;  // the window closes on the way
  CMainMDIFrame* frame = frame_;
  const std::string det = GetDetFileName();
  const bool hadDet = FileExists(det);
  if (!DeleteShownFile()) return;
  if (hadDet) {
    if (frame) {
      for (ISoundWindow* window : frame->CollectSoundWindows()) {
        if (NamesSameFile(window->GetPathName(), det) && window->SubWindow()) window->SubWindow()->close();
      }
    }
    plat::DeletePath(det);
  }
  if (!hasInfo) return;
  CSoundTree tree;
  const int node = NodeOfFile(path, tree);
  if (node >= 0) tree.RemoveNode(node);
}
