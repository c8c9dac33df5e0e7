// The wave window's soundtree registration: the names of tree files beside the window's
// file, the Register command and the registration that File info offers, and the RAW
// file's conversion to WAVE.

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/dialogs/SoundInfoDlg.h"
#include "shell/wavewnd/TreeNameDlg.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "ui/SkinDialog.h"

namespace {

constexpr unsigned kNameTemporaryId = 5152;     // "Cannot create RUBO info for a temporary file. ..."
constexpr unsigned kRegisterQuestionId = 5154;  // "Do you want to register this file?"
constexpr unsigned kChangeNameId = 5155;        // "The new file name will be %s. Do you want to change it?"
constexpr unsigned kTreeExistsId = 5275;        // "The soundtree with this name already exists. ..."
constexpr unsigned kOverwriteId = 5027;         // "The file already exists. Overwrite?"
constexpr unsigned kNoFreeNodeId = 5570;        // "The soundtree of %s has no free node left. ..."
constexpr unsigned kRegisterHelpId = 20121;     // help topics while the questions are shown
constexpr unsigned kNamingHelpId = 20117;
constexpr unsigned kCopyOrRenameTemplateId = 272;
constexpr int kRenameAnswer = 1;  // "Rename"; "Copy" and Esc answer 2

DialogTemplate CopyOrRenameTemplate() {
  DialogTemplate t{kCopyOrRenameTemplateId, "Register file", QSize(360, 110), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "Do you want to copy this file into a new one",
                        QRect(10, 10, 340, 18), 0});
  t.controls.push_back(
      {ControlKind::Label, kNoControlId, "or do you want to rename it?", QRect(10, 30, 340, 18), 0});
  t.controls.push_back(
      {ControlKind::SkinButton, kRenameAnswer, "#@&Rename", QRect(85, 70, 80, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, plat::IDCANCEL, "#@&Copy", QRect(195, 70, 80, 26), 0});
  return t;
}

const DialogTemplateRegistration kCopyOrRenameTemplate(CopyOrRenameTemplate());

// Sets the help topic for the questions of one step and clears it afterwards.
class HelpContextScope {
 public:
  explicit HelpContextScope(unsigned id) { Set(id); }
  ~HelpContextScope() { Set(0); }
  HelpContextScope(const HelpContextScope&) = delete;
  HelpContextScope& operator=(const HelpContextScope&) = delete;
  static void Set(unsigned id) {
    g_helpContextKind = id ? 1 : 0;
    g_helpContextId = static_cast<int>(id);
  }
};

}  // namespace

std::string CWaveWnd::MakeTreeFileName(bool root) const {
  const std::size_t start = FileNameStart(path_);
  const std::string folder = path_.substr(0, start);
  const std::string stem = SoundTreeStem(std::string_view(path_).substr(start));
  if (root) return folder + stem + "00.WAV";
  // Opening a tree creates it: a file whose tree is gone gets no node of a new one.
  if (!FileExists(GetSoundTreePath(path_))) return {};
  CSoundTree tree;
  if (tree.Open(path_) != 0) return {};
  const int node = tree.FindFreeNode();
  tree.Close();
  if (node < 0) return {};
  return folder + stem + plat::FormatText("%02d", node) + ".WAV";
}

bool CWaveWnd::RegisterFile(bool ask) {
  if (ask) {
    HelpContextScope help(kRegisterHelpId);
    if (AskYesNoId(kRegisterQuestionId) != plat::IDYES) return false;
  }
  std::string name = MakeTreeFileName(true);
  {
    HelpContextScope help(kNamingHelpId);
    const std::string question =
        plat::FormatText(plat::LoadString(kChangeNameId).c_str(), PathForText(name).c_str());
    const int answer = plat::UserServices().MessageBox(
        question, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    if (answer == plat::IDCANCEL) return false;
    if (answer == plat::IDYES) {
      const std::size_t start = FileNameStart(name);
      CTreeNameDlg dialog(name.substr(start, 6), this);
      if (dialog.DoModal() != plat::IDOK) return false;
      std::string stem(6, '_');
      stem.replace(0, dialog.Name().size(), dialog.Name());
      name.replace(start, 6, stem);
    }
  }
  if (FileExists(GetSoundTreePath(name))) {
    ShowErrorId(kTreeExistsId);
    if (frame_) frame_->RefreshOpenList(false);
    return false;
  }
  {
    HelpContextScope help(kNamingHelpId);
    CSkinDialog copyOrRename(kCopyOrRenameTemplateId, this, true);
    if (copyOrRename.DoModal() == kRenameAnswer) {
      RenameFile(name.c_str(), true);
    } else if (!EqualsIgnoringCase(name, path_)) {
      // A copy never replaces another file unasked.
      if (!FileExists(name) || AskYesNoId(kOverwriteId) == plat::IDYES) SwitchToCopy(name);
    }
  }
  // A refused or failed rename or copy leaves the file unregistered, with nothing written.
  if (!EqualsIgnoringCase(path_, name) || !IsSameFile(path_, name)) {
    if (frame_) frame_->RefreshOpenList(false);
    return false;
  }
  CSoundTree tree;
  const bool created = tree.Open(name) == 0;
  tree.Close();
  if (created) {
    CSoundInfo info;
    info.UpdateFromWave(path_);
    info.rootFlag = 1;
    WriteInfoFile(info);
  }
  ReadInfoFlags();
  registered_ = created;
  UpdateTitle();
  if (frame_) frame_->RefreshOpenList(false);
  return created;
}

bool CWaveWnd::NameTemporaryFile() {
  if (keepFile_) return true;
  if (AskYesNoId(kNameTemporaryId) != plat::IDYES) return false;
  OnSaveAs();
  return keepFile_;
}

void CWaveWnd::OnRegister() {
  RegisterCommand(false);
}

void CWaveWnd::RegisterCommand(bool ask) {
  if (!NameTemporaryFile()) return;
  if (!HasInfoFile(path_) && !RegisterFile(ask)) return;
  EditInfoRecord();
}

bool CWaveWnd::ConvertRawToWave() {
  // An unregistered RAW file is given a WAVE name (and header) through Save as.
  if (!registered_) {
    OnSaveAs();
    return !raw_;
  }
  // A registered one continues as a copy on the next free node of its soundtree, with its
  // info record beside it.
  CSoundInfo info;
  if (!ReadInfoFile(info)) return false;
  const std::string name = MakeTreeFileName(false);
  if (name.empty()) {
    ShowError(plat::FormatText(plat::LoadString(kNoFreeNodeId).c_str(), PathForText(path_).c_str()));
    return false;
  }
  // A file of that name outside the tree is not replaced unasked.
  if (FileExists(name) && AskYesNoId(kOverwriteId) != plat::IDYES) return false;
  if (!SwitchToCopy(name) || raw_) return false;
  info.path = path_;
  WriteInfoFile(info);
  ReadInfoFlags();
  // The tree takes the new node in, so that no later result is given the same name.
  CSoundTree tree;
  if (tree.Open(path_) == 0) {
    tree.Verify();
    tree.Close();
  }
  UpdateTitle();
  return true;
}
